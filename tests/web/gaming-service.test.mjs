// The stand-in's gaming lounge over HTTP on a frozen clock: exact billing across mode
// stretches and pauses, checkout with minimum, step, discount and credit, transfers, the
// old record fields, soft delete, bulk limits, Wi-Fi orders and the shift's gaming figures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const T0 = Date.parse('2026-03-10T18:00:00+02:00');
const call = (method, path, body, username = 'gaming') => session.svc.apiAs(username, method, path, body);
const ok = async (method, path, body, username) => {
  const r = await call(method, path, body, username);
  assert.equal(r.status, 200, `${method} ${path}: ${JSON.stringify(r.data)}`);
  return r.data;
};
const advance = (sec) => session.svc.setClock({ advance: sec * 1000 });
const station = async (id) => (await ok('GET', '/gaming/overview')).stations.find((s) => s.id === id);

// A fresh station of the given prices, idle, for a test of its own.
async function freshStation(fields) {
  await ok('POST', '/gaming/stations', { name: 'اختبار', station_type: 'ps5', rate_single: 10, rate_multi: 20, min_charge: 0, round_step: 1, ...fields });
  const all = (await ok('GET', '/gaming/overview')).stations;
  return all[all.length - 1];
}
async function start(stationId, body = {}) {
  await ok('POST', '/gaming/sessions/start', { station_id: stationId, mode: 'single', session_kind: 'open', planned_minutes: 0, ...body });
  return (await station(stationId)).active_session;
}

test('play is priced per stretch exactly and rounded once; pauses stop the clock', async () => {
  await session.svc.reset({ clock: T0 });
  const s = await freshStation({ rate_single: 10, rate_multi: 25 });
  const a = await start(s.id);
  await advance(9);
  // 9 s at 10/h = 0.025 → one rounding at the end, not per tick.
  assert.equal((await station(s.id)).active_session.live_play_cost, 0.03);
  await ok('POST', `/gaming/sessions/${a.id}/switch-mode`, { mode: 'multi' });
  await advance(36);
  assert.equal((await station(s.id)).active_session.live_play_cost, 0.28); // 0.025 + 0.25
  assert.equal((await ok('POST', `/gaming/sessions/${a.id}/pause`)).status, 'paused');
  await advance(600);
  const paused = (await station(s.id)).active_session;
  assert.deepEqual([paused.status, paused.elapsed_sec, paused.live_play_cost, paused.mode], ['paused', 45, 0.28, 'multi']);
  assert.equal((await ok('POST', `/gaming/sessions/${a.id}/pause`)).status, 'active');
  await advance(3600);
  const receipt = (await ok('POST', `/gaming/sessions/${a.id}/checkout`, { discount: 0, payment_method: 'cash' })).receipt;
  assert.equal(receipt.duration_sec, 3645);
  assert.equal(receipt.play_cost, 25.28);
  assert.deepEqual(receipt.segments.map((x) => [x.mode, x.sec]), [['single', 9], ['multi', 3636]]);
});

test('checkout bills the minimum, the step, the canteen and a clamped discount', async () => {
  await session.svc.reset({ clock: T0 });
  const cases = [
    // [station fields, seconds, items, discount, play, final]
    [{ rate_single: 10, min_charge: 15, round_step: 10 }, 10, 0, 0, 20, 20],
    [{ rate_single: 60, round_step: 5 }, 1801, 0, 0, 35, 35], // 30.02 → 35
    [{ rate_single: 60, round_step: 5 }, 1800, 0, 0, 30, 30],
    [{ rate_single: 60, round_step: 1 }, 1812, 0, 0, 30.2, 30.2],
    [{ rate_single: 60, round_step: 5 }, 1800, 2, 500, 30, 0],
    [{ rate_single: 60, round_step: 5 }, 1800, 2, -5, 30, 50],
  ];
  for (const [fields, seconds, items, discount, play, final] of cases) {
    const s = await freshStation(fields);
    const a = await start(s.id);
    for (let i = 0; i < items; i++) await ok('POST', `/gaming/sessions/${a.id}/items`, { item_name: 'شاي', unit_price: 10, qty: 1 });
    await advance(seconds);
    const r = (await ok('POST', `/gaming/sessions/${a.id}/checkout`, { discount, payment_method: 'cash' })).receipt;
    assert.deepEqual([r.play_cost, r.final_total], [play, final], JSON.stringify(fields) + ` ${seconds} s, discount ${discount}`);
  }
});

test('an old record: play_mode, booked_minutes and round_step_min are honoured', async () => {
  await session.svc.reset({ clock: T0 });
  const old = await station(42);
  assert.deepEqual([old.round_step_min, old.round_step, old.active_session.mode, old.active_session.planned_minutes, old.active_session.status], [10, undefined, 'multi', 90, 'paused']);
  // 25 min multi at 55 = 22.9166… → 22.92; step 10 → 30.
  const r = (await ok('POST', `/gaming/sessions/${old.active_session.id}/checkout`, { payment_method: 'cash' })).receipt;
  assert.deepEqual([r.play_cost, r.final_total, r.duration_sec], [30, 30, 1500]);
});

test('a credit checkout: paid part within 0…final, a new account or an existing one, and the shift', async () => {
  await session.svc.reset({ clock: T0 });
  const cases = [
    [{ paid_amount: 30, tab_customer_name: 'عميل جديد', tab_phone: '0100' }, 30, 70],
    [{ paid_amount: 130, tab_id: 701 }, 100, 0],
    [{ tab_id: 702 }, 0, 100],
  ];
  const before = new Map((await ok('GET', '/gaming/tabs')).tabs.map((t) => [t.id, t.balance]));
  const shiftBefore = (await ok('GET', '/shifts/current')).current;
  for (const [extra, paid, deferred] of cases) {
    const s = await freshStation({ rate_single: 100, round_step: 1 });
    const a = await start(s.id);
    await advance(3600);
    const r = (await ok('POST', `/gaming/sessions/${a.id}/checkout`, { discount: 0, payment_method: 'tab', ...extra })).receipt;
    assert.deepEqual([r.final_total, r.paid_amount, r.deferred_amount], [100, paid, deferred], JSON.stringify(extra));
  }
  const tabs = (await ok('GET', '/gaming/tabs')).tabs;
  assert.equal(tabs.find((t) => t.customer_name === 'عميل جديد').balance, 70);
  assert.equal(tabs.find((t) => t.id === 701).balance, before.get(701));
  assert.equal(tabs.find((t) => t.id === 702).balance, before.get(702) + 100);
  const nameless = await freshStation({});
  const b = await start(nameless.id);
  assert.equal((await call('POST', `/gaming/sessions/${b.id}/checkout`, { payment_method: 'tab' })).status, 400);
  const shift = (await ok('GET', '/shifts/current')).current;
  // Cash and the cash part of a credit checkout go into the drawer; the credit part does not.
  assert.deepEqual(
    [shift.gaming_count - shiftBefore.gaming_count, shift.gaming_total - shiftBefore.gaming_total, shift.gaming_tab - shiftBefore.gaming_tab, shift.expected_cash - shiftBefore.expected_cash],
    [3, 130, 170, 130],
  );
});

test('transfer: to an idle station only; later time at the target rate; multi on a single-player kind runs single', async () => {
  await session.svc.reset({ clock: T0 });
  const from = await freshStation({ station_type: 'ps5', rate_single: 10, rate_multi: 60 });
  const to = await freshStation({ station_type: 'pc', rate_single: 120, rate_multi: 0, min_charge: 0, round_step: 1 });
  const a = await start(from.id, { mode: 'multi' });
  await advance(60);
  assert.equal((await call('POST', `/gaming/sessions/${a.id}/transfer`, { target_station_id: 40 })).status, 409);
  await ok('POST', `/gaming/sessions/${a.id}/transfer`, { target_station_id: to.id });
  assert.equal((await station(from.id)).active_session, null);
  const moved = (await station(to.id)).active_session;
  assert.equal(moved.mode, 'single');
  await advance(60);
  const r = (await ok('POST', `/gaming/sessions/${a.id}/checkout`, { payment_method: 'cash' })).receipt;
  assert.equal(r.play_cost, 3); // 1 min at 60 + 1 min at 120
  // A multi start on a single-player kind runs single.
  const pc = await freshStation({ station_type: 'billiard' });
  assert.equal((await start(pc.id, { mode: 'multi' })).mode, 'single');
});

test('stations: soft delete, bulk limits, bad input refused; Wi-Fi orders leave the list once moved', async () => {
  await session.svc.reset({ clock: T0 });
  assert.equal((await call('DELETE', '/gaming/stations/40')).status, 409, 'a running station is not deleted');
  await ok('DELETE', '/gaming/stations/43');
  assert.equal(await station(43), undefined);
  assert.equal(session.svc.store.gamingStations.find((s) => s.id === 43).deleted, true);
  for (const count of [0, 41, 2.5]) assert.equal((await call('POST', '/gaming/stations/bulk', { prefix: 'PC', count, station_type: 'pc' })).status, 400, `count ${count}`);
  assert.equal((await ok('POST', '/gaming/stations/bulk', { prefix: 'PC', count: 3, station_type: 'pc', rate_single: -5 })).created, 3);
  const added = (await ok('GET', '/gaming/overview')).stations.filter((s) => /^PC \d$/.test(s.name));
  assert.deepEqual(added.map((s) => [s.name, s.rate_single, s.round_step]), [['PC 1', 0, 5], ['PC 2', 0, 5], ['PC 3', 0, 5]]);
  assert.equal((await call('POST', '/gaming/sessions/start', { station_id: 44, session_kind: 'timed', planned_minutes: 5 })).status, 400);
  assert.equal((await call('POST', '/gaming/sessions/900/items', { item_name: 'x', unit_price: -1, qty: 1 })).status, 400);
  const view = await ok('GET', '/gaming/overview');
  assert.deepEqual(view.hotspot_orders.map((o) => o.id), [3101]);
  assert.equal((await ok('POST', '/gaming/sessions/900/import-order', { order_id: 3101 })).imported, 2);
  const after = await ok('GET', '/gaming/overview');
  assert.deepEqual(after.hotspot_orders, []);
  assert.equal(after.stations.find((s) => s.id === 40).active_session.items_total, 80);
  assert.equal((await call('POST', '/gaming/sessions/900/import-order', { order_id: 3101 })).status, 404);
  // Another venue's session is not reachable.
  assert.equal((await call('POST', '/gaming/sessions/900/cancel', {}, 'cafe')).status, 404);
});

test('a repeated request id gets the first answer: a pause does not flip back, a checkout does not run twice', async () => {
  await session.svc.reset({ clock: T0 });
  const first = await ok('POST', '/gaming/sessions/900/pause', { request_id: 'zl-gm-a' });
  const again = await ok('POST', '/gaming/sessions/900/pause', { request_id: 'zl-gm-a' });
  assert.deepEqual([first.status, again.status, (await station(40)).active_session.status], ['paused', 'paused', 'paused']);
  const bill = await ok('POST', '/gaming/sessions/901/checkout', { payment_method: 'cash', request_id: 'zl-gm-b' });
  assert.deepEqual(await ok('POST', '/gaming/sessions/901/checkout', { payment_method: 'cash', request_id: 'zl-gm-b' }), bill);
  assert.equal(session.svc.store.gamingClosed.filter((c) => c.session_id === 901).length, 1);
  // A refusal is remembered too; another id is a new request.
  assert.equal((await call('POST', '/gaming/sessions/901/pause', { request_id: 'zl-gm-c' })).status, 404);
  assert.equal((await call('POST', '/gaming/sessions/901/pause', { request_id: 'zl-gm-c' })).status, 404);
  assert.equal((await ok('POST', '/gaming/sessions/900/pause', { request_id: 'zl-gm-d' })).status, 'active');
});

test('scenarios: an empty lounge and a big evening', async () => {
  await session.svc.reset({ scenario: 'gaming-empty' });
  assert.deepEqual((await ok('GET', '/gaming/overview')).stations, []);
  await session.svc.reset({ scenario: 'gaming-big' });
  const big = (await ok('GET', '/gaming/overview')).stations;
  assert.deepEqual([big.length, big.filter((s) => s.active_session).length], [60, 50]);
});
