// The stand-in's order routes over real HTTP: the seed keeps every account's new-order count
// while covering each order case, state changes with their final states, the driver
// assignment with its signed link, saved drivers, the role matrix, the test surface and the
// 500-order scenario.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const as = (...args) => session.svc.apiAs(...args);
const call = async (path, body) => (await fetch(`${session.svc.url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })).json();
const orders = async (user = 'restaurant') => (await as(user, 'GET', '/menu-orders')).data;

test('seed: new counts as before, and the restaurant covers every type, payment and delivery case', async () => {
  const counts = {};
  for (const user of ['cafe', 'restaurant', 'hotel', 'gaming', 'admin', 'hostile']) counts[user] = (await orders(user)).new_count;
  assert.deepEqual(counts, { cafe: 2, restaurant: 3, hotel: 1, gaming: 1, admin: 1, hostile: 1 });
  assert.equal((await as('hotel', 'GET', '/hotel/service-requests')).data.new_count, 1);
  const list = (await orders()).orders;
  const has = (fn, what) => assert.ok(list.some(fn), what);
  for (const type of ['delivery', 'takeaway', 'dine_in']) has((o) => o.order_type === type, type);
  for (const status of ['new', 'preparing', 'delivering', 'done', 'cancelled']) has((o) => o.status === status, status);
  has((o) => o.payment_status === 'paid', 'paid online');
  has((o) => o.payment_method === 'online' && o.payment_status !== 'paid', 'unpaid online');
  has((o) => o.payment_method === 'cash', 'cash');
  has((o) => o.coupon_code && o.discount_amount > 0 && o.points_redeemed > 0, 'coupon and points');
  has((o) => o.scheduled_for && o.delivery_timing === '30m' && o.note, 'schedule, timing, note');
  has((o) => o.rating >= 1 && o.rating_comment, 'rating');
  has((o) => o.status === 'preparing' && o.order_type === 'delivery' && o.driver_sig && !o.driver_name, 'waiting for a driver');
  assert.ok((await orders('hotel')).orders.some((o) => o.payment_method === 'room_charge'), 'room charge');
  const hostileOrder = (await orders('hostile')).orders.find((o) => o.order_type === 'delivery');
  for (const field of ['customer_name', 'guest_phone', 'delivery_zone', 'delivery_address', 'scheduled_for', 'driver_name', 'driver_phone', 'note', 'coupon_code']) {
    assert.match(String(hostileOrder[field]), /__zlXss/, field);
  }
  assert.match(hostileOrder.items[0].name, /__zlXss/);
});

test('state changes: the moves allowed, final states refused in Arabic, preparation time stored', async () => {
  const list = (await orders()).orders;
  const fresh = list.find((o) => o.status === 'new');
  const cases = [
    // [path, body, status, check]
    [`/menu-orders/${fresh.id}`, { status: 'preparing', prep_minutes: 30 }, 200, (d) => assert.deepEqual([d.status, d.prep_minutes], ['preparing', 30])],
    [`/menu-orders/${fresh.id}`, { status: 'new' }, 400, null],
    [`/menu-orders/${fresh.id}`, { status: 'preparing', prep_minutes: 200 }, 400, null],
    [`/menu-orders/${fresh.id}`, { status: 'done' }, 200, (d) => assert.ok(d.points_earned > 0)],
    [`/menu-orders/${fresh.id}`, { status: 'cancelled' }, 409, null],
    [`/menu-orders/${list.find((o) => o.status === 'cancelled').id}`, { status: 'preparing' }, 409, null],
    ['/menu-orders/999999', { status: 'done' }, 404, null],
  ];
  for (const [path, body, status, check] of cases) {
    const res = await as('restaurant', 'PUT', path, body);
    assert.equal(res.status, status, `${path} ${JSON.stringify(body)}`);
    if (status >= 400) assert.match(res.data.error, /[\u0600-\u06FF]/);
    check?.(res.data);
  }
  const request = (await as('hotel', 'GET', '/hotel/service-requests')).data.requests.find((r) => r.status === 'new');
  assert.equal((await as('housekeeping', 'PUT', `/hotel/service-requests/${request.id}`, { status: 'in_progress' })).data.status, 'in_progress');
  assert.equal((await as('reception', 'PUT', `/hotel/service-requests/${request.id}`, { status: 'done' })).data.status, 'done');
  assert.equal((await as('hotel', 'PUT', `/hotel/service-requests/${request.id}`, { status: 'cancelled' })).status, 409);
});

test('role matrix: housekeeping never touches menu orders, kitchen and cashiers never service requests', async () => {
  const menuId = (await orders('hotel')).orders[0].id;
  const requestId = (await as('hotel', 'GET', '/hotel/service-requests')).data.requests[0].id;
  const restaurantRequest = (await as('restaurant', 'GET', '/hotel/service-requests')).data.requests[0].id;
  const cases = [
    ['housekeeping', 'PUT', `/menu-orders/${menuId}`, { status: 'preparing' }],
    ['housekeeping', 'POST', `/menu-orders/${menuId}/assign-driver`, { driver_name: 'x', driver_phone: '01012345678' }],
    ['housekeeping', 'GET', '/menu-drivers/31', undefined],
    ['kitchen', 'PUT', `/hotel/service-requests/${restaurantRequest}`, { status: 'done' }],
    ['cashier', 'PUT', `/hotel/service-requests/${requestId}`, { status: 'done' }],
  ];
  for (const [user, method, path, body] of cases) assert.equal((await as(user, method, path, body)).status, 403, `${user} ${method} ${path}`);
  assert.equal((await as('kitchen', 'PUT', `/menu-orders/${(await orders('kitchen')).orders.find((o) => o.status === 'new').id}`, { status: 'preparing' })).status, 200);
});

test('driver assignment: driver set, delivering when asked, an http link with the signature, the WhatsApp message, saved for next time', async () => {
  const waiting = (await orders()).orders.find((o) => o.status === 'preparing' && o.order_type === 'delivery' && !o.driver_name);
  const bad = await as('restaurant', 'POST', `/menu-orders/${waiting.id}/assign-driver`, { driver_name: 'علي', driver_phone: '0101' });
  assert.equal(bad.status, 400);
  const res = await as('restaurant', 'POST', `/menu-orders/${waiting.id}/assign-driver`, { driver_name: 'علي', driver_phone: '٠١٠٩٨٧٦٥٤٣٢', mark_delivering: true });
  assert.equal(res.status, 200);
  const url = new URL(res.data.driver_url);
  assert.equal(url.origin, session.svc.url);
  assert.equal(url.pathname, '/hotspot/driver.php');
  assert.deepEqual([url.searchParams.get('o'), url.searchParams.get('n'), url.searchParams.get('k')], [String(waiting.id), String(waiting.nas_id), waiting.driver_sig]);
  assert.equal(res.data.driver_phone, '01098765432');
  assert.ok(res.data.wa_message.includes(res.data.driver_url));
  const after = (await orders()).orders.find((o) => o.id === waiting.id);
  assert.deepEqual([after.status, after.driver_name], ['delivering', 'علي']);
  const drivers = (await as('restaurant', 'GET', `/menu-drivers/${waiting.nas_id}`)).data.drivers;
  assert.ok(drivers.some((d) => d.name === 'علي' && d.phone === '01098765432'));
  assert.ok(drivers.some((d) => d.name === 'عم فتحي'));
  const table = (await orders()).orders.find((o) => o.order_type === 'dine_in' && o.status === 'new');
  assert.equal((await as('restaurant', 'POST', `/menu-orders/${table.id}/assign-driver`, { driver_name: 'علي', driver_phone: '01098765432' })).status, 409);
  assert.equal((await as('restaurant', 'GET', '/menu-drivers/31')).status, 404, 'another venue\'s network');
});

test('test surface: an injected order takes any field, can be changed and removed; the 500-order scenario', async () => {
  const { order } = await call('/__test/shell/order', { username: 'restaurant', order_type: 'delivery', delivery_address: 'هنا', driver_sig: 'abc', total_amount: 99 });
  assert.deepEqual([order.delivery_address, order.driver_sig, order.total_amount, order.nas_id], ['هنا', 'abc', 99, 21]);
  await call('/__test/shell/order/change', { id: order.id, status: 'preparing' });
  assert.equal((await orders()).orders.find((o) => o.id === order.id).status, 'preparing');
  await call('/__test/shell/order/remove', { id: order.id });
  assert.ok(!(await orders()).orders.some((o) => o.id === order.id));
  await session.svc.reset({ scenario: 'many-orders' });
  const many = (await orders()).orders;
  assert.equal(many.length, 500);
  for (const status of ['new', 'preparing', 'delivering', 'done', 'cancelled']) assert.ok(many.filter((o) => o.status === status).length >= 40, status);
});
