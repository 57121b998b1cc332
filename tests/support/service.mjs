// Page-test harness for the stand-in service: each test file starts its own
// stand-in in test mode on a free loopback port and stops it when done.
//
//   const svc = await startService();            // in before()
//   await signIn(page, 'cafe', { hash: 'today' });
//   await injectFault('POST /cards/issue', { kind: 'apply-then-500' });
//   const calls = await requestLog({ path: '/api/v1/cards/issue' });
//   await reset({ scenario: 'busy-night' });     // between tests
//   await svc.close();                           // in after()
//
// The free functions act on the service started last in this process; each
// also takes the service as its last argument when a file runs two.
import { startService as startStandIn } from '../../dev-service/service.js';

let current = null;

function pick(service) {
  const svc = service || current;
  if (!svc) throw new Error('no stand-in started: call startService() first');
  return svc;
}

async function call(svc, method, path, body) {
  const res = await fetch(svc.url + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(`stand-in ${method} ${path}: answer is not JSON (${res.status})`);
  }
  if (!res.ok || !data.ok) throw new Error(`stand-in ${method} ${path}: ${res.status} ${data.error || ''}`);
  return data;
}

export async function startService(options = {}) {
  const svc = await startStandIn({ port: 0, test: true, ...options });
  const helpers = {
    reset: (opts) => reset(opts, helpers),
    signIn: (page, username, opts) => signIn(page, username, { ...opts, service: helpers }),
    tokenFor: (username) => tokenFor(username, helpers),
    apiAs: (username, method, path, body) => apiAs(username, method, path, body, helpers),
    requestLog: (filter) => requestLog(filter, helpers),
    waitForRequests: (filter, count, opts) => waitForRequests(filter, count, { ...opts, service: helpers }),
    unknownCalls: () => unknownCalls(helpers),
    injectFault: (route, spec) => injectFault(route, spec, helpers),
    clearFaults: () => call(helpers, 'POST', '/__test/faults/clear', {}),
    revoke: (target) => revoke(target, helpers),
    setClock: (opts) => setClock(opts, helpers),
    appUrl: (opts) => appUrl(opts, helpers),
  };
  Object.assign(helpers, svc, { close: async () => { if (current === helpers) current = null; await svc.close(); } });
  current = helpers;
  return helpers;
}

// Back to the seed (or a named scenario); clears faults and the request log.
// `clock` (ms or a date text) freezes the service clock at that instant.
export async function reset({ scenario, clock } = {}, service) {
  return call(pick(service), 'POST', '/__test/reset', { scenario, clock });
}

// A fresh token for a seed account, made without a logged sign-in call.
export async function tokenFor(username, service) {
  return (await call(pick(service), 'POST', '/__test/token', { username })).token;
}

// One API call as a seed account, the way the app makes it: { status, type, headers } and
// `data` for a JSON answer, `bytes` for any other.
export async function apiAs(username, method, path, body, service) {
  const svc = pick(service);
  const token = await tokenFor(username, svc);
  const res = await fetch(`${svc.url}/api/v1${path}`, {
    method,
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const type = res.headers.get('content-type') || '';
  const answer = { status: res.status, type, headers: res.headers };
  if (type.includes('json')) answer.data = await res.json();
  else answer.bytes = Buffer.from(await res.arrayBuffer());
  return answer;
}

// The application's address on the stand-in, with an optional query and hash.
export function appUrl({ query, hash } = {}, service) {
  const svc = pick(service);
  const q = query ? '?' + new URLSearchParams(query).toString() : '';
  return `${svc.url}/index.html${q}${hash ? '#' + String(hash).replace(/^#/, '') : ''}`;
}

// Resolves once the boot has drawn a screen (sign-in, wizard or shell) into
// #appRoot. Waiting for network quiet would not do: the shell polls.
export async function waitForScreen(page, timeout = 10_000) {
  await page.waitForFunction(() => document.getElementById('appRoot')?.childElementCount > 0, null, { timeout });
}

// Stores a fresh token of the seed account where state.js reads it
// (local storage `zl_saas_token`) and opens the app. Answers the token.
export async function signIn(page, username, { hash, query, service, wait = true } = {}) {
  const svc = pick(service);
  const token = await tokenFor(username, svc);
  await page.goto(svc.url + '/__test/blank');
  await page.evaluate((t) => localStorage.setItem('zl_saas_token', t), token);
  await page.goto(appUrl({ hash, query }, svc));
  if (wait) await waitForScreen(page);
  return token;
}

// Polls the request log until `count` entries match the filter (or the
// time runs out); answers the matching entries.
export async function waitForRequests(filter, count = 1, { timeout = 5000, service } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const entries = await requestLog(filter, service);
    if (entries.length >= count || Date.now() > end) return entries;
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The request log, oldest first. Filter by `method`, `path` (exact or RegExp),
// `route` (the registered pattern), `account` (username) or `since` (seq).
export async function requestLog(filter = {}, service) {
  const svc = pick(service);
  const { entries } = await call(svc, 'GET', `/__test/log?since=${Number(filter.since || 0)}`);
  return entries.filter((e) =>
    (!filter.method || e.method === filter.method.toUpperCase()) &&
    (!filter.path || (filter.path instanceof RegExp ? filter.path.test(e.path) : e.path === filter.path)) &&
    (!filter.route || e.route === filter.route) &&
    (!filter.account || e.account === filter.account));
}

// Calls that hit no route of the stand-in: a page asking for something nobody built.
export async function unknownCalls(service) {
  return (await requestLog({}, service)).filter((e) => e.unknown);
}

// Fails or delays the next `times` (default 1) calls of a route.
//   route: "METHOD /path" or "/path"; the path may omit /api/v1 and may be the pattern.
//   spec.kind: 'status' | 'ok-false' | 'non-json' | 'drop' | 'break-off' | 'apply-then-drop' | 'apply-then-500' | 'delay'
//     drop: no answer at all; break-off: the answer starts, then the connection goes.
//   spec.status, spec.error, spec.code, spec.body (for 'status'), spec.delay (ms, any kind), spec.times
// Chromium repeats a GET (not a POST) by itself, several times, when a
// connection closes with no answer: a page test of a lost GET uses 'break-off'.
export async function injectFault(route, spec = {}, service) {
  return (await call(pick(service), 'POST', '/__test/fault', { route, ...spec })).fault;
}

// Revokes one token ({ token }) or every token of an account ({ username }).
export async function revoke(target, service) {
  return (await call(pick(service), 'POST', '/__test/revoke', target)).revoked;
}

// { at } freezes the clock, { advance } moves it, { real: true } lets it run again.
export async function setClock(opts, service) {
  return (await call(pick(service), 'POST', '/__test/clock', opts)).now;
}
