// The control surface under /__test/, mounted only in test mode: reset and
// scenarios, fault injection, token revocation, the clock and the request log.
import { httpError, raw } from './http.js';
import { revokeTokens, mintToken, accountByLogin } from './accounts.js';

export const FAULT_KINDS = ['status', 'ok-false', 'non-json', 'drop', 'break-off', 'apply-then-drop', 'apply-then-500', 'delay'];

// A fault names its route as "METHOD /path" or "/path" (any method); the path
// is a registered pattern (/api/v1/cards/:id) or a concrete path, with or
// without the /api/v1 prefix.
export function parseFaultRoute(route) {
  const text = String(route || '').trim();
  const m = /^(GET|POST|PUT|PATCH|DELETE)\s+(\S+)$/i.exec(text);
  const method = m ? m[1].toUpperCase() : null;
  const path = m ? m[2] : text;
  if (!path.startsWith('/')) throw httpError(400, 'route must be "METHOD /path" or "/path"', 'BAD_FAULT');
  return { method, path };
}

export function faultMatches(fault, method, pathname, pattern) {
  if (fault.remaining <= 0) return false;
  if (fault.method && fault.method !== method) return false;
  const candidates = [pathname, pattern].filter(Boolean);
  return candidates.some((c) => c === fault.path || c === '/api/v1' + fault.path);
}

export function registerTestRoutes(app, control) {
  app.post('/__test/reset', async ({ body }) => {
    await control.reset({ scenario: body.scenario, clock: body.clock });
    return { scenario: body.scenario || null, now: control.now() };
  });

  // A same-origin page with nothing in it, where a test can write storage
  // before the app itself loads.
  app.get('/__test/blank', () => raw(200, { 'content-type': 'text/html; charset=utf-8' }, Buffer.from('<!doctype html><title>blank</title>')));

  app.get('/__test/scenarios', () => ({ scenarios: control.scenarios() }));

  app.post('/__test/fault', ({ body }) => {
    const { method, path } = parseFaultRoute(body.route);
    const kind = body.kind || (body.status ? 'status' : 'delay');
    if (!FAULT_KINDS.includes(kind)) throw httpError(400, `unknown fault kind: ${kind}`, 'BAD_FAULT');
    const times = body.times === undefined ? 1 : Number(body.times);
    if (!Number.isInteger(times) || times < 1) throw httpError(400, 'times must be a whole number of 1 or more', 'BAD_FAULT');
    const fault = {
      id: control.faults.length + 1,
      method,
      path,
      kind,
      remaining: times,
      status: body.status,
      error: body.error,
      code: body.code,
      body: body.body,
      delay: Number(body.delay || 0),
    };
    control.faults.push(fault);
    return { fault };
  });

  app.post('/__test/faults/clear', () => {
    control.faults.length = 0;
    return {};
  });

  app.post('/__test/token', ({ body, store }) => {
    const account = accountByLogin(store, body.username);
    if (!account) throw httpError(404, `no seed account "${body.username}"`, 'NO_ACCOUNT');
    const token = mintToken(store, account, { test: true });
    control.persist();
    return { token, username: account.username };
  });

  app.post('/__test/revoke', ({ body, store }) => {
    if (!body.token && !body.username) throw httpError(400, 'token or username required', 'BAD_REVOKE');
    const revoked = revokeTokens(store, { token: body.token, username: body.username });
    control.persist();
    return { revoked };
  });

  app.get('/__test/clock', () => ({ now: control.now(), frozen: control.clock.frozen !== null }));
  app.post('/__test/clock', ({ body }) => {
    const { clock } = control;
    if (body.real) {
      clock.frozen = null;
      clock.offset = 0;
    }
    if (body.freeze && clock.frozen === null) clock.frozen = control.now();
    if (body.at !== undefined) {
      const at = typeof body.at === 'string' ? Date.parse(body.at) : Number(body.at);
      if (!Number.isFinite(at)) throw httpError(400, 'at must be a time', 'BAD_CLOCK');
      clock.frozen = at;
    }
    if (body.advance !== undefined) {
      const ms = Number(body.advance);
      if (!Number.isFinite(ms)) throw httpError(400, 'advance must be milliseconds', 'BAD_CLOCK');
      if (clock.frozen !== null) clock.frozen += ms;
      else clock.offset += ms;
    }
    return { now: control.now(), frozen: clock.frozen !== null };
  });

  app.get('/__test/log', ({ query }) => {
    const since = Number(query.since || 0);
    return { entries: control.log.filter((e) => e.seq > since) };
  });
  app.post('/__test/log/clear', () => {
    control.log.length = 0;
    return {};
  });

  app.get('/__test/store', ({ query, store }) => {
    if (query.collection) {
      const value = store[query.collection];
      return { [query.collection]: value instanceof Map ? Object.fromEntries(value) : value ?? null };
    }
    return { collections: Object.keys(store) };
  });
}
