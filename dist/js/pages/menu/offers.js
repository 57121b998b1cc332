// The menu's `offers` sub-page: the network's discount codes and the loyalty-points rule.
import { api } from '../../api.js?v=112';
import { escapeHTML as escapeText, formatMoney } from '../../ui2/helpers.js?v=112';
import { raw, empty, row, section, surface } from '../../ui2/components.js?v=112';
import { idPart, findId } from '../place/shared.js?v=112';
import { actionButton } from '../manage.js?v=112';
import { loadVenueSettings } from './data.js?v=112';
import { openCoupon, openLoyalty, couponCardMarkup } from './venue-settings.js?v=112';
import { venueSubPage } from './venue-settings-page.js?v=112';

// What loading a network reads for this sub-page besides the brand.
export async function networkReads(network, { signal } = {}) {
  const [venue, res] = await Promise.all([
    loadVenueSettings(network, { signal }),
    api(`/menu-coupons/${idPart(network.id)}`, { signal }),
  ]);
  return { venue, coupons: (Array.isArray(res?.coupons) ? res.coupons : []).filter((c) => c && typeof c === 'object') };
}

function render(frame, page) {
  const s = page.settings;
  const locked = frame.saving;
  const list = page.coupons;
  const cards = list.length
    ? `<div class="n-mn-coupons">${list.map((c) => couponCardMarkup(c, { attrs: { 'data-n-action': 'coupon', 'data-n-id': c.id } })).join('')}</div>`
    : empty('مفيش أكواد خصم لسه', '', { icon: 'tag' });
  const venue = frame.data?.brand?.display_name || '';
  const on = s.loyalty_enabled === true;
  const loyalty = surface(raw(
    `<div class="n-mn-loyal"><b>${escapeText(`نقط ${venue}`)}</b><p>${escapeText(on ? `كل ${formatMoney(s.loyalty_egp_per_point ?? 10)} بنقطة، والنقطة بخصم ${formatMoney(s.loyalty_point_value ?? 0.5)}` : 'تجميع النقط مقفول')}</p></div>`
    + row('إعدادات النقط', on ? 'شغّالة على رقم موبايل العميل' : 'مقفولة', { icon: 'gift', attrs: { 'data-n-action': 'loyalty' } }),
  ), { pad: true });
  const top = `<div class="n-actions n-mn-top">${actionButton('كود خصم جديد', 'new-coupon', { variant: 'pri', icon: 'plus', disabled: locked })}</div>`;
  return top + `<div class="n-mn-offers">${section('أكواد الخصم', raw(cards))}${section('نقط الولاء', raw(loyalty))}</div>`;
}

export function offersView(box, frame) {
  const view = venueSubPage(box, frame, {
    render: (page) => render(frame, page),
    onAction(page, action, node) {
      const trigger = node || undefined;
      const { saves } = page;
      if (action === 'new-coupon' || action === 'coupon') {
        const c = action === 'coupon' ? findId(page.coupons, node?.getAttribute('data-n-id')) : null;
        if (action === 'coupon' && !c) return undefined;
        return page.hold(openCoupon(c, { trigger, save: saves.saveCoupon, remove: saves.removeCoupon }));
      }
      if (action === 'loyalty') return page.hold(openLoyalty(page.settings, { trigger, saveSettings: saves.saveSettings }));
      return undefined;
    },
  });
  return view;
}
