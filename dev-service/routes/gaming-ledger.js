// The gaming lounge's credit ledger and its revenue report. Accounts owe in pounds, worked in
// exact fractions; a collection lowers the balance and counts into the collecting account's
// open shift (cash into the drawer, the rest as electronic), read by the till's shift figures.
//
// Movement record (store.gamingTabTx): `id`, `owner_id`, `account_id` (who wrote it), `tab_id`,
// `customer_name`, `tx_type` (`payment` for a collection, `charge` for an amount put on account),
// `amount`, `payment_method`, `note`, `at` (ms). Checkouts on account leave `entries` on the
// account itself (routes/gaming.js); the ledger shows both.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { toFraction, ZERO, plus, minus, compare, money } from '../lib/pricing.js';
import { wallClock } from '../seed/20-shell.js';
import { openShift } from './till.js';
import { once } from './gaming.js';

const DAY = 86_400_000;
const SETTLE_METHODS = new Set(['cash', 'instapay', 'wallet']);
const NO_TAB = 'الحساب ده مش في دفتر الآجل';
const text = (v, max = 120) => (typeof v === 'string' ? v.trim().slice(0, max) : '');
const frac = (v) => toFraction(v) ?? ZERO;
const owes = (tab) => compare(frac(tab.balance), ZERO) > 0 && money(frac(tab.balance)) > 0;

function ensure(store) {
  store.gamingTabs ||= [];
  store.gamingTabTx ||= [];
  store.gamingClosed ||= [];
  store.gamingSeq ||= { station: 100, session: 1000, closed: 5000, tab: 700, item: 1 };
  store.gamingSeq.tx ||= 9000;
  return store;
}

function tabOf(store, owner, id) {
  const tab = ensure(store).gamingTabs.find((x) => x.owner_id === owner.id && String(x.id) === String(id));
  if (!tab) throw httpError(404, NO_TAB, 'NO_TAB');
  return tab;
}

// An amount the page sent: a finite number (or numeric text), else a 400.
function amountOf(value, { emptyIsZero } = {}) {
  if (emptyIsZero && (value === undefined || value === null || value === '')) return ZERO;
  const f = toFraction(value);
  if (f === null) throw httpError(400, 'المبلغ مش رقم صحيح', 'BAD_AMOUNT');
  return f;
}

// What the shift of `accountId` since `from` collected from the ledger.
export function shiftCollections(store, accountId, from) {
  const rows = ensure(store).gamingTabTx.filter((t) => t.tx_type === 'payment' && t.account_id === accountId && t.at >= from);
  let total = ZERO;
  let cash = ZERO;
  for (const r of rows) {
    total = plus(total, frac(r.amount));
    if (r.payment_method === 'cash') cash = plus(cash, frac(r.amount));
  }
  return { count: rows.length, total: money(total), cash: money(cash), electronic: money(minus(total, cash)) };
}

function movements(store, owner) {
  const rows = ensure(store).gamingTabTx.filter((t) => t.owner_id === owner.id).map((t) => ({
    customer_name: t.customer_name, tx_type: t.tx_type, note: t.note, payment_method: t.tx_type === 'payment' ? t.payment_method : '', at: t.at, amount: t.amount,
  }));
  for (const tab of store.gamingTabs.filter((x) => x.owner_id === owner.id)) {
    for (const entry of Array.isArray(tab.entries) ? tab.entries : []) {
      rows.push({ customer_name: tab.customer_name, tx_type: 'session', note: entry.session_id ? `جلسة #${entry.session_id}` : '', payment_method: '', at: entry.at, amount: entry.amount });
    }
  }
  return rows.sort((a, b) => b.at - a.at).slice(0, 200).map(({ at, ...r }) => ({ ...r, created_at: wallClock(at || 0) }));
}

// The report of the last `days` days from the closed sessions.
function report(store, owner, days, t) {
  const from = new Date(t - (days - 1) * DAY);
  from.setHours(0, 0, 0, 0);
  const rows = ensure(store).gamingClosed.filter((c) => c.owner_id === owner.id && c.at >= from.getTime() && c.at <= t);
  let total = ZERO;
  let play = ZERO;
  let canteen = ZERO;
  let seconds = 0;
  const byDay = new Map();
  const byStation = new Map();
  for (let i = 0; i < days; i++) byDay.set(wallClock(from.getTime() + i * DAY + 12 * 3_600_000).slice(0, 10), ZERO);
  for (const c of rows) {
    total = plus(total, frac(c.final_total));
    play = plus(play, frac(c.play_cost));
    canteen = plus(canteen, frac(c.items_total));
    seconds += Math.max(0, Number(c.duration_sec) || 0);
    const day = wallClock(c.at).slice(0, 10);
    byDay.set(day, plus(byDay.get(day) ?? ZERO, frac(c.final_total)));
    const s = byStation.get(c.station_name) || { name: c.station_name, sessions: 0, seconds: 0, revenue: ZERO };
    s.sessions += 1;
    s.seconds += Math.max(0, Number(c.duration_sec) || 0);
    s.revenue = plus(s.revenue, frac(c.final_total));
    byStation.set(c.station_name, s);
  }
  const hours = Math.round((seconds / 3600) * 10) / 10;
  const daily = [...byDay].map(([date, v]) => ({ date, revenue: money(v) }));
  const top = [...byStation.values()].sort((a, b) => compare(b.revenue, a.revenue) || b.sessions - a.sessions).slice(0, 5)
    .map((s) => ({ name: s.name, sessions: s.sessions, hours: Math.round((s.seconds / 3600) * 10) / 10, revenue: money(s.revenue) }));
  if (store.gamingReportOld) {
    return {
      kpis: { sessions_count: rows.length, total_revenue: money(total), play_revenue: money(play), total_hours: hours, canteen_revenue: money(canteen) },
      days, daily: daily.map((d) => ({ date: d.date, total: d.revenue })), top_stations: top,
    };
  }
  return {
    summary: { sessions: rows.length, total_revenue: money(total), play_revenue: money(play), hours, canteen_revenue: money(canteen) },
    days, daily, top_stations: top,
  };
}

export function register(app) {
  app.get('/api/v1/gaming/tabs', ({ account, store }) => {
    const owner = ownerOf(store, account);
    const own = ensure(store).gamingTabs.filter((x) => x.owner_id === owner.id);
    const outstanding = own.reduce((acc, x) => (owes(x) ? plus(acc, frac(x.balance)) : acc), ZERO);
    return {
      tabs: own.map((x) => ({ id: x.id, customer_name: x.customer_name, phone: x.phone, balance: x.balance, updated_at: wallClock(x.updated_at || 0) })),
      recent_tx: movements(store, owner),
      total_outstanding: money(outstanding),
      open_count: own.filter(owes).length,
    };
  });

  // Joins an account by phone, else by name (case ignored), else opens one.
  app.post('/api/v1/gaming/tabs', once(({ account, store, body, now }) => {
    const owner = ownerOf(store, account);
    const name = text(body.customer_name, 80);
    if (!name) throw httpError(400, 'اكتب اسم العميل', 'NO_NAME');
    const phone = text(body.phone, 20);
    const amount = amountOf(body.amount, { emptyIsZero: true });
    if (compare(amount, ZERO) < 0) throw httpError(400, 'المبلغ مينفعش يكون بالسالب', 'BAD_AMOUNT');
    const t = now();
    const tabs = ensure(store).gamingTabs.filter((x) => x.owner_id === owner.id);
    let tab = (phone && tabs.find((x) => x.phone && x.phone === phone)) || tabs.find((x) => String(x.customer_name).toLowerCase() === name.toLowerCase());
    if (!tab) {
      tab = { id: ++store.gamingSeq.tab, owner_id: owner.id, customer_name: name, phone, balance: 0, updated_at: t, entries: [] };
      store.gamingTabs.push(tab);
    } else if (phone && !tab.phone) tab.phone = phone;
    if (compare(amount, ZERO) > 0) {
      tab.balance = money(plus(frac(tab.balance), amount));
      tab.updated_at = t;
      store.gamingTabTx.push({
        id: ++store.gamingSeq.tx, owner_id: owner.id, account_id: account.id, tab_id: tab.id, customer_name: tab.customer_name, tx_type: 'charge',
        amount: money(amount), payment_method: '', note: text(body.note, 300), at: t,
      });
    }
    return { tab: { id: tab.id, balance: tab.balance } };
  }));

  // A repeat of the same request id (a browser resending a POST whose connection dropped)
  // gets the first answer: a collection never counts twice.
  app.post('/api/v1/gaming/tabs/:id/settle', once(({ account, store, params, body, now }) => {
    const owner = ownerOf(store, account);
    const tab = tabOf(store, owner, params.id);
    const amount = amountOf(body.amount);
    if (compare(amount, ZERO) <= 0 || money(amount) <= 0) throw httpError(400, 'اكتب مبلغ أكبر من صفر', 'BAD_AMOUNT');
    const method = String(body.payment_method ?? '');
    if (!SETTLE_METHODS.has(method)) throw httpError(400, 'اختار طريقة الدفع', 'BAD_METHOD');
    if (compare(amount, frac(tab.balance)) > 0) throw httpError(409, `المبلغ أكبر من المستحق على العميل (${money(frac(tab.balance))} ج)`, 'OVER_BALANCE');
    const t = now();
    openShift(store, account, owner, t);
    tab.balance = money(minus(frac(tab.balance), amount));
    tab.updated_at = t;
    store.gamingTabTx.push({
      id: ++store.gamingSeq.tx, owner_id: owner.id, account_id: account.id, tab_id: tab.id, customer_name: tab.customer_name, tx_type: 'payment',
      amount: money(amount), payment_method: method, note: text(body.note, 300), at: t,
    });
    return { tab: { id: tab.id, balance: tab.balance } };
  }));

  // Never 401 here: that status signs the user out.
  app.delete('/api/v1/gaming/tabs/:id', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const tab = tabOf(store, owner, params.id);
    if (owes(tab)) throw httpError(409, 'مينفعش تحذف حساب عليه فلوس — حصّل المستحق الأول', 'TAB_OWES');
    store.gamingTabs = store.gamingTabs.filter((x) => x !== tab);
    return { deleted: true };
  });

  app.get('/api/v1/gaming/analytics', ({ account, store, query, now }) => {
    const owner = ownerOf(store, account);
    const asked = Math.floor(Number(query?.days));
    const days = [7, 30, 90].includes(asked) ? asked : 30;
    return report(store, owner, days, now());
  });
}
