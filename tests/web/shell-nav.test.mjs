// Navigation rules over every role × venue kind: what each session sees, in
// which groups, which dock and default page, and which badges.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  getVenueKind, buildShellContext, getAllowedPages, getNavGroups, getMobileDock,
  getDefaultPage, getBadgeCount, resolvePageMeta, PAGES,
} from '../../dist/js/shell/nav.js?v=112';

const ENABLED = { enabled: true };
const owner = (venue_type, extra = {}) => ({ venue_type, is_staff: false, managername: 'm1', ...extra });
const staff = (staff_role, venue_type = '', extra = {}) => ({ is_staff: true, staff_role, venue_type, ...extra });

// name → [account, hotel summary]
const SESSIONS = {
  'owner cafe': [owner('cafe')],
  'owner rest': [owner('restaurant')],
  'owner gaming': [owner('ps')],
  'owner cowork': [owner('coworking')],
  'owner hotel': [owner('hotel')],
  'owner cafe + enabled units': [owner('cafe'), ENABLED],
  'partner cafe': [owner('cafe', { is_partner: true, role: 'partner' })],
  'reseller gaming': [owner('gaming', { role: 'reseller' })],
  'admin': [owner('', { managername: 'admin' })],
  'cashier cafe': [staff('cashier', 'cafe')],
  'cashier gaming': [staff('cashier', 'gaming')],
  'cashier hotel': [staff('Cashier', 'hotel')],
  'reception cafe': [staff('reception', 'cafe')],
  'reception hotel': [staff('reception', 'hotel')],
  'reception rest': [staff('reception', 'food')],
  'reception gaming': [staff('reception', 'cyber')],
  'reception cowork': [staff('reception', 'workspace')],
  'reception cafe + enabled units': [staff('reception', 'cafe'), ENABLED],
  'kitchen rest': [staff('kitchen', 'restaurant')],
  'housekeeping hotel': [staff('housekeeping', 'hotel')],
  'staff, unknown role': [staff('waiter', 'hotel')],
  'staff, role from `role`': [{ is_staff: true, role: 'KITCHEN', venue_type: 'cafe' }],
};
const ctxOf = (name, extra = {}) => {
  const [me, summary] = SESSIONS[name];
  return buildShellContext(me, { hotelSummary: summary, ...extra });
};

const ALL = ['today', 'sell', 'orders', 'place', 'menu', 'customers', 'devices', 'cards', 'portal', 'router', 'money', 'team', 'settings'];
const NO_PLACE = ALL.filter((p) => p !== 'place');

// name → [allowed pages, dock, default page]
const EXPECT = {
  'owner cafe': [NO_PLACE, ['today', 'sell', 'devices', 'money'], 'today'],
  'owner rest': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'owner gaming': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'owner cowork': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'owner hotel': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'owner cafe + enabled units': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'partner cafe': [NO_PLACE, ['today', 'sell', 'devices', 'money'], 'today'],
  'reseller gaming': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'admin': [ALL, ['today', 'sell', 'orders', 'money'], 'today'],
  'cashier cafe': [['sell', 'orders'], ['sell', 'orders'], 'sell'],
  'cashier gaming': [['sell', 'orders', 'place'], ['sell', 'orders'], 'sell'],
  'cashier hotel': [['sell', 'orders'], ['sell', 'orders'], 'sell'],
  'reception cafe': [['sell', 'orders'], ['sell', 'orders'], 'sell'],
  'reception hotel': [['sell', 'orders', 'place'], ['sell', 'place', 'orders'], 'sell'],
  'reception rest': [['sell', 'orders', 'place'], ['sell', 'place', 'orders'], 'sell'],
  'reception gaming': [['sell', 'orders', 'place'], ['sell', 'orders'], 'sell'],
  'reception cowork': [['sell', 'orders', 'place'], ['sell', 'place', 'orders'], 'sell'],
  'reception cafe + enabled units': [['sell', 'orders', 'place'], ['sell', 'place', 'orders'], 'sell'],
  'kitchen rest': [['orders'], ['orders'], 'orders'],
  'housekeeping hotel': [['orders'], ['orders'], 'orders'],
  'staff, unknown role': [['orders'], ['orders'], 'orders'],
  'staff, role from `role`': [['orders'], ['orders'], 'orders'],
};

test('allowed pages, dock and default page for every session kind', () => {
  for (const [name, [allowed, dock, def]] of Object.entries(EXPECT)) {
    const ctx = ctxOf(name);
    assert.deepEqual(getAllowedPages(ctx).map((p) => p.id).sort(), [...allowed].sort(), `${name}: allowed`);
    assert.deepEqual(getMobileDock(ctx), dock, `${name}: dock`);
    assert.equal(getDefaultPage(ctx), def, `${name}: default page`);
    // No session is ever sent to, or offered, a page it may not open.
    for (const id of [def, ...dock]) assert.ok(allowed.includes(id), `${name}: ${id} must be allowed`);
  }
});

test('navigation groups keep the table order, drop empty groups', () => {
  const shape = (ctx) => getNavGroups(ctx).map((g) => [g.group, g.pages.map((p) => p.id)]);
  assert.deepEqual(shape(ctxOf('owner cafe')), [
    ['', ['today', 'sell']],
    ['الشغل', ['orders', 'menu', 'customers']],
    ['الواي فاي', ['devices', 'cards', 'portal', 'router']],
    ['الإدارة', ['money', 'team', 'settings']],
  ]);
  assert.deepEqual(shape(ctxOf('owner gaming'))[1], ['الشغل', ['orders', 'place', 'menu', 'customers']]);
  assert.deepEqual(shape(ctxOf('cashier gaming')), [['', ['sell']], ['الشغل', ['orders', 'place']]]);
  assert.deepEqual(shape(ctxOf('kitchen rest')), [['الشغل', ['orders']]]);
});

test('titles and sub-tabs that depend on role and venue', () => {
  const meta = (name, id) => resolvePageMeta(id, ctxOf(name));
  const cases = [
    ['kitchen rest', 'orders', 'شاشة المطبخ KDS', 'المطبخ', ['live']],
    ['housekeeping hotel', 'orders', 'الإشراف والصيانة', 'الصيانة', ['live']],
    ['cashier cafe', 'orders', 'الطلبات', 'الطلبات', ['live', 'reviews', 'reports']],
    ['owner gaming', 'place', 'الأجهزة والغرف', 'الأجهزة والغرف', ['live', 'tabs', 'history', 'reports']],
    ['owner cowork', 'place', 'المساحات', 'المساحات', ['list', 'members', 'bookings', 'reports']],
    ['owner rest', 'place', 'الطاولات', 'الطاولات', ['list', 'bookings', 'settings']],
    ['owner hotel', 'place', 'الغرف', 'الغرف', ['list', 'bookings', 'settings']],
    ['owner cafe', 'sell', 'بيع كارت', 'البيع', []],
    ['owner cafe', 'portal', 'صفحة الدخول', 'الهوت سبوت', ['look', 'offers']],
  ];
  for (const [name, id, title, short, subs] of cases) {
    const m = meta(name, id);
    assert.equal(m.title, title, `${name} ${id}`);
    assert.equal(m.shortTitle, short, `${name} ${id}`);
    assert.deepEqual(m.subs.map(([s]) => s), subs, `${name} ${id}`);
  }
  assert.equal(meta('owner hotel', 'place').subs[2][1], 'خدمات الغرف');
  assert.equal(meta('owner rest', 'place').subs[2][1], 'خدمات الطاولات');
  assert.equal(meta('owner cafe + enabled units', 'place').icon, 'bed');
  assert.equal(meta('owner gaming', 'place').icon, 'gamepad');
  assert.equal(meta('owner hotel', 'orders').description, 'طلبات المنيو وخدمات الغرف دلوقتي');
  assert.equal(meta('owner cafe', 'orders').description, 'تابع كل طلب من أول ما ييجي لحد ما يتسلّم');
  assert.equal(resolvePageMeta('nowhere', ctxOf('owner cafe')), null);
  assert.ok(Object.isFrozen(PAGES));
});

test('badges for owners and staff', () => {
  const packages = [{ stock: 5 }, { stock: 19 }, { stock: 20 }, { name: 'no stock field' }, { stock: null }, { stock: '3' }];
  const states = {
    'no routers': { routers: [], stats: { online_count: 7 }, packages },
    'all routers offline': { routers: [{ is_online: false }, { id: 2 }], stats: { online_count: 7 }, packages },
    'one router online': { routers: [{ is_online: false }, { is_online: true }], stats: { online_count: 7 }, packages },
  };
  // state name → [orders, devices, cards, router, today] for an owner with 3 new orders
  const owner = {
    'no routers': [3, 7, 3, 0, 0],
    'all routers offline': [3, 0, 3, '!', 0],
    'one router online': [3, 7, 3, 0, 0],
  };
  const ids = ['orders', 'devices', 'cards', 'router', 'today'];
  for (const [stateName, expect] of Object.entries(owner)) {
    for (const name of ['owner cafe', 'owner hotel', 'partner cafe']) {
      const ctx = ctxOf(name, { menuOrdersCount: 3 });
      assert.deepEqual(ids.map((id) => getBadgeCount(id, states[stateName], ctx)), expect, `${name}, ${stateName}`);
    }
    for (const name of ['cashier cafe', 'kitchen rest', 'reception hotel']) {
      const ctx = ctxOf(name, { menuOrdersCount: 3 });
      assert.deepEqual(ids.map((id) => getBadgeCount(id, states[stateName], ctx)), [3, 0, 0, 0, 0], `${name}, ${stateName}`);
    }
  }
  assert.equal(getBadgeCount('orders', {}, ctxOf('owner cafe')), 0);
  assert.equal(getBadgeCount('cards', {}, ctxOf('owner cafe')), 0);
});

test('venue kind from the venue type words', () => {
  const cases = [
    [{ venue_type: 'gaming' }, null, 'gaming'], [{ venue_type: ' PS ' }, null, 'gaming'],
    [{ venue_type: 'PlayStation' }, null, 'gaming'], [{ venue_type: 'cyber' }, ENABLED, 'gaming'],
    [{ venue_type: 'work' }, null, 'cowork'], [{ venue_type: 'coworking' }, null, 'cowork'], [{ venue_type: 'Workspace' }, null, 'cowork'],
    [{ venue_type: 'food' }, null, 'rest'], [{ venue_type: 'Restaurant' }, ENABLED, 'rest'],
    [{ venue_type: 'hotel' }, null, 'hotel'], [{ venue_type: 'cafe', managername: 'admin' }, null, 'hotel'],
    [{ venue_type: 'gaming', managername: 'admin' }, null, 'gaming'],
    [{ venue_type: 'cafe' }, ENABLED, 'hotel'], [{ venue_type: 'cafe' }, { enabled: false }, 'cafe'],
    [{ venue_type: 'cafe' }, { enabled: 'yes' }, 'cafe'],
    [{ venue_type: 'gamingzone' }, null, 'cafe'], [{ venue_type: '' }, null, 'cafe'], [{}, null, 'cafe'],
    [null, ENABLED, 'cafe'], [undefined, null, 'cafe'],
  ];
  for (const [me, summary, kind] of cases) assert.equal(getVenueKind(me, summary), kind, JSON.stringify([me, summary]));
});

test('shell context fields', () => {
  const cases = [
    [{ is_staff: true, staff_role: 'Reception', role: 'cashier' }, { role: 'staff', staffRole: 'reception', isStaff: true }],
    [{ is_staff: true, role: 'Kitchen' }, { role: 'staff', staffRole: 'kitchen' }],
    [{ is_staff: true }, { role: 'staff', staffRole: 'cashier' }],
    [{ is_partner: true, role: 'reseller' }, { role: 'partner', isPartner: true, isAdminOrPartner: true, staffRole: '' }],
    [{ role: 'Reseller' }, { role: 'reseller', isPartner: false, isAdminOrPartner: false }],
    [{ managername: 'admin' }, { role: 'owner', isAdminOrPartner: true, venue: 'hotel' }],
    [null, { role: 'owner', isStaff: false, venue: 'cafe' }],
  ];
  for (const [me, want] of cases) {
    const ctx = buildShellContext(me);
    for (const [k, v] of Object.entries(want)) assert.equal(ctx[k], v, `${JSON.stringify(me)}.${k}`);
  }
  const counts = [[3, 3], [2.7, 2], [-4, 0], ['5', 5], ['x', 0], [null, 0]];
  for (const [given, want] of counts) assert.equal(buildShellContext({}, { menuOrdersCount: given }).menuOrdersCount, want, String(given));
  assert.deepEqual(buildShellContext(null).me, {});
  assert.equal(buildShellContext({}, { hotelSummary: ENABLED }).hotelEnabled, true);
});
