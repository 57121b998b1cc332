// The stand-in's coworking floor over HTTP on a frozen clock: check-in copies the prices and
// refuses a busy space, the bill counts from the instant across the autumn clock change in
// the owner's time zone, boost and extras, members' hours, bookings' states, no delete while
// a session runs, and the report from closed sessions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const call = (method, path, body, username = 'coworking') => session.svc.apiAs(username, method, path, body);
const ok = async (method, path, body) => {
  const r = await call(method, path, body);
  assert.equal(r.status, 200, `${method} ${path}: ${JSON.stringify(r.data)}`);
  return r.data;
};
const overview = () => ok('GET', '/coworking/overview');
const space = async (name) => (await overview()).spaces.find((s) => s.name === name);

test('a session on the autumn night bills two real hours, and the space is freed', async () => {
  await session.svc.reset({ clock: Date.parse('2026-10-29T23:30:00+03:00') });
  const free = await space('مكتب مشترك 2');
  const answer = await ok('POST', '/coworking/sessions/check-in', { space_id: free.id, guest_name: 'سلمى', guest_phone: '', membership_id: 0, discount_pct: 0 });
  assert.match(answer.wifi_code, /\w+/);
  const again = await call('POST', '/coworking/sessions/check-in', { space_id: free.id, guest_name: 'تاني', membership_id: 0, discount_pct: 0 });
  assert.equal(again.status, 409);
  await ok('PUT', `/coworking/spaces/${free.id}`, { ...free, hourly_rate: 99 });
  await session.svc.setClock({ advance: 2 * 3600_000 });
  const running = (await space('مكتب مشترك 2')).active_session;
  assert.equal(running.elapsed_sec, 7200);
  assert.equal(running.hourly_rate, 30, 'prices copied at check-in');
  assert.equal((await call('DELETE', `/coworking/spaces/${free.id}`)).status, 409);
  await ok('POST', `/coworking/sessions/${running.id}/extra`, { name: 'شاي', qty: 1, price: 12.5 });
  const bill = await ok('POST', `/coworking/sessions/${running.id}/check-out`, { payment_method: 'cash' });
  assert.deepEqual([bill.time_amount, bill.total_amount, bill.used_hours], [60, 72.5, 2]);
  assert.equal((await space('مكتب مشترك 2')).active_session, null);
  const report = await ok('GET', '/coworking/analytics?nas_id=7&days=7');
  assert.ok(report.daily.some((d) => d.day === '2026-10-30' && d.revenue === 72.5), JSON.stringify(report.daily));
});

test('boost, membership check-out and booking states', async () => {
  await session.svc.reset();
  const first = await space('مكتب مشترك 1');
  await ok('POST', `/coworking/sessions/${first.active_session.id}/boost`);
  const boosted = (await space('مكتب مشترك 1')).active_session;
  assert.deepEqual([boosted.vip_upgraded, boosted.extras_amount], [true, 45]);
  assert.equal((await call('POST', `/coworking/sessions/${first.active_session.id}/check-out`, { payment_method: 'membership' })).status, 400);
  const member = (await overview()).memberships.find((m) => m.plan_type === 'hours');
  const office = await space('مكتب خاص أ');
  const out = await ok('POST', `/coworking/sessions/${office.active_session.id}/check-out`, { payment_method: 'membership' });
  assert.equal(out.time_amount, 0);
  const after = (await overview()).memberships.find((m) => m.id === member.id);
  assert.ok(after.remaining_hours < member.remaining_hours);
  const booking = (await overview()).bookings.find((b) => b.status === 'confirmed');
  assert.equal((await call('POST', '/coworking/bookings', { space_id: office.id, customer_name: 'س', customer_phone: '010', booking_date: '2026-03-10', start_time: '16:00', end_time: '14:00' })).status, 400);
  await ok('PUT', `/coworking/bookings/${booking.id}`, { status: 'checked_in' });
  assert.equal((await call('PUT', `/coworking/bookings/${booking.id}`, { status: 'cancelled' })).status, 409);
  assert.equal((await call('POST', '/coworking/memberships', { member_name: 'س', member_phone: '0101', plan_type: 'hours' })).status, 400);
});
