// The card data every Cards view reads: the package record's tables (limit types, duration
// units, speed presets), the venue's default speed, the billing mode, the loaders of packages
// and of the bundle catalogue, and the small display functions of packages and batches.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { formatNumber, latinDigits, numberValue } from '../../ui2/helpers.js?v=112';
import { isUncertain } from '../manage.js?v=112';
import { refreshWarning } from '../place/shared.js?v=112';

// ---------------------------------------------------------------------------------------
// Tables

const freezeAll = (rows) => Object.freeze(rows.map((row) => Object.freeze(row)));

export const LIMIT_TYPES = freezeAll([
  { value: 'expiration', label: 'بالوقت', detail: 'من أول دخول', duration: true, quota: false },
  { value: 'quota', label: 'بالجيجات', detail: 'لما الكمية تخلص', duration: false, quota: true },
  { value: 'quota_and_time', label: 'الاتنين', detail: 'اللي يخلص الأول', duration: true, quota: true },
  { value: 'uptime', label: 'بساعات الاتصال', detail: 'وهو متصل بس', duration: true, quota: false },
  { value: 'unlimited', label: 'مفتوح', detail: 'بسرعة محددة', duration: false, quota: false },
]);

export function limitType(value) {
  return LIMIT_TYPES.find((t) => t.value === value) || null;
}

export const durationOptions = freezeAll([
  { value: 'minute', label: 'دقيقة', plural: 'دقايق' },
  { value: 'hour', label: 'ساعة', plural: 'ساعات' },
  { value: 'day', label: 'يوم', plural: 'أيام' },
  { value: 'week', label: 'أسبوع', plural: 'أسابيع' },
  { value: 'month', label: 'شهر', plural: 'شهور' },
]);

export const SPEED_PRESETS = freezeAll([
  { id: 'eco', label: 'اقتصادية', detail: 'تصفح وسوشيال · 5 ميجا', down: 5, up: 2 },
  { id: 'fast', label: 'سريعة (مُوصى به)', detail: 'تصفح وفيديو HD · 10 ميجا', down: 10, up: 4 },
  { id: 'turbo', label: 'فائقة VIP', detail: 'تحميل وفنادق وكووركنج · 25 ميجا', down: 25, up: 10 },
  { id: 'custom', label: 'مخصص', detail: 'اكتب التحميل والرفع بإيدك', down: 0, up: 0 },
]);

export function speedPreset(id) {
  return SPEED_PRESETS.find((p) => p.id === id) || null;
}

// A number read from the service or a field, or NaN. Arabic-Indic digits count.
const num = (value) => numberValue(value);
const positive = (value) => {
  const n = num(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
};
const text = (value) => (value === null || value === undefined || typeof value === 'object' ? '' : String(value));

// ---------------------------------------------------------------------------------------
// Venue speed and billing

export function getVenueSpeed(manager = state.me) {
  const me = manager && typeof manager === 'object' ? manager : {};
  const down = Math.max(1, positive(me.default_down_mbps) || 10);
  const up = Math.max(1, positive(me.default_up_mbps) || 4);
  let preset = text(me.default_speed_preset).trim().toLowerCase();
  if (!preset) {
    const match = SPEED_PRESETS.find((p) => p.id !== 'custom' && p.down === down && p.up === up);
    preset = match ? match.id : 'custom';
  }
  const chosen = speedPreset(preset);
  if (!chosen) preset = 'custom';
  const megs = `${formatNumber(down)} ميجا`;
  const label = preset === 'custom' ? megs : `${chosen.label.split(' ')[0]} (${megs})`;
  return { preset, down, up, label };
}

const ON_DEMAND_VENUES = new Set(['hotel', 'food', 'restaurant', 'work', 'coworking', 'workspace', 'gaming', 'ps', 'playstation', 'cyber']);

export function isOnDemandOnlyVenue(venueType = state.me?.venue_type) {
  const kind = text(venueType).trim().toLowerCase() || 'cafe';
  return ON_DEMAND_VENUES.has(kind);
}

const QUICK_MODES = new Set(['quick_bundles', 'wholesale_cards', 'pay_on_activate', 'bundles']);

export function getBillingMode(manager = state.me, account = state.bundleAccount) {
  const me = manager && typeof manager === 'object' ? manager : {};
  const acct = account && typeof account === 'object' ? account : {};
  if (isOnDemandOnlyVenue(me.venue_type)) return 'on_demand';
  const raw = (text(me.billing_mode).trim() || text(acct.billing_mode).trim()).toLowerCase();
  if (raw === 'on_demand') return 'on_demand';
  if (QUICK_MODES.has(raw)) return 'quick_bundles';
  if (acct.role === 'saas_owner' && acct.free_bundle_gen === true) return 'on_demand';
  return 'quick_bundles';
}

export function isPartner(manager = state.me, summary = state.partnerSummary) {
  return manager?.is_partner === true || summary?.is_partner === true;
}

export function isWalletExempt(manager = state.me, summary = state.partnerSummary) {
  return isPartner(manager, summary) || manager?.managername === 'admin';
}

// ---------------------------------------------------------------------------------------
// Display parts

export function durationParts(value, unit, fallback = 'كارت') {
  const option = durationOptions.find((o) => o.value === unit);
  const n = num(value);
  if (!option || !Number.isFinite(n) || n <= 0) return { value: fallback, unit: '' };
  return { value: formatNumber(n), unit: n >= 3 && n <= 10 ? option.plural : option.label };
}

export function packageName(pkg) {
  return text(pkg?.name).trim();
}

export function packageParts(pkg) {
  const p = pkg && typeof pkg === 'object' ? pkg : {};
  const quota = positive(p.quota_mb);
  if ((p.limit_type === 'quota' || !positive(p.duration_value)) && quota > 0) {
    return { value: formatNumber(quota / 1024), unit: 'جيجا' };
  }
  return durationParts(p.duration_value, p.duration_unit, packageName(p) || 'كارت');
}

export function speeds(pkg) {
  const parts = [];
  const down = positive(pkg?.down_mbps);
  const up = positive(pkg?.up_mbps);
  if (down) parts.push(`${formatNumber(down)} ميجا تحميل`);
  if (up) parts.push(`${formatNumber(up)} ميجا رفع`);
  return parts.join(' · ');
}

// An absent or unreadable stock is read as 0.
export function stockOf(pkg) {
  const n = num(pkg?.stock);
  return Number.isFinite(n) ? n : 0;
}

export const LOW_STOCK = 20;

// The stock mark of a package: sold out at 0 or below, low under 20.
export function stockMark(pkg) {
  const stock = stockOf(pkg);
  if (stock <= 0) return { stock, out: true, low: false, label: 'خلص', tone: 'bad' };
  const low = stock < LOW_STOCK;
  return { stock, out: false, low, label: `باقي ${formatNumber(stock)}`, tone: low ? 'warn' : '' };
}

export function whatsappUrl(phone, message) {
  const digits = latinDigits(text(phone)).replace(/\D+/g, '');
  return `https://wa.me/${digits}?text=${encodeURIComponent(text(message))}`;
}

export function printableCount(batch) {
  const b = batch && typeof batch === 'object' ? batch : {};
  const given = (v) => v !== null && v !== undefined && v !== '' && Number.isFinite(num(v));
  const n = given(b.printable_pdf) ? num(b.printable_pdf) : given(b.qty) ? num(b.qty) : 0;
  return Math.max(0, n);
}

export function servicesFor(bundle, packages = state.packages) {
  const list = Array.isArray(packages) ? packages : [];
  if (bundle?.visibility_mode !== 'selected') return list;
  const allowed = new Set((Array.isArray(bundle.allowed_srvids) ? bundle.allowed_srvids : []).map(num).filter(Number.isFinite));
  return list.filter((p) => allowed.has(num(p?.srvid)));
}

// ---------------------------------------------------------------------------------------
// Loaders

const message = (err, fallback) => (err && typeof err.message === 'string' && err.message ? err.message : fallback);
const isRecord = (v) => v && typeof v === 'object' && !Array.isArray(v);

// Each loader numbers its requests; an answer is applied only while the session that asked
// is still the current one and no later request of the same loader has been applied.
const packagesRun = { issued: 0, applied: 0 };
const bundlesRun = { issued: 0, applied: 0 };

function begin(run) {
  run.issued += 1;
  return { seq: run.issued, token: state.token };
}

function current(run, ticket, signal) {
  return !signal?.aborted && state.token === ticket.token && run.applied <= ticket.seq;
}

// Resolves to true when the answer was applied, false when it was dropped as stale.
export async function loadPackages(ctx, { signal } = {}) {
  const ticket = begin(packagesRun);
  let res;
  try {
    res = await api('/me', { signal });
  } catch (err) {
    // An answer for another session or an aborted request tells the current one nothing.
    if (signal?.aborted || state.token !== ticket.token) return false;
    throw err;
  }
  if (!current(packagesRun, ticket, signal)) return false;
  packagesRun.applied = ticket.seq;
  if (isRecord(res.manager)) state.me = Object.assign(isRecord(state.me) ? state.me : {}, res.manager);
  if (Array.isArray(res.packages)) state.packages = res.packages;
  if (isRecord(res.stats)) state.stats = Object.assign(isRecord(state.stats) ? state.stats : {}, res.stats);
  if (Array.isArray(res.routers)) state.routers = res.routers;
  if (typeof ctx?.syncStats === 'function') ctx.syncStats();
  return true;
}

export async function loadBundleData(partner = isPartner(), { signal } = {}) {
  const ticket = begin(bundlesRun);
  const calls = [api('/bundles', { signal }), api('/bundles/orders', { signal })];
  if (partner) calls.push(api('/partners/summary', { signal }));
  const [catalog, orders, summary] = await Promise.allSettled(calls);
  if (!current(bundlesRun, ticket, signal)) return {};
  bundlesRun.applied = ticket.seq;

  const result = { catalog: '', orders: '', partner: '' };
  if (catalog.status === 'fulfilled') {
    const res = catalog.value;
    state.bundles = Array.isArray(res.bundles) ? res.bundles : [];
    const balance = num(res.balance);
    state.bundleBalance = Number.isFinite(balance) ? balance : 0;
    state.bundleAccount = isRecord(res.account) ? res.account : null;
    state.bundlesLoaded = true;
  } else result.catalog = message(catalog.reason, 'تعذر تحميل الباقات');
  if (orders.status === 'fulfilled') {
    state.bundleOrders = Array.isArray(orders.value.orders) ? orders.value.orders : [];
  } else result.orders = message(orders.reason, 'تعذر تحميل الدفعات');
  if (!partner) state.partnerSummary = null;
  else if (summary.status === 'fulfilled') state.partnerSummary = summary.value;
  else result.partner = message(summary.reason, 'تعذر تحميل حساب الشراكة');
  return result;
}

export async function refreshCards(ctx) {
  const bundles = typeof ctx?.loadBundles === 'function' ? () => ctx.loadBundles() : () => loadBundleData();
  const [packages, catalogue] = await Promise.allSettled([loadPackages(ctx), Promise.resolve().then(bundles)]);
  if (typeof ctx?.loadBundles !== 'function' && typeof window !== 'undefined') {
    window.dispatchEvent(new CustomEvent('zl:bundles-updated'));
  }
  const found = catalogue.status === 'fulfilled' && isRecord(catalogue.value) ? catalogue.value : {};
  return {
    packages: packages.status === 'rejected' ? message(packages.reason, 'تعذر تحميل الأسعار') : '',
    catalog: catalogue.status === 'rejected' ? message(catalogue.reason, 'تعذر تحميل الباقات') : found.catalog || '',
    orders: found.orders || '',
    partner: found.partner || '',
  };
}

// A write that got no answer, or a failure of the service itself, may still have taken effect:
// it is never sent again by itself. The affected data is reloaded and the error tells the user
// to look before repeating it. A refusal (4xx) passes through as it is.
export async function checkedWrite(request, reload) {
  try {
    return await request();
  } catch (err) {
    if (!isUncertain(err) || err?.name === 'AbortError') throw err;
    if (typeof reload === 'function') {
      try {
        await reload();
      } catch {
        // The warning below stands whether or not the reload worked.
      }
    }
    const out = new Error(`${message(err, 'الحفظ ما اتأكدش')} — ${refreshWarning}`, { cause: err });
    out.status = err?.status;
    out.code = err?.code;
    out.uncertain = true;
    throw out;
  }
}
