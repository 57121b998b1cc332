// Making card batches: a batch bought from a bundle with the prepaid balance (and its credit
// limit), a batch generated from a package at no charge, and the coupon check of the bundle
// sheet. The charge is worked out here (lib/pricing.js), never taken from the page.
//
// Every generation carries the page's `request_id`. Per account, an id that made a batch
// answers that same batch again (`duplicate: true`, nothing charged twice), also when the
// repeat arrives while the first request is still being worked on; a refused request leaves
// no trace, so the same id may be sent again once the problem is fixed.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { makeCards } from '../lib/stock.js';
import { bundleCharge, couponCut, money, toFraction, minus, atLeast, ZERO, compare, roundPiastres, plus } from '../lib/pricing.js';

const MAX_QTY = 5000;
const ON_DEMAND_VENUES = new Set(['hotel', 'food', 'restaurant', 'work', 'coworking', 'workspace', 'gaming', 'ps', 'playstation', 'cyber']);

const STAFF_REFUSED = 'الحساب ده مش مسموح له يجهّز كروت';
const LOW_BALANCE = 'الرصيد والآجل مش كفاية للدفعة دي';

// Pending generations live beside the store, not in it: they are promises, and a reset starts
// a new store object.
const running = new WeakMap();
const runningFor = (store) => {
  if (!running.has(store)) running.set(store, new Map());
  return running.get(store);
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const pad = (n) => String(n).padStart(2, '0');
function stamp(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

function ownerOnly(store, account) {
  if (account.is_staff) throw httpError(403, STAFF_REFUSED, 'FORBIDDEN');
  return ownerOf(store, account);
}

const isAdmin = (owner) => owner.managername === 'admin';
const exempt = (owner) => owner.is_partner === true || isAdmin(owner);

// The bundle account as GET /bundles describes it.
function accountOf(owner) {
  return {
    role: isAdmin(owner) ? 'saas_owner' : owner.is_partner ? 'partner' : 'reseller',
    tier_discount_pct: owner.tier_discount_pct,
    free_bundle_gen: isAdmin(owner),
    mgr_overrides: owner.mgr_overrides || {},
  };
}

function onDemand(owner) {
  const kind = String(owner.venue_type || '').trim().toLowerCase() || 'cafe';
  if (ON_DEMAND_VENUES.has(kind)) return true;
  return String(owner.billing_mode || '').trim().toLowerCase() === 'on_demand' || isAdmin(owner);
}

function wholeNumber(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isInteger(n) ? n : NaN;
}

function requestKey(owner, body) {
  const id = typeof body.request_id === 'string' ? body.request_id.trim().slice(0, 100) : '';
  return id ? `${owner.id}:${id}` : '';
}

function nextSeries(store) {
  let last = 0;
  for (const order of store.bundleOrders || []) {
    const m = /^B(\d+)$/.exec(String(order.series));
    if (m) last = Math.max(last, Number(m[1]));
  }
  return `B${String(last + 1).padStart(4, '0')}`;
}

const visible = (bundle, owner) => !Array.isArray(bundle.owner_ids) || bundle.owner_ids.includes(owner.id);

function eligiblePackages(store, owner, bundle) {
  const own = (store.packages || []).filter((p) => p.owner_id === owner.id);
  if (bundle.visibility_mode !== 'selected') return own;
  const allowed = new Set((bundle.allowed_srvids || []).map(String));
  return own.filter((p) => allowed.has(String(p.srvid)));
}

const publicBatch = ({ owner_id, request_key, coupon_code, ...rest }) => rest;

function findCoupon(store, code) {
  const key = String(code ?? '').trim().toUpperCase();
  return key ? (store.coupons || []).find((c) => c.code === key) || null : null;
}

function checkCoupon(store, code, scope, t) {
  const coupon = findCoupon(store, code);
  if (!coupon) throw httpError(404, 'الكود مش صالح', 'BAD_COUPON');
  if (coupon.scope !== scope) throw httpError(400, 'الكود ده مش للدفعات', 'COUPON_SCOPE');
  if (coupon.expires_at && Date.parse(coupon.expires_at) < t) throw httpError(400, 'الكود ده انتهى', 'COUPON_EXPIRED');
  return coupon;
}

// Runs one generation for a request key: a repeat waits for a running first attempt and then
// answers its batch; a refusal of the first leaves the repeat to try for itself.
async function once(store, key, answerDone, make) {
  const pending = runningFor(store);
  for (;;) {
    const done = key ? (store.batchRequests || {})[key] : null;
    if (done) return answerDone(done);
    const first = key ? pending.get(key) : null;
    if (!first) break;
    try {
      await first;
    } catch {
      // The first attempt was refused; this one is judged on its own.
    }
  }
  const work = make();
  if (key) pending.set(key, work);
  try {
    return await work;
  } finally {
    if (key && pending.get(key) === work) pending.delete(key);
  }
}

function recordBatch(store, owner, pkg, fields, key, t) {
  const series = nextSeries(store);
  makeCards(store, pkg, fields.qty, { series, at: t });
  const batch = {
    owner_id: owner.id, series, srvid: pkg.srvid, srvname: pkg.name, ...fields,
    used_count: 0, printable_pdf: fields.qty, pdf_printed: 0, available_thermal: fields.qty, thermal_dispensed: 0,
    created_at: stamp(t), whatsapp_phone: '', template_id: null, template_required: false,
  };
  (store.bundleOrders ||= []).push(batch);
  if (key) (store.batchRequests ||= {})[key] = { series };
  return batch;
}

const batchBySeries = (store, owner, series) => (store.bundleOrders || []).find((o) => o.owner_id === owner.id && o.series === series);

export function register(app) {
  app.post('/api/v1/coupons/validate', ({ account, store, body, now }) => {
    ownerOnly(store, account);
    if (!String(body.code ?? '').trim()) throw httpError(400, 'اكتب كود الخصم الأول', 'NO_COUPON');
    const amount = toFraction(body.amount);
    if (!amount || compare(amount, ZERO) < 0) throw httpError(400, 'المبلغ مش مظبوط', 'BAD_AMOUNT');
    const coupon = checkCoupon(store, body.code, String(body.scope || 'bundles'), now());
    return { code: coupon.code, type: coupon.type, value: coupon.value, discount: money(couponCut(coupon, amount)) };
  });

  app.post('/api/v1/bundles/generate', async ({ account, store, body, now, log }) => {
    const owner = ownerOnly(store, account);
    const key = requestKey(owner, body);
    const answerDone = (done) => {
      log('repeated request: the batch it made');
      const batch = batchBySeries(store, owner, done.series);
      return { ...publicBatch(batch), new_balance: Number(owner.balance) || 0, duplicate: true };
    };
    return once(store, key, answerDone, async () => {
      if (store.batchWorkMs > 0) await sleep(store.batchWorkMs);
      const bundle = (store.bundles || []).find((b) => String(b.id) === String(body.bundle_id) && visible(b, owner));
      if (!bundle) throw httpError(404, 'الدفعة دي مش متاحة لحسابك', 'NO_BUNDLE');
      const pkg = eligiblePackages(store, owner, bundle).find((p) => String(p.srvid) === String(body.srvid));
      if (!pkg) throw httpError(400, 'اختار شبكة متاحة', 'NO_PACKAGE');

      const least = Math.max(1, Number(bundle.min_qty) || 1);
      const step = Math.max(1, Number(bundle.qty_step) || 1);
      const qty = wholeNumber(body.qty);
      if (!(qty >= least && qty <= MAX_QTY)) throw httpError(400, `اكتب عدد من ${least} لحد 5,000`, 'BAD_QTY');
      if (qty % step !== 0) throw httpError(400, `العدد لازم يكون من مضاعفات ${step}`, 'BAD_QTY');

      let quota = Number(bundle.quota_mb) || 0;
      if (bundle.quota_editable !== false) {
        const asked = Number(body.quota_mb);
        if (!Number.isFinite(asked) || asked < 0) throw httpError(400, 'اكتب كمية نت صحيحة', 'BAD_QUOTA');
        const low = Number(bundle.quota_min_mb) || 0;
        const high = Number(bundle.quota_max_mb) || 0;
        if (asked < low || (high > 0 && asked > high)) throw httpError(400, 'كمية النت برا الحدود المسموحة', 'BAD_QUOTA');
        quota = asked;
      }

      const charge = bundleCharge(bundle, { qty, quotaMb: quota, srvid: pkg.srvid, account: accountOf(owner) });
      let payable = charge.total;
      let couponCode = '';
      let couponOff = ZERO;
      if (String(body.coupon_code ?? '').trim()) {
        const coupon = checkCoupon(store, body.coupon_code, 'bundles', now());
        couponOff = couponCut(coupon, charge.total);
        payable = roundPiastres(atLeast(minus(charge.total, couponOff), ZERO));
        couponCode = coupon.code;
      }

      const balance = toFraction(owner.balance) || ZERO;
      if (!exempt(owner)) {
        const room = plus(balance, atLeast(toFraction(owner.credit_limit) || ZERO, ZERO));
        if (compare(room, payable) < 0) throw httpError(402, LOW_BALANCE, 'LOW_BALANCE', { balance: money(balance) });
        owner.balance = money(minus(balance, payable));
      }

      const fields = {
        bundle_id: bundle.id, bundle_name: bundle.name, qty, quota_mb: quota,
        total_price: money(payable), gross_price: money(charge.gross), discount_pct: Number(money(charge.pct)),
        coupon_discount: money(couponOff),
      };
      if (couponCode) fields.coupon_code = couponCode;
      if (owner.is_partner === true && body.sold_price !== undefined && body.sold_price !== null && body.sold_price !== '') {
        const sold = Number(body.sold_price);
        if (!Number.isFinite(sold) || sold < 0) throw httpError(400, 'اكتب سعر بيع صحيح', 'BAD_SOLD_PRICE');
        fields.sold_price = Math.round(sold * 100) / 100;
      }
      const batch = recordBatch(store, owner, pkg, fields, key, now());
      log(`charged ${fields.total_price}`);
      return { ...publicBatch(batch), new_balance: Number(owner.balance) || 0, duplicate: false };
    });
  });

  app.post('/api/v1/packages/:srvid/generate', async ({ account, store, body, params, now, log }) => {
    const owner = ownerOnly(store, account);
    const key = requestKey(owner, body);
    const answer = (batch, duplicate) => ({
      series: batch.series, qty: batch.qty, balance: Number(owner.balance) || 0, duplicate,
      total_price: batch.total_price, discount_pct: batch.discount_pct,
    });
    return once(store, key, (done) => {
      log('repeated request: the batch it made');
      return answer(batchBySeries(store, owner, done.series), true);
    }, async () => {
      if (store.batchWorkMs > 0) await sleep(store.batchWorkMs);
      const pkg = (store.packages || []).find((p) => p.owner_id === owner.id && String(p.srvid) === String(params.srvid));
      if (!pkg) throw httpError(404, 'الباقة دي مش موجودة في حسابك', 'NO_PACKAGE');
      if (!onDemand(owner) && !exempt(owner)) {
        throw httpError(403, 'الحساب ده بيجهّز كروته من باقات التوليد السريع', 'BUNDLES_ONLY');
      }
      const qty = wholeNumber(body.qty);
      if (!(qty >= 1 && qty <= MAX_QTY)) throw httpError(400, 'العدد لازم يكون بين 1 و 5,000 كارت', 'BAD_QTY');
      const batch = recordBatch(store, owner, pkg, {
        bundle_id: 0, bundle_name: `كروت ${pkg.name}`, qty, total_price: 0, discount_pct: 0,
      }, key, now());
      return answer(batch, false);
    });
  });
}
