// Booking views shared by the restaurant's table reservations, the coworking page and the
// customers page: the day calendar (pure `calendarFor`, drawn with the kit's gantt), the list,
// and the details sheet whose state buttons change a reservation once.
import { api } from '../../api.js?v=112';
import { raw, tag, empty, avatar, gantt, button } from '../../ui2/components.js?v=112';
import { escapeHTML, formatMoney } from '../../ui2/helpers.js?v=112';
import { openSheet, confirmDialog, toast } from '../../ui2/sheets.js?v=112';
import { actionLink, telephone, whatsappLink } from '../venue_tools.js?v=112';
import { idPart, submitMutation, keepSheet, findId, resource } from './shared.js?v=112';

const e = escapeHTML;
const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));

export const BOOKING_STATES = Object.freeze({
  pending: ['معلّق', 'warn'], confirmed: ['مؤكد', 'ok'], rejected: ['مرفوض', 'bad'], completed: ['حضر', 'ok'],
  checked_in: ['الجلسة بدأت', 'ok'], cancelled: ['اتلغى', 'mut'],
});
export const stateOf = (b) => BOOKING_STATES[text(b?.status)] || ['حالة غير معروفة', 'mut'];
export const bookingActive = (b) => ['pending', 'confirmed'].includes(text(b?.status));

const minutes = (hhmm) => {
  const m = /^(\d{1,2}):(\d{2})/.exec(text(hhmm).trim());
  if (!m) return null;
  const v = Number(m[1]) * 60 + Number(m[2]);
  return v >= 0 && v <= 1440 ? v : null;
};
const dateOf = (b) => text(b?.booking_date || b?.reserved_date).slice(0, 10);
const hh = (m) => `${String(Math.floor(m / 60)).padStart(2, '0')}:00`;

// The calendar of the first active booking's day, or null without an active booking.
export function calendarFor(rows, { cowork = false } = {}) {
  const list = (Array.isArray(rows) ? rows : []).filter((b) => b && typeof b === 'object' && bookingActive(b));
  if (!list.length) return null;
  const day = dateOf(list[0]);
  const spans = [];
  for (const b of list.filter((x) => dateOf(x) === day)) {
    const start = minutes(b.start_time || b.reserved_time);
    if (start === null) continue;
    let end = minutes(b.end_time) ?? start;
    if (end < start) end = 1440;
    spans.push({ b, start, end });
  }
  if (!spans.length) return null;
  let last = Math.min(1440, Math.floor(Math.max(...spans.map((s) => s.end)) / 180) * 180 + 180);
  let first = Math.max(0, Math.min(Math.floor(Math.min(...spans.map((s) => s.start)) / 180) * 180, last - 540));
  last = Math.max(last, first + 540);
  const width = last - first;
  const hours = [];
  for (let m = first; m <= last; m += 180) hours.push(hh(m));
  const pct = (m) => ((m - first) / width) * 100;
  const lanes = [];
  for (const { b, start, end } of spans) {
    const accent = text(b.status) === 'pending';
    if (cowork) {
      const label = text(b.space_name) || 'مساحة';
      const block = { booking: b, start: pct(start), width: Math.max(9, pct(end) - pct(start)), label: text(b.customer_name) || 'عميل', accent, from: start, to: Math.max(end, start + width * 0.09) };
      let lane = lanes.find((l) => l.label === label && l.blocks.every((x) => x.to <= block.from || x.from >= block.to));
      if (!lane) lanes.push(lane = { label, blocks: [] });
      lane.blocks.push(block);
    } else {
      lanes.push({ label: text(b.customer_name) || 'عميل', blocks: [{ booking: b, start: pct(start), width: 0, label: text(b.reserved_time).slice(0, 5), accent, marker: true }] });
    }
  }
  return { day, first, last, hours, lanes };
}

export function calendarMarkup(cal) {
  if (!cal) return '';
  return gantt(cal.lanes.map((l) => ({ label: l.label, bookings: l.blocks.map((x) => ({ start: x.start, width: x.width, label: x.label, accent: x.accent, attrs: { 'data-n-action': 'bk-open', 'data-n-id': x.booking.id } })) })), cal.hours, { label: 'الحجوزات' });
}

export function bookingsView(rows, { cowork = false, url = '' } = {}) {
  const list = Array.isArray(rows) ? rows.filter((b) => b && typeof b === 'object') : [];
  const items = list.map((b) => {
    const [label, tone] = stateOf(b);
    const name = text(b.customer_name) || 'عميل';
    const when = [dateOf(b), text(b.start_time || b.reserved_time).slice(0, 5)].filter(Boolean).join(' ');
    const where = cowork ? text(b.space_name) : text(b.nas_name);
    const people = cowork ? '' : `${text(b.guests) || '2'} أفراد`;
    return `<li><button type="button" class="n-bk-row" data-n-action="bk-open" data-n-id="${e(b.id)}" data-bk-row="${e(b.id)}">${avatar(name)}<span class="n-bk-t"><b>${e(name)}</b><small>${e([when, where, people].filter(Boolean).join(' · '))}</small></span>${tag(label, tone)}</button></li>`;
  }).join('');
  const body = list.length
    ? `<ul class="n-bk-list">${items}</ul>`
    : empty(url ? 'مفيش حجوزات لسه' : 'مفيش حجوزات دلوقتي', 'الحجوزات اللي توصلك هتظهر هنا.', { icon: 'calendar' });
  return `${calendarMarkup(calendarFor(list, { cowork }))}<h3>الحجوزات</h3>${body}`;
}

// The details sheet; `mutate(booking, status)` lets the coworking page send its own change.
export function openBookingDetails(booking, { cowork = false, trigger, mutate, onChanged } = {}) {
  const [label, tone] = stateOf(booking);
  const phone = text(booking.customer_phone);
  const when = [dateOf(booking), text(booking.start_time || booking.reserved_time).slice(0, 5)].filter(Boolean).join(' ');
  const rows = [
    `<p><b>الحالة</b> ${e(text(cowork ? booking.space_name : booking.nas_name))} ${tag(label, tone)}</p>`,
    phone ? `<p><b>الموبايل</b> <bdi dir="ltr">${e(phone)}</bdi> ${actionLink('اتصل', telephone(phone), 'phone')}${actionLink('واتساب', whatsappLink(phone), 'chat', { variant: 'wa' })}</p>` : '',
    cowork
      ? `<p><b>حساب الحجز</b> ${e(formatMoney(Number(booking.estimated_amount) || 0))} ${text(booking.payment_status) === 'paid' ? tag('مدفوع', 'ok') : ''}</p>`
      : `<p><b>عدد الأفراد</b> ${e(text(booking.guests) || '2')}</p>`,
    text(booking.note) ? `<p><b>ملاحظة</b> ${e(text(booking.note))}</p>` : '',
  ].join('');
  const status = text(booking.status);
  let footer = '';
  if (!cowork && status === 'pending') footer = button('أكّد الحجز', { variant: 'pri', attrs: { 'data-bk-to': 'confirmed' } }) + button('ارفض', { variant: 'out', attrs: { 'data-bk-to': 'rejected' } });
  if (!cowork && status === 'confirmed') footer = button('العميل حضر', { variant: 'pri', attrs: { 'data-bk-to': 'completed' } });
  const sheet = openSheet({ title: text(booking.customer_name) || 'تفاصيل الحجز', subtitle: when, body: raw(`<div class="n-stack" data-n-mutation-panel>${rows}<div data-bk-error></div></div>`), footer: raw(footer), trigger });
  sheet.element.dataset.bkSheet = String(booking.id);
  let busy = false;
  sheet.scope.listen(sheet.element, 'click', async (event) => {
    const node = event.target.closest('[data-bk-to]');
    if (!node || busy) return;
    const to = node.dataset.bkTo;
    if (to === 'rejected') {
      const yes = await confirmDialog({ title: 'ترفض الحجز؟', message: 'العميل هيعرف إن الحجز اترفض لو إشعارات الطلبات شغّالة.', confirmLabel: 'ارفض الحجز', trigger: node });
      if (!yes) return;
    }
    busy = true;
    node.disabled = true;
    try {
      await submitMutation(() => (typeof mutate === 'function' ? mutate(booking, to) : api(`/table-reservations/${idPart(booking.id)}`, { method: 'PUT', body: { status: to } })), {
        uncertain: true, refresh: onChanged, message: 'الحجز اتحدّث',
      });
      sheet.close({ force: true });
    } catch (err) {
      toast(err && err.message ? err.message : 'العملية ما تمّتش', 'error');
      sheet.close({ force: true });
    } finally {
      busy = false;
    }
  });
  return sheet;
}

// The table reservations of a page: the list under its loader, the details on a click.
export function attachReservations(page, { sub } = {}) {
  const { scope, view } = page;
  const box = document.createElement('div');
  box.className = 'n-stack n-bk';
  box.dataset.bkPage = '';
  view.appendChild(box);
  const res = resource(scope, async (signal) => {
    const answer = await api('/table-reservations', { signal });
    return Array.isArray(answer?.reservations) ? answer.reservations : [];
  }, () => draw());
  function draw() {
    if (scope.disposed) return;
    const inner = res.view((rows) => raw(bookingsView(rows)), { retry: 'bk-retry', label: 'بنحمّل الحجوزات…' });
    box.innerHTML = sub === 'reservations' ? `<h2>حجوزات الطاولات</h2>${inner}` : inner;
  }
  scope.add((() => {
    const onClick = (event) => {
      const node = event.target.closest('[data-n-action]');
      if (!node || !box.contains(node)) return;
      const action = node.getAttribute('data-n-action');
      if (action === 'bk-retry' || action === 'bk-reload') res.load();
      if (action === 'bk-open') {
        const b = findId(res.data || [], node.dataset.nId);
        if (b) keepSheet(scope, openBookingDetails(b, { trigger: node, onChanged: () => res.load() }));
      }
    };
    box.addEventListener('click', onClick);
    return () => box.removeEventListener('click', onClick);
  })());
  draw();
  res.load();
  return { reload: () => res.load() };
}
