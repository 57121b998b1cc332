// The team page's seed: the café's cashier signed in two hours ago, a paused kitchen login
// that never signed in, closed shifts of the café owner with notes (so the café holds more
// closed shifts than the report lists), and a hostile staff login whose user name and role
// try to become markup. The restaurant's `waiter` (20-shell) is the login with a role the
// app does not know.
import { hostile } from '../lib/hostile.js';
import { SEED_PASSWORD } from './00-accounts.js';
import { wallClock } from './20-shell.js';

const HOUR = 3600_000;
const DAY = 24 * HOUR;
const NOTES = ['', 'تسليم العهدة لمينا', '', 'نقص كروت الساعة', '', 'وردية هادية'];

export function seed(store, { now }) {
  const t = now();
  const accounts = store.accounts || [];
  const cafe = accounts.find((a) => a.username === 'cafe');
  const cashier = accounts.find((a) => a.username === 'cashier');
  if (cashier) cashier.last_login_at = wallClock(t - 2 * HOUR);
  let id = accounts.reduce((m, a) => Math.max(m, a.id), 0);
  if (cafe) {
    accounts.push({
      id: ++id, username: 'night-kitchen', role: 'kitchen', staff_role: 'kitchen', is_staff: true, owner_id: cafe.id,
      staff_name: 'مطبخ بالليل', password: SEED_PASSWORD, disabled: true, tokens: [],
    });
  }
  const hostileOwner = accounts.find((a) => a.username === 'hostile');
  if (hostileOwner) {
    accounts.push({
      id: ++id, username: hostile('username', 5), role: hostile('role', 2), staff_role: hostile('role', 2), is_staff: true,
      owner_id: hostileOwner.id, staff_name: hostile('staff_name', 7), password: SEED_PASSWORD, tokens: [], last_login_at: hostile('last_login_at', 9),
    });
  }
  if (cafe && Array.isArray(store.shifts)) {
    let shiftId = store.shifts.reduce((m, s) => Math.max(m, s.id), 300);
    NOTES.forEach((note, i) => {
      const d = 8 + i * 3;
      store.shifts.push({
        id: ++shiftId, owner_id: cafe.id, account_id: cafe.id, staff_name: '',
        started_at: t - d * DAY, closed_at: t - d * DAY + 9 * HOUR, expenses_total: 0, electronic_total: 0,
        expected_cash: 300 + i * 20, total_amount: 320 + i * 20, cards_count: 30 + i, cards_total: 300 + i * 20,
        actual_cash: 300 + i * 20, cash_diff: 0, note, breakdown: [],
      });
    });
  }
  const hostileStaff = accounts.find((a) => a.username === 'hostile-staff');
  if (hostileOwner && hostileStaff && Array.isArray(store.shifts)) {
    let shiftId = store.shifts.reduce((m, s) => Math.max(m, s.id), 300);
    store.shifts.push({
      id: ++shiftId, owner_id: hostileOwner.id, account_id: hostileStaff.id, staff_name: hostileStaff.staff_name,
      started_at: t - 2 * DAY, closed_at: t - 2 * DAY + 8 * HOUR, expenses_total: 0, electronic_total: 0,
      expected_cash: 50, total_amount: 50, cards_count: 4, cards_total: 50, actual_cash: 50, cash_diff: 0, note: hostile('note', 4), breakdown: [],
    });
  }
}
