// The menu's `delivery` sub-page: delivery zones, drivers, ordering hours and the
// order-taking settings (channels, preparation time and notices, SMS confirmation, payment).
import { escapeHTML as esc, formatMoney, formatNumber } from '../../ui2/helpers.js?v=112';
import { raw, empty, row, section, surface } from '../../ui2/components.js?v=112';
import { state } from '../../state.js?v=112';
import { actionButton } from '../manage.js?v=112';
import { loadVenueSettings, hoursPeriods } from './data.js?v=112';
import {
  openZone, openDriver, openHours, openChannels, openNotifications, openSms, openGateway, channelKind,
} from './venue-settings.js?v=112';
import { venueSubPage } from './venue-settings-page.js?v=112';

export async function networkReads(network, { signal } = {}) {
  return { venue: await loadVenueSettings(network, { signal }) };
}

const rows = (v) => (Array.isArray(v) ? v.filter((r) => r && typeof r === 'object') : []);
const DAYS = ['السبت', 'الأحد', 'الاتنين', 'التلات', 'الأربع', 'الخميس', 'الجمعة'];

function hoursMarkup(s) {
  if (s.work_hours_enabled !== true) return row('الطلبات طول اليوم', 'مواعيد قبول الدليفري والاستلام مفتوحة', { icon: 'clock' });
  const open = String(s.work_hours_open || '09:00').slice(0, 5);
  const close = String(s.work_hours_close || '23:59').slice(0, 5);
  const bar = hoursPeriods(open, close).map((p) => `<i style="inset-inline-start:${p.start}%;width:${Math.max(0, p.end - p.start)}%"></i>`).join('');
  const days = DAYS.map((d) => `<li><b>${esc(d)}</b><span class="n-mn-hbar" aria-hidden="true">${bar}</span><span dir="ltr">${esc(`${open}–${close}`)}</span></li>`).join('');
  return `<div class="n-mn-hours"><h3>مواعيد استقبال الطلبات</h3><ul class="n-mn-week">${days}</ul></div>`;
}

function payState(s) {
  if (s.online_pay_enabled !== true) return 'لسه مقفول';
  return s.pay_provider === 'paymob' ? 'Paymob شغّال' : 'Kashier شغّال';
}

function render(frame, page) {
  const s = page.settings;
  const locked = frame.saving;
  const zones = rows(s.delivery_zones);
  const drivers = rows(s.delivery_drivers);
  const zoneRows = zones.length
    ? zones.map((z, i) => row(String(z.name ?? ''), `${formatMoney(z.fee ?? 0)} · ${Number(z.min_order) > 0 ? `أقل طلب ${formatMoney(z.min_order)}` : 'من غير حد أدنى'}`, { icon: 'map', attrs: { 'data-n-action': 'zone', 'data-n-id': i } })).join('')
    : empty('مفيش مناطق محددة', 'المنيو بيقبل التوصيل من غير رسوم مناطق إضافية.', { icon: 'map' });
  const driverRows = drivers.length
    ? drivers.map((d, i) => row(String(d.name ?? ''), raw(`<span dir="ltr">${esc(d.phone ?? '')}</span>`), { icon: 'truck', attrs: { 'data-n-action': 'driver', 'data-n-id': i } })).join('')
    : empty('مفيش طيارين محفوظين', 'ضيف الاسم ورقم واتساب عشان تعيّنهم للطلبات.', { icon: 'truck' });
  const hotel = channelKind(state.me?.venue_type) === 'hotel';
  const prep = Number.isFinite(Number(s.default_prep_minutes)) && s.default_prep_minutes !== '' && s.default_prep_minutes !== null && s.default_prep_minutes !== undefined ? Number(s.default_prep_minutes) : 25;
  const taking = surface(raw(
    row('أنواع الطلبات والحجز', hotel ? 'خدمة الغرف والحجز' : 'طلبات الطاولات والحجز', { icon: 'bag', attrs: { 'data-n-action': 'channels' } })
    + row('وقت التحضير وتنبيه العميل', `${formatNumber(prep)} دقيقة للتحضير`, { icon: 'bell', attrs: { 'data-n-action': 'notify' } })
    + row('تأكيد رقم العميل برسالة', s.sms_otp_enabled === true ? 'شغّال' : 'مقفول', { icon: 'chat', attrs: { 'data-n-action': 'sms' } })
    + row('الدفع بالفيزا والمحافظ', payState(s), { icon: 'card', attrs: { 'data-n-action': 'gateway' } }),
  ));
  const add = (label, action) => raw(actionButton(label, action, { variant: 'out', size: 'sm', icon: 'plus', disabled: locked }));
  return `<div class="n-mn-delivery">`
    + section('مناطق التوصيل', raw(surface(raw(zoneRows))), { end: add('منطقة', 'new-zone') })
    + section('استقبال الطلبات', raw(taking))
    + section('الطيارين', raw(surface(raw(driverRows))), { end: add('طيار', 'new-driver') })
    + section('المواعيد', raw(surface(raw(hoursMarkup(s)), { pad: true })), { end: raw(actionButton('عدّل المواعيد', 'hours', { variant: 'out', size: 'sm', icon: 'clock' })) })
    + '</div>';
}

export function deliveryView(box, frame) {
  return venueSubPage(box, frame, {
    render: (page) => render(frame, page),
    onAction(page, action, node) {
      const trigger = node || undefined;
      const { saves } = page;
      const s = page.settings;
      const at = Number(node?.getAttribute('data-n-id'));
      const settingsSheet = { trigger, saveSettings: saves.saveSettings };
      switch (action) {
        case 'new-zone':
          return page.hold(openZone(null, settingsSheet));
        case 'zone': {
          const zone = rows(s.delivery_zones)[at];
          return zone ? page.hold(openZone(zone, settingsSheet)) : undefined;
        }
        case 'new-driver':
          return page.hold(openDriver(null, { trigger, saveDrivers: saves.saveDrivers }));
        case 'driver': {
          const driver = rows(s.delivery_drivers)[at];
          return driver ? page.hold(openDriver(driver, { trigger, saveDrivers: saves.saveDrivers })) : undefined;
        }
        case 'hours':
          return page.hold(openHours(s, settingsSheet));
        case 'channels':
          return page.hold(openChannels(s, settingsSheet));
        case 'notify':
          return page.hold(openNotifications(s, settingsSheet));
        case 'sms':
          return page.hold(openSms(s, { ...settingsSheet, network: frame.network }));
        case 'gateway':
          return page.hold(openGateway(s, settingsSheet));
        default:
          return undefined;
      }
    },
  });
}
