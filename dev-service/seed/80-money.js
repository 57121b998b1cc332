// The owner's money: top-up requests in each state, expenses, the sales streams, top packages
// and partner cycles the sales summary adds, the online store's earnings, the ads figures, the
// topup coupon BONUS50, and closed shifts of the café's cashier whose drawer differences cover
// the tag's edges (−0.004, −12.5, 7 and none recorded). The hostile venue gets hostile texts
// everywhere, script addresses for its receipt pictures included.
//
// Scenarios: `store-eight` (one network with 8 available), `store-even` (two with 6 each),
// `no-open-shift` (GET /shifts/current answers `current: null`), `service-net` (the summary
// carries `net_profit`, 0 for the café), `money-scale` (300 expenses, 200 requests, 100 shifts).
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';

const HOUR = 3600_000;
const DAY = 24 * HOUR;

const byName = (store, username) => (store.accounts || []).find((a) => a.username === username);

function requests(ownerId, t) {
  return [
    { amount: 300, method: 'vodafone_cash', reference: '01098765432', status: 'pending', ago: 2 * HOUR },
    { amount: 500, method: 'instapay', reference: 'IP-77812', status: 'approved', ago: 3 * DAY },
    { amount: 150, method: 'bank', reference: 'TRX 44120', status: 'rejected', ago: 9 * DAY },
    { amount: 1000, method: 'kashier', reference: '', status: 'completed', ago: 20 * DAY },
  ].map((r, i) => ({
    id: 400 + ownerId * 10 + i, owner_id: ownerId, amount: r.amount, method: r.method, reference: r.reference, note: '', receipt_url: '',
    coupon_code: '', bonus: 0, status: r.status, created_at: wallClock(t - r.ago), credited: r.status === 'approved' || r.status === 'completed',
  }));
}

const EXPENSES = [
  ['بن وسكر ولبن', 180, 'supplies', 'من المورد'],
  ['فاتورة النت', 450, 'utilities', ''],
  ['يومية عامل', 150, 'wages', ''],
];

export function seed(store, { now }) {
  const t = now();
  (store.coupons ||= []).push({ code: 'BONUS50', type: 'fixed', value: 50, scope: 'topup' });
  store.paymentMethods = {};
  store.receipts = {};
  store.sessionUrlOverride = null;
  store.noOpenShifts = false;

  const cafe = byName(store, 'cafe');
  const partner = byName(store, 'partner');
  const hostileOwner = byName(store, 'hostile');
  store.topups = [];
  store.expenses = [];
  store.moneySummary = {};
  store.storeEarnings = {};
  store.adsEarnings = {};

  if (cafe) {
    store.topups.push(...requests(cafe.id, t));
    EXPENSES.forEach(([title, amount, category, note], i) => {
      store.expenses.push({ id: 901 + i, owner_id: cafe.id, title, amount, category, note, created_at: wallClock(t - (i + 1) * DAY) });
    });
    store.moneySummary[cafe.id] = {
      streams: { pos_cards: 5200, bulk_activated_cards: 0, online_store: 1200, menu_orders: 1500, coworking: 0, gaming: 0 },
      top_packages: [
        { srvname: 'يوم كامل', revenue: 2400, cards_count: 160 },
        { srvname: 'ساعة واحدة', revenue: 3100, cards_count: 620 },
        { srvname: 'أسبوع', revenue: 900, cards_count: 15 },
      ],
    };
    store.storeEarnings[cafe.id] = {
      networks: [
        { nas_id: 11, available_balance: 6.1, total_sales: 420.5, pending_withdrawals: 0 },
        { nas_id: 12, available_balance: 1.95, total_sales: 80.25, pending_withdrawals: 30 },
        { nas_id: 13, available_balance: 1.95, total_sales: 12, pending_withdrawals: 0 },
      ],
      withdrawals: [
        { amount: 250, method: 'vodafone_cash', account_details: '01011112222', created_at: wallClock(t - 6 * DAY), status: 'completed' },
        { amount: 30, method: 'instapay', account_details: 'nile@instapay', created_at: wallClock(t - DAY), status: 'pending' },
      ],
    };
    store.adsEarnings[cafe.id] = { enabled: true, month_impressions: 12840, month_clicks: 312, month_earnings_egp: 86.4, total_earnings_egp: 540.75 };
  }

  if (partner) {
    store.moneySummary[partner.id] = {
      partner_monthly_cycles: [
        { title: 'دورة الشهر الحالي', status: 'open', total_sales: 9000, total_expenses: 1200, net_profit: 7800 },
        { title: 'دورة الشهر اللي فات', status: 'closed', total_sales: 3000, total_expenses: 3500.5, net_profit: -500.5 },
      ],
    };
  }

  if (hostileOwner) {
    const h = hostileOwner.id;
    store.topups.push(...requests(h, t).map((r, i) => ({ ...r, reference: hostile('reference', i), method: hostile('method', i + 2), status: hostile('status', i), receipt_url: hostile('receipt_url', 4) })));
    store.expenses.push({ id: 990, owner_id: h, title: hostile('title', 0), amount: 10, category: hostile('category', 1), note: hostile('note', 2), created_at: wallClock(t - DAY) });
    store.moneySummary[h] = {
      streams: { pos_cards: hostile('pos', 3), online_store: 5 },
      top_packages: [{ srvname: hostile('srvname', 5), revenue: 9, cards_count: 1 }],
      partner_monthly_cycles: [{ title: hostile('cycle', 6), status: 'open', total_sales: 1, total_expenses: 2, net_profit: -1 }],
    };
    store.storeEarnings[h] = {
      networks: [{ nas_id: hostile('nas', 7), available_balance: 12, total_sales: 20, pending_withdrawals: 0 }],
      withdrawals: [{ amount: 5, method: hostile('method', 8), account_details: hostile('account_details', 9), created_at: hostile('created_at', 4), status: hostile('status', 5) }],
    };
    store.paymentMethods[h] = {
      vodafone_cash_info: { number: hostile('number', 0), name: hostile('name', 1), note: hostile('note', 3) },
      instapay: hostile('instapay', 4),
      bank_info: { bank_name: hostile('bank', 5), account_name: hostile('account', 6), account_number: hostile('acct', 7), iban: hostile('iban', 8) },
      kashier: { available: true, mode: hostile('mode', 9) },
    };
  }

  // Closed shifts of the café's cashier, older than the till's own: the drawer tag's edges.
  const cashier = byName(store, 'cashier');
  if (cashier && Array.isArray(store.shifts)) {
    let id = store.shifts.reduce((m, s) => Math.max(m, s.id), 300);
    [-0.004, -12.5, 7, undefined].forEach((diff, i) => {
      const d = 4 + i;
      const shift = {
        id: ++id, owner_id: cashier.owner_id, account_id: cashier.id, staff_name: cashier.staff_name,
        started_at: t - d * DAY, closed_at: t - d * DAY + 8 * HOUR, expenses_total: 0, electronic_total: 0,
        expected_cash: 200 + i * 10, total_amount: 230 + i * 10, cards_count: 20 + i, cards_total: 200 + i * 10, note: '', breakdown: [],
      };
      if (diff !== undefined) {
        shift.cash_diff = diff;
        shift.actual_cash = shift.expected_cash + diff;
      }
      store.shifts.push(shift);
    });
  }
}

function setNetworks(store, balances) {
  const cafe = byName(store, 'cafe');
  if (!cafe) return;
  store.storeEarnings[cafe.id].networks = balances.map((b, i) => ({ nas_id: 21 + i, available_balance: b, total_sales: b * 4, pending_withdrawals: 0 }));
}

export const scenarios = {
  'store-eight': (store) => setNetworks(store, [8]),
  'store-even': (store) => setNetworks(store, [6, 6]),
  'no-open-shift': (store) => {
    store.noOpenShifts = true;
  },
  'service-net': (store) => {
    const cafe = byName(store, 'cafe');
    if (cafe) store.moneySummary[cafe.id].net_profit = 0;
  },
  'money-scale': (store, { now }) => {
    const cafe = byName(store, 'cafe');
    if (!cafe) return;
    const t = now();
    const kinds = ['supplies', 'utilities', 'wages', 'maintenance', 'other'];
    for (let i = 0; i < 300; i++) {
      store.expenses.push({ id: 1000 + i, owner_id: cafe.id, title: `مصروف رقم ${i + 1}`, amount: 10 + (i % 37) * 2.5, category: kinds[i % 5], note: i % 4 ? '' : 'ملاحظة', created_at: wallClock(t - (i % 28) * DAY - i * 60_000) });
    }
    const methods = ['vodafone_cash', 'instapay', 'bank', 'kashier'];
    const states = ['pending', 'approved', 'rejected', 'completed'];
    for (let i = 0; i < 200; i++) {
      store.topups.push({
        id: 2000 + i, owner_id: cafe.id, amount: 100 + (i % 9) * 50, method: methods[i % 4], reference: `REF-${i}`, note: '', receipt_url: '',
        coupon_code: '', bonus: 0, status: states[i % 4], created_at: wallClock(t - i * HOUR), credited: i % 4 === 1 || i % 4 === 3,
      });
    }
    const cashier = byName(store, 'cashier');
    let id = store.shifts.reduce((m, s) => Math.max(m, s.id), 300);
    for (let i = 0; i < 100; i++) {
      store.shifts.push({
        id: ++id, owner_id: cafe.id, account_id: i % 2 ? cafe.id : cashier?.id ?? cafe.id, staff_name: i % 2 ? '' : cashier?.staff_name ?? '',
        started_at: t - (10 + i) * DAY, closed_at: t - (10 + i) * DAY + 8 * HOUR, expenses_total: 0, electronic_total: 0,
        expected_cash: 150 + i, total_amount: 170 + i, cards_count: 10 + (i % 7), cards_total: 150 + i, note: '', breakdown: [], cash_diff: (i % 5) - 2,
      });
    }
  },
};
