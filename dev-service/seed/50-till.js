// The till: who sold the seeded recent sales (the café's cashier sold some, the owner the rest),
// and an open shift for every owner and staff member with a few closed ones behind it. The
// gaming lounge's stations are seeded by 55-gaming.js.
//
// Shift record (store.shifts): `id`, `owner_id`, `account_id`, `staff_name` ("" for the owner),
// `started_at` / `closed_at` (ms; closed_at null while open), `expenses_total`,
// `electronic_total`, and once closed `expected_cash`, `total_amount`, `cards_count`,
// `cards_total`, `actual_cash`, `cash_diff`, `note`, `breakdown`.
import { wallClock } from './20-shell.js';

const HOUR = 3600_000;

export function seed(store, { now }) {
  const t = now();
  const cashier = (store.accounts || []).find((a) => a.username === 'cashier');
  let k = 0;
  // Today's sales fall between the local midnight and now, also in the first hours of a day.
  const midnight = new Date(t);
  midnight.setHours(0, 0, 0, 0);
  const from = Math.max(midnight.getTime(), t - 3 * HOUR);
  for (const sale of store.cardSales || []) {
    sale.at = from + Math.floor(((k++ % 50) / 50) * (t - from));
    sale.state = 'sold';
    if (cashier && sale.owner_id === cashier.owner_id && k % 3 === 0) {
      sale.account_id = cashier.id;
      sale.staff_name = cashier.staff_name;
    } else {
      sale.account_id = sale.owner_id;
    }
  }

  store.shifts = [];
  let id = 300;
  for (const account of store.accounts || []) {
    const ownerId = account.is_staff ? account.owner_id : account.id;
    const staffName = account.is_staff ? account.staff_name || '' : '';
    if (account.username === 'cafe' || account.username === 'cashier') {
      for (let d = 3; d >= 1; d--) {
        const expected = 180 + d * 40;
        const diff = d === 1 ? -15 : d === 2 ? 0 : 5;
        store.shifts.push({
          id: ++id, owner_id: ownerId, account_id: account.id, staff_name: staffName,
          started_at: t - d * 24 * HOUR, closed_at: t - d * 24 * HOUR + 8 * HOUR, expenses_total: 0, electronic_total: 0,
          expected_cash: expected, total_amount: expected, cards_count: d * 6, cards_total: expected,
          actual_cash: expected + diff, cash_diff: diff, note: '', breakdown: [],
        });
      }
    }
    store.shifts.push({
      id: ++id, owner_id: ownerId, account_id: account.id, staff_name: staffName,
      started_at: t - 4 * HOUR, closed_at: null, expenses_total: account.username === 'cafe' ? 20 : 0,
      electronic_total: account.username === 'cafe' ? 45 : 0,
    });
  }

  store.tillShortBy = 0;
  void wallClock;
}
