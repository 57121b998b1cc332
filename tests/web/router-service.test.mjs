// The stand-in's router endpoints over HTTP: who may read which telemetry, device and backup
// records; the claim rules; the link steps of a claimed device; uploading, downloading and
// deleting backups; and the agent's heartbeat working off a queued backup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const call = (username, method, path, body) => session.svc.apiAs(username, method, path, body);
const post = (path, body) => fetch(`${session.svc.url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

test('who may read what: owners their own routers, admin all, partners their own, staff nothing', async () => {
  const cases = [
    ['cafe', 'GET', '/my/routers/1/telemetry?range=24h', 200],
    ['cafe', 'GET', '/my/routers/3/telemetry', 404],
    ['cashier', 'GET', '/my/routers/1/telemetry', 403],
    ['cashier', 'GET', '/my/devices', 403],
    ['cashier', 'GET', '/my/routers/1/backups', 403],
    ['cafe', 'GET', '/my/routers/3/backups', 404],
    ['cafe', 'GET', '/my/routers/1/telemetry?range=1y', 400],
    ['admin', 'GET', '/admin/routers/1/telemetry?range=7d', 200],
    ['partner', 'GET', '/admin/routers/9/telemetry', 200],
    ['partner', 'GET', '/admin/routers/1/telemetry', 403],
    ['cafe', 'GET', '/admin/routers/1/telemetry', 403],
    ['cafe', 'DELETE', '/my/routers/3/backups/1', 404],
  ];
  for (const [user, method, path, status] of cases) {
    assert.equal((await call(user, method, path)).status, status, `${user} ${method} ${path}`);
  }
  const own = (await call('cafe', 'GET', '/my/devices')).data.devices;
  assert.ok(own.length && own.every((d) => !('owner_id' in d)));
  assert.ok((await call('hotel', 'GET', '/my/devices')).data.devices.length >= 30, 'the hotel has dozens');
});

test('telemetry: edge readings on the boundaries, an offline router with outages only, 720 points, empty', async () => {
  const day = (await call('cafe', 'GET', '/my/routers/1/telemetry?range=24h')).data;
  assert.deepEqual(day.points.slice(0, 5).map((p) => p.online_pct), [80, 79, 40, 39, undefined]);
  assert.deepEqual(day.points.slice(0, 5).map((p) => p.cpu_pct).slice(1, 4), [null, -1, '']);
  assert.equal(day.summary.samples_count, 24);
  const down = (await call('hotel', 'GET', '/my/routers/5/telemetry')).data;
  assert.equal(down.points.length, 0);
  assert.equal(down.summary.samples_count, 0);
  assert.deepEqual(down.outages.map((o) => o.ongoing), [true, false]);
  await session.svc.reset({ scenario: 'telemetry-720' });
  assert.equal((await call('cafe', 'GET', '/my/routers/1/telemetry?range=24h')).data.points.length, 720);
  await session.svc.reset({ scenario: 'telemetry-empty' });
  const none = (await call('cafe', 'GET', '/my/routers/1/telemetry?range=30d')).data;
  assert.deepEqual([none.points, none.outages, none.summary.samples_count], [[], [], 0]);
});

test('claim rules: a known sticker links after two looks at the list; 403, 409 and 400 refusals', async () => {
  const good = { code: 'ZL-7K3M-Q9XP', nas_id: 11, ssid_2g: 'Nile', ssid_5g: 'Nile-5G' };
  const refusals = [
    [{ ...good, code: 'ZL-A003-0001' }, 403, 'another venue’s device'],
    [{ ...good, code: 'ZL-NONE-0000' }, 403, 'unknown sticker'],
    [{ ...good, code: 'ZL-BUSY-0409' }, 409, 'network taken'],
    [{ ...good, nas_id: '11' }, 400, 'nas_id as text'],
    [{ ...good, nas_id: 31 }, 400, 'the hotel’s network'],
    [{ ...good, code: 'zl7k3mq9xp' }, 400, 'code not normalised'],
    [{ ...good, ssid_2g: 'ا'.repeat(17) }, 400, '34 bytes'],
    [{ ...good, ssid_5g: 'a\tb' }, 400, 'control character'],
  ];
  for (const [body, status, why] of refusals) assert.equal((await call('cafe', 'POST', '/my/devices/claim', body)).status, status, why);
  assert.equal((await call('cafe', 'POST', '/my/devices/claim', { ...good, nas_id: 1 })).status, 200, 'a router id is a network too');
  const states = async () => (await call('cafe', 'GET', '/my/devices')).data.devices.find((d) => d.code === good.code).state;
  assert.deepEqual([await states(), await states(), await states()], ['link_ready', 'link_ready', 'linked']);

  assert.equal((await call('cafe', 'POST', '/my/devices/ZL-A001-0002/restore', {})).status, 200);
  assert.equal((await call('cafe', 'POST', '/my/devices/ZL-A001-0002/restore', {})).status, 409, 'only a reset device');
  await post('/__test/devices/link', { username: 'cafe' });
  assert.equal((await call('cafe', 'GET', '/my/devices')).data.devices.find((d) => d.code === 'ZL-A001-0002').state, 'linked');
});

test('backups: seeded sizes and names, upload up to 2 MiB, download the same bytes, delete, keep ten', async () => {
  const state = async () => (await call('cafe', 'GET', '/my/routers/1/backups')).data;
  const first = await state();
  assert.equal(first.backups.length, 10);
  for (const size of [1023, 1024, 1536, 1048576]) assert.ok(first.backups.some((b) => b.size_bytes === size), `size ${size}`);
  assert.ok(first.backups.some((b) => b.backup_name === '../../evil.rsc'));
  assert.deepEqual(new Set(first.backups.map((b) => b.source)), new Set(['agent', 'mikrotik', 'manual']));
  assert.match(first.mikrotik_backup_script, /key=/);

  const big = (await call('cafe', 'GET', `/my/routers/1/backups/${first.backups.find((b) => b.size_bytes === 1048576).id}/download`));
  assert.equal(big.bytes.length, 1048576);

  const content = '# my export\n/ip address add address=10.0.0.1/24\n';
  assert.deepEqual((await call('cafe', 'POST', '/my/routers/1/backup-now', { backup_name: 'mine.rsc', rsc_content: content })).data, { ok: true, saved: true });
  assert.equal((await call('cafe', 'POST', '/my/routers/1/backup-now', { backup_name: 'big.rsc', rsc_content: 'x'.repeat(2 * 1024 * 1024 + 1) })).status, 413);
  assert.equal((await call('cafe', 'POST', '/my/routers/1/backup-now', { backup_name: 'edge.rsc', rsc_content: 'x'.repeat(2 * 1024 * 1024) })).status, 200);
  const after = await state();
  assert.equal(after.backups.length, 10, 'the oldest fall off');
  const mine = after.backups.find((b) => b.backup_name === 'mine.rsc');
  assert.equal((await call('cafe', 'GET', `/my/routers/1/backups/${mine.id}/download`)).bytes.toString('utf8'), content);
  assert.equal((await call('cafe', 'DELETE', `/my/routers/1/backups/${mine.id}`)).status, 200);
  assert.equal((await call('cafe', 'GET', `/my/routers/1/backups/${mine.id}/download`)).status, 404);
});

test('backup now and anti-tether fill the agent queue; a heartbeat adds the agent backup', async () => {
  const now = await call('cafe', 'POST', '/my/routers/1/backup-now', {});
  assert.deepEqual([now.status, now.data.saved], [200, false]);
  const ttl = await call('cafe', 'POST', '/my/routers/1/anti-tether', { enabled: false });
  assert.match(ttl.data.cli_script, /mangle/);
  assert.equal((await call('cafe', 'POST', '/my/routers/1/anti-tether', { enabled: 'no' })).status, 400);
  const queue = (await fetch(`${session.svc.url}/__test/router/queue?router_id=1`).then((r) => r.json())).queue;
  assert.deepEqual(queue.map((e) => [e.action, e.status]), [['backup', 'pending'], ['anti_tether', 'pending']]);
  const before = (await call('cafe', 'GET', '/my/routers/1/backups')).data;
  assert.equal(before.anti_tether_enabled, false);
  assert.deepEqual((await post('/__test/router/heartbeat', { router_id: 1 })).done.length, 2);
  const after = (await call('cafe', 'GET', '/my/routers/1/backups')).data;
  assert.equal(after.backups[0].source, 'agent');
  assert.notEqual(after.backups[0].id, before.backups[0].id);
});

test('/me scenarios: unknown state, offline first, no online count', async () => {
  const me = async () => (await call('cafe', 'GET', '/me')).data;
  const seeded = await me();
  assert.ok(seeded.routers.every((r) => r.router_type && r.router_os && Array.isArray(r.wifi_ssids) && /^\d{4}-\d\d-\d\d \d\d:\d\d/.test(r.last_seen)));
  await session.svc.reset({ scenario: 'router-unknown' });
  assert.ok((await me()).routers.every((r) => !('is_online' in r)));
  await session.svc.reset({ scenario: 'router-offline-first' });
  assert.deepEqual((await me()).routers.map((r) => r.is_online), [false, true]);
  await session.svc.reset({ scenario: 'router-no-count' });
  assert.equal('online_count' in (await me()).stats, false);
});
