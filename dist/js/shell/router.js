// Address hash ⇄ page and sub-tab. Pure: the resolver serves the shell, the
// command palette, notification destinations and the context menu alike, and
// it maps the old page and panel names that links and stored routes still use.
import { getPageDef, getDefaultPage, isPageAllowed } from './nav.js?v=112';

export function parseHash(raw) {
  let text = String(raw ?? '').trim();
  if (text.startsWith('#')) text = text.slice(1);
  if (text.startsWith('/')) text = text.slice(1);
  const pieces = text.split('/').map((p) => p.trim()).filter(Boolean);
  return { rawPage: pieces[0] || '', rawSub: pieces[1] || '' };
}

export function formatSavedRoute(page, sub) {
  return sub ? `${page}/${sub}` : String(page);
}

export function formatHash(page, sub) {
  return `#${formatSavedRoute(page, sub)}`;
}

const ORDER_SUBS = { orders: 'live', analytics: 'reports', ratings: 'reviews' };
const PLACE_SUBS = { floor: 'list', rooms: 'list', memberships: 'members', reservations: 'bookings' };
const MENU_SUBS = { categories: 'items', qr: 'link', coupons: 'offers', drivers: 'delivery' };
const CUSTOMER_SUBS = { crm: 'list', guests: 'list', messages: 'campaigns' };
const PORTAL_SUBS = { brand: 'look', wifi: 'look', welcome: 'offers', promo: 'offers' };
const ROUTER_SUBS = { router: 'status', wifi: 'names' };
const CARD_SUBS = { bundles: 'stock', pkgs: 'prices', packages: 'prices', store_owner: 'store' };
const MONEY_SUBS = { reports: 'overview', transfers: 'wallet' };
const SETTINGS_SUBS = ['wa', 'affiliate', 'support'];
const PORTAL_WORDS = ['look', 'offers', 'brand', 'welcome', 'wifi', 'promo'];

const mapped = (table, s, fallback = '') => (Object.hasOwn(table, s) ? table[s] : (s || fallback));
const to = (page, sub = '') => ({ page, sub });

function fallback(ctx) {
  const page = getDefaultPage(ctx);
  const def = getPageDef(page);
  const subs = def ? def.subs(ctx) : [];
  return { page, sub: subs.length ? subs[0][0] : '', hsTab: '' };
}

function staffRoute(p, s, ctx) {
  if (ctx.staffRole === 'kitchen' || ctx.staffRole === 'housekeeping') return to('orders', 'live');
  // Whoever may open `place` reaches it by its old names too: reception, and
  // the cashier of a gaming lounge who runs the floor.
  if (['place', 'rooms', 'coworking'].includes(p) && isPageAllowed('place', ctx)) return to('place', mapped(PLACE_SUBS, s));
  if (p === 'venue' && ctx.staffRole === 'reception' && isPageAllowed('place', ctx)) return to('place', mapped(PLACE_SUBS, s));
  if (p === 'orders' || p === 'menu_orders') return to('orders', mapped(ORDER_SUBS, s));
  if (p === 'venue') return to('orders');
  return null;
}

function portalRoute(s) {
  if (s === 'menu') return to('menu', 'items');
  if (s === 'store') return to('cards', 'store');
  return to('portal', mapped(PORTAL_SUBS, s, 'look'));
}

function ownerRoute(p, s, ctx) {
  const venue = ctx.venue;
  if (p === '' || p === 'today') return to('today');
  if (['home', 'cashier', 'sell'].includes(p)) return to('sell');
  if (p === 'orders' || p === 'menu_orders') return to('orders', mapped(ORDER_SUBS, s));
  if (['place', 'rooms', 'coworking'].includes(p)) return to('place', mapped(PLACE_SUBS, s));
  if (p === 'menu') return to('menu', mapped(MENU_SUBS, s));
  if (p === 'reservations' || ((p === 'customers' || p === 'crm') && s === 'reservations')) {
    // The customers page shows the table-reservation inbox for venues
    // without their own bookings view; its sub is not one of its tabs.
    if (venue !== 'hotel' && venue !== 'rest') return { page: 'customers', sub: 'reservations', hsTab: '', direct: true };
    return to('place', 'bookings');
  }
  if (p === 'customers' || p === 'crm') return to('customers', mapped(CUSTOMER_SUBS, s));
  if (p === 'venue') {
    if (s === 'orders') return to('orders');
    if (s === 'menu') return to('menu');
    if (s === 'rooms' || s === 'coworking') return to('place');
    return to(venue === 'hotel' || venue === 'cowork' ? 'place' : 'orders');
  }
  if (p === 'devices' || p === 'online') return to('devices', s === 'staff_wifi' ? 'staff' : (s || 'now'));
  if (p === 'bundles' || p === 'stock') return to('cards', s === 'store' ? 'store' : 'stock');
  if (p === 'pkgs' || p === 'packages') return to('cards', 'prices');
  if (p === 'store' || p === 'store_owner') return to('cards', 'store');
  if (p === 'cards') return to('cards', mapped(CARD_SUBS, s, 'stock'));
  if (['portal', 'hotspot', 'hotspot_studio'].includes(p)) return portalRoute(s);
  if (p === 'staff_wifi' || (['router', 'team', 'staff', 'settings', 'net'].includes(p) && s === 'staff_wifi')) return to('devices', 'staff');
  if (p === 'router') return to('router', mapped(ROUTER_SUBS, s, 'status'));
  if (p === 'net') {
    if (s === 'online') return to('devices', 'now');
    if (s === 'blocked') return to('devices', 'blocked');
    if (s === 'pkgs') return to('cards', 'prices');
    if (s === 'store') return to('cards', 'store');
    if (s === 'menu') return to('menu');
    if (s === 'hotel' && venue === 'hotel') return to('place', 'list');
    if (s === 'portal') return to('portal');
    if (PORTAL_WORDS.includes(s)) return to('portal', mapped(PORTAL_SUBS, s));
    return to('router', mapped(ROUTER_SUBS, s, 'status'));
  }
  if (p === 'money') return to('money', mapped(MONEY_SUBS, s, 'overview'));
  if (p === 'sales') return to('money', 'overview');
  if (p === 'team' || p === 'staff') return to('team', s === 'report' ? 'report' : 'staff');
  if (SETTINGS_SUBS.includes(p)) return to('settings', p);
  if (p === 'settings') return to('settings', SETTINGS_SUBS.includes(s) ? s : 'profile');
  return null;
}

// → { page, sub, hsTab }. Unknown or forbidden destinations quietly become the
// session's default page; a sub that is not one of the page's tabs becomes its first.
export function resolveRoute(rawInput, ctx, savedRoute) {
  // A bare "#" names nothing, like an empty hash: the saved route applies.
  let parsed = parseHash(rawInput);
  if (!parsed.rawPage) parsed = parseHash(savedRoute);
  const { rawPage, rawSub } = parsed;
  const p = rawPage.toLowerCase();
  const s = rawSub.toLowerCase();

  const hit = ctx.isStaff ? staffRoute(p, s, ctx) : ownerRoute(p, s, ctx);
  if (!hit) return fallback(ctx);
  if (hit.direct) return { page: hit.page, sub: hit.sub, hsTab: '' };
  const def = getPageDef(hit.page);
  if (!def || !def.allowed(ctx)) return fallback(ctx);
  const subs = def.subs(ctx).map(([id]) => id);
  if (subs.length === 0) return { page: hit.page, sub: '', hsTab: '' };
  return { page: hit.page, sub: subs.includes(hit.sub) ? hit.sub : subs[0], hsTab: '' };
}

// Position of a sub-tab in its page's list, or -1.
export function subIndex(page, sub, ctx) {
  const def = getPageDef(page);
  if (!def || !sub) return -1;
  return def.subs(ctx).findIndex(([id]) => id === sub);
}

// History rule: sub-tab moves on these pages get their own Back step;
// page changes get one only when portal or router is involved.
const SUB_HISTORY_PAGES = ['menu', 'orders', 'place', 'customers', 'portal', 'router', 'money', 'team', 'settings'];

export function shouldPushHistory(from, next, fromAddressBar) {
  if (fromAddressBar || !from || !from.page) return false;
  if (from.page === next.page) return from.sub !== next.sub && SUB_HISTORY_PAGES.includes(next.page);
  return ['portal', 'router'].includes(from.page) || ['portal', 'router'].includes(next.page);
}
