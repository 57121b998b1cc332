// The order snapshot folding, who reads which order list, the online count
// under the service's list cap, the venue-unit summary and the live status line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fetchOrders, ordersSnapshot, orderReadRights, ORDERS_ERROR, SERVICES_ERROR } from '../../dist/js/shell/orders-feed.js?v=112';
import { summarizeHotel, isVenueAccount } from '../../dist/js/shell/venue-summary.js?v=112';
import { routerStatusSummary, onlineCount, statTexts } from '../../dist/js/shell/status.js?v=112';

const staff = (staff_role) => ({ is_staff: true, staff_role });

test('which order lists each session reads', () => {
  const cases = [
    [{ is_staff: false }, true, true], [null, true, true],
    [staff('cashier'), true, false], [staff('kitchen'), true, false], [staff('reception'), true, true],
    [staff('Housekeeping'), false, true], [{ is_staff: true, role: 'reception' }, true, true], [staff('waiter'), true, false],
  ];
  for (const [me, menu, services] of cases) assert.deepEqual(orderReadRights(me), { menu, services }, JSON.stringify(me));
});

test('fetchOrders asks only for readable lists and lets each fail alone', async () => {
  const calls = [];
  const ok = async (path, { signal }) => {
    calls.push([path, signal]);
    if (path === '/menu-orders') return { orders: [{ id: 1, status: 'new' }, { id: 2, status: 'done' }], new_count: 1 };
    throw Object.assign(new Error('boom'), { status: 500 });
  };
  const signal = new AbortController().signal;
  const owner = await fetchOrders(signal, {}, ok);
  assert.deepEqual(calls.map(([p]) => p).sort(), ['/hotel/service-requests', '/menu-orders']);
  assert.ok(calls.every(([, s]) => s === signal), 'the poll signal reaches every request');
  assert.deepEqual(owner.orders, { ok: true, list: [{ id: 1, status: 'new' }, { id: 2, status: 'done' }], new_count: 1 });
  assert.equal(owner.services.ok, false);

  calls.length = 0;
  const kitchen = await fetchOrders(signal, staff('kitchen'), ok);
  assert.deepEqual(calls.map(([p]) => p), ['/menu-orders']);
  assert.deepEqual(kitchen.services, { ok: true, list: [], new_count: 0 });

  // Without a new_count the new orders are counted; a negative count is 0.
  const counted = await fetchOrders(signal, staff('cashier'), async () => ({ orders: [{ status: 'new' }, { status: 'new' }] }));
  assert.equal(counted.orders.new_count, 2);
  const negative = await fetchOrders(signal, staff('cashier'), async () => ({ orders: [], new_count: -3 }));
  assert.equal(negative.orders.new_count, 0);
});

test('a failed list keeps the previous snapshot list and count', () => {
  const a = ordersSnapshot({
    orders: { ok: true, list: ['o1', 'o2'], new_count: 2 },
    services: { ok: true, list: ['s1'], new_count: 1 },
  }, null);
  assert.deepEqual(a, { orders: ['o1', 'o2'], services: ['s1'], ordersError: '', servicesError: '', new_count: 3, m_new: 2, s_new: 1 });

  const b = ordersSnapshot({ orders: { ok: false }, services: { ok: true, list: [], new_count: 0 } }, a);
  assert.deepEqual(b, { orders: ['o1', 'o2'], services: [], ordersError: ORDERS_ERROR, servicesError: '', new_count: 2, m_new: 2, s_new: 0 });

  const c = ordersSnapshot({ orders: { ok: true, list: ['o3'], new_count: 1 }, services: { ok: false } }, b);
  assert.deepEqual(c, { orders: ['o3'], services: [], ordersError: '', servicesError: SERVICES_ERROR, new_count: 1, m_new: 1, s_new: 0 });

  const first = ordersSnapshot({ orders: { ok: false }, services: { ok: false } }, null);
  assert.deepEqual([first.orders, first.services, first.new_count], [[], [], 0]);
});

test('online count under the 100-session cap', () => {
  const list = (n) => Array.from({ length: n }, (_, i) => ({ id: i }));
  const cases = [
    [{ sessions: list(17) }, 40, 17, 'short list: its length'],
    [{ sessions: list(100), total: 130 }, 0, 130, 'service total'],
    [{ sessions: list(100) }, 130, 130, 'capped list keeps the larger known count'],
    [{ sessions: list(100) }, 60, 100, 'capped list never counts below its length'],
    [{ sessions: list(5), total: 3 }, 0, 5, 'a total below the list is not believed'],
    [{ sessions: list(100), total: '250' }, 0, 250, 'numeric text total'],
    [{}, 9, 0, 'no sessions'],
  ];
  for (const [answer, known, want, why] of cases) assert.equal(onlineCount(answer, known), want, why);
});

test('venue-unit summary', () => {
  const hotel = { venue_type: 'hotel' };
  const cafe = { venue_type: 'cafe' };
  const rest = { venue_type: 'food' };
  const record = { settings: { enabled: true }, rooms: [{ active_stays: 1 }, { active_stays: 0 }, { active_stays: 2 }] };
  assert.deepEqual(summarizeHotel(record, 31, hotel), { nas: 31, venue_mode: 'hotel', enabled: true, allowed: true, total: 3, occ: 2 });
  assert.deepEqual(summarizeHotel({ settings: {} }, 5, rest), { nas: 5, venue_mode: 'restaurant', enabled: false, allowed: true, total: 0, occ: 0 });
  assert.equal(summarizeHotel({ settings: { enabled: true }, venue_mode: 'hotel' }, 1, cafe).allowed, true);
  assert.equal(summarizeHotel(null, 1, cafe).allowed, false);
  assert.deepEqual([hotel, cafe, rest, { managername: 'admin' }, null].map(isVenueAccount), [true, false, true, true, false]);
});

test('live status line and counter texts', () => {
  const cases = [
    [[], true, { staff_name: 'مينا', staff_username: 'c1' }, 'on', 'كاشير: مينا'],
    [[], true, { staff_name: ' ', staff_username: 'c1' }, 'on', 'كاشير: c1'],
    [[], false, {}, 'none', 'الراوتر مش مربوط'],
    [[{ is_online: false }, { is_online: true }], false, {}, 'on', 'الشبكة شغالة'],
    [[{ is_online: false }, {}], false, {}, 'off', 'الراوتر مفصول'],
    [null, false, null, 'none', 'الراوتر مش مربوط'],
  ];
  for (const [routers, isStaff, me, status, label] of cases) {
    assert.deepEqual(routerStatusSummary(routers, isStaff, me), { status, label });
  }
  assert.deepEqual(statTexts({ sales_today: 12345.678, cards_today: 1200, online_count: 7 }),
    { sales: '12,345.68', m2Sales: '١٢٬٣٤٦ ج', cards: '1,200', online: '7' });
  assert.deepEqual(statTexts(null), { sales: '0', m2Sales: '٠ ج', cards: '0', online: '0' });
});
