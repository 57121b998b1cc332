// The reads the shell makes beside /me: the five-second order poll (menu
// orders and service requests), recent card sales, branch networks and the
// venue record behind the venue-unit summary and online sessions. Staff read their owner's venue, within their role.
import { httpError } from '../lib/http.js';
import { accountByLogin, ownerOf } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';

export const ONLINE_CAP = 100;

const owned = (list, owner) => (Array.isArray(list) ? list : []).filter((x) => x.owner_id === owner.id);
const strip = ({ owner_id, ...rest }) => rest;
const staffRole = (account) => (account.is_staff ? String(account.staff_role || 'cashier').toLowerCase() : '');

const FORBIDDEN = 'الحساب ده مش مسموح له يشوف البيانات دي';

export function register(app) {
  app.get('/api/v1/menu-orders', ({ account, store }) => {
    if (staffRole(account) === 'housekeeping') throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const orders = owned(store.menuOrders, ownerOf(store, account)).map(strip)
      .sort((a, b) => String(b.created_at).localeCompare(String(a.created_at)));
    return { new_count: orders.filter((o) => o.status === 'new').length, orders };
  });

  app.get('/api/v1/hotel/service-requests', ({ account, store }) => {
    const role = staffRole(account);
    if (role && role !== 'reception' && role !== 'housekeeping') throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const requests = owned(store.serviceRequests, ownerOf(store, account)).map(strip)
      .sort((a, b) => String(b.created_at).localeCompare(String(a.created_at)));
    return { new_count: requests.filter((r) => r.status === 'new').length, requests };
  });

  app.get('/api/v1/cards/recent', ({ account, store }) => {
    // A cashier sees only their own sales; a voided sale is no sale.
    const items = owned(store.cardSales, ownerOf(store, account))
      .filter((s) => s.state !== 'voided' && (!account.is_staff || s.account_id === account.id))
      .map(({ owner_id, account_id, at, state, card_id, ...rest }) => rest)
      .sort((a, b) => String(b.time).localeCompare(String(a.time)) || Number(b.id) - Number(a.id));
    return { items };
  });

  app.get('/api/v1/hotspot-studio/networks', ({ account, store }) => {
    // Reception runs the owner's rooms and tables; other staff have no use for the list.
    if (account.is_staff && staffRole(account) !== 'reception') throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const owner = ownerOf(store, account);
    return { networks: owned(store.networks, owner).map(strip), is_admin: owner.managername === 'admin' };
  });

  app.get('/api/v1/hotel/:network', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const network = owned(store.networks, owner).find((n) => String(n.id) === params.network);
    if (!network) throw httpError(404, 'الشبكة دي مش موجودة في حسابك', 'NO_NETWORK');
    const venue = (store.venues || []).find((v) => v.network_id === network.id);
    return {
      settings: venue ? { ...venue.settings } : { enabled: false },
      venue_mode: venue?.venue_mode || (['food', 'restaurant'].includes(owner.venue_type) ? 'restaurant' : 'hotel'),
      wa_bot: venue?.wa_bot ? { ...venue.wa_bot } : { status: 'off', phone: '' },
      rooms: venue ? venue.rooms.map(({ codes, ...r }) => ({ ...r })) : [],
    };
  });

  // The service lists at most 100 sessions and says how many there are in all.
  app.get('/api/v1/online', ({ account, store }) => {
    const all = owned(store.onlineSessions, ownerOf(store, account)).map(strip);
    return { sessions: all.slice(0, ONLINE_CAP), total: all.length };
  });

  // GET /api/v1/notifications lives with the rest of the notification routes.

  // Test surface: a new order or service request arrives for a seed account's venue.
  app.post('/__test/shell/order', ({ body, store, now }) => {
    const account = accountByLogin(store, body.username);
    if (!account) throw httpError(404, `no seed account "${body.username}"`, 'NO_ACCOUNT');
    const owner = ownerOf(store, account);
    const kind = body.kind === 'service' ? 'service' : 'menu';
    const list = kind === 'service' ? (store.serviceRequests ||= []) : (store.menuOrders ||= []);
    const id = list.reduce((m, x) => Math.max(m, x.id), kind === 'service' ? 900 : 500) + 1;
    const base = { id, owner_id: owner.id, status: body.status || 'new', created_at: wallClock(now()), customer_name: body.customer_name || 'عميل تجريبي' };
    const defaults = kind === 'service'
      ? { ...base, category: body.category || 'waiter', title: body.title || 'نداء ويتر', room_code: body.room_code || '', table_label: body.table_label || '' }
      : { ...base, nas_id: owner.id * 10 + 1, nas_name: (store.networks || []).find((n) => n.owner_id === owner.id)?.name || '', order_type: body.order_type || 'takeaway', room_code: body.room_code || '', table_label: body.table_label || '', items: [{ name: 'قهوة', qty: 1, line_total: 20 }], total_amount: 20 };
    // Any other field of the body is taken as it is (a test may send a whole order).
    const { username, kind: _kind, id: _id, owner_id: _owner, ...fields } = body;
    const item = { ...defaults, ...fields, id, owner_id: owner.id };
    list.push(item);
    return { [kind === 'service' ? 'request' : 'order']: strip(item) };
  });
}
