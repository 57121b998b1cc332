// Pure rules of the coworking floor: space kinds and states, the session charge to the
// piastre, the price line, the change, booking times, member phones, and the HTML of the
// session receipt and of the printed report. Touches no page at import, so Node tests read it.
//
// The charge is counted in quarter-piastres: a quarter hour costs a quarter of the hourly
// rate, which is a whole number of quarter-piastres for any rate in piastres. Caps and the
// discount are applied to that integer, and only the last step rounds (half up) to piastres,
// so the floor, the checkout preview and the service's bill agree to the piastre.
import { escapeHTML, latinDigits } from '../../ui2/helpers.js?v=112';
import { formatClock, toPiastres, moneyText } from './gaming-data.js?v=112';

export const duration = formatClock;

export const types = Object.freeze([
  Object.freeze({ value: 'shared', label: 'مساحة مشتركة' }),
  Object.freeze({ value: 'private', label: 'مكتب خاص' }),
  Object.freeze({ value: 'meeting', label: 'قاعة اجتماعات' }),
]);

// Any unknown kind is a shared space.
export function kindOf(type) {
  const key = String(type ?? '').trim().toLowerCase();
  return types.find((t) => t.value === key) || types[0];
}

const QUARTER = 900;
const HOUR = 3600;

const wholeSeconds = (v) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
};

// The discount in hundredths of a percent, clamped to 0–100 %.
export function discountBasis(value) {
  const p = toPiastres(value);
  return Math.min(10000, Math.max(0, p));
}

// floor(n / d + 1/2) for non-negative integers.
const halfUp = (n, d) => Math.floor((2 * n + d) / (2 * d));

// The time charge of `seconds` in quarter-piastres, before the discount.
export function timeQuarterPiastres(seconds, { firstHour = 0, hourly = 0, cap = 0 } = {}) {
  const s = wholeSeconds(seconds);
  if (s === 0) return 0;
  const rate = Math.max(0, toPiastres(hourly));
  const first = Math.max(0, toPiastres(firstHour));
  const limit = Math.max(0, toPiastres(cap));
  // A quarter hour counts from its first second.
  let qp = first > 0
    ? first * 4 + Math.ceil(Math.max(0, s - HOUR) / QUARTER) * rate
    : Math.ceil(Math.max(s, QUARTER) / QUARTER) * rate;
  if (limit > 0) qp = Math.min(qp, limit * 4);
  return qp;
}

// Seconds a session has run: its `elapsed_sec` when the overview was read, plus the whole
// seconds since that answer arrived. Wall times never enter, so midnight and the clock
// changes cannot bend the count.
export function elapsedOf(session, { now, readAt } = {}) {
  const base = wholeSeconds(session?.elapsed_sec);
  const n = Number(now);
  const r = Number(readAt);
  if (!Number.isFinite(n) || !Number.isFinite(r)) return base;
  return base + Math.max(0, Math.floor((n - r) / 1000));
}

export function extrasPiastres(session) {
  const list = Array.isArray(session?.extras) ? session.extras.filter((x) => x && typeof x === 'object') : [];
  if (session && session.extras_amount !== undefined && session.extras_amount !== null) return Math.max(0, toPiastres(session.extras_amount));
  return list.reduce((sum, x) => sum + Math.max(0, extraQty(x)) * Math.max(0, toPiastres(x.price)), 0);
}

export function extraQty(extra) {
  const n = Math.floor(Number(extra?.qty));
  return Number.isFinite(n) && n > 0 ? n : 1;
}

export const onMembership = (session) => Number(session?.membership_id) > 0;

// The session's live charge. `elapsed` may be given outright; else it is read from
// `{ now, readAt }` (ms). Amounts come back in piastres and in pounds.
export function liveCharges(session, { now, readAt, elapsed } = {}) {
  const s = session && typeof session === 'object' ? session : {};
  const seconds = elapsed !== undefined ? wholeSeconds(elapsed) : elapsedOf(s, { now, readAt });
  const qp = onMembership(s) ? 0 : timeQuarterPiastres(seconds, { firstHour: s.first_hour_rate, hourly: s.hourly_rate, cap: s.daily_cap });
  const off = discountBasis(s.discount_pct);
  const timeP = halfUp(qp * (10000 - off), 40000);
  const extrasP = extrasPiastres(s);
  const totalP = timeP + extrasP;
  return { elapsed: seconds, clock: formatClock(seconds), timeP, extrasP, totalP, time: timeP / 100, total: totalP / 100 };
}

// ---------------------------------------------------------------------------------------
// Spaces, bookings and members

export const ACTIVE_BOOKING = new Set(['pending', 'confirmed']);

// A space's booking for today: its first active booking dated today (local date `today`).
export function bookingToday(space, bookings, today) {
  const list = Array.isArray(bookings) ? bookings : [];
  return list.find((b) => b && String(b.space_id) === String(space?.id) && ACTIVE_BOOKING.has(b.status) && String(b.booking_date) === today) || null;
}

// 'call' (the guest asked for the bill, or booked today with no session), 'busy', 'free'.
export function spaceState(space, bookings, today) {
  const session = space?.active_session;
  if (session) return session.checkout_requested ? 'call' : 'busy';
  return bookingToday(space, bookings, today) ? 'call' : 'free';
}

// Which filter a space belongs to: 'busy' (a session), 'booked' (booked today), 'free'.
export function spaceFilterOf(space, bookings, today) {
  if (space?.active_session) return 'busy';
  return bookingToday(space, bookings, today) ? 'booked' : 'free';
}

export function priceLine(space) {
  const s = space || {};
  const parts = [kindOf(s.space_type).label, `${Math.max(1, Math.floor(Number(s.capacity)) || 1)} فرد`];
  const first = toPiastres(s.first_hour_rate);
  if (first > 0) parts.push(`${moneyText(first)} أول ساعة`);
  parts.push(`${moneyText(Math.max(0, toPiastres(s.hourly_rate)))} / ساعة`);
  const cap = toPiastres(s.daily_cap);
  if (cap > 0) parts.push(`${moneyText(cap)} لليوم`);
  return parts.join(' · ');
}

export function boostPrice(space) {
  const p = toPiastres(space?.vip_boost_price);
  return p > 0 ? p : 2000;
}

// The change for a cash tender above the total; 0 for anything else.
export function changeDue(totalP, tender, method = 'cash') {
  if (method !== 'cash') return 0;
  const paid = toPiastres(tender);
  return paid > totalP ? paid - totalP : 0;
}

const HHMM = /^(\d{1,2}):(\d{2})$/;
export function minutesOfDay(value) {
  const m = HHMM.exec(latinDigits(String(value ?? '')).trim());
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : null;
}

// '' when the slot reads well, else the message to show.
export function bookingTimeError(start, end) {
  const a = minutesOfDay(start);
  const b = minutesOfDay(end);
  if (a === null || b === null) return 'اكتب الوقت بالشكل ده 14:00';
  return b > a ? '' : 'وقت النهاية لازم يكون بعد البداية';
}

// A member's phone in Latin digits, or '' when it has fewer than ten digits.
export function memberPhone(value) {
  const d = latinDigits(String(value ?? '')).replace(/[^\d+]/g, '');
  return d.replace(/\D/g, '').length >= 10 ? d : '';
}

// ---------------------------------------------------------------------------------------
// Printed pages

const text = (v, fallback = '') => (v === null || v === undefined || String(v).trim() === '' ? fallback : String(v));
const two = (n) => String(n).padStart(2, '0');

// Date and time in Latin digits as the local clock shows them.
export function latinStamp(date) {
  const d = date instanceof Date && Number.isFinite(date.getTime()) ? date : new Date();
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

const amount = (v) => {
  const p = toPiastres(v);
  return (p / 100).toFixed(2);
};

// The 80 mm session receipt. Every value is escaped: guests, phones and extras come from
// the public booking page and the guest's own QR page.
export function coworkingReceiptHtml({ spaceName, session, answer, venueName, printedAt } = {}) {
  const e = escapeHTML;
  const s = session && typeof session === 'object' ? session : {};
  const a = answer && typeof answer === 'object' ? answer : {};
  const id = text(s.id);
  const venue = text(venueName, 'Zellamo Workspace');
  const extras = Array.isArray(s.extras) ? s.extras.filter((x) => x && typeof x === 'object') : [];
  const off = discountBasis(s.discount_pct);
  const hours = Number(a.used_hours);
  const used = `${Number.isFinite(hours) ? hours : 0} ساعة${off > 0 ? ` (خصم ${off / 100}%)` : ''}`;
  const line = (label, value) => `<div>${e(label)} ${e(value)}</div>`;
  const rows = [`<tr><td>حساب الوقت</td><td class="n">${e(`${amount(a.time_amount)} ج`)}</td></tr>`]
    .concat(extras.map((x) => `<tr><td>${e(`${extraQty(x)}× ${text(x.name)}`)}</td><td class="n">${e(`${((extraQty(x) * toPiastres(x.price)) / 100).toFixed(2)} ج`)}</td></tr>`));
  return `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>${e(`فاتورة جلسة #${id}`)}</title>
<style>@page{size:80mm auto;margin:4mm}body{width:72mm;margin:0 auto;font:12px Tahoma,sans-serif;color:#000}
.c{text-align:center}.c h2{margin:0 0 4px;font-size:16px}.hr{border-top:1px dashed #000;margin:6px 0}
table{width:100%;border-collapse:collapse}td{padding:1px 0}.n{text-align:left;white-space:nowrap}
.tot{display:flex;justify-content:space-between;font-weight:bold;font-size:14px}</style></head>
<body>
<div class="c"><h2>${e(venue)}</h2><div>${e(`فاتورة جلسة #${id}`)}</div><div>${e(latinStamp(printedAt))}</div></div>
<div class="hr"></div>
${line('الوحدة:', text(spaceName))}${line('العميل:', text(s.guest_name, 'عميل'))}${text(s.guest_phone) ? line('الموبايل:', s.guest_phone) : ''}${line('المدة:', used)}
<div class="hr"></div>
<table>${rows.join('')}</table>
<div class="hr"></div>
<div class="tot"><span>الإجمالي</span><span>${e(`${amount(a.total_amount)} ج.م`)}</span></div>
<div class="hr"></div>
<div class="c">نتمنى لك يوم عمل مثمر · Zellamo</div>
<script>window.addEventListener('load',function(){window.print();setTimeout(function(){window.close()},400)})</script>
</body></html>`;
}

export function reportRows(report) {
  const daily = Array.isArray(report?.daily) ? report.daily.filter((d) => d && typeof d === 'object') : [];
  return daily.slice().sort((x, y) => String(x.day).localeCompare(String(y.day)));
}

export function reportCsvRows(report) {
  return [['التاريخ', 'عدد الجلسات', 'الإيراد (ج.م)'], ...reportRows(report).map((d) => [text(d.day), String(Math.max(0, Math.floor(Number(d.sessions)) || 0)), amount(d.revenue)])];
}

// The A4 report page. Every value is escaped.
export function coworkingReportHtml(report, { venueName, printedAt } = {}) {
  const e = escapeHTML;
  const r = report && typeof report === 'object' ? report : {};
  const sum = r.summary && typeof r.summary === 'object' ? r.summary : {};
  const days = Math.max(0, Math.floor(Number(r.days)) || 0);
  const d = printedAt instanceof Date ? printedAt : new Date();
  const date = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  const top = Array.isArray(r.top_spaces) ? r.top_spaces.filter((x) => x && typeof x === 'object') : [];
  const cell = (v) => `<td>${e(v)}</td>`;
  const avg = Number(sum.avg_session_hours);
  return `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>تقرير مساحات العمل</title>
<style>body{font:13px Tahoma,sans-serif;margin:24px;color:#111}h1{font-size:20px;margin:0 0 6px}.boxes{display:flex;gap:12px;margin:16px 0}
.box{flex:1;border:1px solid #ccc;border-radius:8px;padding:10px}.box b{display:block;font-size:18px}table{width:100%;border-collapse:collapse;margin:8px 0 18px}
th,td{border:1px solid #ddd;padding:6px;text-align:start}th{background:#f3f3f3}</style></head><body>
<h1>${e(`تقرير مساحات العمل — ${text(venueName, 'Zellamo')}`)}</h1>
<div>${e(`الفترة: آخر ${days} يوم · تاريخ التقرير: ${date}`)}</div>
<div class="boxes"><div class="box">إجمالي الإيراد<b>${e(`${amount(sum.total_revenue)} ج.م`)}</b></div>
<div class="box">الجلسات المكتملة<b>${e(`${Math.floor(Number(sum.sessions_count)) || 0} (${Number.isFinite(avg) ? avg : 0} س)`)}</b></div>
<div class="box">حجوزات القاعات<b>${e(String(Math.floor(Number(sum.bookings_count)) || 0))}</b></div></div>
<h2>أكثر الوحدات إيراداً</h2><table><tr><th>الوحدة</th><th>الجلسات</th><th>الإيراد</th></tr>${top.map((t) => `<tr>${cell(text(t.name))}${cell(String(Math.floor(Number(t.sessions)) || 0))}${cell(amount(t.revenue))}</tr>`).join('')}</table>
<h2>الإيراد اليومي</h2><table><tr><th>التاريخ</th><th>الجلسات</th><th>الإيراد</th></tr>${reportRows(r).map((x) => `<tr>${cell(text(x.day))}${cell(String(Math.floor(Number(x.sessions)) || 0))}${cell(amount(x.revenue))}</tr>`).join('')}</table>
<script>window.addEventListener('load',function(){window.print()})</script>
</body></html>`;
}
