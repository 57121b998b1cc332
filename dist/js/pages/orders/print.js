// Order receipts: the rows of the on-screen bill and ticket preview, and the 80 mm thermal
// receipt printed from a "width=360" pop-up (the desktop bridge sends such pop-ups to the
// receipt printer). Every value of the order passes `escapeHTML`: on the desktop without a
// receipt printer the pop-up's nodes are moved into the live page for the A4 print, where
// service markup would otherwise come alive. The builders are pure; only
// `printOrderTicket` touches the window.
import { escapeHTML, formatNumber, formatMoney } from '../../ui2/helpers.js?v=112';
import { printPopup } from '../place/shared.js?v=112';
import { orderTypes, isPaid, orderTotal, orderTitle } from './data.js?v=112';

export const RECEIPT_FEATURES = 'width=360,height=640';
export const POPUP_BLOCKED_RECEIPT = 'اسمح بالنوافذ المنبثقة لطباعة البون الحراري';
export const COPIES = Object.freeze(['customer', 'kitchen', 'driver']);
export const MAX_COPIES = 5;

const text = (v) => (v === null || v === undefined ? '' : String(v));
const trimmed = (v) => text(v).trim();
const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const has = (v) => trimmed(v) !== '';
const copyOf = (copy) => (COPIES.includes(copy) ? copy : 'customer');
const qtyOf = (item) => (item && item.qty !== undefined && item.qty !== null && item.qty !== '' ? item.qty : 1);
const itemsOf = (order) => (Array.isArray(order && order.items) ? order.items.filter((x) => x && typeof x === 'object') : []);

// Whole copies between 1 and 5; anything unreadable is one.
export function copyCount(value) {
  const n = Math.floor(Number(value));
  if (!Number.isFinite(n) || n < 1) return 1;
  return Math.min(MAX_COPIES, n);
}

// [label, value] rows of the bill for a copy: items (prices blank on the kitchen copy, which
// stops there), the delivery fee, the discount, and the address on the driver's copy.
export function orderReceiptRows(order, copy = 'customer') {
  const which = copyOf(copy);
  const rows = itemsOf(order).map((item) => {
    const priced = which !== 'kitchen' && item.line_total !== undefined && item.line_total !== null && item.line_total !== '';
    return [`${formatNumber(qtyOf(item))} × ${text(item.name)}`, priced ? formatMoney(item.line_total) : ''];
  });
  if (which === 'kitchen') return rows;
  const fee = num(order && order.delivery_fee);
  if (fee > 0) rows.push(['التوصيل', formatMoney(fee)]);
  const discount = num(order && order.discount_amount);
  if (discount > 0) {
    const points = num(order && order.points_redeemed);
    const label = ['الخصم', trimmed(order.coupon_code), points > 0 ? `${formatNumber(points)} نقطة` : ''].filter(Boolean).join(' · ');
    rows.push([label, `\u2212${formatMoney(discount)}`]);
  }
  if (which === 'driver' && has(order && order.delivery_address)) rows.push(['العنوان', text(order.delivery_address)]);
  return rows;
}

function typeText(order) {
  const t = orderTypes(order);
  if (t.delivery) return 'دليفري';
  if (t.pickup) return 'استلام من الفرع';
  if (has(order.room_code)) return `غرفة/طاولة ${text(order.room_code)}`;
  if (has(order.table_label)) return text(order.table_label);
  return 'طلب منيو';
}

const ltr = (v) => `<span dir="ltr">${escapeHTML(v)}</span>`;
const line = (label, valueMarkup) => `<div><b>${escapeHTML(label)}</b> ${valueMarkup}</div>`;
const money = (v) => `${escapeHTML(formatNumber(v))} ج.م`;
const RULE = '<div class="n-receipt-rule"></div>';

function labelLines(order, which) {
  const out = [];
  const kitchen = which === 'kitchen';
  if (!kitchen && has(order.customer_name)) out.push(line('العميل:', escapeHTML(order.customer_name)));
  if (!kitchen && has(order.guest_phone)) out.push(line('الموبايل:', ltr(order.guest_phone) + (order.phone_verified ? ' ✓' : '')));
  if (!kitchen && has(order.delivery_zone)) out.push(line('المنطقة:', escapeHTML(order.delivery_zone)));
  if (!kitchen && has(order.delivery_address)) out.push(line('العنوان:', escapeHTML(order.delivery_address)));
  if (has(order.scheduled_for)) out.push(line('موعد مجدول:', escapeHTML(order.scheduled_for)));
  if (!kitchen && has(order.driver_name)) {
    const phone = has(order.driver_phone) ? ` (${ltr(order.driver_phone)})` : '';
    out.push(line('المندوب:', escapeHTML(order.driver_name) + phone));
  }
  if (has(order.note)) out.push(line('ملاحظات:', escapeHTML(order.note)));
  return out.join('');
}

function itemTable(order, which) {
  const rows = itemsOf(order).map((item) => {
    const priced = which !== 'kitchen' && item.line_total !== undefined && item.line_total !== null && item.line_total !== '';
    const amount = priced ? `${escapeHTML(formatNumber(item.line_total))} ج` : '';
    return `<tr><td>${escapeHTML(formatNumber(qtyOf(item)))}×</td><td>${escapeHTML(item.name)}</td><td class="n-receipt-amount">${amount}</td></tr>`;
  });
  return `<table>${rows.join('')}</table>`;
}

function totals(order, which) {
  if (which === 'kitchen') return '';
  let out = '';
  const fee = num(order.delivery_fee);
  if (fee > 0) out += `<div class="n-receipt-row"><span>رسوم التوصيل</span><span>+${money(fee)}</span></div>`;
  const discount = num(order.discount_amount);
  if (discount > 0) {
    const code = has(order.coupon_code) ? ` (${escapeHTML(order.coupon_code)})` : '';
    out += `<div class="n-receipt-row"><span>الخصم${code}</span><span>-${money(discount)}</span></div>`;
  }
  const label = which === 'driver' && !isPaid(order) ? 'المبلغ المطلوب تحصيله' : 'الإجمالي';
  out += `<div class="n-receipt-total"><span>${label}</span><span>${money(orderTotal(order))}</span></div>`;
  if (isPaid(order)) out += '<div class="n-receipt-center n-receipt-bold n-receipt-paid">مدفوع أونلاين ✓</div>';
  return out;
}

// One copy of the receipt as an `article`.
export function receiptCopy(order, copy = 'customer') {
  const which = copyOf(copy);
  const o = order && typeof order === 'object' ? order : {};
  const head = `<div class="n-receipt-center"><h2>${escapeHTML(trimmed(o.nas_name) || 'Zellamo')}</h2><div class="n-receipt-id">طلب #${escapeHTML(o.id)}</div><div class="n-receipt-bold">${escapeHTML(typeText(o))}</div><div>${escapeHTML(o.created_at)}</div></div>`;
  const foot = `${RULE}<div class="n-receipt-center n-receipt-foot">شكراً لطلبك · Powered by Zellamo</div>`;
  return `<article class="n-order-print">${head}${RULE}${labelLines(o, which)}${RULE}${itemTable(o, which)}${RULE}${totals(o, which)}${foot}</article>`;
}

const STYLE = '@page{size:80mm auto;margin:4mm}'
  + 'html,body{margin:0;padding:0;background:#fff;color:#000}'
  + 'body{width:72mm;font:12px/1.45 Tahoma,Arial,sans-serif}'
  + '.n-order-print+.n-order-print{break-before:page;page-break-before:always}'
  + '.n-receipt-center{text-align:center}.n-receipt-center h2{margin:0 0 2px;font-size:16px}'
  + '.n-receipt-id{font-size:14px;font-weight:700}.n-receipt-bold{font-weight:700}'
  + '.n-receipt-rule{border-top:1px dashed #000;margin:6px 0}'
  + 'table{width:100%;border-collapse:collapse}td{padding:1px 0;vertical-align:top}'
  + '.n-receipt-amount{text-align:left;white-space:nowrap}'
  + '.n-receipt-row,.n-receipt-total{display:flex;justify-content:space-between}'
  + '.n-receipt-total{font-size:14px;font-weight:700;margin-top:2px}.n-receipt-foot{font-size:11px}';

// In a browser the receipt prints itself and closes; on the desktop no script of it runs.
const SELF_PRINT = "<script>addEventListener('load',function(){print();setTimeout(function(){close()},400)})</script>";

// The whole pop-up document: `count` copies (1–5) of one copy kind.
export function orderReceiptHtml(order, { copy = 'customer', count = 1 } = {}) {
  const o = order && typeof order === 'object' ? order : {};
  const one = receiptCopy(o, copy);
  const copies = Array.from({ length: copyCount(count) }, () => one).join('');
  return `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>بون طلب #${escapeHTML(o.id)}</title><style>${STYLE}</style></head><body>${copies}${SELF_PRINT}</body></html>`;
}

// The on-screen preview of a copy, for the kit's `receipt` builder.
export function receiptPreview(order, copy = 'customer', venue) {
  const which = copyOf(copy);
  return {
    venue: trimmed(order && order.nas_name) || 'Zellamo',
    subtitle: `طلب ${text(order && order.id)} · ${orderTitle(order, venue)}`,
    items: orderReceiptRows(order, which),
    total: which === 'kitchen' ? '' : formatMoney(orderTotal(order)),
  };
}

export function printOrderTicket(order, { copy = 'customer', count = 1 } = {}) {
  return printPopup(orderReceiptHtml(order, { copy, count }), RECEIPT_FEATURES, POPUP_BLOCKED_RECEIPT);
}
