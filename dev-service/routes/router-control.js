// Wi-Fi names and remote control of routers: the venue's own paths under /my/routers and the
// managers' paths under /admin/routers, install codes, direct links, the walled garden, and
// the payment and daily-report settings. Every change is queued for the router's agent
// (routes/router.js keeps the queue; its test heartbeat calls `applyAgentEntry`).
// Managers only: the administrator reaches every router, a partner their own, anyone else 403.
import { randomBytes } from 'node:crypto';
import { httpError, raw } from '../lib/http.js';
import { wallClock } from '../seed/20-shell.js';
import { enqueue, guardOf } from './router.js';
import { checkedShell, sha256 } from './onboarding.js';

const CONTROL_CHARS = /[\u0000-\u001f\u007f]/;
const HOSTS = /^[A-Za-z0-9.*,_-]{1,250}$/;
export const COMMANDS = ['restart_hotspot', 'restart_wifi', 'reboot', 'self_update'];

const isAdmin = (a) => a.managername === 'admin' || a.username === 'admin';

function manager(account) {
  if (account.is_staff || !(isAdmin(account) || account.is_partner === true)) throw httpError(403, 'التحكم ده للإدارة والشركاء بس', 'FORBIDDEN');
  return account;
}

function ownerOnly(account) {
  if (account.is_staff) throw httpError(403, 'الراوتر لصاحب المكان بس', 'FORBIDDEN');
  return account;
}

const managedBy = (account) => (r) => isAdmin(account) || r.owner_id === account.id;

function managedRouter(store, account, id) {
  const router = (store.routers || []).find((r) => String(r.id) === String(id));
  if (!router) throw httpError(404, 'الراوتر ده مش موجود', 'NO_ROUTER');
  if (!managedBy(account)(router)) throw httpError(403, 'الراوتر ده مش من الراوترات اللي بتديرها', 'FORBIDDEN');
  return router;
}

function ownRouter(store, account, id) {
  const router = (store.routers || []).find((r) => String(r.id) === String(id) && r.owner_id === account.id);
  if (!router) throw httpError(404, 'الراوتر ده مش في حسابك', 'NO_ROUTER');
  return router;
}

const networksOf = (router) => (Array.isArray(router.wifi_ssids) ? router.wifi_ssids : []);

function networkOf(router, id) {
  const net = networksOf(router).find((w) => w && w.id !== undefined && String(w.id) === String(id));
  if (!net) throw httpError(400, 'الشبكة دي مش على الراوتر', 'NO_NETWORK');
  return net;
}

export function checkSsid(value) {
  const name = typeof value === 'string' ? value.trim() : '';
  if (!name || CONTROL_CHARS.test(name) || Buffer.byteLength(name, 'utf8') > 32) {
    throw httpError(400, 'اسم الشبكة لازم يكون من 1 إلى 32 بايت من غير رموز تحكم', 'BAD_SSID');
  }
  return name;
}

const isDdwrt = (router) => /dd-?wrt/i.test(String(router.router_os || '')) || router.router_type === 'ddwrt';

// What an agent does with a queued entry; a text when it failed, else ''.
export function applyAgentEntry(router, entry) {
  let params = null;
  try {
    params = JSON.parse(entry.params);
  } catch {
    params = null;
  }
  if (entry.action === 'set_wifi_ssid') {
    const net = params && networksOf(router).find((w) => String(w.id) === String(params.id));
    if (!net) return 'الشبكة مش موجودة على الراوتر';
    net.ssid = params.ssid;
  } else if (entry.action === 'set_wifi_enabled') {
    const net = params && networksOf(router).find((w) => String(w.id) === String(params.id));
    if (!net || typeof params.enabled !== 'boolean') return 'الشبكة مش موجودة على الراوتر';
    // DD-WRT switches a whole radio: every name on the band goes with it.
    const targets = isDdwrt(router) ? networksOf(router).filter((w) => w.band === net.band) : [net];
    for (const w of targets) w.disabled = !params.enabled;
  }
  return '';
}

const publicRouter = ({ owner_id, ...r }) => r;

function recent(store, router, names) {
  const queue = guardOf(store, router).queue;
  const picked = names ? queue.filter((e) => e.action === 'set_wifi_ssid' || e.action === 'set_wifi_enabled') : queue;
  return picked.slice(-20).reverse();
}

function changeName(store, account, router, body, now) {
  const net = networkOf(router, body.id);
  const ssid = checkSsid(body.ssid);
  enqueue(store, router, account, 'set_wifi_ssid', { id: net.id, ssid }, now());
  return {};
}

function switchNetwork(store, account, router, body, now) {
  const net = networkOf(router, body.id);
  if (typeof body.enabled !== 'boolean') throw httpError(400, 'حدد تشغيل أو إيقاف الشبكة', 'BAD_ENABLED');
  enqueue(store, router, account, 'set_wifi_enabled', { id: net.id, enabled: body.enabled }, now());
  return {};
}

function installScript(router, system) {
  return system === 'mikrotik' ? `:log info "zellamo agent for router ${router.id}"\n` : `#!/bin/sh\necho "zellamo agent for router ${router.id} (${system})"\n`;
}

function origin(headers) {
  const host = String(headers.host || '');
  return /^[A-Za-z0-9.-]+(:\d{1,5})?$/.test(host) ? `http://${host}` : 'http://127.0.0.1:8787';
}

const DEFAULT_SETTINGS = { vodafone_cash: '', instapay: '', notify_daily_digest: true, daily_digest_hour: 9 };

function settingsOf(store, account) {
  store.paymentSettings ||= {};
  store.paymentSettings[account.id] ||= { ...DEFAULT_SETTINGS };
  return store.paymentSettings[account.id];
}

export function register(app) {
  app.get('/api/v1/my/routers/wifi', ({ account, store }) => {
    ownerOnly(account);
    const mine = (store.routers || []).filter((r) => r.owner_id === account.id);
    return { routers: mine.map((r) => ({ ...publicRouter(r), agent_online: r.agent_online === true, wifi_ssids: networksOf(r), recent_requests: recent(store, r, true) })) };
  });

  app.post('/api/v1/my/routers/:id/wifi-ssid', ({ account, store, params, body, now }) => changeName(store, account, ownRouter(store, ownerOnly(account), params.id), body, now));
  app.post('/api/v1/my/routers/:id/wifi-enabled', ({ account, store, params, body, now }) => switchNetwork(store, account, ownRouter(store, ownerOnly(account), params.id), body, now));
  app.post('/api/v1/admin/routers/:id/wifi-ssid', ({ account, store, params, body, now }) => changeName(store, account, managedRouter(store, manager(account), params.id), body, now));
  app.post('/api/v1/admin/routers/:id/wifi-enabled', ({ account, store, params, body, now }) => switchNetwork(store, account, managedRouter(store, manager(account), params.id), body, now));

  app.get('/api/v1/admin/routers', ({ account, store }) => {
    const who = manager(account);
    return { routers: (store.routers || []).filter(managedBy(who)).map((r) => ({ ...publicRouter(r), wifi_ssids: networksOf(r) })) };
  });

  app.get('/api/v1/admin/routers/:id/commands', ({ account, store, params }) => ({ items: recent(store, managedRouter(store, manager(account), params.id), false) }));

  app.post('/api/v1/admin/routers/:id/command', ({ account, store, params, body, now }) => {
    const router = managedRouter(store, manager(account), params.id);
    if (!COMMANDS.includes(body.action)) throw httpError(400, 'الأمر ده مش معروف', 'BAD_ACTION');
    enqueue(store, router, account, body.action, {}, now());
    return {};
  });

  app.post('/api/v1/admin/routers/bulk-walled-garden', ({ account, store, body, now }) => {
    const who = manager(account);
    const hosts = typeof body.hosts === 'string' ? body.hosts.trim() : '';
    if (!HOSTS.test(hosts)) throw httpError(400, 'اكتب عناوين المواقع وافصل بينها بفاصلة من غير مسافات.', 'BAD_HOSTS');
    const targets = (store.routers || []).filter(managedBy(who)).filter((r) => r.agent_online === true);
    for (const r of targets) enqueue(store, r, account, 'sync_walled_garden', { hosts }, now());
    return { count: targets.length };
  });

  app.post('/api/v1/admin/routers/:id/remote-link', ({ account, store, params, headers }) => {
    const router = managedRouter(store, manager(account), params.id);
    const key = app.test ? sha256(`link:${router.id}`).slice(0, 20) : randomBytes(10).toString('hex');
    return { url: `${origin(headers)}/__router/${router.id}/?k=${key}` };
  });

  app.post('/api/v1/admin/routers/:id/provision', ({ account, store, params, headers }) => {
    const router = managedRouter(store, manager(account), params.id);
    const base = `${origin(headers)}/api/v1/public/router-install/${router.id}`;
    router.wg_ip ||= `10.99.${Math.floor(router.id / 250)}.${(router.id % 250) + 2}`;
    return {
      install_cmds: {
        openwrt: checkedShell(`${base}/openwrt.sh`, '/tmp/zellamo-agent.sh', sha256(installScript(router, 'openwrt'))),
        ddwrt: checkedShell(`${base}/ddwrt.sh`, '/tmp/zellamo-agent.sh', sha256(installScript(router, 'ddwrt'))),
        mikrotik: `/tool fetch url="${base}/mikrotik.rsc" dst-path=zellamo-agent.rsc; :delay 2s; /import file-name=zellamo-agent.rsc`,
      },
      wg_ip: router.wg_ip,
    };
  });

  app.get(
    '/api/v1/public/router-install/:id/:file',
    ({ params, store }) => {
      const router = (store.routers || []).find((r) => String(r.id) === params.id);
      const m = /^(openwrt|ddwrt)\.sh$|^(mikrotik)\.rsc$/.exec(params.file || '');
      if (!router || !m) throw httpError(404, 'مفيش سكريبت بالاسم ده', 'NO_SCRIPT');
      return raw(200, { 'content-type': 'text/plain; charset=utf-8' }, Buffer.from(installScript(router, m[1] || m[2])));
    },
    { auth: false },
  );

  app.post('/api/v1/telegram/digest-now', ({ account, store }) => {
    const who = manager(account);
    const on = settingsOf(store, who).notify_daily_digest === true && who.telegram_linked === true;
    return { sent: on, message: on ? 'التقرير اتبعت' : 'تيليجرام لسه مش متفعّل' };
  });

  app.get('/api/v1/admin/payment-digest-settings', ({ account, store }) => ({ ...settingsOf(store, manager(account)) }));

  app.put('/api/v1/admin/payment-digest-settings', ({ account, store, body }) => {
    const who = manager(account);
    const hour = body.daily_digest_hour;
    if (!Number.isInteger(hour) || hour < 0 || hour > 23) throw httpError(400, 'اختار ساعة الإرسال.', 'BAD_HOUR');
    if (typeof body.notify_daily_digest !== 'boolean') throw httpError(400, 'حدد التقرير اليومي', 'BAD_DIGEST');
    const textOf = (v) => (typeof v === 'string' ? v.trim().slice(0, 120) : '');
    const next = { vodafone_cash: textOf(body.vodafone_cash), instapay: textOf(body.instapay), notify_daily_digest: body.notify_daily_digest, daily_digest_hour: hour };
    Object.assign(settingsOf(store, who), next);
    return { ...next };
  });

  // Test surface: a queue entry as an older service wrote it (plain-text params).
  app.post('/__test/router/queue-entry', ({ store, body, now }) => {
    const router = (store.routers || []).find((r) => String(r.id) === String(body.router_id));
    if (!router) throw httpError(404, 'no such router', 'NO_ROUTER');
    store.agentSeq = (store.agentSeq || 0) + 1;
    const entry = { id: store.agentSeq, action: String(body.action || ''), params: String(body.params ?? ''), status: String(body.status || 'pending'), output: String(body.output || ''), created_by: 'admin', created_at: wallClock(now()), executed_at: '' };
    guardOf(store, router).queue.push(entry);
    return { entry };
  });
}
