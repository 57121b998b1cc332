// The local stand-in of the Zellamo service: dist/ and /api/v1 on one
// loopback origin, answering in the service's envelope.
import { createServer } from 'node:http';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createApp } from './lib/app.js';
import { HttpError, isRaw, parseBody, readBody, refusalBody, sendJson, sendRaw } from './lib/http.js';
import { loadModules, readStoreFile, replaceStore, scenarioNames, seedStore, writeStoreFile } from './lib/store.js';
import { accountByToken } from './lib/accounts.js';
import { faultMatches, registerTestRoutes } from './lib/testing.js';
import { originFor, serveStatic } from './lib/static.js';

const HERE = dirname(fileURLToPath(import.meta.url));
export const DESKTOP_ORIGIN = 'zellamo://app';
const LOG_LIMIT = 5000;
const MUTATING = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

const NOT_FOUND = 'المسار ده مش موجود في الخدمة';
const NO_TOKEN = 'لازم تسجّل الدخول الأول';
const BAD_TOKEN = 'انتهت الجلسة، سجّل الدخول تاني';
const SERVER_ERROR = 'حصل خطأ في الخدمة، جرّب تاني';
const INJECTED = 'خطأ تجريبي من الخدمة';

function corsHeaders(req) {
  if (req.headers.origin !== DESKTOP_ORIGIN) return {};
  return {
    'access-control-allow-origin': DESKTOP_ORIGIN,
    'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
    // What the page asks to send, or the two the API client always sends.
    'access-control-allow-headers': /^[\w-]+(\s*,\s*[\w-]+)*$/.test(req.headers['access-control-request-headers'] || '')
      ? req.headers['access-control-request-headers']
      : 'Authorization, Content-Type',
    'access-control-expose-headers': '*',
    'access-control-max-age': '600',
    vary: 'Origin',
  };
}

function bearer(req) {
  const m = /^Bearer\s+(\S+)\s*$/i.exec(req.headers.authorization || '');
  return m ? m[1] : '';
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// The log is read by tests and printed in their failures: secrets stay out of it.
const SECRET_KEY = /pass(word)?$|secret|api_key$|hmac$|^token$/i;
function loggedBody(body) {
  if (Buffer.isBuffer(body)) return { bytes: body.length };
  if (!body || typeof body !== 'object') return body;
  return JSON.parse(JSON.stringify(body, (key, value) => (key && SECRET_KEY.test(key) && typeof value === 'string' && value !== '' ? '***' : value)));
}

export async function startService({ port = 0, test = true, data, root = join(HERE, '..', 'dist'), quiet = test } = {}) {
  const app = createApp({ test });
  const store = {};
  const clock = { frozen: null, offset: 0 };
  const now = () => (clock.frozen !== null ? clock.frozen : Date.now() + clock.offset);
  const log = [];
  const faults = [];
  let seq = 0;
  let seeds = [];

  const control = {
    store,
    clock,
    now,
    log,
    faults,
    scenarios: () => scenarioNames(seeds),
    persist() {
      if (data) writeStoreFile(data, store);
    },
    async reset({ scenario, clock: at } = {}) {
      clock.frozen = null;
      clock.offset = 0;
      if (at !== undefined && at !== null) clock.frozen = typeof at === 'string' ? Date.parse(at) : Number(at);
      faults.length = 0;
      log.length = 0;
      seq = 0;
      try {
        await seedStore(store, seeds, { scenario, now });
      } catch (err) {
        if (/^unknown scenario/.test(err.message)) throw new HttpError(400, err.message, 'NO_SCENARIO');
        throw err;
      }
      control.persist();
    },
  };

  if (test) registerTestRoutes(app, control);
  for (const { name, module } of await loadModules(join(HERE, 'routes'))) {
    if (typeof module.register !== 'function') throw new Error(`routes/${name} exports no register(app)`);
    module.register(app);
  }
  seeds = await loadModules(join(HERE, 'seed'));

  const saved = data ? readStoreFile(data) : null;
  if (saved) replaceStore(store, saved);
  else await control.reset();

  async function handleApi(req, res, url, match) {
    const { pathname } = url;
    const isControl = pathname.startsWith('/__test/');
    const query = Object.fromEntries(url.searchParams);
    const cors = corsHeaders(req);
    const entry = { seq: 0, at: now(), method: req.method, path: pathname, query, route: match.route?.path || null, status: 0, account: null };
    if (!isControl) {
      entry.seq = ++seq;
      log.push(entry);
      if (log.length > LOG_LIMIT) log.splice(0, log.length - LOG_LIMIT);
    }
    const reply = (status, body) => {
      entry.status = status;
      if (body && body.ok === false && body.code) entry.code = body.code;
      sendJson(res, status, body, cors);
    };

    let body = {};
    try {
      body = parseBody(await readBody(req), req.headers['content-type']);
    } catch (err) {
      if (err instanceof HttpError) return reply(err.status, refusalBody(err));
      throw err;
    }
    entry.body = loggedBody(body);

    const fault = isControl ? null : faults.find((f) => faultMatches(f, req.method, pathname, match.route?.path));
    if (fault) {
      fault.remaining -= 1;
      entry.fault = fault.kind;
      if (fault.delay > 0) await sleep(fault.delay);
      const status = fault.status || (fault.kind === 'ok-false' || fault.kind === 'non-json' ? 200 : 500);
      switch (fault.kind) {
        case 'status':
          return reply(status, fault.body !== undefined ? fault.body : { ok: false, error: fault.error ?? INJECTED, code: fault.code ?? 'INJECTED' });
        case 'ok-false':
          return reply(status, { ok: false, error: fault.error ?? INJECTED, code: fault.code ?? 'INJECTED' });
        case 'non-json':
          entry.status = status;
          res.writeHead(status, { 'content-type': 'text/html; charset=utf-8', ...cors });
          return res.end('<html><body>Bad Gateway</body></html>');
        case 'drop':
          entry.status = 'dropped';
          return res.socket?.destroy();
        case 'break-off':
          // The answer starts, then the connection goes: browsers do not
          // repeat a request whose answer had begun, as they do for a GET
          // that got no answer at all.
          entry.status = 'broken-off';
          res.writeHead(fault.status || 200, { 'content-type': 'application/json; charset=utf-8', 'content-length': '4096', ...cors });
          res.write('{"ok":true,');
          return setTimeout(() => res.socket?.destroy(), 5);
        default:
          break;
      }
    }

    if (!match.route) {
      if (match.allowed?.length) {
        return reply(405, { ok: false, error: 'الطريقة دي مش مسموحة على المسار ده', code: 'METHOD_NOT_ALLOWED' });
      }
      entry.unknown = true;
      if (!quiet) process.stderr.write(`stand-in: unknown path ${req.method} ${pathname}\n`);
      return reply(404, { ok: false, error: NOT_FOUND, code: 'NOT_FOUND' });
    }

    const token = bearer(req);
    const account = accountByToken(store, token);
    if (!match.route.public) {
      if (!token) return reply(401, { ok: false, error: NO_TOKEN, code: 'NO_TOKEN' });
      if (!account) return reply(401, { ok: false, error: BAD_TOKEN, code: 'BAD_TOKEN' });
    }
    entry.account = account?.username || null;

    const ctx = {
      params: match.params,
      query,
      body,
      headers: req.headers,
      account,
      token: account ? token : '',
      store,
      now,
      log: (note) => (entry.notes ||= []).push(note),
      test,
    };
    let result;
    try {
      result = await match.route.handler(ctx);
    } catch (err) {
      if (err instanceof HttpError) {
        if (MUTATING.has(req.method)) control.persist();
        return reply(err.status, refusalBody(err));
      }
      process.stderr.write(`stand-in: ${req.method} ${pathname} failed: ${err.stack || err}\n`);
      return reply(500, { ok: false, error: SERVER_ERROR, code: 'SERVER_ERROR' });
    }
    if (MUTATING.has(req.method) && !isControl) control.persist();

    if (fault?.kind === 'apply-then-500') {
      return reply(fault.status || 500, { ok: false, error: fault.error ?? INJECTED, code: fault.code ?? 'INJECTED' });
    }
    if (fault?.kind === 'apply-then-drop') {
      entry.status = 'dropped';
      return res.socket?.destroy();
    }
    if (isRaw(result)) {
      entry.status = result.status || 200;
      return sendRaw(res, result, cors);
    }
    reply(200, Object.assign({ ok: true }, result && typeof result === 'object' ? result : {}, { ok: true }));
  }

  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, corsHeaders(req));
        return res.end();
      }
      const match = app.match(req.method, url.pathname);
      const isApi = url.pathname === '/api' || url.pathname.startsWith('/api/') || url.pathname.startsWith('/__test/');
      if (match.route || isApi) return await handleApi(req, res, url, match);
      if (match.allowed?.length) {
        return sendJson(res, 405, { ok: false, error: 'الطريقة دي مش مسموحة على المسار ده', code: 'METHOD_NOT_ALLOWED' });
      }
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        res.writeHead(405, { 'content-type': 'text/plain; charset=utf-8' });
        return res.end('method not allowed');
      }
      await serveStatic(root, req, res, { origin: originFor(req, server.address().port) });
    } catch (err) {
      process.stderr.write(`stand-in: ${req.method} ${req.url} crashed: ${err.stack || err}\n`);
      if (!res.headersSent) sendJson(res, 500, { ok: false, error: SERVER_ERROR, code: 'SERVER_ERROR' });
      else res.destroy();
    }
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actual = server.address().port;

  return {
    url: `http://127.0.0.1:${actual}`,
    port: actual,
    store,
    app,
    now,
    clock,
    log,
    reset: control.reset,
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve());
        for (const s of sockets) s.destroy();
      });
    },
  };
}
