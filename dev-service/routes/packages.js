// Packages and their prices, the venue's default speed, and the bundle reads of the cards
// pages: the catalogue with the balance, the batches, and a partner's accounting summary.
// Stock is never stored on a package: GET /me counts each package's ready cards.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { stockBySrvid } from '../lib/stock.js';
import { withCounters } from '../lib/batches.js';

const LIMIT_TYPES = {
  expiration: { duration: true, quota: false },
  quota: { duration: false, quota: true },
  quota_and_time: { duration: true, quota: true },
  uptime: { duration: true, quota: false },
  unlimited: { duration: false, quota: false },
};
const UNITS = new Set(['minute', 'hour', 'day', 'week', 'month']);
const PRESETS = { eco: [5, 2], fast: [10, 4], turbo: [25, 10], custom: null };
const MAX_PRICE = 100000;
const MAX_NAME = 60;

const STAFF_REFUSED = 'الحساب ده مش مسموح له يعدّل الباقات';

const owned = (list, owner) => (Array.isArray(list) ? list : []).filter((x) => x.owner_id === owner.id);
const strip = ({ owner_id, owner_ids, ...rest }) => rest;

// A number from a JSON body: numbers as they are, numeric text too; anything else is NaN.
function number(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

function ownerOnly(store, account) {
  if (account.is_staff) throw httpError(403, STAFF_REFUSED, 'FORBIDDEN');
  return ownerOf(store, account);
}

function speedOf(value, what) {
  const n = number(value);
  if (!Number.isFinite(n) || n < 1 || n > 1000) throw httpError(400, `سرعة ال${what} لازم تكون بين 1 و 1000 ميجا`, 'BAD_SPEED');
  return Math.round(n);
}

function findPackage(store, owner, srvid) {
  const pkg = owned(store.packages, owner).find((p) => String(p.srvid) === String(srvid));
  if (!pkg) throw httpError(404, 'الباقة دي مش موجودة في حسابك', 'NO_PACKAGE');
  return pkg;
}

function cleanName(value) {
  const name = typeof value === 'string' ? value.trim() : '';
  if (name.length > MAX_NAME) throw httpError(400, `اسم الباقة طويل، خليه لحد ${MAX_NAME} حرف`, 'NAME_TOO_LONG');
  return name;
}

function bundleAccount(owner) {
  const admin = owner.managername === 'admin';
  return {
    role: admin ? 'saas_owner' : owner.is_partner ? 'partner' : 'reseller',
    credit_limit: Number(owner.credit_limit) || 0,
    tier_discount_pct: Number(owner.tier_discount_pct) || 0,
    free_bundle_gen: admin,
    mgr_overrides: { ...(owner.mgr_overrides || {}) },
    billing_mode: owner.billing_mode || '',
  };
}

export function register(app) {
  app.onMe(({ owner, store, answer }) => {
    const counts = stockBySrvid(store, owner.id);
    for (const pkg of answer.packages || []) pkg.stock = counts.get(pkg.srvid) || 0;
    const speed = {
      default_speed_preset: owner.default_speed_preset ?? '',
      default_down_mbps: owner.default_down_mbps ?? 0,
      default_up_mbps: owner.default_up_mbps ?? 0,
    };
    Object.assign(answer.manager, speed);
    if (owner.billing_mode) answer.manager.billing_mode = owner.billing_mode;
  });

  app.put('/api/v1/me/default-speed', ({ account, store, body }) => {
    const owner = ownerOnly(store, account);
    const preset = typeof body.preset === 'string' ? body.preset.trim().toLowerCase() : '';
    if (!Object.hasOwn(PRESETS, preset)) throw httpError(400, 'اختار مستوى سرعة معروف', 'BAD_PRESET');
    const [down, up] = PRESETS[preset] || [speedOf(body.down_mbps, 'تحميل'), speedOf(body.up_mbps, 'رفع')];
    owner.default_speed_preset = preset;
    owner.default_down_mbps = down;
    owner.default_up_mbps = up;
    let updated = 0;
    if (body.apply_to_existing === true) {
      for (const pkg of owned(store.packages, owner)) {
        pkg.down_mbps = down;
        pkg.up_mbps = up;
        updated += 1;
      }
    }
    return { preset, down_mbps: down, up_mbps: up, updated_packages: updated };
  });

  app.post('/api/v1/packages', ({ account, store, body }) => {
    const owner = ownerOnly(store, account);
    const name = cleanName(body.name);
    if (!name) throw httpError(400, 'اكتب اسم الباقة', 'NO_NAME');
    const rule = LIMIT_TYPES[body.limit_type];
    if (!rule) throw httpError(400, 'اختار نظام الباقة', 'BAD_LIMIT_TYPE');
    const down = speedOf(body.down_mbps, 'تحميل');
    const up = speedOf(body.up_mbps, 'رفع');
    const duration = number(body.duration_value);
    const unit = typeof body.duration_unit === 'string' ? body.duration_unit : '';
    if (rule.duration && !(Number.isFinite(duration) && duration > 0)) throw httpError(400, 'اكتب مدة الباقة', 'BAD_DURATION');
    if (rule.duration && !UNITS.has(unit)) throw httpError(400, 'اختار وحدة المدة', 'BAD_UNIT');
    const quota = number(body.quota_mb ?? 0);
    if (!Number.isFinite(quota) || quota < 0 || (rule.quota && quota <= 0)) throw httpError(400, 'اكتب كمية النت', 'BAD_QUOTA');
    const price = number(body.price);
    if (!Number.isFinite(price) || price < 0 || price > MAX_PRICE) throw httpError(400, 'اكتب سعر صالح للباقة', 'BAD_PRICE');

    // A repeated request (the same request id) answers the package it made the first time:
    // a browser may send a write again by itself when its connection broke off.
    const requestId = typeof body.request_id === 'string' ? body.request_id.trim().slice(0, 80) : '';
    const made = requestId ? (store.packageRequests || []).find((r) => r.owner_id === owner.id && r.request_id === requestId) : null;
    const earlier = made && owned(store.packages, owner).find((p) => p.srvid === made.srvid);
    if (earlier) return { package: { ...strip(earlier), stock: stockBySrvid(store, owner.id).get(earlier.srvid) || 0 }, duplicate: true };

    const srvid = (store.packages || []).reduce((m, p) => Math.max(m, p.srvid), 100) + 1;
    const pkg = {
      srvid, owner_id: owner.id, name, price: Math.round(price * 100) / 100, limit_type: body.limit_type,
      duration_value: Number.isFinite(duration) && duration > 0 ? duration : 0, duration_unit: UNITS.has(unit) ? unit : 'hour',
      quota_mb: rule.quota ? Math.round(quota) : 0, down_mbps: down, up_mbps: up,
    };
    (store.packages ||= []).push(pkg);
    if (requestId) (store.packageRequests ||= []).push({ owner_id: owner.id, request_id: requestId, srvid });
    return { package: { ...strip(pkg), stock: 0 } };
  });

  app.put('/api/v1/packages/:srvid/price', ({ account, store, body, params }) => {
    const owner = ownerOnly(store, account);
    const pkg = findPackage(store, owner, params.srvid);
    const price = number(body.price);
    if (!Number.isFinite(price) || price < 0 || price > MAX_PRICE) throw httpError(400, 'اكتب سعر بيع صالح (0 أو أكبر)', 'BAD_PRICE');
    const name = body.name === undefined || body.name === null ? '' : cleanName(body.name);
    pkg.price = Math.round(price * 100) / 100;
    if (name) pkg.name = name;
    return { package: { ...strip(pkg), stock: stockBySrvid(store, owner.id).get(pkg.srvid) || 0 } };
  });

  app.get('/api/v1/bundles', ({ account, store }) => {
    const owner = ownerOf(store, account);
    const bundles = (store.bundles || []).filter((b) => !Array.isArray(b.owner_ids) || b.owner_ids.includes(owner.id)).map(strip);
    return { bundles, balance: Number(owner.balance) || 0, account: bundleAccount(owner) };
  });

  app.get('/api/v1/bundles/orders', ({ account, store }) => {
    const orders = owned(store.bundleOrders, ownerOf(store, account)).map((o) => strip(withCounters(store, o)))
      .sort((a, b) => String(b.created_at).localeCompare(String(a.created_at)));
    return { orders };
  });

  app.get('/api/v1/partners/summary', ({ account, store }) => {
    const owner = ownerOf(store, account);
    const summary = owned(store.partnerSummaries, owner)[0];
    if (!summary || !owner.is_partner) return { is_partner: false, cycle: null };
    return strip(JSON.parse(JSON.stringify(summary)));
  });
}
