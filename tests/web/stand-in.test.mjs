// The stand-in service over real HTTP: envelope and statuses, the seed
// accounts, the test surface (faults, revocation, clock, log), repeatable
// scenarios, persistence across a restart, CORS and the entry document.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { startService, reset, injectFault, requestLog, revoke, setClock, tokenFor, unknownCalls } from '../support/service.mjs';
import { ROOT } from '../support/browser.mjs';
import { SEED_PASSWORD } from '../../dev-service/seed/00-accounts.js';
import { createApp } from '../../dev-service/lib/app.js';
import { faultMatches, parseFaultRoute } from '../../dev-service/lib/testing.js';

let svc;
before(async () => { svc = await startService(); });
after(() => svc.close());
beforeEach(() => reset());

async function call(path, { method = 'GET', token, body, headers = {}, base = svc.url } = {}) {
  const res = await fetch(base + path, {
    method,
    headers: { ...(body !== undefined ? { 'content-type': 'application/json' } : {}), ...(token ? { authorization: `Bearer ${token}` } : {}), ...headers },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await res.text();
  let json = null;
  try { json = JSON.parse(text); } catch {}
  return { status: res.status, json, text, headers: res.headers };
}

const login = (username, password = SEED_PASSWORD, base) => call('/api/v1/auth/login', { method: 'POST', body: { username, password }, base });

test('envelope and statuses: refusals are non-2xx with ok false, 401 only for the session', async () => {
  const token = await tokenFor('cafe');
  const revoked = await tokenFor('cafe');
  await revoke({ token: revoked });
  const cases = [
    ['no token', () => call('/api/v1/me'), 401, 'NO_TOKEN'],
    ['unknown token', () => call('/api/v1/me', { token: 'zl_nope' }), 401, 'BAD_TOKEN'],
    ['revoked token', () => call('/api/v1/me', { token: revoked }), 401, 'BAD_TOKEN'],
    ['wrong password', () => login('cafe', 'wrong'), 401, 'BAD_CREDENTIALS'],
    ['unknown user', () => login('nobody'), 401, 'BAD_CREDENTIALS'],
    ['missing password', () => call('/api/v1/auth/login', { method: 'POST', body: { username: 'cafe' } }), 400, 'MISSING_FIELDS'],
    ['body that is not JSON', () => call('/api/v1/auth/login', { method: 'POST', body: '{nope', headers: { 'content-type': 'application/json' } }), 400, 'BAD_JSON'],
    ['unknown path', () => call('/api/v1/no/such/thing', { token }), 404, 'NOT_FOUND'],
    ['wrong method', () => call('/api/v1/me', { method: 'DELETE', token }), 405, 'METHOD_NOT_ALLOWED'],
  ];
  for (const [name, run, status, code] of cases) {
    const res = await run();
    assert.equal(res.status, status, name);
    assert.equal(res.json?.ok, false, name);
    assert.equal(res.json.code, code, name);
    assert.ok(typeof res.json.error === 'string' && res.json.error.length > 0, `${name}: an error text for the user`);
  }
  const unknown = await unknownCalls();
  assert.deepEqual(unknown.map((e) => e.path), ['/api/v1/no/such/thing'], 'unknown paths are logged for the tests to see');
});

test('sign-in by user name or phone, trimmed, then /me answers the account', async () => {
  const byName = await login('  cafe ');
  assert.equal(byName.status, 200);
  assert.equal(byName.json.ok, true);
  const me = await call('/api/v1/me', { token: byName.json.token });
  assert.equal(me.json.manager.venue_name, 'كافيه النيل');
  const byPhone = await login(me.json.manager.phone);
  assert.equal(byPhone.status, 200);
  assert.notEqual(byPhone.json.token, byName.json.token);

  const out = await call('/api/v1/auth/logout', { method: 'POST', token: byName.json.token });
  assert.equal(out.status, 200);
  assert.equal((await call('/api/v1/me', { token: byName.json.token })).status, 401, 'sign-out ends that token');
  assert.equal((await call('/api/v1/me', { token: byPhone.json.token })).status, 200, 'and only that one');

  const log = await requestLog({ path: '/api/v1/auth/login' });
  assert.ok(log.length >= 2);
  assert.ok(log.every((e) => e.body.password === '***'), 'passwords never reach the request log');
});

test('every seed account the pages need exists with its traits', async () => {
  const me = async (username) => (await call('/api/v1/me', { token: await tokenFor(username) })).json;
  for (const kind of ['cafe', 'restaurant', 'hotel', 'gaming', 'coworking']) {
    const { manager, routers, packages } = await me(kind);
    assert.equal(manager.venue_type, kind);
    assert.equal(manager.is_staff, false);
    assert.equal(manager.setup_completed, true);
    assert.ok(routers.length > 0 && packages.length > 0, kind);
  }
  const staffOwner = { cashier: 'cafe', reception: 'hotel', kitchen: 'restaurant', housekeeping: 'hotel' };
  for (const [role, owner] of Object.entries(staffOwner)) {
    const { manager, packages } = await me(role);
    assert.equal(manager.is_staff, true, role);
    assert.equal(manager.staff_role, role);
    assert.equal(manager.staff_username, role);
    assert.equal(manager.venue_name, (await me(owner)).manager.venue_name, `${role} works in the ${owner} venue`);
    assert.deepEqual(packages, (await me(owner)).packages);
  }
  assert.equal((await me('partner')).manager.is_partner, true);
  assert.equal((await me('reseller')).manager.role, 'reseller');
  assert.equal((await me('admin')).manager.managername, 'admin');
  assert.deepEqual((await me('norouters')).routers, []);
  const offline = (await me('offline')).routers;
  assert.ok(offline.length > 0 && offline.every((r) => r.is_online === false));
  assert.equal((await me('newbie')).manager.setup_completed, false);

  const hostile = await me('hostile');
  const texts = [hostile.manager.venue_name, hostile.manager.owner_name, hostile.manager.managername, hostile.manager.venue_type,
    ...hostile.packages.map((p) => p.name), ...hostile.routers.map((r) => r.shortname), (await me('hostile-staff')).manager.staff_name];
  assert.ok(texts.every((t) => /__zlXss/.test(t) && /[<"'`]/.test(t)), 'every hostile text carries markup and the marker');
});

test('routes: a literal segment beats a parameter; faults name a route by pattern or path', () => {
  const app = createApp({ test: false });
  const byId = () => 'id';
  const recent = () => 'recent';
  app.get('/api/v1/cards/:id', byId);
  app.get('/api/v1/cards/recent', recent);
  app.post('/api/v1/cards/:id/print', byId);
  app.get('/__test/only-in-tests', recent);
  assert.equal(app.match('GET', '/api/v1/cards/recent').route.handler, recent);
  assert.deepEqual(app.match('GET', '/api/v1/cards/a%20b').params, { id: 'a b' });
  assert.deepEqual(app.match('GET', '/api/v1/cards/9/print').allowed, ['POST']);
  assert.equal(app.match('GET', '/api/v1/cards/').route, null);
  assert.equal(app.match('GET', '/__test/only-in-tests').route, null, 'test routes exist only in test mode');
  assert.throws(() => app.get('/api/v1/cards/recent', recent), /twice/);

  const fault = (route) => ({ ...parseFaultRoute(route), remaining: 1 });
  const cases = [
    ['POST /cards/:id/print', 'POST', '/api/v1/cards/9/print', '/api/v1/cards/:id/print', true],
    ['/api/v1/cards/9/print', 'POST', '/api/v1/cards/9/print', '/api/v1/cards/:id/print', true],
    ['GET /cards/:id/print', 'POST', '/api/v1/cards/9/print', '/api/v1/cards/:id/print', false],
    ['/cards/8/print', 'POST', '/api/v1/cards/9/print', '/api/v1/cards/:id/print', false],
    ['/hotspot/card.php', 'GET', '/hotspot/card.php', '/hotspot/card.php', true],
  ];
  for (const [route, method, path, pattern, hit] of cases) assert.equal(faultMatches(fault(route), method, path, pattern), hit, route);
  assert.throws(() => parseFaultRoute('cards'), /route must be/);
});

test('faults for the next N calls of a route, by kind', async () => {
  const token = await tokenFor('cafe');
  const me = () => call('/api/v1/me', { token });

  await injectFault('GET /me', { kind: 'status', status: 503, times: 2, error: 'صيانة' });
  const down = [await me(), await me(), await me()];
  assert.deepEqual(down.map((r) => r.status), [503, 503, 200], 'after its N calls the route answers again');
  assert.deepEqual(down[0].json, { ok: false, error: 'صيانة', code: 'INJECTED' });

  // Any method, full path: 200 with ok false once, then the real answer.
  await injectFault('/api/v1/me', { kind: 'ok-false', code: 'NOPE' });
  const refused = [await me(), await me()];
  assert.deepEqual(refused.map((r) => [r.status, r.json.ok]), [[200, false], [200, true]]);
  assert.equal(refused[0].json.code, 'NOPE');

  await injectFault('GET /me', { kind: 'non-json', status: 502 });
  const html = await me();
  assert.equal(html.status, 502);
  assert.equal(html.json, null);

  await injectFault('GET /me', { kind: 'status', status: 500, body: { ok: true, odd: 1 } });
  assert.deepEqual([(await me()).status, (await me()).json.odd], [500, undefined]);

  await injectFault('GET /me', { kind: 'drop' });
  await assert.rejects(me(), 'a dropped connection gives no answer at all');

  await injectFault('GET /me', { kind: 'break-off' });
  await assert.rejects(me(), 'an answer that breaks off cannot be read');

  await injectFault('POST /auth/logout', { kind: 'apply-then-500' });
  assert.equal((await call('/api/v1/auth/logout', { method: 'POST', token })).status, 500);
  assert.equal((await me()).status, 401, 'the write took effect although the answer said 500');

  const t2 = await tokenFor('cafe');
  await injectFault('POST /auth/logout', { kind: 'apply-then-drop' });
  await assert.rejects(call('/api/v1/auth/logout', { method: 'POST', token: t2 }));
  assert.equal((await call('/api/v1/me', { token: t2 })).status, 401);

  const t3 = await tokenFor('cafe');
  await injectFault('GET /me', { kind: 'delay', delay: 150 });
  const started = Date.now();
  assert.equal((await call('/api/v1/me', { token: t3 })).status, 200);
  assert.ok(Date.now() - started >= 140, 'the delayed call waited');

  const faulted = (await requestLog({ path: '/api/v1/me' })).filter((e) => e.fault);
  assert.deepEqual(faulted.map((e) => e.fault), ['status', 'status', 'ok-false', 'non-json', 'status', 'drop', 'break-off', 'delay']);
});

test('the clock moves only when a test moves it', async () => {
  const at = Date.parse('2025-03-01T08:00:00Z');
  await reset({ clock: at });
  await call('/api/v1/me');
  assert.equal(await setClock({ advance: 90_000 }), at + 90_000);
  await call('/api/v1/me');
  assert.deepEqual((await requestLog()).map((e) => e.at), [at, at + 90_000]);
  const real = await setClock({ real: true });
  assert.ok(Math.abs(real - Date.now()) < 5000);
});

test('a repeated request of a test scenario gives the same answer', async () => {
  const run = async () => {
    await reset({ clock: '2025-03-01T08:00:00Z' });
    const { json } = await login('hotel');
    const me = await call('/api/v1/me', { token: json.token });
    return { token: json.token, me: me.json };
  };
  const first = await run();
  const second = await run();
  assert.deepEqual(second, first);
  await assert.rejects(reset({ scenario: 'no-such-scenario' }), /400/);
});

test('CORS answers the desktop asset scheme only', async () => {
  const pre = (origin) => call('/api/v1/me', { method: 'OPTIONS', headers: { origin, 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization' } });
  const desktop = await pre('zellamo://app');
  assert.equal(desktop.headers.get('access-control-allow-origin'), 'zellamo://app');
  assert.match(desktop.headers.get('access-control-allow-headers'), /authorization/i);
  const other = await pre('http://evil.example');
  assert.equal(other.headers.get('access-control-allow-origin'), null);
  const plain = await call('/api/v1/me', { headers: { origin: 'zellamo://app' } });
  assert.equal(plain.headers.get('access-control-allow-origin'), 'zellamo://app', 'refusals carry it too, so the page can read them');
});

test('dist/ is served on the same origin with the entry document pointed at it', async () => {
  const index = await call('/');
  assert.equal(index.status, 200);
  assert.match(index.text, new RegExp(`__ZELLAMO_API_BASE__ = "${svc.url}/api/v1"`));
  assert.match(index.text, new RegExp(`__ZELLAMO_ORIGIN__ = "${svc.url}"`));
  const forged = await call('/index.html', { headers: { host: 'evil.example"><script>' } });
  assert.match(forged.text, new RegExp(`__ZELLAMO_ORIGIN__ = "${svc.url}"`), 'a forged Host header never reaches the page');
  assert.equal((await call('/js/main.js?v=112')).headers.get('content-type'), 'text/javascript; charset=utf-8');
  for (const path of ['/../package.json', '/%2e%2e/package.json', '/.htaccess', '/js/../../package.json']) {
    assert.equal((await call(path)).status, 404, path);
  }
});

test('state survives a restart of server.js with --data', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'zl-stand-in-'));
  const file = join(dir, 'state.json');
  const run = async () => {
    const child = spawn(process.execPath, [join(ROOT, 'dev-service/server.js'), '--port', '0', '--data', file], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    while (!/http:\/\/127\.0\.0\.1:\d+/.test(out)) {
      if (child.exitCode !== null) throw new Error(`server.js exited: ${out}`);
      await new Promise((r) => setTimeout(r, 20));
    }
    const base = /http:\/\/127\.0\.0\.1:\d+/.exec(out)[0];
    return { base, stop: async () => { child.kill('SIGTERM'); await once(child, 'exit'); } };
  };
  try {
    const one = await run();
    assert.equal((await call('/__test/reset', { method: 'POST', body: {}, base: one.base })).status, 404, 'no test surface without --test');
    const kept = (await login('gaming', SEED_PASSWORD, one.base)).json.token;
    const dropped = (await login('gaming', SEED_PASSWORD, one.base)).json.token;
    await call('/api/v1/auth/logout', { method: 'POST', token: dropped, base: one.base });
    await one.stop();
    assert.deepEqual(readdirSync(dir), ['state.json'], 'no temporary file is left beside the data');
    assert.ok(JSON.parse(readFileSync(file, 'utf8')).accounts.length > 0);

    const two = await run();
    const me = await call('/api/v1/me', { token: kept, base: two.base });
    assert.equal(me.status, 200);
    assert.equal(me.json.manager.venue_type, 'gaming');
    assert.equal((await call('/api/v1/me', { token: dropped, base: two.base })).status, 401);
    await two.stop();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
