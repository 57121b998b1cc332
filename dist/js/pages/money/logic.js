// The money rules of the money page and the account sheet, apart from any screen: which sub-page
// an address means, which payment methods a record offers, what an amount may be, the net profit,
// the drawer tag of a closed shift and the store's sums. Amounts are added and compared in whole
// piastres, so that no threshold fails by a float's last digit (6.1 + 1.95 + 1.95 is 10).
// Nothing here touches `window` or `document`, so Node tests import it directly.
import { numberValue } from '../../ui2/helpers.js?v=112';

export const SUBS = ['overview', 'cards', 'shifts', 'wallet', 'store'];
const OLD_SUBS = { reports: 'overview', transfers: 'wallet' };

export function moneySub(sub) {
  const s = typeof sub === 'string' ? sub.trim().toLowerCase() : '';
  if (Object.hasOwn(OLD_SUBS, s)) return OLD_SUBS[s];
  return SUBS.includes(s) ? s : 'overview';
}

// ---------------------------------------------------------------------------------------
// Amounts

const isBlank = (v) => v === null || v === undefined || (typeof v === 'string' && v.trim() === '');

// A service or typed value as a number, or NaN. Arabic-Indic digits and the Arabic decimal
// separator are read as digits and a point.
export function amountOf(value) {
  if (isBlank(value) || typeof value === 'boolean') return NaN;
  const n = numberValue(value);
  return Number.isFinite(n) ? n : NaN;
}

// Whole piastres of an amount. The product first goes through twelve significant digits, so
// that 1.005 × 100 (100.49999…) counts as the 100.5 it was written as, then rounds half up.
export function piastres(value) {
  const n = amountOf(value);
  if (!Number.isFinite(n)) return 0;
  const scaled = Number((n * 100).toPrecision(12));
  return Math.sign(scaled) * Math.round(Math.abs(scaled));
}

export const pounds = (p) => p / 100;

export function sumPounds(values) {
  return pounds((Array.isArray(values) ? values : []).reduce((sum, v) => sum + piastres(v), 0));
}

export const MIN_ONLINE = 10;
export const AMOUNT_MISSING = 'اكتب المبلغ اللي هتشحنه';
export const ONLINE_TOO_SMALL = 'اكتب مبلغ صحيح (أقل حاجة 10 ج)';

// The refusal of a typed top-up amount for a method, or '' when it may be sent.
export function amountProblem(value, method) {
  const n = amountOf(value);
  // 9.999 is below the minimum even though it would round to 10.00.
  if (method === 'kashier') return Number.isFinite(n) && Number((n * 100).toPrecision(12)) >= MIN_ONLINE * 100 ? '' : ONLINE_TOO_SMALL;
  return Number.isFinite(n) && piastres(n) > 0 ? '' : AMOUNT_MISSING;
}

// The amount as sent: whole piastres, as a number.
export function sentAmount(value) {
  return pounds(piastres(value));
}

// ---------------------------------------------------------------------------------------
// Payment methods

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());

export const METHOD_CARDS = {
  vodafone_cash: { label: 'فودافون كاش', detail: 'محفظة موبايل', icon: 'cash' },
  instapay: { label: 'إنستا باي', detail: 'تحويل فوري', icon: 'inst' },
  bank: { label: 'تحويل بنكي', detail: 'إيداع أو حساب', icon: 'bank' },
  kashier: { label: 'فيزا / ميزة', detail: 'شحن فوري', icon: 'card' },
};

const INFO_KEY = { vodafone_cash: 'vodafone_cash_info', instapay: 'instapay_info', bank: 'bank_info' };

function info(methods, id) {
  const pm = isRecord(methods) ? methods : {};
  return isRecord(pm[INFO_KEY[id]]) ? pm[INFO_KEY[id]] : {};
}

// The methods offered, in order: the three manual ones unless their info says `enabled` false,
// then Kashier only when its entry says `available` true (the value true, not a text). With none
// left, Vodafone Cash is still offered.
export function offeredMethods(methods) {
  const pm = isRecord(methods) ? methods : {};
  const out = ['vodafone_cash', 'instapay', 'bank'].filter((id) => info(pm, id).enabled !== false);
  if (isRecord(pm.kashier) && pm.kashier.available === true) out.push('kashier');
  return out.length ? out : ['vodafone_cash'];
}

export function chosenMethod(chosen, offered) {
  const list = Array.isArray(offered) && offered.length ? offered : ['vodafone_cash'];
  return list.includes(chosen) ? chosen : list[0];
}

export function kashierTestMode(methods) {
  return isRecord(methods) && isRecord(methods.kashier) && methods.kashier.mode === 'test';
}

// The rows a manual method shows: [label, value, copy label or ''] for each value present.
export function methodRows(methods, id) {
  const pm = isRecord(methods) ? methods : {};
  const i = info(pm, id);
  let rows = [];
  if (id === 'vodafone_cash') rows = [['رقم المحفظة', text(i.number) || text(pm.vodafone_cash), 'رقم فودافون كاش'], ['باسم', text(i.name), '']];
  else if (id === 'instapay') rows = [['عنوان إنستا باي', text(i.address) || text(pm.instapay), 'حساب إنستا باي'], ['باسم', text(i.name), '']];
  else if (id === 'bank') {
    rows = [['البنك', text(i.bank_name), ''], ['باسم', text(i.account_name), ''], ['رقم الحساب', text(i.account_number), 'رقم الحساب'], ['IBAN', text(i.iban), 'الـ IBAN']];
  }
  return rows.filter(([, value]) => value !== '');
}

export function methodNote(methods, id) {
  return text(info(methods, id).note);
}

// ---------------------------------------------------------------------------------------
// Requests

const METHOD_LABELS = {
  vodafone_cash: 'فودافون كاش', instapay: 'إنستا باي', bank: 'تحويل بنكي', kashier: 'كاشير (أونلاين)', paymob: 'Paymob', fawry: 'فوري',
};

export function methodLabel(method) {
  const m = text(method);
  return Object.hasOwn(METHOD_LABELS, m) ? METHOD_LABELS[m] : m;
}

export function requestState(status) {
  const s = text(status).toLowerCase();
  if (s === 'approved' || s === 'done' || s === 'completed') return { label: 'معتمد', tone: 'ok', approved: true };
  if (s === 'rejected') return { label: 'مرفوض', tone: 'bad', approved: false };
  return { label: 'قيد المراجعة', tone: 'warn', approved: false, pending: true };
}

const listOf = (v) => (Array.isArray(v) ? v.filter(isRecord) : []);

export function pendingCount(requests) {
  return listOf(requests).filter((r) => requestState(r.status).pending).length;
}

// The amount of the first approved request in the list, or null.
export function lastTopup(requests) {
  const hit = listOf(requests).find((r) => requestState(r.status).approved);
  if (!hit) return null;
  const n = amountOf(hit.amount);
  return Number.isFinite(n) ? n : null;
}

// ---------------------------------------------------------------------------------------
// Figures

export const finiteOr = (value, fallback = null) => {
  const n = amountOf(value);
  return Number.isFinite(n) ? n : fallback;
};

// The service's net profit when it gives one (0 included), else this month's sales less
// this month's expenses, which may be negative.
export function netProfit(summary) {
  const s = isRecord(summary) ? summary : {};
  const given = finiteOr(s.net_profit);
  if (given !== null) return given;
  return pounds(piastres(s.this_month_total) - piastres(s.month_expenses));
}

// The wallet balance: the account record's, else the bundle balance once the bundles loaded,
// else the shared balance. A balance of 0 is a balance.
export function walletBalance(account, appState) {
  const own = finiteOr(isRecord(account) ? account.balance : null);
  if (own !== null) return own;
  const st = isRecord(appState) ? appState : {};
  if (st.bundlesLoaded) {
    const bundle = finiteOr(st.bundleBalance);
    if (bundle !== null) return bundle;
  }
  return finiteOr(isRecord(st.stats) ? st.stats.balance : null, 0);
}

// The growth line of the month's sales: a non-zero growth, else last month's total, else none.
export function growthOf(summary) {
  const s = isRecord(summary) ? summary : {};
  const growth = finiteOr(s.growth_pct);
  if (growth !== null && piastres(growth) !== 0) return { kind: 'growth', value: Math.abs(growth), trend: growth > 0 ? 'up' : 'down' };
  const last = finiteOr(s.last_month_total);
  if (last !== null && last !== 0) return { kind: 'last', value: last, trend: '' };
  return { kind: 'none', value: null, trend: '' };
}

// The drawer tag of a closed shift: none without a cash difference; "مضبوط ✓" for a difference
// below one piastre in size; else a shortage or a surplus with its size.
export function drawerTag(diff) {
  if (isBlank(diff)) return null;
  const n = amountOf(diff);
  if (!Number.isFinite(n)) return null;
  // Hundredths of a piastre, so that 0.0099 (0.99 of a piastre) stays below one.
  const fine = Math.round(Number((n * 10000).toPrecision(12)));
  if (Math.abs(fine) < 100) return { kind: 'even', tone: 'ok' };
  return n < 0 ? { kind: 'short', tone: 'bad', size: pounds(piastres(-n)) } : { kind: 'over', tone: 'info', size: pounds(piastres(n)) };
}

export const WITHDRAW_MIN = 10;

// The store's earnings in whole piastres: sums of the networks' balances, sales and pending
// withdrawals, whether a withdrawal may start and for which network.
export function storeSums(overview) {
  const o = isRecord(overview) ? overview : {};
  const networks = listOf(o.networks);
  const sum = (key) => networks.reduce((total, n) => total + piastres(n[key]), 0);
  const available = sum('available_balance');
  const target = networks.find((n) => piastres(n.available_balance) >= WITHDRAW_MIN * 100) || networks[0] || null;
  return {
    available: pounds(available),
    pending: pounds(sum('pending_withdrawals')),
    sales: pounds(sum('total_sales')),
    count: networks.length,
    canWithdraw: networks.length > 0 && available >= WITHDRAW_MIN * 100,
    target,
  };
}
