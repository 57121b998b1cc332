// Sheets of the hotel and restaurant floor: adding places, a place's QR, the check-in sheet
// that issues an access code, and a place's requests. Every write goes through the toolkit's
// submitMutation, so an uncertain one reloads, warns and is never sent again.
import { api } from '../../api.js?v=112';
import { raw, button, tag, empty, banner } from '../../ui2/components.js?v=112';
import { escapeHTML, formatMoney, formatNumber } from '../../ui2/helpers.js?v=112';
import { openSheet } from '../../ui2/sheets.js?v=112';
import { inputCell, radioCards } from '../../ui2/forms.js?v=112';
import { formSheet } from '../manage.js?v=112';
import { httpUrl, actionLink, copyVenueLink } from '../venue_tools.js?v=112';
import { idPart, submitMutation, keepSheet, localQr, copyPlace } from './shared.js?v=112';
import { placeWords, expandPlaces, rangeSpec, isOpenRequest } from './hotel-data.js?v=112';

const e = escapeHTML;
const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const PREVIEW_MAX = 20;

// What a fresh access code does on the page: copied, remembered, announced.
export async function passResult(answer, { remember } = {}) {
  const code = text(answer && answer.code).trim();
  if (!code) return '';
  if (typeof remember === 'function') remember(code);
  await copyPlace(code, 'كود الدخول اتنسخ');
  return code;
}

function previewMarkup(names) {
  if (!names.length) return `<p class="n-ht-pv-e">معاينة الأرقام</p>`;
  return `<p><b data-ht-preview-count>${e(formatNumber(names.length))}</b> ${e(names.length === 1 ? 'اسم' : 'اسم')}</p><div class="n-ht-tags">${names.slice(0, PREVIEW_MAX).map((n) => tag(n)).join('')}</div>`;
}

// The add sheet: a range or a list; the preview follows the same rules as the service.
export function openAddRooms(floor, { trigger } = {}) {
  const w = placeWords(floor.mode());
  const network = floor.networkId();
  const sheet = formSheet({
    title: w.restaurant ? 'ضيف طاولات' : 'ضيف غرف',
    subtitle: 'كل واحدة هيبقى ليها QR خاص بيها',
    label: w.restaurant ? 'ضيف الطاولات' : 'ضيف الغرف',
    trigger,
    fields: raw(`${radioCards({ label: 'طريقة الإضافة', name: 'mode', value: 'list', cols: 2, options: [{ value: 'range', label: 'من رقم لرقم' }, { value: 'list', label: 'أرقام أو أسماء' }] })}
<div class="n-ht-range" data-ht-range>${inputCell({ label: 'من رقم', name: 'from', type: 'number', min: 1, max: 999999, inputmode: 'numeric' })}${inputCell({ label: 'لحد رقم', name: 'to', type: 'number', min: 1, max: 999999, inputmode: 'numeric' })}</div>
<div data-ht-list>${inputCell({ label: w.restaurant ? 'أرقام الطاولات' : 'أرقام الغرف', name: 'spec', placeholder: w.restaurant ? '1-12، VIP1' : '101-112، 201-212، VIP1', hint: 'اكتب الأرقام أو النطاقات وافصل بينهم بفاصلة' })}</div>
${inputCell({ label: w.restaurant ? 'الصالة أو القسم' : 'الدور أو الجناح', name: 'floor_label', optional: true, maxlength: 60 })}
<div class="n-ht-pv" data-ht-preview aria-live="polite">${previewMarkup([])}</div>`),
    validate: (values) => {
      if (values.mode === 'range') {
        const r = rangeSpec(values.from, values.to);
        return r.error ? { [r.error.includes('أكبر') ? 'to' : 'from']: r.error } : null;
      }
      return expandPlaces(values.spec).length ? null : { spec: 'اكتب الأرقام الأول' };
    },
    submit: async (values) => {
      const spec = values.mode === 'range' ? rangeSpec(values.from, values.to).spec : text(values.spec);
      const before = new Set(floor.rooms().map((r) => String(r.id)));
      await submitMutation(() => api(`/hotel/${idPart(network)}/rooms/bulk`, { method: 'POST', body: { rooms_spec: spec, floor_label: text(values.floor_label).trim() } }), {
        refresh: floor.reload,
        uncertain: true,
        message: (res) => `اتضاف ${formatNumber(Number(res?.added) || 0)} ${w.one}`,
        after: async () => {
          await floor.reload();
          floor.setFresh(floor.rooms().map((r) => String(r.id)).filter((id) => !before.has(id)));
        },
      });
      sheet.close({ force: true });
    },
  });
  keepSheet(floor.scope, sheet);
  const root = sheet.element;
  root.dataset.htSheet = 'add';
  const sync = () => {
    const range = root.querySelector('input[name="mode"][value="range"]')?.checked;
    for (const input of root.querySelectorAll('[data-ht-range] input')) input.disabled = !range;
    for (const input of root.querySelectorAll('[data-ht-list] input')) input.disabled = !!range;
    let names = [];
    if (range) {
      const r = rangeSpec(root.querySelector('[name="from"]').value, root.querySelector('[name="to"]').value);
      names = r.spec ? expandPlaces(r.spec) : [];
    } else names = expandPlaces(root.querySelector('[name="spec"]').value);
    root.querySelector('[data-ht-preview]').innerHTML = previewMarkup(names);
  };
  sheet.scope.listen(root, 'input', sync);
  sheet.scope.listen(root, 'change', sync);
  sync();
  return sheet;
}

// The QR of one place: the link and its actions only for an http(s) link.
export function openRoomQr(floor, room, { trigger } = {}) {
  const w = placeWords(floor.mode());
  const link = httpUrl(room.qr_url);
  const qr = localQr(room.qr_url, room.qr_svg);
  const body = qr
    ? `<div class="n-ht-qr-big" data-ht-qr>${qr}</div>${link ? `<p class="n-ht-link"><bdi dir="ltr">${e(link)}</bdi></p>` : ''}`
    : empty('مفيش QR جاهز', '', { icon: 'info' });
  const footer = `${button('انسخ اللينك', { variant: 'out', disabled: !link, attrs: { 'data-ht-copy-link': '' } })}${link ? actionLink('افتح الصفحة', link, 'out') : ''}${button('اطبع QR', { variant: 'out', attrs: { 'data-ht-print': '' } })}`;
  const sheet = openSheet({ title: `QR ${w.one} ${text(room.room_code)}`, body: raw(body), footer: raw(footer), trigger });
  keepSheet(floor.scope, sheet);
  sheet.element.dataset.htSheet = 'qr';
  sheet.element.dataset.htRoom = String(room.id);
  sheet.scope.listen(sheet.element, 'click', (event) => {
    if (event.target.closest('[data-ht-copy-link]') && link) copyVenueLink(link);
    if (event.target.closest('[data-ht-print]')) floor.notInBuild();
  });
  return sheet;
}

// Check-in: issues a code for the place, with the guest's name (required in a hotel).
export function openManualPass(floor, room, { trigger } = {}) {
  const w = placeWords(floor.mode());
  const sheet = formSheet({
    title: w.restaurant ? `افتح طاولة ${text(room.room_code)}` : `سكّن نزيل في غرفة ${text(room.room_code)}`,
    subtitle: 'طلّع كود واي فاي على باقة المكان',
    label: 'طلّع الكود',
    trigger,
    fields: raw(inputCell({ label: w.restaurant ? 'اسم العميل' : 'اسم النزيل', name: 'guest_name', maxlength: 80, optional: w.restaurant, required: !w.restaurant })),
    validate: (values) => {
      const name = text(values.guest_name).trim();
      if (!w.restaurant && !name) return { guest_name: 'اكتب اسم النزيل' };
      if (name.length > 80) return { guest_name: 'الاسم طويل أوي' };
      return null;
    },
    submit: async (values) => {
      await floor.issueCode(room, text(values.guest_name).trim());
      sheet.close({ force: true });
    },
  });
  keepSheet(floor.scope, sheet);
  sheet.element.dataset.htSheet = 'pass';
  sheet.element.dataset.htRoom = String(room.id);
  return sheet;
}

const orderTitle = (r) => (r.kind === 'menu' ? `طلب #${text(r.id)}` : text(r.title) || 'طلب خدمة');
const STATUS = { new: ['جديد', 'warn'], preparing: ['بيتحضّر', 'ac'], in_progress: ['شغالين عليه', 'ac'], delivering: ['في الطريق', 'ac'], done: ['خلص', 'ok'], cancelled: ['اتلغى', 'mut'] };
export function requestRow(r) {
  const [label, tone] = STATUS[text(r.status)] || [text(r.status) || 'حالة غير معروفة', 'mut'];
  const amount = r.kind === 'menu' ? formatMoney(Number(r.total_amount) || 0) : '';
  return `<li class="n-ht-req${r.status === 'new' ? ' n-ht-req-new' : ''}" data-ht-request="${e(r.kind)}:${e(r.id)}"><div><b>${e(orderTitle(r))}</b><small>${e([text(r.customer_name), text(r.created_at).slice(11, 16), amount].filter(Boolean).join(' · '))}</small></div>${tag(label, tone)}</li>`;
}

// All requests of one place, with the sum of its menu orders that are not cancelled.
export function openPlaceRequests(floor, room, { trigger } = {}) {
  const w = placeWords(floor.mode());
  const draw = () => {
    const list = floor.requestsOf(room);
    const total = list.filter((r) => r.kind === 'menu' && r.status !== 'cancelled').reduce((s, r) => s + (Number(r.total_amount) || 0), 0);
    return list.length
      ? `<ul class="n-ht-reqs">${list.map(requestRow).join('')}</ul><p class="n-ht-sum">إجمالي الطلبات المعروضة <b>${e(formatMoney(total))}</b></p>`
      : empty('مفيش طلبات', '', { icon: 'bag' });
  };
  const sheet = openSheet({ title: `طلبات ${w.one} ${text(room.room_code)}`, body: raw(`<div data-ht-reqs-body>${draw()}</div>`), trigger });
  keepSheet(floor.scope, sheet);
  sheet.element.dataset.htSheet = 'requests';
  sheet.element.dataset.htRoom = String(room.id);
  sheet.redraw = () => {
    const box = sheet.element.querySelector('[data-ht-reqs-body]');
    if (box) box.innerHTML = draw();
  };
  return sheet;
}

export const openRequests = (list) => (Array.isArray(list) ? list.filter(isOpenRequest) : []);
export { banner };
