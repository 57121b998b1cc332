// The orders page's pure rules: the buttons and labels of every kind, type, place and state;
// titles, places and payment texts; ages and their colours; the receipt rows and the thermal
// receipt of each copy over a hostile order; the seen set of automatic printing; the driver
// link on the service's origin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  nextActions, statusLabel, orderTitle, orderPlace, orderIcon, paymentText, billPaymentText, ageView, normalizeOrders,
  seenOrders, driverLink, matchesStage,
} from '../../dist/js/pages/orders/data.js';
import { orderReceiptRows, orderReceiptHtml, copyCount } from '../../dist/js/pages/orders/print.js';
import { HOSTILE } from '../../dev-service/lib/hostile.js';
import { escapeHTML } from '../../dist/js/ui2/helpers.js';

const menu = (fields) => ({ kind: 'menu', id: 7, ...fields });
const svc = (fields) => ({ kind: 'svc', id: 9, ...fields });
const buttons = (entry) => nextActions(entry).map((a) => `${a.driver ? 'driver' : a.status}:${a.label}${a.primary ? '*' : ''}`);

test('nextActions over kind, type, place and state', () => {
  const cases = [
    [svc({ status: 'new' }), ['done:تم*', 'in_progress:شغالين عليه']],
    [svc({ status: 'in_progress' }), ['done:تم*']],
    [svc({ status: 'done' }), []],
    [menu({ status: 'delivering', order_type: 'delivery' }), ['done:اتسلّم*']],
    [menu({ status: 'new', order_type: 'delivery' }), ['preparing:ابدأ التحضير*', 'delivering:خرج للتوصيل']],
    [menu({ status: 'new', order_type: 'takeaway' }), ['preparing:ابدأ التحضير*', 'delivering:جاهز للاستلام']],
    [menu({ status: 'preparing', order_type: 'dine_in', room_code: '204' }), ['delivering:في الطريق*']],
    // A table order by label goes straight to done.
    [menu({ status: 'preparing', order_type: 'dine_in', table_label: 'T4' }), ['done:اتسلّم*']],
    [menu({ status: 'preparing', order_type: 'dine_in' }), ['done:اتسلّم*']],
    // A delivery waiting for its driver goes out through the driver sheet.
    [menu({ status: 'preparing', order_type: 'delivery', driver_sig: 'k' }), ['driver:سلّم للطيار*']],
    [menu({ status: 'new', order_type: 'delivery', driver_sig: 'k' }), ['preparing:ابدأ التحضير*', 'delivering:خرج للتوصيل']],
    [menu({ status: 'preparing', order_type: 'delivery', driver_sig: 'k', driver_name: 'سعيد' }), ['delivering:خرج للتوصيل*']],
    [menu({ status: 'preparing', order_type: 'delivery' }), ['delivering:خرج للتوصيل*']],
    [menu({ status: 'done', order_type: 'delivery' }), []],
    [menu({ status: 'cancelled' }), []],
    [menu({ status: 'weird' }), []],
  ];
  for (const [entry, want] of cases) assert.deepEqual(buttons(entry), want, JSON.stringify(entry));
});

test('statusLabel: the pickup case, done by kind, unknown states', () => {
  const cases = [
    [menu({ status: 'delivering', order_type: 'takeaway' }), 'جاهز للاستلام'],
    [menu({ status: 'delivering', order_type: 'delivery' }), 'في الطريق'],
    [menu({ status: 'new' }), 'جديد'],
    [menu({ status: 'preparing' }), 'بيتحضّر'],
    [svc({ status: 'in_progress' }), 'شغالين عليه'],
    [svc({ status: 'done' }), 'خلص'],
    [menu({ status: 'done' }), 'اتسلّم'],
    [menu({ status: 'cancelled' }), 'اتلغى'],
    [menu({ status: 'toString' }), 'غير محدد'],
    [menu({}), 'غير محدد'],
  ];
  for (const [entry, want] of cases) assert.equal(statusLabel(entry), want, JSON.stringify(entry));
});

test('titles, places, icons and payment texts', () => {
  const cases = [
    // [entry, venue, title, place, icon]
    [svc({ title: ' فوط ', category: 'supplies', room_code: '12' }), 'hotel', 'فوط', 'غرفة 12', 'drop'],
    [svc({ category: 'housekeeping' }), 'hotel', 'طلب خدمة', '', 'home'],
    [svc({ category: 'waiter', table_label: 'A4' }), 'rest', 'طلب خدمة', 'A4', 'bell'],
    [svc({ category: 'FEEDBACK' }), 'rest', 'طلب خدمة', '', 'star'],
    [menu({ order_type: 'delivery', room_code: '5' }), 'hotel', 'طلب دليفري', 'غرفة 5', 'truck'],
    [menu({ order_type: 'takeaway' }), 'cafe', 'طلب استلام', '', 'bag'],
    [menu({ order_type: 'dine_in', room_code: '204' }), 'hotel', 'روم سيرفس', 'غرفة 204', 'bed'],
    [menu({ order_type: 'dine_in', room_code: 'D3' }), 'cowork', 'طلب طاولة', 'مساحة D3', 'table'],
    [menu({ order_type: 'dine_in', room_code: 'PS-2' }), 'gaming', 'طلب طاولة', 'طاولة PS-2', 'table'],
    [menu({ order_type: 'dine_in', table_label: 'T3' }), 'cafe', 'طلب طاولة', 'T3', 'table'],
    [menu({ order_type: '' }), 'cafe', 'طلب منيو', '', 'table'],
  ];
  for (const [entry, venue, title, place, ic] of cases) {
    assert.deepEqual([orderTitle(entry, venue), orderPlace(entry, venue), orderIcon(entry, venue)], [title, place, ic], JSON.stringify(entry));
  }
  const pay = [
    [{ payment_status: 'paid', payment_method: 'online' }, 'مدفوع أونلاين', 'مدفوع أونلاين'],
    [{ payment_method: 'room_charge' }, 'على الحساب', 'على الحساب'],
    [{ payment_method: 'online', payment_status: 'unpaid' }, 'مستني الدفع', 'مستني الدفع أونلاين'],
    [{ payment_method: 'cash' }, 'كاش', 'كاش'],
    [{}, 'كاش', 'كاش'],
  ];
  for (const [order, card, bill] of pay) assert.deepEqual([paymentText(order), billPaymentText(order)], [card, bill], JSON.stringify(order));
});

test('age and colour at 9, 10, 20, 21, 25 and 30 minutes; an unreadable time shows the state', () => {
  const now = new Date(2026, 4, 10, 12, 0, 30).getTime();
  const at = (minutes) => {
    const d = new Date(now - minutes * 60_000);
    const p = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
  };
  const cases = [
    // [minutes, status, tag, tone, percent]
    [9, 'new', '9 د', 'ac', 30],
    [9, 'in_progress', '9 د', 'warn', 30],
    [10, 'new', '10 د', 'warn', 33],
    [20, 'preparing', '20 د', 'warn', 67],
    [21, 'new', '21 د', 'bad', 70],
    [25, 'delivering', '25 د', 'bad', 83],
    [30, 'new', '30 د', 'bad', 100],
    [95, 'new', '95 د', 'bad', 100],
  ];
  for (const [minutes, status, tag, tone, percent] of cases) {
    const v = ageView(menu({ status, created_at: at(minutes) }), now);
    assert.deepEqual([v.tag, v.tone, v.bar.percent, v.bar.label], [tag, tone, percent, `عدّى ${minutes} دقيقة`], `${minutes} ${status}`);
  }
  assert.equal(ageView(menu({ status: 'new', created_at: at(-3) }), now).tag, '0 د', 'a clock ahead never gives a negative age');
  for (const bad of ['', 'أمس', '2026-13-40 10:00', HOSTILE[0], null]) {
    const v = ageView(menu({ status: 'preparing', created_at: bad }), now);
    assert.deepEqual([v.tag, v.bar], ['بيتحضّر', null], String(bad));
  }
  assert.deepEqual([ageView(menu({ status: 'done', created_at: at(5) }), now).tag, ageView(menu({ status: 'done', created_at: at(5) }), now).tone], ['اتسلّم', 'ok']);
});

test('working list: both kinds, newest first by time text, entries without id left out; stages', () => {
  const list = normalizeOrders({
    orders: [{ id: 1, created_at: '2026-05-10 10:00', status: 'new' }, { id: '', created_at: '2026-05-10 12:00' }, null],
    services: [{ id: 1, created_at: '2026-05-10 11:00', status: 'in_progress' }],
  });
  assert.deepEqual(list.map((e) => `${e.kind}:${e.id}`), ['svc:1', 'menu:1']);
  assert.deepEqual(['active', 'preparing', 'new', 'all', 'done'].map((s) => list.filter((e) => matchesStage(e, s)).length), [2, 1, 1, 2, 0]);
});

const hostileOrder = {
  id: HOSTILE[1], nas_name: HOSTILE[0], order_type: 'delivery', created_at: HOSTILE[2], customer_name: HOSTILE[3], guest_phone: HOSTILE[4],
  phone_verified: true, delivery_zone: HOSTILE[5], delivery_address: HOSTILE[6], scheduled_for: HOSTILE[7], driver_name: HOSTILE[8],
  driver_phone: HOSTILE[9], note: HOSTILE[0], coupon_code: HOSTILE[1], points_redeemed: 20, delivery_fee: 15, discount_amount: 10,
  total_amount: 105, payment_status: 'unpaid', items: [{ name: HOSTILE[2], qty: 2, line_total: 60 }, { name: HOSTILE[3], line_total: 40 }, { name: 'ماية', qty: 1 }],
};

test('orderReceiptRows per copy: kitchen drops prices, fee and discount; the driver gets the address', () => {
  assert.deepEqual(orderReceiptRows(hostileOrder, 'kitchen'), [[`2 × ${HOSTILE[2]}`, ''], [`1 × ${HOSTILE[3]}`, ''], ['1 × ماية', '']]);
  const customer = orderReceiptRows(hostileOrder, 'customer');
  assert.deepEqual(customer, [
    [`2 × ${HOSTILE[2]}`, '60 ج'], [`1 × ${HOSTILE[3]}`, '40 ج'], ['1 × ماية', ''],
    ['التوصيل', '15 ج'], [`الخصم · ${HOSTILE[1]} · 20 نقطة`, '\u221210 ج'],
  ]);
  assert.deepEqual(orderReceiptRows(hostileOrder, 'driver'), [...customer, ['العنوان', HOSTILE[6]]]);
  assert.deepEqual(orderReceiptRows({ items: [{ name: 'x', qty: 1, line_total: 5 }], discount_amount: 3 }, 'customer').at(-1), ['الخصم', '\u22123 ج']);
});

// The receipt's markup parsed the way a browser would not be needed: any service text that
// survived unescaped would bring a tag or an attribute of its own.
function assertInert(html) {
  for (const payload of HOSTILE) {
    if (/[<>"]/.test(payload)) assert.ok(!html.includes(payload), `raw payload in the receipt: ${payload}`);
  }
  assert.equal((html.match(/<script/g) || []).length, 1, 'only the receipt\'s own print script');
  assert.ok(!/<(img|svg|iframe|details|a|style)\b[^>]*>/i.test(html.replace(/<style>[^<]*<\/style>/, '')), 'no tag from the order');
}

test('thermal receipt per copy over a hostile order: escaped, the right lines, copies clamped', () => {
  const copies = (html) => (html.match(/<article class="n-order-print">/g) || []).length;
  for (const copy of ['customer', 'kitchen', 'driver']) assertInert(orderReceiptHtml(hostileOrder, { copy, count: 2 }));
  const kitchen = orderReceiptHtml(hostileOrder, { copy: 'kitchen' });
  for (const gone of ['العميل:', 'الموبايل:', 'العنوان:', 'المنطقة:', 'المندوب:', 'الإجمالي', 'رسوم التوصيل', 'الخصم', ' ج<']) assert.ok(!kitchen.includes(gone), `kitchen shows ${gone}`);
  for (const kept of ['موعد مجدول:', 'ملاحظات:', 'طلب #', 'دليفري']) assert.ok(kitchen.includes(kept), `kitchen lacks ${kept}`);
  const driver = orderReceiptHtml(hostileOrder, { copy: 'driver' });
  assert.ok(driver.includes('المبلغ المطلوب تحصيله') && !driver.includes('>الإجمالي<'));
  assert.ok(driver.includes('<span dir="ltr">') && driver.includes(' ✓'));
  const paidDriver = orderReceiptHtml({ ...hostileOrder, payment_status: 'paid' }, { copy: 'driver' });
  assert.ok(paidDriver.includes('>الإجمالي<') && paidDriver.includes('مدفوع أونلاين ✓'));
  const customer = orderReceiptHtml(hostileOrder, { copy: 'customer' });
  for (const kept of ['العميل:', 'رسوم التوصيل', '+15 ج.م', '-10 ج.م', '105 ج.م', 'شكراً لطلبك · Powered by Zellamo', '60 ج</td>']) assert.ok(customer.includes(kept), kept);
  assert.ok(customer.includes(`الخصم (${escapeHTML(HOSTILE[1])})`), 'the coupon code in brackets, escaped');
  assert.match(orderReceiptHtml({ id: 5 }), /<title>بون طلب #5<\/title>/);
  assert.ok(orderReceiptHtml({ id: 5 }).includes('<h2>Zellamo</h2>'));
  for (const [asked, printed] of [[9, 5], [0, 1], [3, 3], [2.7, 2], ['x', 1], [-1, 1], [5, 5]]) {
    assert.equal(copies(orderReceiptHtml(hostileOrder, { count: asked })), printed, `asked ${asked}`);
    assert.equal(copyCount(asked), printed);
  }
});

test('seen set: the first snapshot only fills it; later new orders print once; others never', () => {
  let state = seenOrders(new Set(), [{ id: 1, status: 'new' }, { id: 2, status: 'preparing' }], { first: true });
  assert.deepEqual(state.fresh, []);
  assert.deepEqual([...state.seen], ['1', '2']);
  state = seenOrders(state.seen, [{ id: 1, status: 'new' }, { id: 3, status: 'new' }, { id: 4, status: 'done' }, { id: '' }]);
  assert.deepEqual(state.fresh.map((o) => o.id), [3]);
  assert.deepEqual([...state.seen], ['1', '2', '3', '4']);
  state = seenOrders(state.seen, [{ id: 3, status: 'new' }, { id: '5', status: 'new' }, { id: 5, status: 'new' }]);
  assert.deepEqual(state.fresh.map((o) => o.id), ['5'], 'an id counts once, as text');
});

test('driver link: the service origin without a base, a given http base wins, nothing without a signature', () => {
  const order = { id: 12, nas_id: 21, driver_sig: 'a&b' };
  const saved = globalThis.__ZELLAMO_ORIGIN__;
  try {
    globalThis.__ZELLAMO_ORIGIN__ = 'https://api.zellamo.example';
    assert.equal(driverLink(order), 'https://api.zellamo.example/hotspot/driver.php?o=12&n=21&k=a%26b');
    assert.equal(driverLink(order, 'https://menu.cafe.example/m/'), 'https://menu.cafe.example/hotspot/driver.php?o=12&n=21&k=a%26b');
    assert.equal(driverLink(order, 'zellamo://app/index.html'), '', 'the desktop page is never the base');
    assert.equal(driverLink({ ...order, driver_sig: '' }), '');
    assert.equal(driverLink({ ...order, id: '' }), '');
  } finally {
    globalThis.__ZELLAMO_ORIGIN__ = saved;
  }
});
