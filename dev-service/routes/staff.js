// The owner's team: staff logins with their role, pause, new password and delete, their sales
// today and over the last 30 days from the till's own sales, and the sales report by period
// from sales and closed shifts. Only owners reach it: a staff token gets 403 (never 401, which
// would sign the session out), and another owner's staff member is 404. Pausing or deleting
// an account revokes its tokens, so an open till falls back to sign-in at its next call.
//
// Staff records live in `store.accounts` (`staff_name` is the display name, `staff_role` and
// `role` the role, `disabled` the opposite of `is_active`, `last_login_at` set at sign-in).
// A deleted account leaves `store.staffGone` ({ `id`, `owner_id`, `staff_name`, `username` })
// so its past sales keep their seller in the report.
import { httpError } from '../lib/http.js';
import { accountByLogin, ownerOf } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';

export const ROLES = ['cashier', 'reception', 'kitchen', 'housekeeping'];
const DAY = 24 * 3600_000;
const PERIODS = [7, 30, 90];
const RECENT_SHIFTS = 20;
const MAX_NAME = 80;
const MAX_USERNAME = 40;
const MAX_PASSWORD = 128;
const round2 = (n) => Math.round(n * 100) / 100;

function ownerOnly(store, account) {
  if (!account || account.is_staff) throw httpError(403, 'الصفحة دي لصاحب المكان بس', 'FORBIDDEN');
  return ownerOf(store, account);
}

function staffOf(store, owner) {
  return (store.accounts || []).filter((a) => a.is_staff && a.owner_id === owner.id);
}

function memberFor(store, owner, id) {
  const n = /^\d+$/.test(String(id)) ? Number(id) : NaN;
  const member = staffOf(store, owner).find((a) => a.id === n);
  if (!member) throw httpError(404, 'الحساب ده مش موجود', 'NOT_FOUND');
  return member;
}

function dayStart(ms) {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

const liveSales = (store) => (store.cardSales || []).filter((s) => s.state !== 'voided');

function salesFigures(sales, from) {
  const picked = sales.filter((s) => (s.at || 0) >= from);
  return { total: round2(picked.reduce((sum, s) => sum + Number(s.price || 0), 0)), count: picked.length };
}

function publicMember(store, member, t) {
  const own = liveSales(store).filter((s) => s.account_id === member.id);
  const today = salesFigures(own, dayStart(t));
  const month = salesFigures(own, t - 30 * DAY);
  return {
    id: member.id,
    display_name: member.staff_name || '',
    username: member.username,
    role: member.staff_role || member.role || '',
    is_active: !member.disabled,
    today_sales: today.total,
    today_cards: today.count,
    month_sales: month.total,
    last_login_at: member.last_login_at || null,
  };
}

function revokeAll(member) {
  member.tokens = [];
}

function text(value) {
  return typeof value === 'string' ? value : '';
}

// A user name may not match any account's user name or phone in any letter case: sign-in
// accepts either, so a match would make one of the two accounts unreachable.
function loginTaken(store, login) {
  const key = login.toLowerCase();
  return (store.accounts || []).some((a) => String(a.username || '').toLowerCase() === key || (a.phone && String(a.phone).toLowerCase() === key))
    || accountByLogin(store, login) !== null;
}

function checkPassword(password) {
  if (password.length < 6) throw httpError(422, 'كلمة المرور 6 أحرف على الأقل', 'PASSWORD_SHORT');
  if (password.length > MAX_PASSWORD) throw httpError(422, 'كلمة المرور طويلة زيادة', 'PASSWORD_LONG');
}

function nextAccountId(store) {
  const gone = (store.staffGone || []).reduce((m, g) => Math.max(m, g.id), 0);
  return Math.max(gone, ...(store.accounts || []).map((a) => a.id)) + 1;
}

function report(store, owner, days, t) {
  const from = t - days * DAY;
  const members = new Map();
  for (const m of staffOf(store, owner)) members.set(m.id, { name: m.staff_name || m.username, username: m.username });
  for (const g of store.staffGone || []) if (g.owner_id === owner.id) members.set(g.id, { name: g.staff_name || g.username, username: g.username });
  const rows = new Map();
  const rowFor = (accountId) => {
    if (!rows.has(accountId)) {
      // The owner's own sales are one item with no user name.
      const who = accountId === owner.id ? { name: 'صاحب المكان' } : members.get(accountId) || { name: 'حساب محذوف' };
      rows.set(accountId, { ...who, total_sales: 0, cards_count: 0, shifts_count: 0 });
    }
    return rows.get(accountId);
  };
  for (const s of liveSales(store)) {
    if (s.owner_id !== owner.id || (s.at || 0) < from) continue;
    const row = rowFor(s.account_id ?? owner.id);
    row.total_sales = round2(row.total_sales + Number(s.price || 0));
    row.cards_count += 1;
  }
  const closed = (store.shifts || []).filter((s) => s.owner_id === owner.id && s.closed_at && s.closed_at >= from);
  for (const s of closed) rowFor(s.account_id ?? owner.id).shifts_count += 1;
  const items = [...rows.values()].sort((a, b) => b.total_sales - a.total_sales);
  const recent = closed
    .sort((a, b) => b.closed_at - a.closed_at)
    .slice(0, RECENT_SHIFTS)
    .map((s) => ({ staff_name: s.staff_name || '', closed_at: wallClock(s.closed_at), note: s.note || '', total_amount: Number(s.total_amount || 0), cards_count: Number(s.cards_count || 0) }));
  return { days, items, recent_shifts: recent };
}

export function register(app) {
  app.get('/api/v1/staff', ({ account, store, now }) => {
    const owner = ownerOnly(store, account);
    const t = now();
    return { items: staffOf(store, owner).map((m) => publicMember(store, m, t)) };
  });

  app.get('/api/v1/staff/report', ({ account, store, now, query }) => {
    const owner = ownerOnly(store, account);
    const days = Number(query.days);
    if (!PERIODS.includes(days)) throw httpError(422, 'الفترة لازم تكون 7 أو 30 أو 90 يوم', 'BAD_PERIOD');
    return report(store, owner, days, now());
  });

  app.post('/api/v1/staff', ({ account, store, body, now, log }) => {
    const owner = ownerOnly(store, account);
    // Chromium sends a POST again by itself when a reused connection drops before the answer;
    // the repeat gets the first answer instead of a second account (or a "taken" refusal).
    const requestId = typeof body.request_id === 'string' ? body.request_id.slice(0, 80) : '';
    store.staffRequests ||= {};
    const key = `${owner.id}:${requestId}`;
    const seen = requestId ? store.staffRequests[key] : null;
    if (seen && seen.item.username === text(body.username).trim()) {
      log('repeated request: first answer');
      return seen;
    }
    const name = text(body.display_name).trim();
    const username = text(body.username).trim();
    const password = text(body.password);
    const role = body.role === undefined || body.role === null || body.role === '' ? 'cashier' : body.role;
    if (name.length < 2) throw httpError(422, 'اكتب الاسم (حرفين على الأقل)', 'NAME_SHORT');
    if (name.length > MAX_NAME) throw httpError(422, 'الاسم طويل زيادة', 'NAME_LONG');
    if (username.length < 3) throw httpError(422, 'اسم الدخول 3 حروف على الأقل', 'USERNAME_SHORT');
    if (username.length > MAX_USERNAME) throw httpError(422, 'اسم الدخول طويل زيادة', 'USERNAME_LONG');
    checkPassword(password);
    if (!ROLES.includes(role)) throw httpError(422, 'اختار دور من الأدوار المتاحة', 'BAD_ROLE');
    if (loginTaken(store, username)) throw httpError(409, 'اسم الدخول ده مستخدم قبل كده، اختار اسم تاني', 'USERNAME_TAKEN');
    const member = {
      id: nextAccountId(store), username, role, staff_role: role, is_staff: true, owner_id: owner.id,
      staff_name: name, password, disabled: false, tokens: [], created_at: wallClock(now()),
    };
    store.accounts.push(member);
    const answer = { item: publicMember(store, member, now()) };
    if (requestId) store.staffRequests[key] = answer;
    return answer;
  });

  app.put('/api/v1/staff/:id', ({ account, store, body, params, now }) => {
    const owner = ownerOnly(store, account);
    const member = memberFor(store, owner, params.id);
    const hasActive = Object.prototype.hasOwnProperty.call(body, 'is_active');
    const hasPassword = Object.prototype.hasOwnProperty.call(body, 'password');
    if (!hasActive && !hasPassword) throw httpError(422, 'مفيش تعديل في الطلب', 'NOTHING_TO_CHANGE');
    if (hasActive && typeof body.is_active !== 'boolean') throw httpError(422, 'حالة الحساب لازم تكون تشغيل أو إيقاف', 'BAD_ACTIVE');
    if (hasPassword) checkPassword(text(body.password));
    if (hasActive) {
      member.disabled = !body.is_active;
      if (member.disabled) revokeAll(member);
    }
    if (hasPassword) member.password = text(body.password);
    return { item: publicMember(store, member, now()) };
  });

  app.delete('/api/v1/staff/:id', ({ account, store, params }) => {
    const owner = ownerOnly(store, account);
    const member = memberFor(store, owner, params.id);
    revokeAll(member);
    (store.staffGone ||= []).push({ id: member.id, owner_id: owner.id, staff_name: member.staff_name || '', username: member.username });
    store.accounts.splice(store.accounts.indexOf(member), 1);
    return { deleted: member.id };
  });
}
