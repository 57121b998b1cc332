// The dashboard's sales summary: the last seven calendar dates in the
// venue's own time zone on the service clock, today's total from the live
// figures, the earlier days from the sales history, and the change against
// last month.
import { ownerOf } from '../lib/accounts.js';
import { moneyFigures } from './money.js';

export const DEFAULT_TIME_ZONE = 'Africa/Cairo';

function validZone(zone) {
  try {
    new Intl.DateTimeFormat('en-CA', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

// The calendar date of an instant in a time zone, as YYYY-MM-DD.
export function zoneDate(ms, timeZone = DEFAULT_TIME_ZONE) {
  const parts = new Intl.DateTimeFormat('en-CA', { timeZone, year: 'numeric', month: '2-digit', day: '2-digit' }).formatToParts(new Date(ms));
  const get = (type) => parts.find((p) => p.type === type).value;
  return `${get('year')}-${get('month')}-${get('day')}`;
}

// The last `n` local dates ending today, oldest first. Counted on the
// calendar from the local date, so month ends and offset changes never skip
// or repeat a day.
export function lastLocalDates(ms, timeZone = DEFAULT_TIME_ZONE, n = 7) {
  const [y, m, d] = zoneDate(ms, timeZone).split('-').map(Number);
  const out = [];
  for (let back = n - 1; back >= 0; back--) out.push(new Date(Date.UTC(y, m - 1, d - back)).toISOString().slice(0, 10));
  return out;
}

const round2 = (v) => Math.round(Number(v || 0) * 100) / 100;

export function salesSummary(store, owner, ms) {
  const zone = validZone(owner.timezone) ? owner.timezone : DEFAULT_TIME_ZONE;
  const history = (store.salesHistory || {})[owner.id] || {};
  const earlier = Array.isArray(history.days) ? history.days : [];
  // Cards sold at the till per earlier day, oldest first (seed/35-batches.js).
  const sold = Array.isArray((store.cardSalesDays || {})[owner.id]) ? store.cardSalesDays[owner.id] : [];
  const dates = lastLocalDates(ms, zone, 7);
  const days = dates.map((date, i) => {
    const back = dates.length - 1 - i;
    const total = back === 0 ? Number(owner.stats?.sales_today || 0) : Number(earlier[back - 1] || 0);
    const count = back === 0 ? Number(owner.stats?.cards_today || 0) : Number(sold[sold.length - back] || 0);
    return { date, total: round2(total), count };
  });
  const thisMonth = round2(Number(history.this_month || 0) + Number(owner.stats?.sales_today || 0));
  const lastMonth = round2(history.last_month || 0);
  const growth = lastMonth > 0 ? Math.round(((thisMonth - lastMonth) / lastMonth) * 1000) / 10 : 0;
  return {
    this_month_total: thisMonth,
    last_month_total: lastMonth,
    growth_pct: history.growth_pct ?? growth,
    top_packages: [],
    partner_monthly_cycles: [],
    time_zone: zone,
    days: history.none ? [] : days,
  };
}

export function register(app) {
  // An owner's figures without a stored online count take it from the
  // sessions the service sees, as the live service does.
  app.onMe(({ account, owner, store, answer }) => {
    if (account.is_staff || !answer.stats || (owner.stats && 'online_count' in owner.stats)) return;
    answer.stats.online_count = (store.onlineSessions || []).filter((s) => s.owner_id === owner.id).length;
  });
  app.get('/api/v1/sales/summary', ({ account, store, now }) => {
    const owner = ownerOf(store, account);
    return moneyFigures(store, owner, salesSummary(store, owner, now()));
  });
}
