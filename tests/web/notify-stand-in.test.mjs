// The stand-in's notification routes over real HTTP: each account sees its
// own list, the long-poll answers at once when something newer exists and
// early when a notification is injected, read-all, preferences, push config
// over http, device tokens and the public device log.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startService, reset, tokenFor } from '../support/service.mjs';

let svc;
before(async () => { svc = await startService(); });
after(() => svc.close());
beforeEach(() => reset());

async function call(path, { method = 'GET', token, body, type = 'application/json' } = {}) {
  const res = await fetch(svc.url + path, {
    method,
    headers: { ...(body !== undefined ? { 'content-type': type } : {}), ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: res.status, json: await res.json().catch(() => null) };
}

test('lists are per account, newest first, every kind for the coworking owner; staff get none', async () => {
  const cafe = (await call('/api/v1/notifications', { token: await tokenFor('cafe') })).json;
  const cowork = (await call('/api/v1/notifications', { token: await tokenFor('coworking') })).json;
  const staff = (await call('/api/v1/notifications', { token: await tokenFor('cashier') })).json;
  assert.ok(cafe.items.length > 0);
  const ids = cowork.items.map((n) => n.id);
  assert.deepEqual(ids, [...ids].sort((a, b) => b - a));
  assert.ok(!cafe.items.some((n) => ids.includes(n.id)), 'no item of another account');
  for (const kind of ['menu_order', 'promo', 'outage', 'update', 'billing', 'general', 'low_stock', 'router_reset', 'mystery_kind'].filter((k) => k !== 'general')) {
    assert.ok(cowork.items.some((n) => n.kind === kind), kind);
  }
  assert.equal(cowork.unread_count, cowork.items.filter((n) => !n.is_read).length);
  assert.deepEqual(staff.items, []);
});

test('wait: at once when newer exists, early on injection, empty after the hold', async () => {
  const token = await tokenFor('cafe');
  const { items } = (await call('/api/v1/notifications', { token })).json;
  const top = items[0].id;
  const older = await call(`/api/v1/notifications/wait?after_id=${top - 1}`, { token });
  assert.equal(older.json.changed, true);
  assert.deepEqual(older.json.items.map((n) => n.id), [top]);

  const started = Date.now();
  const pending = call(`/api/v1/notifications/wait?after_id=${top}`, { token });
  await new Promise((r) => setTimeout(r, 150));
  await call('/__test/notifications/inject', { method: 'POST', body: { username: 'hotel', kind: 'general', title: 'غيرك' } });
  const injected = (await call('/__test/notifications/inject', { method: 'POST', body: { username: 'cafe', kind: 'menu_order', title: 'طلب', body: 'T3' } })).json.item;
  const woke = await pending;
  assert.ok(Date.now() - started < 1500, 'answered before the hold ended');
  assert.equal(woke.json.changed, true);
  assert.deepEqual(woke.json.items.map((n) => [n.id, n.kind]), [[injected.id, 'menu_order']]);
  assert.ok(injected.id > top, 'ids increase');

  const quiet = await call(`/api/v1/notifications/wait?after_id=${injected.id}`, { token });
  assert.deepEqual(quiet.json, { ok: true, changed: false, items: [] });
  assert.equal((await call('/api/v1/notifications/wait?after_id=abc', { token })).status, 400);
});

test('read-all, preferences, web-config over http and device tokens', async () => {
  const token = await tokenFor('cafe');
  assert.equal((await call('/api/v1/notifications/read', { method: 'POST', token, body: {} })).status, 200);
  assert.equal((await call('/api/v1/notifications', { token })).json.unread_count, 0);

  const prefs = await call('/api/v1/notifications/prefs', { method: 'PUT', token, body: { notify_low_stock: false } });
  assert.deepEqual([prefs.json.prefs.notify_low_stock, prefs.json.prefs.notify_card_login], [false, true]);
  for (const bad of [{}, { notify_low_stock: 'no' }, { low_stock_pct: 10 }]) {
    assert.equal((await call('/api/v1/notifications/prefs', { method: 'PUT', token, body: bad })).status, 400, JSON.stringify(bad));
  }
  assert.equal((await call('/api/v1/notifications', { token })).json.prefs.notify_low_stock, false);

  assert.deepEqual((await call('/api/v1/notifications/web-config', { token })).json, { ok: true, enabled: false, config: null, vapid_key: '' });

  assert.equal((await call('/api/v1/notifications/device-token', { method: 'POST', token, body: { token: 'fcm-1', platform: 'web', device_label: 'x'.repeat(200) } })).status, 200);
  assert.equal((await call('/api/v1/notifications/device-token', { method: 'POST', token, body: { token: '', platform: 'web' } })).status, 400);
  let stored = svc.store.deviceTokens;
  assert.deepEqual(stored.map((t) => [t.token, t.device_label.length]), [['fcm-1', 75]]);
  await call('/api/v1/notifications/device-token', { method: 'DELETE', token: await tokenFor('hotel'), body: { token: 'fcm-1' } });
  assert.equal(svc.store.deviceTokens.length, 1, 'another account cannot drop it');
  await call('/api/v1/notifications/device-token', { method: 'DELETE', token, body: { token: 'fcm-1' } });
  stored = svc.store.deviceTokens;
  assert.equal(stored.length, 0);
});

test('public device log takes plain-text JSON without a token and refuses junk', async () => {
  const entry = { username: 'AB12', mac: 'AA:BB', model: 'Pixel', platform: 'Android', platform_version: '14', ua: 'UA' };
  assert.equal((await call('/api/v1/public/device-log', { method: 'POST', body: JSON.stringify(entry), type: 'text/plain;charset=UTF-8' })).status, 200);
  const cases = ['not json', JSON.stringify({ username: 'A' }), JSON.stringify({ username: { $ne: 1 } }), '[]'];
  for (const body of cases) {
    assert.equal((await call('/api/v1/public/device-log', { method: 'POST', body, type: 'text/plain' })).status, 400, body);
  }
  assert.deepEqual(svc.store.deviceLog.map(({ at, ...rest }) => rest), [entry]);
});
