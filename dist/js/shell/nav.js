// The navigation table: which pages a session may see, how they are titled and
// grouped, and the counters the navigation shows. Pure: no DOM, no globals, so
// the shell, the command palette, notification links and the context menu all
// share exactly the same rules (and Node tests import it directly).

const lower = (v) => String(v ?? '').trim().toLowerCase();

const GAMING_WORDS = ['gaming', 'ps', 'playstation', 'cyber'];
const COWORK_WORDS = ['work', 'coworking', 'workspace'];
const REST_WORDS = ['food', 'restaurant'];

// First match wins; an enabled venue-unit summary turns any other venue into a hotel.
export function getVenueKind(me, hotelSummary) {
  if (!me || typeof me !== 'object') return 'cafe';
  const type = lower(me.venue_type);
  if (GAMING_WORDS.includes(type)) return 'gaming';
  if (COWORK_WORDS.includes(type)) return 'cowork';
  if (REST_WORDS.includes(type)) return 'rest';
  if (type === 'hotel' || me.managername === 'admin' || (hotelSummary && hotelSummary.enabled === true)) return 'hotel';
  return 'cafe';
}

export function getRoleKind(me) {
  if (!me || typeof me !== 'object') return 'owner';
  if (me.is_staff) return 'staff';
  if (me.is_partner) return 'partner';
  if (lower(me.role) === 'reseller') return 'reseller';
  return 'owner';
}

const wholeCount = (v) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

export function buildShellContext(me, { hotelSummary = null, menuOrdersCount = 0, menuOrdersEnabled = false } = {}) {
  const account = me && typeof me === 'object' ? me : {};
  const role = getRoleKind(account);
  const isStaff = !!account.is_staff;
  return {
    me: account,
    role,
    isStaff,
    staffRole: isStaff ? lower(account.staff_role || account.role || 'cashier') || 'cashier' : '',
    isPartner: role === 'partner',
    isAdminOrPartner: account.managername === 'admin' || !!account.is_partner,
    venue: getVenueKind(me, hotelSummary),
    hotelEnabled: !!(hotelSummary && hotelSummary.enabled === true),
    menuOrdersCount: wholeCount(menuOrdersCount),
    menuOrdersEnabled: !!menuOrdersEnabled,
  };
}

const notStaff = (c) => !c.isStaff;
const isFloorStaff = (c) => c.isStaff && (c.staffRole === 'kitchen' || c.staffRole === 'housekeeping');
const PLACE_VENUES = ['gaming', 'hotel', 'rest', 'cowork'];

const PLACE_TITLES = { gaming: 'الأجهزة والغرف', cowork: 'المساحات', rest: 'الطاولات' };
const PLACE_ICONS = { gaming: 'gamepad', cowork: 'desk', rest: 'table' };
const PLACE_DESCRIPTIONS = {
  gaming: 'أجهزة البلايستيشن والكمبيوتر والعداد المباشر وحساب الكانتين',
  cowork: 'المقاعد والغرف والجلسات الشغالة والحجوزات',
  rest: 'طاولات المكان ورموز الـ QR والحجوزات',
};
const ORDER_DESCRIPTIONS = {
  hotel: 'طلبات المنيو وخدمات الغرف دلوقتي',
  rest: 'طلبات المنيو والدليفري ونداءات الطاولات',
};

const fixed = (v) => () => v;

function page(def) {
  return Object.freeze({
    shortTitle: def.title,
    subs: fixed([]),
    allowed: notStaff,
    ...def,
  });
}

function placeSubs(c) {
  if (c.venue === 'gaming') return [['live', 'الصالة دلوقتي'], ['tabs', 'دفتر الآجل'], ['history', 'السجل'], ['reports', 'التقارير']];
  if (c.venue === 'cowork') return [['list', 'دلوقتي'], ['members', 'المشتركين'], ['bookings', 'الحجوزات'], ['reports', 'التقارير']];
  return [['list', 'دلوقتي'], ['bookings', 'الحجوزات'], ['settings', c.venue === 'hotel' ? 'خدمات الغرف' : 'خدمات الطاولات']];
}

function ordersTitle(c) {
  if (c.isStaff && c.staffRole === 'kitchen') return 'شاشة المطبخ KDS';
  if (c.isStaff && c.staffRole === 'housekeeping') return 'الإشراف والصيانة';
  return 'الطلبات';
}

function ordersShortTitle(c) {
  if (c.isStaff && c.staffRole === 'kitchen') return 'المطبخ';
  if (c.isStaff && c.staffRole === 'housekeeping') return 'الصيانة';
  return 'الطلبات';
}

export const WALLET_LABEL = 'المحفظة والرصيد';

// Order matters: it is the order of the navigation and of the command palette.
export const PAGES = Object.freeze([
  page({
    id: 'today', group: '', title: fixed('النهارده'), icon: fixed('home'),
    description: fixed('ملخص المبيعات والمتصلين وحالة المكان دلوقتي'),
  }),
  page({
    id: 'sell', group: '', title: fixed('بيع كارت'), shortTitle: fixed('البيع'), icon: fixed('ticket'),
    description: fixed('بيع الكروت السريع وطباعتها وإدارة الوردية'),
    allowed: (c) => !c.isStaff || c.staffRole === 'cashier' || c.staffRole === 'reception',
  }),
  page({
    id: 'orders', group: 'الشغل', title: ordersTitle, shortTitle: ordersShortTitle, icon: fixed('bag'),
    description: (c) => ORDER_DESCRIPTIONS[c.venue] || 'تابع كل طلب من أول ما ييجي لحد ما يتسلّم',
    subs: (c) => (isFloorStaff(c)
      ? [['live', 'دلوقتي']]
      : [['live', 'دلوقتي'], ['reviews', 'آراء العملاء'], ['reports', 'التقارير']]),
    allowed: fixed(true),
  }),
  page({
    id: 'place', group: 'الشغل',
    title: (c) => PLACE_TITLES[c.venue] || 'الغرف',
    icon: (c) => PLACE_ICONS[c.venue] || 'bed',
    description: (c) => PLACE_DESCRIPTIONS[c.venue] || 'الغرف والنزلاء ورموز الدخول والطلبات',
    subs: placeSubs,
    allowed: (c) => (!c.isStaff || c.staffRole === 'reception' || (c.venue === 'gaming' && c.staffRole === 'cashier'))
      && (PLACE_VENUES.includes(c.venue) || c.hotelEnabled),
  }),
  page({
    id: 'menu', group: 'الشغل', title: fixed('المنيو'), icon: fixed('menu'),
    description: fixed('أصناف المنيو والأسعار وتفعيل الطلب المباشر'),
    subs: fixed([['items', 'الأصناف'], ['link', 'اللينك والـ QR'], ['offers', 'الخصومات والنقط'], ['delivery', 'التوصيل والدفع']]),
  }),
  page({
    id: 'customers', group: 'الشغل', title: fixed('العملاء'), icon: fixed('users'),
    description: fixed('مين بيجيلك كتير، ومين بطّل ييجي'),
    subs: fixed([['list', 'العملاء'], ['campaigns', 'الرسايل']]),
  }),
  page({
    id: 'devices', group: 'الواي فاي', title: fixed('الأجهزة المتصلة'), shortTitle: fixed('الأجهزة'), icon: fixed('phone'),
    description: fixed('كل موبايل أو لابتوب داخل على الواي فاي بتاعك دلوقتي'),
    subs: fixed([['now', 'دلوقتي'], ['blocked', 'الممنوعين'], ['staff', 'واي فاي الموظفين']]),
  }),
  page({
    id: 'cards', group: 'الواي فاي', title: fixed('الكروت والأسعار'), shortTitle: fixed('الكروت'), icon: fixed('tag'),
    description: fixed('اعمل السعر، جهّز كروت منه، وبيعها'),
    subs: fixed([['stock', 'الكروت الجاهزة'], ['prices', 'الأسعار'], ['design', 'شكل الكارت'], ['store', 'المتجر الأونلاين']]),
  }),
  page({
    id: 'portal', group: 'الواي فاي', title: fixed('صفحة الدخول'), shortTitle: fixed('الهوت سبوت'), icon: fixed('login'),
    description: fixed('أول حاجة العميل بيشوفها لما يتصل بالواي فاي'),
    subs: fixed([['look', 'الشكل'], ['offers', 'العروض والأقسام']]),
  }),
  page({
    id: 'router', group: 'الواي فاي', title: fixed('الراوتر'), icon: fixed('router'),
    description: fixed('حال الشبكة، واسم الواي فاي، والتشغيل من بعيد'),
    subs: fixed([['status', 'الحالة'], ['names', 'اسم الواي فاي'], ['control', 'تحكم من بعيد'], ['link', 'الربط']]),
  }),
  page({
    id: 'money', group: 'الإدارة', title: fixed('فلوسي'), icon: fixed('money'),
    description: fixed('تقارير المبيعات والأرباح، سجل الورديات، والمحفظة والرصيد'),
    subs: fixed([['overview', 'التقارير والأرباح'], ['cards', 'أرباح الكروت'], ['shifts', 'سجل الورديات'], ['wallet', WALLET_LABEL], ['store', 'أرباح المتجر']]),
  }),
  page({
    id: 'team', group: 'الإدارة', title: fixed('الفريق'), icon: fixed('team'),
    description: fixed('حسابات الكاشير والموظفين وواي فاي الاستاف'),
    subs: fixed([['staff', 'حسابات الكاشير'], ['report', 'تقرير المبيعات']]),
  }),
  page({
    id: 'settings', group: 'الإدارة', title: fixed('الإعدادات'), icon: fixed('gear'),
    description: fixed('بيانات المكان والواتساب الرسمي والدعم الفني'),
    subs: fixed([['profile', 'الحساب والمكان'], ['wa', 'واتساب الرسمي'], ['affiliate', 'شركاء النجاح'], ['support', 'الدعم الفني']]),
  }),
]);

export const PAGE_IDS = Object.freeze(PAGES.map((p) => p.id));
export const NAV_GROUPS = Object.freeze(['', 'الشغل', 'الواي فاي', 'الإدارة']);

export function getPageDef(id) {
  return PAGES.find((p) => p.id === id) || null;
}

export function resolvePageMeta(id, ctx) {
  const def = getPageDef(id);
  if (!def) return null;
  return {
    id: def.id,
    group: def.group,
    title: def.title(ctx),
    shortTitle: def.shortTitle(ctx),
    description: def.description(ctx),
    icon: def.icon(ctx),
    subs: def.subs(ctx).map(([sid, label]) => [sid, label]),
    allowed: !!def.allowed(ctx),
  };
}

export function isPageAllowed(id, ctx) {
  const def = getPageDef(id);
  return !!def && !!def.allowed(ctx);
}

export function getAllowedPages(ctx) {
  return PAGES.filter((p) => p.allowed(ctx)).map((p) => resolvePageMeta(p.id, ctx));
}

export function getNavGroups(ctx) {
  const allowed = getAllowedPages(ctx);
  return NAV_GROUPS
    .map((group) => ({ group, pages: allowed.filter((p) => p.group === group) }))
    .filter((g) => g.pages.length > 0);
}

// The dock never offers a page the session may not open: a staff role the
// table does not know would otherwise get a "sell" button that bounces.
export function getMobileDock(ctx) {
  let ids;
  if (ctx.isStaff) {
    if (ctx.staffRole === 'kitchen' || ctx.staffRole === 'housekeeping') ids = ['orders'];
    else if (ctx.staffRole === 'reception' && (['hotel', 'rest', 'cowork'].includes(ctx.venue) || ctx.hotelEnabled)) ids = ['sell', 'place', 'orders'];
    else ids = ['sell', 'orders'];
  } else {
    ids = ['today', 'sell', ctx.venue === 'cafe' ? 'devices' : 'orders', 'money'];
  }
  return ids.filter((id) => isPageAllowed(id, ctx));
}

// `orders` is allowed for everyone, so it is the floor for any staff role.
export function getDefaultPage(ctx) {
  if (!ctx.isStaff) return 'today';
  if (ctx.staffRole === 'kitchen' || ctx.staffRole === 'housekeeping') return 'orders';
  return isPageAllowed('sell', ctx) ? 'sell' : 'orders';
}

function routersAllOffline(routers) {
  return Array.isArray(routers) && routers.length > 0 && !routers.some((r) => r && r.is_online === true);
}

// A number (0 = no badge) or "!" for the router warning.
export function getBadgeCount(id, state, ctx) {
  if (id === 'orders') return wholeCount(ctx.menuOrdersCount);
  if (ctx.isStaff) return 0;
  const s = state || {};
  if (id === 'devices') return routersAllOffline(s.routers) ? 0 : wholeCount(s.stats && s.stats.online_count);
  if (id === 'cards') {
    const pkgs = Array.isArray(s.packages) ? s.packages : [];
    return pkgs.filter((p) => {
      const stock = p && p.stock != null && p.stock !== '' ? Number(p.stock) : 999;
      return Number.isFinite(stock) && stock < 20;
    }).length;
  }
  if (id === 'router') return routersAllOffline(s.routers) ? '!' : 0;
  return 0;
}

export function isUrgentBadge(id, count) {
  return (id === 'orders' && count !== 0) || count === '!';
}
