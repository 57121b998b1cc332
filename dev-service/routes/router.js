// The router page: telemetry per router and range, access points (claim, link, restore) and
// the protection of a router (anti-tethering, configuration backups and the agent's queue).
// The owner reads and changes only the venue's own records; staff are refused.
import { httpError, raw } from '../lib/http.js';
import { accountByLogin, ownerOf } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';
import { applyAgentEntry } from './router-control.js';

const STAFF_REFUSED = 'الراوتر لصاحب المكان بس';
const NO_ROUTER = 'الراوتر ده مش في حسابك';
const MAX_UPLOAD = 2 * 1024 * 1024;
const KEEP_BACKUPS = 10;
const CODE = /^ZL-[A-Z0-9]{4}-[A-Z0-9]{4}$/;
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;

function ownerOnly(store, account) {
  if (account.is_staff) throw httpError(403, STAFF_REFUSED, 'FORBIDDEN');
  return ownerOf(store, account);
}

function ownRouter(store, owner, id) {
  const router = (store.routers || []).find((r) => String(r.id) === String(id) && r.owner_id === owner.id);
  if (!router) throw httpError(404, NO_ROUTER, 'NO_ROUTER');
  return router;
}

// ---------------------------------------------------------------------------------------
// Telemetry

const RANGES = {
  '24h': { count: 24, step: 3600_000, label: (d) => `${pad(d.getHours())}:00` },
  '7d': { count: 28, step: 6 * 3600_000, label: (d) => `${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}h` },
  '30d': { count: 30, step: 24 * 3600_000, label: (d) => `${pad(d.getMonth() + 1)}-${pad(d.getDate())}` },
};
const pad = (n) => String(n).padStart(2, '0');
// The first samples of every range carry what a real agent sends now and then: shares on
// the colour boundaries, a missing share, unknown and negative readings, a numeric text.
const EDGE_PCT = [80, 79, 40, 39, undefined];

export function telemetryFor(router, range, now, kind) {
  const spec = RANGES[range];
  if (kind === 'empty') return { points: [], outages: [], summary: { uptime_pct: null, avg_cpu: null, avg_ping_ms: null, peak_clients: null, samples_count: 0 } };
  const outages = [];
  if (kind === 'outages') {
    outages.push({ ongoing: true, started_at: wallClock(now - 3 * 3600_000), ended_at: null, duration_min: 180 });
  }
  outages.push({ ongoing: false, started_at: wallClock(now - 5 * 3600_000), ended_at: wallClock(now - 4.5 * 3600_000), duration_min: 30 });
  if (kind === 'outages') return { points: [], outages, summary: { uptime_pct: 62.5, avg_cpu: null, avg_ping_ms: null, peak_clients: null, samples_count: 0 } };

  const count = kind === 'dense' && range === '24h' ? 720 : spec.count;
  const step = kind === 'dense' && range === '24h' ? 120_000 : spec.step;
  const seedN = Number(router.id) || 1;
  const points = [];
  for (let i = 0; i < count; i++) {
    const at = now - (count - 1 - i) * step;
    const p = {
      ts: wallClock(at),
      label: spec.label(new Date(at)),
      cpu_pct: 18 + ((i * 37 + seedN * 11) % 55),
      ram_pct: 41 + ((i * 13 + seedN) % 30),
      clients: 4 + ((i * 7 + seedN * 3) % 24),
      ping_ms: 11 + ((i * 11 + seedN) % 42),
      online_pct: i % 9 === 5 ? 88 : 100,
    };
    if (i < EDGE_PCT.length) {
      if (EDGE_PCT[i] === undefined) delete p.online_pct;
      else p.online_pct = EDGE_PCT[i];
    }
    if (i === 0) p.ping_ms = true;
    if (i === 1) p.cpu_pct = null;
    if (i === 2) p.cpu_pct = -1;
    if (i === 3) p.cpu_pct = '';
    if (i === 4) p.ram_pct = '55';
    points.push(p);
  }
  const known = (key) => points.map((p) => p[key]).filter((v) => typeof v === 'number' && v >= 0);
  const avg = (list) => Math.round((list.reduce((a, b) => a + b, 0) / list.length) * 10) / 10;
  return {
    points,
    outages,
    summary: { uptime_pct: 97.5, avg_cpu: avg(known('cpu_pct')), avg_ping_ms: avg(known('ping_ms')), peak_clients: Math.max(...known('clients')), samples_count: count },
  };
}

function telemetryAnswer(store, router, query, now) {
  const range = query.range || '24h';
  if (!RANGES[range]) throw httpError(400, 'الفترة لازم تكون 24h أو 7d أو 30d', 'BAD_RANGE');
  return telemetryFor(router, range, now(), (store.telemetryKinds || {})[router.id] || 'normal');
}

// ---------------------------------------------------------------------------------------
// Access points

const utf8 = (s) => Buffer.byteLength(s, 'utf8');

function checkSsid(value, label) {
  const name = typeof value === 'string' ? value.trim() : '';
  if (!name || CONTROL.test(name) || utf8(name) > 32) throw httpError(400, `${label} لازم يكون من 1 إلى 32 بايت من غير رموز تحكم`, 'BAD_SSID');
  return name;
}

// A network the device may join: one of the owner's hotspot networks or routers, by number.
function targetNetwork(store, owner, nasId) {
  if (typeof nasId !== 'number' || !Number.isInteger(nasId) || nasId <= 0) throw httpError(400, 'اختار شبكة من شبكات حسابك', 'BAD_NAS');
  const net = (store.networks || []).find((n) => n.owner_id === owner.id && n.id === nasId);
  if (net) return { id: net.id, name: net.name };
  const router = (store.routers || []).find((r) => r.owner_id === owner.id && r.id === nasId);
  if (router) return { id: router.id, name: router.shortname || router.nasname };
  throw httpError(400, 'اختار شبكة من شبكات حسابك', 'BAD_NAS');
}

const LINK_LOADS = 2;
const publicDevice = ({ owner_id, loads_left, ...d }) => d;

// ---------------------------------------------------------------------------------------
// Protection and backups

export function guardOf(store, router) {
  store.routerGuards ||= [];
  let guard = store.routerGuards.find((g) => g.router_id === router.id);
  if (!guard) {
    guard = { router_id: router.id, anti_tether_enabled: false, queue: [] };
    store.routerGuards.push(guard);
  }
  return guard;
}

// The stand-in's own backup text of exactly `size` bytes (ASCII).
export function backupText(backup) {
  if (typeof backup.content === 'string') return backup.content;
  const head = `# zellamo stand-in backup ${backup.id}\n`;
  let out = head;
  let n = 0;
  while (out.length < backup.size_bytes) out += `/ip hotspot user add name=u${String(++n).padStart(5, '0')}\n`;
  return out.slice(0, backup.size_bytes);
}

function addBackup(store, router, fields, now) {
  store.routerBackups ||= [];
  const id = store.routerBackups.reduce((m, b) => Math.max(m, b.id), 0) + 1;
  const backup = { id, router_id: router.id, created_at: wallClock(now), ...fields };
  store.routerBackups.push(backup);
  // The service keeps the newest ten of each router.
  const mine = store.routerBackups.filter((b) => b.router_id === router.id).sort((a, b) => b.id - a.id);
  const drop = new Set(mine.slice(KEEP_BACKUPS).map((b) => b.id));
  store.routerBackups = store.routerBackups.filter((b) => !drop.has(b.id));
  return backup;
}

export function enqueue(store, router, account, action, params, now) {
  store.agentSeq = (store.agentSeq || 0) + 1;
  const entry = { id: store.agentSeq, action, params: JSON.stringify(params), status: 'pending', output: '', created_by: account.username, created_at: wallClock(now), executed_at: '' };
  guardOf(store, router).queue.push(entry);
  return entry;
}

const antiTetherScript = (on) => (on ? '/ip firewall mangle add chain=postrouting action=change-ttl new-ttl=set:1 comment=zellamo-ttl' : '/ip firewall mangle remove [find comment=zellamo-ttl]');
// Carries the router's upload key, as the live service's script does.
const uploadScript = (router) => `/tool fetch url="https://zellamo.example/api/v1/agent/backup?key=zlbk_${router.id}_${String(router.nasname).replace(/\W/g, '')}" upload=yes src-path=backup.rsc\n/system scheduler add name=zl-weekly interval=7d on-event="/export file=backup; /tool fetch ..."`;

export function register(app) {
  app.get('/api/v1/my/routers/:id/telemetry', ({ account, store, params, query, now }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    return telemetryAnswer(store, router, query, now);
  });

  app.get('/api/v1/admin/routers/:id/telemetry', ({ account, store, params, query, now }) => {
    const owner = ownerOnly(store, account);
    const isAdmin = owner.managername === 'admin' || owner.username === 'admin';
    if (!isAdmin && !owner.is_partner) throw httpError(403, 'الأداء ده للإدارة والشركاء بس', 'FORBIDDEN');
    const router = (store.routers || []).find((r) => String(r.id) === params.id && (isAdmin || r.owner_id === owner.id));
    if (!router) throw httpError(isAdmin ? 404 : 403, NO_ROUTER, isAdmin ? 'NO_ROUTER' : 'FORBIDDEN');
    return telemetryAnswer(store, router, query, now);
  });

  app.get('/api/v1/my/devices', ({ account, store }) => {
    const owner = ownerOnly(store, account);
    const mine = (store.apDevices || []).filter((d) => d.owner_id === owner.id);
    // A device being linked picks its settings up after a few looks at the list.
    for (const d of mine) {
      if (d.state !== 'link_ready') continue;
      d.loads_left = (d.loads_left ?? LINK_LOADS) - 1;
      if (d.loads_left < 0) Object.assign(d, { state: 'linked', online: true, loads_left: 0 });
    }
    return { devices: mine.map(publicDevice) };
  });

  app.post('/api/v1/my/devices/claim', ({ account, store, body, now }) => {
    const owner = ownerOnly(store, account);
    const code = typeof body.code === 'string' ? body.code.trim() : '';
    if (!CODE.test(code)) throw httpError(400, 'كود الجهاز لازم يكون بصيغة ZL-XXXX-XXXX', 'BAD_CODE');
    const net = targetNetwork(store, owner, body.nas_id);
    const ssid2g = checkSsid(body.ssid_2g, 'اسم الواي فاي 2.4');
    const ssid5g = checkSsid(body.ssid_5g, 'اسم الواي فاي 5G');
    store.apDevices ||= [];
    let device = store.apDevices.find((d) => d.code === code);
    if (device && device.owner_id !== owner.id) throw httpError(403, 'الجهاز ده مربوط بحساب تاني', 'NOT_YOURS');
    if (!device) {
      const sticker = (store.apStock || []).find((s) => s.code === code);
      if (!sticker) throw httpError(403, 'الكود ده مش معروف', 'UNKNOWN_CODE');
      if (sticker.conflict) throw httpError(409, 'الشبكة دي عليها راوتر شغّال بالفعل', 'NETWORK_TAKEN');
      store.apStock = store.apStock.filter((s) => s !== sticker);
      device = { code, owner_id: owner.id, model: sticker.model, last_nas_name: '', online: false, last_seen: '' };
      store.apDevices.push(device);
    }
    Object.assign(device, { state: 'link_ready', nas_id: net.id, nas_name: net.name, ssid_2g: ssid2g, ssid_5g: ssid5g, loads_left: LINK_LOADS, claimed_at: wallClock(now()) });
    return {};
  });

  app.post('/api/v1/my/devices/:code/restore', ({ account, store, params }) => {
    const owner = ownerOnly(store, account);
    const device = (store.apDevices || []).find((d) => d.code === params.code && d.owner_id === owner.id);
    if (!device) throw httpError(404, 'الأكسس ده مش في حسابك', 'NO_DEVICE');
    if (device.state !== 'reset_pending') throw httpError(409, 'الأكسس ده مش محتاج استعادة', 'NOT_RESET');
    Object.assign(device, { state: 'link_ready', nas_name: device.last_nas_name || device.nas_name, loads_left: LINK_LOADS });
    return {};
  });

  app.get('/api/v1/my/routers/:id/backups', ({ account, store, params }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    const guard = guardOf(store, router);
    const backups = (store.routerBackups || [])
      .filter((b) => b.router_id === router.id)
      .sort((a, b) => b.id - a.id)
      .map(({ id, backup_name, created_at, size_bytes, source }) => ({ id, backup_name, created_at, size_bytes, source }));
    return {
      anti_tether_enabled: guard.anti_tether_enabled,
      mikrotik_anti_tether_enable: antiTetherScript(true),
      backups,
      mikrotik_backup_script: uploadScript(router),
      agent_online: router.agent_online === true,
    };
  });

  app.post('/api/v1/my/routers/:id/anti-tether', ({ account, store, params, body, now }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    if (typeof body.enabled !== 'boolean') throw httpError(400, 'حدد تشغيل أو إيقاف القفل', 'BAD_ENABLED');
    guardOf(store, router).anti_tether_enabled = body.enabled;
    enqueue(store, router, account, 'anti_tether', { enabled: body.enabled }, now());
    return { cli_script: antiTetherScript(body.enabled) };
  });

  app.post('/api/v1/my/routers/:id/backup-now', ({ account, store, params, body, now }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    if (body.rsc_content !== undefined) {
      if (typeof body.rsc_content !== 'string' || !body.rsc_content) throw httpError(400, 'الملف فاضي', 'EMPTY_FILE');
      const size = Buffer.byteLength(body.rsc_content, 'utf8');
      if (size > MAX_UPLOAD) throw httpError(413, 'الملف أكبر من 2 ميجابايت', 'TOO_LARGE');
      // The name is kept as sent, like the live service: the page must not trust it.
      const name = typeof body.backup_name === 'string' && body.backup_name.trim() ? body.backup_name.trim() : 'backup.rsc';
      addBackup(store, router, { backup_name: name, size_bytes: size, source: 'manual', content: body.rsc_content }, now());
      return { saved: true };
    }
    enqueue(store, router, account, 'backup', {}, now());
    return { saved: false, queued: true };
  });

  app.get('/api/v1/my/routers/:id/backups/:backup/download', ({ account, store, params }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    const backup = (store.routerBackups || []).find((b) => b.router_id === router.id && String(b.id) === params.backup);
    if (!backup) throw httpError(404, 'النسخة دي مش موجودة', 'NO_BACKUP');
    return raw(200, { 'content-type': 'text/plain; charset=utf-8', 'content-disposition': 'attachment' }, Buffer.from(backupText(backup), 'utf8'));
  });

  app.delete('/api/v1/my/routers/:id/backups/:backup', ({ account, store, params }) => {
    const router = ownRouter(store, ownerOnly(store, account), params.id);
    const before = (store.routerBackups || []).length;
    store.routerBackups = (store.routerBackups || []).filter((b) => !(b.router_id === router.id && String(b.id) === params.backup));
    if (store.routerBackups.length === before) throw httpError(404, 'النسخة دي مش موجودة', 'NO_BACKUP');
    return {};
  });

  // Test surface: the router's agent checks in and works off its queue; devices being
  // linked finish at once.
  app.post('/__test/router/heartbeat', ({ store, body, now }) => {
    const router = (store.routers || []).find((r) => String(r.id) === String(body.router_id));
    if (!router) throw httpError(404, 'no such router', 'NO_ROUTER');
    const guard = guardOf(store, router);
    const done = [];
    for (const entry of guard.queue) {
      if (entry.status !== 'pending') continue;
      if (entry.action === 'backup') addBackup(store, router, { backup_name: `agent-${entry.id}.rsc`, size_bytes: 2048, source: 'agent' }, now());
      const failed = applyAgentEntry(router, entry);
      Object.assign(entry, { status: failed ? 'failed' : 'done', output: failed || entry.output || '', executed_at: wallClock(now()) });
      done.push(entry.id);
    }
    return { done };
  });

  app.get('/__test/router/queue', ({ store, query }) => {
    const guard = (store.routerGuards || []).find((g) => String(g.router_id) === String(query.router_id));
    return { queue: guard ? guard.queue : [] };
  });

  app.post('/__test/devices/link', ({ store, body }) => {
    const account = body.username ? accountByLogin(store, body.username) : null;
    let count = 0;
    for (const d of store.apDevices || []) {
      if (d.state !== 'link_ready' || (account && d.owner_id !== ownerOf(store, account).id)) continue;
      Object.assign(d, { state: 'linked', online: true, loads_left: 0 });
      count += 1;
    }
    return { linked: count };
  });

  app.onMe(({ answer }) => {
    if (answer.stats && answer.stats.online_count === null) delete answer.stats.online_count;
  });
}
