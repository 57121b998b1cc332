// Accounts, sessions and the account record that GET /me answers.
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';

export function findAccount(store, id) {
  return (store.accounts || []).find((a) => a.id === id) || null;
}

// The owner whose venue a session works in: staff work in their owner's venue.
export function ownerOf(store, account) {
  if (!account) return null;
  if (account.is_staff && account.owner_id) return findAccount(store, account.owner_id) || account;
  return account;
}

export function accountByToken(store, token) {
  if (!token) return null;
  return (store.accounts || []).find((a) => Array.isArray(a.tokens) && a.tokens.includes(token)) || null;
}

export function accountByLogin(store, login) {
  const key = String(login || '').trim().toLowerCase();
  if (!key) return null;
  return (store.accounts || []).find((a) => a.username.toLowerCase() === key || (a.phone && a.phone === key)) || null;
}

export function passwordMatches(account, password) {
  const a = Buffer.from(String(account.password ?? ''));
  const b = Buffer.from(String(password ?? ''));
  return a.length === b.length && timingSafeEqual(a, b);
}

// In test mode tokens follow a counter kept in the store, so a reset and the
// same requests give the same answers; otherwise they are random.
export function mintToken(store, account, { test }) {
  store.seq ||= { token: 0 };
  store.seq.token += 1;
  const token = test
    ? 'zlt_' + createHash('sha256').update(`${account.id}:${store.seq.token}`).digest('hex').slice(0, 40)
    : 'zl_' + randomBytes(24).toString('hex');
  account.tokens ||= [];
  account.tokens.push(token);
  return token;
}

export function revokeTokens(store, { token, username } = {}) {
  let count = 0;
  for (const account of store.accounts || []) {
    if (!Array.isArray(account.tokens)) continue;
    const before = account.tokens.length;
    if (username && account.username === username) account.tokens = [];
    else if (token) account.tokens = account.tokens.filter((t) => t !== token);
    count += before - account.tokens.length;
  }
  return count;
}

const MANAGER_FIELDS = ['managername', 'owner_name', 'venue_name', 'venue_type', 'phone'];

// The `manager` record of GET /me: the owner's venue and profile, with the
// staff member's own fields on top for a staff session.
export function managerRecord(store, account) {
  const owner = ownerOf(store, account);
  const record = {
    id: owner.id,
    setup_completed: owner.setup_completed !== false,
    is_staff: Boolean(account.is_staff),
    is_partner: Boolean(owner.is_partner),
    role: account.is_staff ? account.staff_role : owner.role,
    staff_role: account.is_staff ? account.staff_role : '',
    staff_name: account.is_staff ? account.staff_name || '' : '',
    staff_username: account.is_staff ? account.username : '',
  };
  for (const field of MANAGER_FIELDS) record[field] = owner[field] ?? '';
  if (owner.profile && typeof owner.profile === 'object') {
    for (const [key, value] of Object.entries(owner.profile)) if (!(key in record)) record[key] = value;
  }
  return record;
}

export function statsFor(store, account) {
  const owner = ownerOf(store, account);
  return {
    sales_today: 0,
    cards_today: 0,
    online_count: 0,
    ...(owner.stats || {}),
    balance: Number(owner.balance || 0),
  };
}
