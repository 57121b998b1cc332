// The stand-in's link and control endpoints over HTTP: who may call each managers' route and
// the payment settings, setup adding routers versus the wizard's retry, the agent's heartbeat
// applying names and on/off, the checked install commands and the refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const call = (username, method, path, body) => session.svc.apiAs(username, method, path, body);
const post = (path, body) => fetch(`${session.svc.url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

test('managers only: admin every router, a partner their own, owners and cashiers refused', async () => {
  // Router 9 is the partner's; router 1 the café's.
  const routes = [
    ['GET', '/admin/routers'],
    ['GET', '/admin/routers/{id}/commands'],
    ['POST', '/admin/routers/{id}/command', { action: 'self_update' }],
    ['POST', '/admin/routers/{id}/wifi-ssid', { id: 'wlan1', ssid: 'Branch' }],
    ['POST', '/admin/routers/{id}/wifi-enabled', { id: 'wlan1', enabled: true }],
    ['POST', '/admin/routers/{id}/remote-link', {}],
    ['POST', '/admin/routers/{id}/provision', {}],
    ['POST', '/admin/routers/bulk-walled-garden', { hosts: 'zellamo.net,*.zellamo.net' }],
    ['GET', '/admin/payment-digest-settings'],
    ['PUT', '/admin/payment-digest-settings', { vodafone_cash: '01012345678', instapay: 'x@ip', notify_daily_digest: true, daily_digest_hour: 7 }],
    ['POST', '/telegram/digest-now', {}],
  ];
  const who = [
    ['admin', 1, 200],
    ['partner', 9, 200],
    ['partner', 1, 403],
    ['cafe', 1, 403],
    ['cashier', 1, 403],
  ];
  for (const [user, id, status] of who) {
    for (const [method, path, body] of routes) {
      const concrete = path.replace('{id}', id);
      // Routes without a router id belong to the account; a foreign router changes nothing there.
      const expected = !path.includes('{id}') && user === 'partner' ? 200 : status;
      assert.equal((await call(user, method, concrete, body)).status, expected, `${user} ${method} ${concrete}`);
    }
  }
  const partnerList = (await call('partner', 'GET', '/admin/routers')).data.routers;
  assert.deepEqual(partnerList.map((r) => r.id), [9]);
  assert.ok((await call('admin', 'GET', '/admin/routers')).data.routers.length > 10);
});

test('refusals: unknown command, names over 32 bytes or with control characters, a bad walled garden, a bad hour', async () => {
  const cases = [
    ['POST', '/admin/routers/1/command', { action: 'format_disk' }, 'BAD_ACTION'],
    ['POST', '/my/routers/1/wifi-ssid', { id: 'wlan1', ssid: 'ش'.repeat(17) }, 'BAD_SSID'],
    ['POST', '/my/routers/1/wifi-ssid', { id: 'wlan1', ssid: 'a\u0007b' }, 'BAD_SSID'],
    ['POST', '/my/routers/1/wifi-ssid', { id: 'nope', ssid: 'ok' }, 'NO_NETWORK'],
    ['POST', '/my/routers/1/wifi-enabled', { id: 'wlan1', enabled: 'yes' }, 'BAD_ENABLED'],
    ['POST', '/admin/routers/bulk-walled-garden', { hosts: 'a.com, b.com' }, 'BAD_HOSTS'],
    ['POST', '/admin/routers/bulk-walled-garden', { hosts: 'مثال.com' }, 'BAD_HOSTS'],
    ['POST', '/admin/routers/bulk-walled-garden', { hosts: 'a'.repeat(251) }, 'BAD_HOSTS'],
    ['PUT', '/admin/payment-digest-settings', { notify_daily_digest: true, daily_digest_hour: 24 }, 'BAD_HOUR'],
  ];
  for (const [method, path, body, code] of cases) {
    const user = path.startsWith('/my/') ? 'cafe' : 'admin';
    const res = await call(user, method, path, body);
    assert.equal(res.status, 400, `${path} ${JSON.stringify(body)}`);
    assert.equal(res.data.code, code);
  }
  const twelve = await call('cafe', 'POST', '/my/routers/1/wifi-ssid', { id: 'wlan1', ssid: 'ش'.repeat(12) });
  assert.equal(twelve.status, 200, '12 Arabic letters are 24 bytes');
});

test('the walled garden queues one sync per agent router in scope; digest answers sent and message', async () => {
  const routers = (await call('admin', 'GET', '/admin/routers')).data.routers;
  const agents = routers.filter((r) => r.agent_online === true);
  const res = await call('admin', 'POST', '/admin/routers/bulk-walled-garden', { hosts: 'zellamo.net,*.zellamo.net' });
  assert.equal(res.data.count, agents.length);
  for (const r of routers) {
    const items = (await call('admin', 'GET', `/admin/routers/${r.id}/commands`)).data.items;
    assert.equal(items.filter((e) => e.action === 'sync_walled_garden').length, r.agent_online === true ? 1 : 0, `router ${r.id}`);
  }
  const digest = (await call('admin', 'POST', '/telegram/digest-now', {})).data;
  assert.equal(typeof digest.sent, 'boolean');
  assert.equal(typeof digest.message, 'string');
});

test('a heartbeat moves queued entries and applies names and on/off; DD-WRT switches the whole band', async () => {
  await call('cafe', 'POST', '/my/routers/1/wifi-ssid', { id: 'wlan1', ssid: 'Nile New' });
  await call('cafe', 'POST', '/my/routers/2/wifi-enabled', { id: 'wl0', enabled: false });
  let wifi = (await call('cafe', 'GET', '/my/routers/wifi')).data.routers;
  assert.equal(wifi[0].wifi_ssids[0].ssid, 'Zellamo', 'nothing changes before the agent runs it');
  assert.equal(wifi[0].recent_requests[0].status, 'pending');
  await post('/__test/router/heartbeat', { router_id: 1 });
  await post('/__test/router/heartbeat', { router_id: 2 });
  wifi = (await call('cafe', 'GET', '/my/routers/wifi')).data.routers;
  assert.equal(wifi[0].wifi_ssids[0].ssid, 'Nile New');
  assert.equal(wifi[0].recent_requests[0].status, 'done');
  assert.deepEqual(wifi[1].wifi_ssids.map((w) => [w.id, w.disabled]), [['wl0', true], ['wl0.1', true], ['wl1', true]]);
});

test('two setups by an owner add two routers; the wizard retry of a new owner re-registers its router', async () => {
  const count = async (user) => (await call(user, 'GET', '/me')).data.routers.length;
  const before = await count('cafe');
  const a = await call('cafe', 'POST', '/onboarding/setup', { router_type: 'mikrotik', nas_ip: null, packages: [] });
  const b = await call('cafe', 'POST', '/onboarding/setup', { router_type: 'openwrt', nas_ip: '10.9.9.9', packages: [] });
  assert.equal(a.status, 200);
  assert.ok(a.data.nas_ip && a.data.setup_command);
  assert.equal(b.data.nas_ip, '10.9.9.9');
  assert.equal(await count('cafe'), before + 2);

  await call('newbie', 'POST', '/onboarding/setup', { router_type: 'mikrotik', nas_ip: null, packages: [] });
  await call('newbie', 'POST', '/onboarding/setup', { router_type: 'openwrt', nas_ip: null, packages: [] });
  assert.equal(await count('newbie'), 1, 'the retry re-registers');

  // The OpenWrt command runs the script only when its SHA-256 matches.
  const m = /wget -qO (\S+) "([^"]+)" && echo "([0-9a-f]{64})  \1" \| sha256sum -c - && sh \1/.exec(b.data.setup_command);
  assert.ok(m, b.data.setup_command);
  const script = await fetch(m[2].replace(/^http:\/\/[^/]+/, session.svc.url)).then((r) => r.text());
  assert.equal(createHash('sha256').update(script).digest('hex'), m[3]);
});

test('install codes carry checked shell commands for OpenWrt and DD-WRT', async () => {
  const res = (await call('admin', 'POST', '/admin/routers/1/provision', {})).data;
  assert.ok(res.wg_ip);
  for (const key of ['openwrt', 'ddwrt']) {
    const m = /wget -qO (\S+) "([^"]+)" && echo "([0-9a-f]{64})  \1" \| sha256sum -c - && sh \1/.exec(res.install_cmds[key]);
    assert.ok(m, key);
    const script = await fetch(m[2].replace(/^http:\/\/[^/]+/, session.svc.url)).then((r) => r.text());
    assert.equal(createHash('sha256').update(script).digest('hex'), m[3], key);
  }
  assert.match(res.install_cmds.mikrotik, /^\/tool fetch/);
});
