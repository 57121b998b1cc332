// Route resolution: old names, unknown and forbidden pages, saved routes,
// "/" after "#", letter case and sub-tabs, for owners and each staff role.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildShellContext } from '../../dist/js/shell/nav.js?v=112';
import { parseHash, formatHash, formatSavedRoute, resolveRoute, shouldPushHistory } from '../../dist/js/shell/router.js?v=112';

const CTX = {
  cafe: buildShellContext({ venue_type: 'cafe' }),
  hotel: buildShellContext({ venue_type: 'hotel' }),
  rest: buildShellContext({ venue_type: 'restaurant' }),
  gaming: buildShellContext({ venue_type: 'gaming' }),
  cowork: buildShellContext({ venue_type: 'coworking' }),
  cafeUnits: buildShellContext({ venue_type: 'cafe' }, { hotelSummary: { enabled: true } }),
  cashier: buildShellContext({ is_staff: true, staff_role: 'cashier', venue_type: 'cafe' }),
  cashierHotel: buildShellContext({ is_staff: true, staff_role: 'cashier', venue_type: 'hotel' }),
  cashierGaming: buildShellContext({ is_staff: true, staff_role: 'cashier', venue_type: 'gaming' }),
  reception: buildShellContext({ is_staff: true, staff_role: 'reception', venue_type: 'hotel' }),
  receptionCafe: buildShellContext({ is_staff: true, staff_role: 'reception', venue_type: 'cafe' }),
  kitchen: buildShellContext({ is_staff: true, staff_role: 'kitchen', venue_type: 'restaurant' }),
  housekeeping: buildShellContext({ is_staff: true, staff_role: 'housekeeping', venue_type: 'hotel' }),
  unknownRole: buildShellContext({ is_staff: true, staff_role: 'waiter', venue_type: 'cafe' }),
};

test('parseHash and the hash formats', () => {
  const cases = [
    ['', '', ''], ['#', '', ''], ['  #cards/prices ', 'cards', 'prices'], ['#/cards/prices', 'cards', 'prices'],
    ['cards//prices/extra', 'cards', 'prices'], ['#/ money / wallet', 'money', 'wallet'], ['//x', 'x', ''],
    [null, '', ''], ['#Router/Names', 'Router', 'Names'],
  ];
  for (const [raw, rawPage, rawSub] of cases) assert.deepEqual(parseHash(raw), { rawPage, rawSub }, String(raw));
  assert.equal(formatHash('cards', 'prices'), '#cards/prices');
  assert.equal(formatHash('sell', ''), '#sell');
  assert.equal(formatSavedRoute('money', 'wallet'), 'money/wallet');
  assert.equal(formatSavedRoute('today'), 'today');
});

// [context, raw, saved, expected "page/sub"]
const ROUTES = [
  // plain routes, case, "/" after "#", saved routes
  ['cafe', '', '', 'today'],
  ['cafe', '#', 'cards/prices', 'cards/prices'],
  ['cafe', '  ', ' router/names ', 'router/names'],
  ['cafe', 'money', 'cards/prices', 'money/overview'],
  ['cafe', '#/cards/prices', '', 'cards/prices'],
  ['cafe', '#CARDS/Prices', '', 'cards/prices'],
  ['cafe', 'today/anything', '', 'today'],
  ['cafe', 'sell/x', '', 'sell'],
  ['cafe', 'router/bogus', '', 'router/status'],
  // unknown and forbidden
  ['cafe', 'nowhere', '', 'today'],
  ['cafe', '<img src=x onerror=alert(1)>', '', 'today'],
  ['cafe', 'place', '', 'today'],
  ['cafe', 'rooms/floor', '', 'today'],
  ['cafe', '', 'place/list', 'today'],
  // old names
  ['cafe', 'home', '', 'sell'], ['cafe', 'cashier', '', 'sell'],
  ['cafe', 'menu_orders/analytics', '', 'orders/reports'], ['cafe', 'orders/ratings', '', 'orders/reviews'],
  ['cafe', 'orders/orders', '', 'orders/live'], ['cafe', 'orders', '', 'orders/live'],
  ['hotel', 'rooms/floor', '', 'place/list'], ['cowork', 'coworking/memberships', '', 'place/members'],
  ['hotel', 'place/reservations', '', 'place/bookings'], ['cafeUnits', 'rooms', '', 'place/list'],
  ['gaming', 'place', '', 'place/live'], ['gaming', 'place/history', '', 'place/history'],
  ['cafe', 'menu/categories', '', 'menu/items'], ['cafe', 'menu/qr', '', 'menu/link'],
  ['cafe', 'menu/coupons', '', 'menu/offers'], ['cafe', 'menu/drivers', '', 'menu/delivery'],
  ['cafe', 'reservations', '', 'customers/reservations'], ['gaming', 'crm/reservations', '', 'customers/reservations'],
  ['cafe', 'customers/reservations', '', 'customers/reservations'],
  ['hotel', 'reservations', '', 'place/bookings'], ['rest', 'customers/reservations', '', 'place/bookings'],
  ['cafe', 'crm', '', 'customers/list'], ['cafe', 'customers/guests', '', 'customers/list'],
  ['cafe', 'customers/messages', '', 'customers/campaigns'],
  ['hotel', 'venue', '', 'place/list'], ['cowork', 'venue', '', 'place/list'], ['cafe', 'venue', '', 'orders/live'],
  ['gaming', 'venue', '', 'orders/live'], ['cafe', 'venue/menu', '', 'menu/items'], ['rest', 'venue/rooms', '', 'place/list'],
  ['cafe', 'venue/rooms', '', 'today'], ['hotel', 'venue/orders', '', 'orders/live'],
  ['cafe', 'online', '', 'devices/now'], ['cafe', 'devices/staff_wifi', '', 'devices/staff'],
  ['cafe', 'devices/blocked', '', 'devices/blocked'],
  ['cafe', 'bundles', '', 'cards/stock'], ['cafe', 'stock/store', '', 'cards/store'],
  ['cafe', 'pkgs', '', 'cards/prices'], ['cafe', 'packages', '', 'cards/prices'], ['cafe', 'store_owner', '', 'cards/store'],
  ['cafe', 'cards/bundles', '', 'cards/stock'], ['cafe', 'cards/packages', '', 'cards/prices'],
  ['cafe', 'cards/store_owner', '', 'cards/store'], ['cafe', 'cards', '', 'cards/stock'],
  ['cafe', 'hotspot/promo', '', 'portal/offers'], ['cafe', 'hotspot_studio/brand', '', 'portal/look'],
  ['cafe', 'portal/menu', '', 'menu/items'], ['cafe', 'hotspot/store', '', 'cards/store'], ['cafe', 'portal', '', 'portal/look'],
  ['cafe', 'staff_wifi', '', 'devices/staff'], ['cafe', 'router/staff_wifi', '', 'devices/staff'],
  ['cafe', 'settings/staff_wifi', '', 'devices/staff'], ['cafe', 'team/staff_wifi', '', 'devices/staff'],
  ['cafe', 'net/staff_wifi', '', 'devices/staff'],
  ['cafe', 'router/router', '', 'router/status'], ['cafe', 'router/wifi', '', 'router/names'], ['cafe', 'router', '', 'router/status'],
  ['cafe', 'net/online', '', 'devices/now'], ['cafe', 'net/blocked', '', 'devices/blocked'], ['cafe', 'net/pkgs', '', 'cards/prices'],
  ['cafe', 'net/store', '', 'cards/store'], ['cafe', 'net/menu', '', 'menu/items'],
  ['hotel', 'net/hotel', '', 'place/list'], ['cafe', 'net/hotel', '', 'router/status'],
  ['cafe', 'net/portal', '', 'portal/look'], ['cafe', 'net/promo', '', 'portal/offers'], ['cafe', 'net/wifi', '', 'portal/look'],
  ['cafe', 'net', '', 'router/status'], ['cafe', 'net/control', '', 'router/control'],
  ['cafe', 'money/reports', '', 'money/overview'], ['cafe', 'money/transfers', '', 'money/wallet'],
  ['cafe', 'money/wallet', '', 'money/wallet'], ['cafe', 'sales', '', 'money/overview'],
  ['cafe', 'staff', '', 'team/staff'], ['cafe', 'team/report', '', 'team/report'],
  ['cafe', 'wa', '', 'settings/wa'], ['cafe', 'support', '', 'settings/support'], ['cafe', 'affiliate', '', 'settings/affiliate'],
  ['cafe', 'settings', '', 'settings/profile'], ['cafe', 'settings/support', '', 'settings/support'],
  ['cafe', 'settings/junk', '', 'settings/profile'],
  // staff
  ['kitchen', 'money', '', 'orders/live'], ['kitchen', 'orders/reports', '', 'orders/live'], ['housekeeping', '', '', 'orders/live'],
  ['cashier', 'today', '', 'sell'], ['cashier', '', '', 'sell'], ['cashier', 'place', '', 'sell'],
  ['cashier', 'orders/ratings', '', 'orders/reviews'], ['cashier', 'menu_orders/analytics', '', 'orders/reports'],
  ['cashier', 'venue', '', 'orders/live'], ['cashierHotel', 'venue', '', 'orders/live'], ['cashierHotel', 'rooms', '', 'sell'],
  ['cashierGaming', 'place', '', 'place/live'], ['cashierGaming', 'rooms/history', '', 'place/history'],
  ['cashierGaming', '', 'place/tabs', 'place/tabs'],
  ['reception', 'venue', '', 'place/list'], ['reception', 'rooms/reservations', '', 'place/bookings'],
  ['reception', 'menu', '', 'sell'], ['receptionCafe', 'venue', '', 'orders/live'], ['receptionCafe', 'place', '', 'sell'],
  ['unknownRole', '', '', 'orders/live'], ['unknownRole', 'sell', '', 'orders/live'], ['unknownRole', 'place', '', 'orders/live'],
];

test('resolveRoute over old names, unknown and forbidden pages, saved routes and sub-tabs', () => {
  for (const [ctx, raw, saved, want] of ROUTES) {
    const got = resolveRoute(raw, CTX[ctx], saved);
    assert.equal(got.hsTab, '');
    assert.equal(got.sub ? `${got.page}/${got.sub}` : got.page, want, `${ctx}: ${JSON.stringify(raw)} saved ${JSON.stringify(saved)}`);
  }
});

test('history: which moves push an entry and which replace it', () => {
  const cases = [
    [{ page: 'router', sub: 'status' }, { page: 'router', sub: 'names' }, false, true],
    [{ page: 'cards', sub: 'stock' }, { page: 'cards', sub: 'prices' }, false, false],
    [{ page: 'money', sub: 'overview' }, { page: 'money', sub: 'wallet' }, false, true],
    [{ page: 'router', sub: 'status' }, { page: 'router', sub: 'status' }, false, false],
    [{ page: 'today', sub: '' }, { page: 'portal', sub: 'look' }, false, true],
    [{ page: 'router', sub: 'status' }, { page: 'today', sub: '' }, false, true],
    [{ page: 'today', sub: '' }, { page: 'cards', sub: 'stock' }, false, false],
    [{ page: 'router', sub: 'status' }, { page: 'router', sub: 'names' }, true, false],
    [null, { page: 'router', sub: 'names' }, false, false],
  ];
  for (const [from, next, bar, push] of cases) assert.equal(shouldPushHistory(from, next, bar), push, JSON.stringify([from, next, bar]));
});
