// The element builder and the toast driver of `#toast`.
// Pages show toasts through `toast` of ui2/sheets.js, which lands here.
import { icon } from './ui2/icons.js?v=112';
import { cardQrSvg } from './qr.js?v=112';
import { state } from './state.js?v=112';

export function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

export const TOAST_KINDS = ['success', 'error', 'warning', 'info'];
const KIND_ICONS = { success: 'check', error: 'warn', warning: 'warn', info: 'info' };
const DURATION = { error: 3400 };
const VIBRATION = { error: [18, 30, 18], success: [12] };
export const TOAST_FADE_MS = 240;

// The kind a message reads as when the caller gives none.
export function toastKind(message) {
  const text = message === null || message === undefined ? '' : String(message);
  const has = (words) => words.some((w) => text.includes(w));
  const failure = has(['فشل', 'خطأ']);
  if (!failure && has(['✓', 'تم ', 'بنجاح'])) return 'success';
  if (has(['فشل', 'خطأ', 'غير صالح', 'ممنوع', 'لا يمكن', 'تجاوزت'])) return 'error';
  if (has(['تنبيه', 'اختر', 'أدخل', 'تحذير'])) return 'warning';
  return 'info';
}

export function toastDuration(kind) {
  return DURATION[kind] || 2600;
}

let generation = 0;
let hideTimer = 0;
let removeTimer = 0;

export function toast(message, type) {
  const box = typeof document !== 'undefined' ? document.getElementById('toast') : null;
  if (!box) return;
  const text = message === null || message === undefined ? '' : String(message);
  const kind = TOAST_KINDS.includes(type) ? type : toastKind(text);
  const mine = ++generation;
  clearTimeout(hideTimer);
  clearTimeout(removeTimer);

  for (const k of TOAST_KINDS) box.classList.remove(`n-toast-${k}`);
  box.classList.add('n-toast', `n-toast-${kind}`);
  box.dataset.kind = kind;
  const mark = el('span', 'n-toast-i');
  mark.innerHTML = icon(KIND_ICONS[kind], 20); // a constant drawing of the kit, never caller text
  box.replaceChildren(mark, el('span', 'n-toast-t', text));
  box.classList.remove('n-show');
  box.hidden = false;
  void box.offsetWidth; // restart the entrance transition for a replacing toast
  box.classList.add('n-show');

  try {
    if (VIBRATION[kind] && typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(VIBRATION[kind]);
  } catch {
    /* vibration is a nicety; a refusing device changes nothing */
  }

  hideTimer = setTimeout(() => {
    if (mine !== generation) return;
    box.classList.remove('n-show');
    removeTimer = setTimeout(() => {
      if (mine === generation) box.hidden = true;
    }, TOAST_FADE_MS);
  }, toastDuration(kind));
}

// ---- 58 mm tickets (cards and shift close) --------------------------------------------
// The ticket keeps inline styles for the browser's print dialog and also carries the
// receipt classes the desktop rasterizer reads (centred groups, a status line for the card
// number, a rule), so a silent print looks like the dialog's. Service text only ever lands
// in textContent; the QR markup is our own drawing of a checked card number.
const TICKET_STYLE = 'width:58mm;box-sizing:border-box;padding:4mm;margin:0 auto;text-align:center;color:#000;background:#fff;font-family:Tahoma,Arial,sans-serif';
const textOf = (value) => (value === null || value === undefined ? '' : String(value));
const venueOf = () => textOf(state.me?.venue_name).trim();

function styled(tag, className, text, style) {
  const node = el(tag, className, text);
  if (style) node.setAttribute('style', style);
  return node;
}

function ticketHost() {
  const host = document.getElementById('printTicket');
  if (host) host.replaceChildren();
  return host;
}

// The rasterizer prints a spaced number's groups in the wrong order on its right-aligned
// line, so the number goes out as one word.
export const ticketCardNumber = (value) => textOf(value).replace(/\s+/g, '');

export function voucherTicket(card, venue) {
  const box = styled('div', 'owner-print-voucher', null, TICKET_STYLE);
  const head = styled('div', 'n-r-c', null, 'text-align:center');
  head.append(
    styled('div', 'n-r-b', textOf(venue).trim() || 'Zellamo', 'font-size:16px;font-weight:900'),
    styled('div', '', `${textOf(card?.srvname)} · ${textOf(card?.price)} ج`, 'font-size:12px'),
  );
  box.append(head);
  const number = ticketCardNumber(card?.cardnum);
  const qr = cardQrSvg(number);
  if (qr) {
    const frame = styled('div', 'n-r-qr', null, 'width:120px;margin:6px auto');
    frame.innerHTML = qr.replace('<svg ', '<svg width="120" height="120" ');
    box.append(frame);
  }
  box.append(styled('div', 'n-r-st', number, 'font-size:18px;letter-spacing:2px;font-weight:700;direction:ltr'));
  if (textOf(card?.password)) {
    const pin = styled('div', 'n-r-c', null, 'text-align:center');
    pin.append(styled('div', '', `PIN: ${textOf(card.password)}`, 'font-size:13px'));
    box.append(pin);
  }
  box.append(styled('div', 'n-r-rule', null, 'border-top:1px dashed #000;margin:6px 0'));
  const foot = styled('div', 'n-r-c', null, 'text-align:center');
  foot.append(styled('div', '', 'Zellamo Hotspot', 'font-size:10px'));
  box.append(foot);
  return box;
}

// While the print call runs the page style sheet shows the ticket alone.
function printNow() {
  document.body.classList.add('zl-print-ticket');
  try {
    window.print();
  } finally {
    document.body.classList.remove('zl-print-ticket');
  }
}

// A card, or a list of cards (one voucher each, each after the first on a new page).
export function print58mm(cards, { venue } = {}) {
  const host = ticketHost();
  if (!host) return;
  const list = (Array.isArray(cards) ? cards : [cards]).filter(Boolean);
  const name = venue ?? venueOf();
  if (Array.isArray(cards)) {
    list.forEach((card, i) => {
      const section = voucherTicket(card, name);
      if (i > 0) section.style.breakBefore = 'page';
      host.append(section);
    });
  } else if (list.length) {
    host.append(voucherTicket(list[0], name));
  }
  printNow();
}

export function printShift58mm(shift, { venue } = {}) {
  const host = ticketHost();
  if (!host || !shift) return;
  const box = styled('div', 'owner-print-shift', null, TICKET_STYLE);
  const head = styled('div', 'n-r-c', null, 'text-align:center');
  head.append(
    styled('div', 'n-r-b', textOf(venue ?? venueOf()).trim() || 'Zellamo', 'font-size:16px;font-weight:900'),
    styled('div', 'n-r-b', `تقفيل شيفت #${textOf(shift.id)}`, 'font-size:13px;font-weight:700'),
    styled('div', '', `${textOf(shift.started_at)} -> ${textOf(shift.closed_at)}`, 'font-size:11px'),
  );
  box.append(head);
  for (const b of Array.isArray(shift.breakdown) ? shift.breakdown : []) {
    box.append(styled('div', '', `${textOf(b?.srvname)}: ${textOf(b?.cards_count)} × = ${textOf(b?.total)} ج`, 'font-size:12px;text-align:right'));
  }
  box.append(styled('div', 'n-r-rule', null, 'border-top:1px dashed #000;margin:6px 0'));
  box.append(styled('div', 'n-r-c n-r-b', `الإجمالي: ${textOf(shift.total_amount)} ج (${textOf(shift.cards_count)} كارت)`, 'font-size:13px;font-weight:700'));
  if (textOf(shift.note).trim()) box.append(styled('div', '', `ملاحظة: ${textOf(shift.note)}`, 'font-size:11px'));
  host.append(box);
  printNow();
}
// ---- end of 58 mm tickets ----
