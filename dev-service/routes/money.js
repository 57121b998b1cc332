// The owner's money: the account record with its top-up requests (manual transfers reviewed by
// the service, online payments through a payment page of the stand-in's own with a verify step),
// receipt pictures, expenses (which feed the sales summary), the online store's earnings and the
// sponsored-ads switch. Money moves once: a request is credited when it is approved or when its
// payment is verified, never twice. Staff are refused (403).
import { randomBytes } from 'node:crypto';
import { httpError, raw } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';

export const MAX_RECEIPT = 2 * 1024 * 1024;
const MIN_ONLINE = 10;
const MAX_TOPUP = 100000;
const METHODS = ['vodafone_cash', 'instapay', 'bank'];
const CATEGORIES = ['supplies', 'utilities', 'wages', 'maintenance', 'other'];

const cents = (v) => Math.round(Number((Number(v) * 100).toPrecision(12)));
const poundsOf = (c) => c / 100;
const text = (v, max = 200) => (typeof v === 'string' ? v.trim().slice(0, max) : '');

function ownerOnly(store, account) {
  if (!account || account.is_staff) throw httpError(403, 'الصفحة دي لصاحب المكان بس', 'FORBIDDEN');
  return ownerOf(store, account);
}

// Amounts arrive as numbers or as texts with Arabic-Indic digits.
function amount(value) {
  if (typeof value === 'number') return value;
  if (typeof value !== 'string') return NaN;
  const latin = value.replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x660)).replace(/\u066B/g, '.').trim();
  return /^\d+(\.\d+)?$/.test(latin) ? Number(latin) : NaN;
}

function originOf(headers) {
  const host = String(headers.host || '');
  return /^(127\.0\.0\.1|localhost):\d{1,5}$/.test(host) ? `http://${host}` : 'http://127.0.0.1';
}

const DEFAULT_METHODS = {
  vodafone_cash: '01012345678',
  vodafone_cash_info: { number: '01012345678', name: 'زيلامو للحلول الرقمية', note: 'حوّل من أي محفظة موبايل واكتب رقمك في الملاحظة.' },
  instapay_info: { address: 'zellamo@instapay', name: 'زيلامو للحلول الرقمية' },
  bank_info: { bank_name: 'البنك الأهلي المصري', account_name: 'شركة زيلامو', account_number: '1234567890123', iban: 'EG380019000500000000263180002' },
  kashier: { available: true, mode: 'test' },
};

export function paymentMethodsFor(store, owner) {
  const own = (store.paymentMethods || {})[owner.id];
  return JSON.parse(JSON.stringify(own === undefined ? DEFAULT_METHODS : own));
}

const requestsOf = (store, owner) => (store.topups || []).filter((r) => r.owner_id === owner.id);

const publicRequest = (r) => ({
  id: r.id, amount: r.amount, method: r.method, reference: r.reference, note: r.note, receipt_url: r.receipt_url,
  created_at: r.created_at, status: r.status, bonus: r.bonus || 0,
});

function nextId(list, floor) {
  return (list || []).reduce((m, r) => Math.max(m, Number(r.id) || 0), floor) + 1;
}

function bonusFor(store, code, value, t) {
  const key = text(code, 40).toUpperCase();
  if (!key) return { code: '', bonus: 0 };
  const coupon = (store.coupons || []).find((c) => c.code === key);
  if (!coupon) throw httpError(404, 'الكود ده مش موجود', 'BAD_COUPON');
  if (coupon.expires_at && Date.parse(coupon.expires_at) < t) throw httpError(400, 'الكود ده انتهى', 'COUPON_EXPIRED');
  if (coupon.scope !== 'topup') throw httpError(400, 'الكود ده مش للشحن', 'COUPON_SCOPE');
  const bonus = coupon.type === 'percent' ? Math.floor(cents(value) * coupon.value / 100) : cents(coupon.value);
  return { code: key, bonus: poundsOf(bonus) };
}

// Credits a request once: the balance grows by its amount and bonus, and the request remembers it.
function credit(store, request) {
  if (request.credited) return false;
  const owner = (store.accounts || []).find((a) => a.id === request.owner_id);
  if (!owner) return false;
  owner.balance = poundsOf(cents(owner.balance || 0) + cents(request.amount) + cents(request.bonus || 0));
  request.credited = true;
  return true;
}

// A picture from a data URL: PNG or JPEG by its first bytes, at most 2 MiB.
export function receiptImage(dataUrl) {
  const m = /^data:([a-z/+.-]+);base64,([A-Za-z0-9+/=\s]+)$/i.exec(typeof dataUrl === 'string' ? dataUrl : '');
  if (!m) throw httpError(400, 'ارفع صورة JPG أو PNG', 'BAD_IMAGE');
  const bytes = Buffer.from(m[2], 'base64');
  if (bytes.length > MAX_RECEIPT) throw httpError(413, 'الصورة أكبر من 2 ميجا', 'TOO_LARGE');
  const png = bytes.length > 8 && bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  const jpeg = bytes.length > 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
  if (!png && !jpeg) throw httpError(400, 'ارفع صورة JPG أو PNG', 'BAD_IMAGE');
  return { type: png ? 'image/png' : 'image/jpeg', bytes };
}

// ---------------------------------------------------------------------------------------
// What the sales summary adds from the money records

export function moneyFigures(store, owner, summary) {
  const extra = (store.moneySummary || {})[owner.id] || {};
  const expenses = (store.expenses || []).filter((e) => e.owner_id === owner.id).sort((a, b) => b.id - a.id);
  const spent = expenses.reduce((sum, e) => sum + cents(e.amount), 0);
  summary.month_expenses = poundsOf(spent);
  summary.recent_expenses = expenses.slice(0, 300).map((e) => ({ id: e.id, title: e.title, amount: e.amount, category: e.category, created_at: e.created_at, note: e.note }));
  if (extra.streams) summary.streams = { ...extra.streams };
  if (extra.top_packages) summary.top_packages = extra.top_packages.map((p) => ({ ...p }));
  if (extra.partner_monthly_cycles) summary.partner_monthly_cycles = extra.partner_monthly_cycles.map((c) => ({ ...c }));
  if (extra.net_profit === 'computed') summary.net_profit = poundsOf(cents(summary.this_month_total) - spent);
  else if (typeof extra.net_profit === 'number') summary.net_profit = extra.net_profit;
  return summary;
}

// ---------------------------------------------------------------------------------------
// The stand-in's payment page

const esc = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function payPage(request, token) {
  const html = `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>صفحة الدفع التجريبية</title></head><body>
<main data-pay-page="${esc(request.id)}"><h1>ادفع ${esc(request.amount)} ج</h1>
<form method="post" action="/pay/kashier/${esc(request.id)}/pay?t=${esc(token)}"><button type="submit" data-pay="pay">ادفع</button></form>
<form method="post" action="/pay/kashier/${esc(request.id)}/cancel?t=${esc(token)}"><button type="submit" data-pay="cancel">إلغاء</button></form></main></body></html>`;
  return raw(200, { 'content-type': 'text/html; charset=utf-8', 'content-security-policy': "default-src 'none'; form-action 'self'" }, Buffer.from(html));
}

function payRequest(store, params, query) {
  const request = (store.topups || []).find((r) => String(r.id) === String(params.id) && r.method === 'kashier');
  if (!request || !request.pay_token || request.pay_token !== String(query.t || '')) throw httpError(404, 'صفحة الدفع دي مش موجودة', 'NOT_FOUND');
  return request;
}

const backTo = (request) => raw(303, { location: `/?kashier_topup=${encodeURIComponent(request.id)}` }, Buffer.from(''));

export function register(app) {
  app.get('/api/v1/account/subscription', ({ account, store }) => {
    const owner = ownerOnly(store, account);
    const requests = requestsOf(store, owner).sort((a, b) => b.id - a.id).map(publicRequest);
    return {
      balance: Number(owner.balance) || 0,
      credit_limit: Number(owner.credit_limit) || 0,
      venue_type: owner.venue_type,
      requests,
      payment_methods: paymentMethodsFor(store, owner),
    };
  });

  app.post('/api/v1/account/receipt', ({ account, store, body }) => {
    const owner = ownerOnly(store, account);
    const image = receiptImage(body.data_base64);
    const id = randomBytes(18).toString('hex');
    (store.receipts ||= {})[id] = { owner_id: owner.id, type: image.type, data: image.bytes.toString('base64') };
    return { receipt_url: `/files/receipts/${id}` };
  });

  // Unguessable addresses: an image tag sends no token.
  app.get('/files/receipts/:id', ({ store, params }) => {
    const item = /^[0-9a-f]{36}$/.test(params.id) ? (store.receipts || {})[params.id] : null;
    if (!item) return raw(404, { 'content-type': 'text/plain; charset=utf-8' }, Buffer.from('not found'));
    return raw(200, { 'content-type': item.type, 'cache-control': 'private, max-age=3600', 'x-content-type-options': 'nosniff' }, Buffer.from(item.data, 'base64'));
  }, { auth: false });

  app.post('/api/v1/account/topup', ({ account, store, body, now }) => {
    const owner = ownerOnly(store, account);
    const value = amount(body.amount);
    if (!(value > 0 && value <= MAX_TOPUP)) throw httpError(400, 'اكتب المبلغ اللي هتشحنه', 'BAD_AMOUNT');
    if (!METHODS.includes(body.method)) throw httpError(400, 'اختار وسيلة الدفع', 'BAD_METHOD');
    const reference = text(body.reference, 80);
    if (!reference) throw httpError(400, 'اكتب الرقم اللي حوّلت منه أو رقم العملية', 'NO_REFERENCE');
    const receipt = text(body.receipt_url, 300);
    const receiptId = /\/files\/receipts\/([0-9a-f]{36})$/.exec(receipt)?.[1];
    if (receipt && !(receiptId && store.receipts?.[receiptId]?.owner_id === owner.id)) throw httpError(400, 'ارفع الإيصال تاني', 'BAD_RECEIPT');
    const bonus = bonusFor(store, body.coupon_code, value, now());
    const request = {
      id: nextId(store.topups, 500), owner_id: owner.id, amount: poundsOf(cents(value)), method: body.method, reference, note: text(body.note, 300),
      receipt_url: receipt, coupon_code: bonus.code, bonus: bonus.bonus, status: 'pending', created_at: wallClock(now()),
    };
    (store.topups ||= []).push(request);
    return { request: publicRequest(request) };
  });

  app.post('/api/v1/account/topup/kashier', ({ account, store, body, now, headers }) => {
    const owner = ownerOnly(store, account);
    const methods = paymentMethodsFor(store, owner);
    if (!(methods.kashier && methods.kashier.available === true)) throw httpError(400, 'الدفع أونلاين مش متاح لحسابك', 'NO_ONLINE');
    const value = amount(body.amount);
    if (!(value >= MIN_ONLINE && value <= MAX_TOPUP)) throw httpError(400, 'اكتب مبلغ صحيح (أقل حاجة 10 ج)', 'BAD_AMOUNT');
    const bonus = bonusFor(store, body.coupon_code, value, now());
    const request = {
      id: nextId(store.topups, 500), owner_id: owner.id, amount: poundsOf(cents(value)), method: 'kashier', reference: '', note: text(body.note, 300),
      receipt_url: '', coupon_code: bonus.code, bonus: bonus.bonus, status: 'pending', created_at: wallClock(now()),
      pay_token: randomBytes(16).toString('hex'), paid: false,
    };
    (store.topups ||= []).push(request);
    const session = store.sessionUrlOverride || `${originOf(headers)}/pay/kashier/${request.id}?t=${request.pay_token}`;
    return { id: request.id, session_url: session };
  });

  app.get('/api/v1/account/topup/:id/verify', ({ account, store, params }) => {
    const owner = ownerOnly(store, account);
    const request = requestsOf(store, owner).find((r) => String(r.id) === String(params.id) && r.method === 'kashier');
    if (!request) throw httpError(404, 'عملية الدفع دي مش موجودة', 'NOT_FOUND');
    if (request.paid && credit(store, request)) request.status = 'completed';
    return { paid: request.paid === true, status: request.status, balance: Number(owner.balance) || 0 };
  });

  app.get('/pay/kashier/:id', ({ store, params, query }) => payPage(payRequest(store, params, query), String(query.t)), { auth: false });
  app.post('/pay/kashier/:id/pay', ({ store, params, query }) => {
    const request = payRequest(store, params, query);
    if (request.status !== 'cancelled') request.paid = true;
    return backTo(request);
  }, { auth: false });
  app.post('/pay/kashier/:id/cancel', ({ store, params, query }) => {
    const request = payRequest(store, params, query);
    if (!request.paid) request.status = 'cancelled';
    return backTo(request);
  }, { auth: false });

  // ---- expenses
  app.post('/api/v1/expenses', ({ account, store, body, now }) => {
    const owner = ownerOnly(store, account);
    const title = text(body.title, 80);
    if (!title) throw httpError(400, 'اكتب وصف المصروف', 'NO_TITLE');
    const value = amount(body.amount);
    if (!(value > 0 && value <= 10_000_000)) throw httpError(400, 'اكتب مبلغ أكبر من صفر', 'BAD_AMOUNT');
    const expense = {
      id: nextId(store.expenses, 900), owner_id: owner.id, title, amount: poundsOf(cents(value)),
      category: CATEGORIES.includes(body.category) ? body.category : 'supplies', note: text(body.note, 300), created_at: wallClock(now()),
    };
    (store.expenses ||= []).push(expense);
    return { expense: { ...expense, owner_id: undefined } };
  });

  app.delete('/api/v1/expenses/:id', ({ account, store, params }) => {
    const owner = ownerOnly(store, account);
    const i = (store.expenses || []).findIndex((e) => String(e.id) === params.id && e.owner_id === owner.id);
    if (i < 0) throw httpError(404, 'المصروف ده مش موجود', 'NOT_FOUND');
    store.expenses.splice(i, 1);
    return {};
  });

  // ---- store earnings and ads
  app.get('/api/v1/store/overview', ({ account, store }) => {
    const owner = ownerOnly(store, account);
    const own = (store.storeEarnings || {})[owner.id] || { networks: [], withdrawals: [] };
    return JSON.parse(JSON.stringify(own));
  });

  app.get('/api/v1/ads/earnings', ({ account, store }) => {
    const owner = ownerOnly(store, account);
    const ads = (store.adsEarnings ||= {})[owner.id] || { enabled: true, month_impressions: 0, month_clicks: 0, month_earnings_egp: 0, total_earnings_egp: 0 };
    return { ...ads };
  });

  app.put('/api/v1/ads/settings', ({ account, store, body }) => {
    const owner = ownerOnly(store, account);
    if (typeof body.enabled !== 'boolean') throw httpError(400, 'اختار تشغيل أو إيقاف', 'BAD_VALUE');
    const all = (store.adsEarnings ||= {});
    all[owner.id] = { enabled: true, month_impressions: 0, month_clicks: 0, month_earnings_egp: 0, total_earnings_egp: 0, ...all[owner.id], enabled: body.enabled };
    return { enabled: body.enabled };
  });

  // ---- test hooks
  app.post('/__test/account/review', ({ store, body }) => {
    const request = (store.topups || []).find((r) => String(r.id) === String(body.id));
    if (!request) throw httpError(404, 'no such request', 'NOT_FOUND');
    if (body.status === 'approved') {
      credit(store, request);
      request.status = 'approved';
    } else if (body.status === 'rejected' && !request.credited) request.status = 'rejected';
    return { request: publicRequest(request) };
  });

  app.post('/__test/account/methods', ({ store, body }) => {
    const owner = (store.accounts || []).find((a) => a.username === body.username);
    if (!owner) throw httpError(404, 'no such account', 'NOT_FOUND');
    (store.paymentMethods ||= {})[owner.id] = body.payment_methods ?? null;
    return {};
  });

  app.post('/__test/account/session-url', ({ store, body }) => {
    store.sessionUrlOverride = typeof body.url === 'string' && body.url ? body.url : null;
    return {};
  });
}
