// Notifications: the per-account list, the long-poll that answers as soon as
// something newer exists, mark-all-read, preferences, the web push
// configuration (never offered over plain http), device tokens, and the
// public device log of hotspot login pages. Test surface: inject a
// notification, which wakes every long-poll of that account at once.
import { httpError, raw } from '../lib/http.js';
import { accountByLogin } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';

export const WAIT_MS = { test: 2000, live: 25000 };
const PREF_KEYS = ['notify_low_stock', 'notify_card_login'];
const DEFAULT_PREFS = { notify_low_stock: true, notify_card_login: true, low_stock_pct: 80 };
const LOG_FIELDS = { username: 64, mac: 32, model: 80, platform: 40, platform_version: 40, ua: 300 };
const LOG_CAP = 1000;

// Open long-polls per store, so a reset store starts with none.
const waiters = new WeakMap();
function waitersOf(store) {
  if (!waiters.has(store)) waiters.set(store, new Set());
  return waiters.get(store);
}

const strip = ({ owner_id, ...rest }) => rest;
const mine = (store, account) => (store.notifications || []).filter((n) => n.owner_id === account.id);
const newestFirst = (a, b) => b.id - a.id;

function ownersOnly(account) {
  if (account.is_staff) throw httpError(403, 'الإشعارات لصاحب الحساب بس', 'FORBIDDEN');
}

export function addNotification(store, ownerId, fields, now) {
  store.notifications ||= [];
  const id = store.notifications.reduce((m, n) => Math.max(m, n.id), 0) + 1;
  const item = {
    id, owner_id: ownerId, kind: String(fields.kind || 'general'), title: String(fields.title ?? ''), body: String(fields.body ?? ''),
    is_read: !!fields.is_read, action_url: String(fields.action_url ?? ''),
    created_at: fields.created_at === undefined ? wallClock(now()) : String(fields.created_at),
  };
  if (fields.image_url) item.image_url = String(fields.image_url);
  store.notifications.push(item);
  for (const w of [...waitersOf(store)]) if (w.ownerId === ownerId) w.wake();
  return item;
}

function textField(value, max) {
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  return String(value).slice(0, max);
}

export function register(app) {
  app.get('/api/v1/notifications', ({ account, store }) => {
    if (account.is_staff) return { items: [], unread_count: 0, prefs: { ...DEFAULT_PREFS } };
    const items = mine(store, account).map(strip).sort(newestFirst);
    return {
      items,
      unread_count: items.filter((n) => !n.is_read).length,
      prefs: { ...DEFAULT_PREFS, ...(account.notify_prefs || {}) },
    };
  });

  app.get('/api/v1/notifications/wait', ({ account, store, query, test }) => {
    ownersOnly(account);
    const after = Number(query.after_id);
    if (!Number.isFinite(after) || after < 0) throw httpError(400, 'رقم آخر إشعار مش صحيح', 'BAD_AFTER_ID');
    const newer = () => mine(store, account).filter((n) => n.id > after).sort(newestFirst).map(strip);
    const found = newer();
    if (found.length) return { changed: true, items: found };
    return new Promise((resolve) => {
      const set = waitersOf(store);
      const waiter = { ownerId: account.id, wake: () => finish() };
      const timer = setTimeout(() => finish(), test ? WAIT_MS.test : WAIT_MS.live);
      function finish() {
        clearTimeout(timer);
        set.delete(waiter);
        const items = newer();
        resolve({ changed: items.length > 0, items });
      }
      set.add(waiter);
    });
  });

  app.post('/api/v1/notifications/read', ({ account, store }) => {
    ownersOnly(account);
    for (const n of mine(store, account)) n.is_read = true;
    return {};
  });

  app.put('/api/v1/notifications/prefs', ({ account, body }) => {
    ownersOnly(account);
    const given = body && typeof body === 'object' && !Buffer.isBuffer(body) ? body : {};
    const keys = PREF_KEYS.filter((k) => k in given);
    if (!keys.length || keys.some((k) => typeof given[k] !== 'boolean')) throw httpError(400, 'الإعداد ده مش مفهوم', 'BAD_PREF');
    account.notify_prefs = { ...(account.notify_prefs || {}) };
    for (const k of keys) account.notify_prefs[k] = given[k];
    return { prefs: { ...DEFAULT_PREFS, ...account.notify_prefs } };
  });

  // Push needs a secure page; the stand-in speaks plain http only.
  app.get('/api/v1/notifications/web-config', ({ account }) => {
    ownersOnly(account);
    return { enabled: false, config: null, vapid_key: '' };
  });

  app.post('/api/v1/notifications/device-token', ({ account, store, body }) => {
    ownersOnly(account);
    const token = typeof body?.token === 'string' ? body.token.trim() : '';
    if (!token || token.length > 4096) throw httpError(400, 'رمز الجهاز مش صحيح', 'BAD_DEVICE_TOKEN');
    if (body.platform !== 'web') throw httpError(400, 'نوع الجهاز مش مدعوم', 'BAD_PLATFORM');
    const label = typeof body.device_label === 'string' ? body.device_label.slice(0, 75) : '';
    store.deviceTokens ||= [];
    store.deviceTokens = store.deviceTokens.filter((t) => t.token !== token);
    store.deviceTokens.push({ owner_id: account.id, token, platform: 'web', device_label: label });
    return {};
  });

  app.delete('/api/v1/notifications/device-token', ({ account, store, body }) => {
    const token = typeof body?.token === 'string' ? body.token.trim() : '';
    store.deviceTokens = (store.deviceTokens || []).filter((t) => !(t.token === token && t.owner_id === account.id));
    return {};
  });

  // Hotspot login pages send this as plain text with no token.
  app.post('/api/v1/public/device-log', ({ body, store, now }) => {
    let data = body;
    if (Buffer.isBuffer(body)) {
      try {
        data = JSON.parse(body.toString('utf8'));
      } catch {
        throw httpError(400, 'البيانات المرسلة مش مفهومة', 'BAD_JSON');
      }
    }
    if (!data || typeof data !== 'object' || Array.isArray(data)) throw httpError(400, 'البيانات المرسلة مش مفهومة', 'BAD_JSON');
    const entry = {};
    for (const [key, max] of Object.entries(LOG_FIELDS)) {
      const v = textField(data[key], max);
      if (v === null) throw httpError(400, 'البيانات المرسلة مش مفهومة', 'BAD_FIELD');
      entry[key] = v;
    }
    if (entry.username.trim().length < 2) throw httpError(400, 'اسم المستخدم ناقص', 'NO_USERNAME');
    store.deviceLog ||= [];
    store.deviceLog.push({ ...entry, at: now() });
    if (store.deviceLog.length > LOG_CAP) store.deviceLog.splice(0, store.deviceLog.length - LOG_CAP);
    return {};
  }, { auth: false });

  // A small hotspot login page that carries the beacon, as the service's would.
  app.get('/hotspot/login.html', () => raw(200, { 'content-type': 'text/html; charset=utf-8' }, Buffer.from(LOGIN_PAGE)), { auth: false });

  app.post('/__test/notifications/inject', ({ body, store, now }) => {
    const account = accountByLogin(store, body.username);
    if (!account) throw httpError(404, `no seed account "${body.username}"`, 'NO_ACCOUNT');
    return { item: strip(addNotification(store, account.id, body, now)) };
  });
}

const LOGIN_PAGE = `<!doctype html>
<html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>دخول الواي فاي</title>
<meta name="viewport" content="width=device-width,initial-scale=1"></head>
<body>
<form id="login" action="/hotspot/login.html" method="get">
<input type="hidden" name="mac" value="AA:BB:CC:DD:EE:01">
<label>كود الكارت <input name="username" autocomplete="off"></label>
<input name="password" type="password">
<button type="submit">دخول</button>
</form>
<script src="/js/device-beacon.js?v=112"></script>
</body></html>
`;
