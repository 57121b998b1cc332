// The API client against a real HTTP peer: the envelope and status rules,
// the headers it sends, the end of a session on a 401, and file downloads.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';

// A scripted peer: each test sets `answer(req, body)`; every request is recorded.
let answer;
const seen = [];
const server = createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', async () => {
    const body = Buffer.concat(chunks);
    seen.push({ method: req.method, url: req.url, headers: req.headers, body });
    const a = await answer(req, body);
    if (a.drop) return res.socket.destroy();
    const payload = Buffer.isBuffer(a.body) ? a.body : typeof a.body === 'string' ? Buffer.from(a.body) : Buffer.from(JSON.stringify(a.body ?? {}));
    res.writeHead(a.status ?? 200, { 'content-type': a.type ?? 'application/json', ...(a.headers || {}) });
    if (a.breakOff) {
      // Headers and half the body, then the connection goes.
      res.write(payload.subarray(0, Math.ceil(payload.length / 2)));
      return setTimeout(() => res.socket.destroy(), 10);
    }
    res.end(payload);
  });
});

class MemoryStorage {
  constructor() { this.map = new Map(); }
  getItem(k) { return this.map.has(k) ? this.map.get(k) : null; }
  setItem(k, v) { this.map.set(k, String(v)); }
  removeItem(k) { this.map.delete(k); }
}

let api, apiBlob, setUnauthorizedHandler, state, setToken, NETWORK_ERROR, SESSION_ENDED, FILE_ERROR;
let handlerCalls = 0;

before(async () => {
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  globalThis.__ZELLAMO_API_BASE__ = `http://127.0.0.1:${server.address().port}/api/v1`;
  globalThis.localStorage = new MemoryStorage();
  ({ api, apiBlob, setUnauthorizedHandler, NETWORK_ERROR, SESSION_ENDED, FILE_ERROR } = await import('../../dist/js/api.js?v=112'));
  ({ state, setToken } = await import('../../dist/js/state.js?v=112'));
});
after(() => {
  server.closeAllConnections?.();
  return new Promise((r) => server.close(r));
});
beforeEach(() => {
  seen.length = 0;
  handlerCalls = 0;
  setUnauthorizedHandler(() => { handlerCalls += 1; });
  setToken('tok-A');
});

async function failure(promise) {
  try {
    await promise;
  } catch (err) {
    return err;
  }
  assert.fail('the call should have failed');
}

test('the page global names the API base; without it the built-in default', async () => {
  assert.equal((await import('../../dist/js/config.js?v=112')).API_BASE, globalThis.__ZELLAMO_API_BASE__);
  delete globalThis.__ZELLAMO_API_BASE__;
  try {
    const fresh = await import('../../dist/js/config.js?v=112&fresh=1');
    assert.equal(fresh.API_BASE, 'http://127.0.0.1:8787/api/v1');
  } finally {
    globalThis.__ZELLAMO_API_BASE__ = `http://127.0.0.1:${server.address().port}/api/v1`;
  }
});

test('status and body decide between success and failure', async () => {
  const cases = [
    // [name, answer, expected: resolved body | { message, status, code }]
    ['200 ok', { body: { ok: true, items: [1] } }, { ok: true, items: [1] }],
    ['200 ok false', { body: { ok: false, error: 'مفيش مخزون', code: 'NO_STOCK' } }, { message: 'مفيش مخزون', status: 200, code: 'NO_STOCK' }],
    ['200 ok as text', { body: { ok: 'true' } }, { message: NETWORK_ERROR, status: 200 }],
    ['200 array', { body: [{ ok: true }] }, { message: NETWORK_ERROR, status: 200 }],
    ['500 ok true', { status: 500, body: { ok: true } }, { message: NETWORK_ERROR, status: 500 }],
    ['500 with error', { status: 500, body: { ok: false, error: 'الخدمة وقعت' } }, { message: 'الخدمة وقعت', status: 500 }],
    ['400 without error', { status: 400, body: { ok: false } }, { message: NETWORK_ERROR, status: 400 }],
    ['404 envelope', { status: 404, body: { ok: false, error: 'مش موجود', code: 'NOT_FOUND' } }, { message: 'مش موجود', status: 404, code: 'NOT_FOUND' }],
    ['200 non-JSON', { body: '<html>hi</html>', type: 'text/html' }, { message: NETWORK_ERROR, status: 200 }],
    ['502 non-JSON', { status: 502, body: 'Bad Gateway', type: 'text/plain' }, { message: NETWORK_ERROR, status: 502 }],
    ['error that is not text', { status: 422, body: { ok: false, error: { field: 'x' } } }, { message: NETWORK_ERROR, status: 422 }],
    ['dropped before answering', { drop: true }, { message: NETWORK_ERROR, status: undefined }],
    ['answer broken off mid-body', { breakOff: true, body: { ok: true, padding: 'x'.repeat(4000) } }, { message: NETWORK_ERROR, status: undefined }],
  ];
  for (const [name, reply, expected] of cases) {
    answer = () => reply;
    if (!('message' in expected)) {
      assert.deepEqual(await api('/me'), expected, name);
      continue;
    }
    const err = await failure(api('/me'));
    assert.ok(err instanceof Error, name);
    assert.equal(err.message, expected.message, name);
    assert.equal(err.status, expected.status, name);
    assert.equal(err.code, expected.code, name);
    if (expected.status !== undefined && typeof reply.body === 'object' && !Array.isArray(reply.body)) assert.deepEqual(err.data, reply.body, name);
  }
});

test('network failure: the connection error text and no status', async () => {
  const dead = createServer();
  await new Promise((r) => dead.listen(0, '127.0.0.1', r));
  const port = dead.address().port;
  await new Promise((r) => dead.close(r));
  const prev = globalThis.__ZELLAMO_API_BASE__;
  globalThis.__ZELLAMO_API_BASE__ = `http://127.0.0.1:${port}/api/v1`;
  try {
    const { api: offline } = await import('../../dist/js/api.js?v=112&offline=1');
    const err = await failure(offline('/me'));
    assert.equal(err.message, 'حدث خطأ في الاتصال');
    assert.equal(err.status, undefined);
  } finally {
    globalThis.__ZELLAMO_API_BASE__ = prev;
  }
});

test('an aborted request rejects as an abort, not as a service failure', async () => {
  answer = () => new Promise((r) => setTimeout(() => r({ body: { ok: true } }), 200));
  const ctrl = new AbortController();
  const pending = api('/me', { signal: ctrl.signal });
  setTimeout(() => ctrl.abort(), 20);
  const err = await failure(pending);
  assert.equal(err.name, 'AbortError');
});

test('headers and bodies: JSON, Blob with and without type, caller overrides, bearer only with a token', async () => {
  answer = () => ({ body: { ok: true } });
  await api('/cards/issue?x=1', { method: 'POST', body: { srvid: 7, qty: 2 } });
  await api('/assets', { method: 'PUT', body: new Blob([Uint8Array.of(1, 2, 3)], { type: 'image/png' }) });
  await api('/assets', { method: 'PUT', body: new Blob(['raw']) });
  await api('/x', { headers: { 'content-type': 'text/plain', 'X-Extra': 'yes' } });
  await api('/x', { headers: { Authorization: 'Bearer forged' } });
  setToken('');
  await api('/public/card-status');

  const [json, png, untyped, override, forged, anonymous] = seen;
  assert.equal(json.method, 'POST');
  assert.equal(json.url, '/api/v1/cards/issue?x=1');
  assert.equal(json.headers['content-type'], 'application/json');
  assert.deepEqual(JSON.parse(json.body), { srvid: 7, qty: 2 });
  assert.equal(json.headers.authorization, 'Bearer tok-A');

  assert.equal(png.headers['content-type'], 'image/png');
  assert.deepEqual([...png.body], [1, 2, 3]);
  assert.equal(untyped.headers['content-type'], 'application/octet-stream');
  assert.equal(untyped.body.toString(), 'raw');

  assert.equal(override.method, 'GET');
  assert.equal(override.body.length, 0, 'GET sends no body');
  assert.equal(override.headers['content-type'], 'text/plain', 'the caller replaces the type rather than adding a second one');
  assert.equal(override.headers['x-extra'], 'yes');
  assert.equal(forged.headers.authorization, 'Bearer tok-A', 'the held token is what goes out');
  assert.equal(anonymous.headers.authorization, undefined);
});

test('a 401 while signed in ends the session once and carries the service text', async () => {
  answer = () => ({ status: 401, body: { ok: false, error: 'الجلسة خلصت', code: 'BAD_TOKEN' } });
  const results = await Promise.allSettled([api('/me'), api('/cards/recent'), api('/online')]);
  assert.ok(results.every((r) => r.status === 'rejected'));
  assert.equal(results[0].reason.message, 'الجلسة خلصت');
  assert.equal(results[0].reason.status, 401);
  assert.equal(state.token, '');
  assert.equal(localStorage.getItem('zl_saas_token'), null);
  assert.equal(handlerCalls, 1, 'three refused calls show the sign-in screen once');

  setToken('tok-B');
  answer = () => ({ status: 401, body: {} });
  assert.equal((await failure(api('/me'))).message, 'انتهت الجلسة');
  assert.equal(handlerCalls, 2);
});

test('a 401 from sign-in, or without a token, is an ordinary failure', async () => {
  answer = () => ({ status: 401, body: { ok: false, error: 'كلمة المرور غلط', code: 'BAD_CREDENTIALS' } });
  const wrong = await failure(api('/auth/login', { method: 'POST', body: { username: 'a', password: 'b' } }));
  assert.equal(wrong.message, 'كلمة المرور غلط');
  assert.equal(wrong.code, 'BAD_CREDENTIALS');
  assert.equal(state.token, 'tok-A', 'a wrong password keeps the held session');

  setToken('');
  const anonymous = await failure(api('/me'));
  assert.equal(anonymous.message, 'كلمة المرور غلط');
  assert.equal(anonymous.status, 401);
  assert.equal(handlerCalls, 0);
});

test('a late 401 for an earlier session leaves the new session alone', async () => {
  let release;
  answer = () => new Promise((r) => { release = () => r({ status: 401, body: { ok: false, error: 'قديم' } }); });
  const old = api('/me');
  while (!release) await new Promise((r) => setTimeout(r, 5));
  setToken('tok-new');
  release();
  await failure(old);
  assert.equal(state.token, 'tok-new');
  assert.equal(handlerCalls, 0);
});

test('apiBlob: a file with its headers, a 401, and a refused file', async () => {
  let headersSeenFirst = null;
  answer = () => ({ body: Buffer.from('%PDF-1.7 sheet'), type: 'application/pdf', headers: { 'x-card-count': '48' } });
  const blob = await apiBlob('/card-templates/5/pdf', { body: { batch: 9 }, onResponse: (res) => { headersSeenFirst = res.headers.get('x-card-count'); } });
  assert.equal(headersSeenFirst, '48');
  assert.equal(blob.type, 'application/pdf');
  assert.equal(await blob.text(), '%PDF-1.7 sheet');
  assert.equal(seen[0].method, 'POST');
  assert.equal(seen[0].headers['content-type'], 'application/json');
  assert.equal(seen[0].headers.authorization, 'Bearer tok-A');
  assert.deepEqual(JSON.parse(seen[0].body), { batch: 9 });

  const cases = [
    // [answer, message, status, code, ends the session]
    [{ status: 403, body: { ok: false, error: 'مش مسموح لك', code: 'FORBIDDEN' } }, 'مش مسموح لك', 403, 'FORBIDDEN', false],
    [{ status: 500, body: 'oops', type: 'text/plain' }, FILE_ERROR, 500, undefined, false],
    [{ status: 404, body: { ok: false } }, 'تعذر تحميل الملف', 404, undefined, false],
    [{ status: 401, body: { ok: false, error: 'أي كلام' } }, SESSION_ENDED, 401, undefined, true],
  ];
  for (const [reply, message, status, code, ends] of cases) {
    setToken('tok-A');
    handlerCalls = 0;
    answer = () => reply;
    let responded = false;
    const err = await failure(apiBlob('/backup', { onResponse: () => { responded = true; } }));
    assert.equal(err.message, message);
    assert.equal(err.status, status);
    assert.equal(err.code, code);
    assert.equal(responded, false, 'onResponse is for files only');
    assert.equal(state.token, ends ? '' : 'tok-A');
    assert.equal(handlerCalls, ends ? 1 : 0);
  }
});
