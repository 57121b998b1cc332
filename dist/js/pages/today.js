// The owner's home page: is the network up, what sold today and this week,
// and what needs attention next. Figures come from the shared state and four
// parallel reads; each refresh has a revision so a late answer never paints
// over a newer one. The logic above `mount` is pure, so Node tests use it.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { formatDate, formatMoney, formatNumber, patch, relativeTimeOrText, roundHalfUp } from '../ui2/helpers.js?v=112';
import {
  bigValue, button, chart, columns, empty, errorState, iconTile, loading, meter, networkPath, raw, section,
  stockShelf, surface, tag, taskRow, tile, timeline,
} from '../ui2/components.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';
import { managePage, findExport } from './manage.js?v=112';
import { isRestaurantAccount, isVenueAccount, loadHotelSummary } from './place/hotel-data.js?v=112';

export const SUMMARY_FAILED = 'تعذر تحميل ملخص المبيعات';
const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (v === null || v === undefined ? '' : String(v).trim());

// ---------------------------------------------------------------------------------------
// Pure logic

export function greeting(hour, me) {
  const name = text(me?.owner_name) || text(me?.managername);
  const base = num(hour) < 12 ? 'صباح الخير' : 'مساء الخير';
  return name ? `${base} يا ${name}` : base;
}

// 'none' (no routers), 'offline' (none answers) or 'online'.
export function networkState(routers) {
  const all = list(routers);
  if (!all.length) return 'none';
  return all.some((r) => r && r.is_online === true) ? 'online' : 'offline';
}

export function onlineShown(routers, stats) {
  return networkState(routers) === 'offline' ? 0 : Math.max(0, Math.floor(num(stats?.online_count)));
}

const pad = (n) => String(n).padStart(2, '0');
// The calendar date of a moment on this machine's clock, as the service writes dates.
export function localDate(d) {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

let weekdayFormat = null;
const weekday = (d) => (weekdayFormat ||= new Intl.DateTimeFormat('ar-EG', { weekday: 'long' })).format(d);

// The last seven local dates, oldest first, each with its total (0 when the
// service sent none). Built on calendar days, not 24-hour steps, so a
// daylight-saving change never skips or repeats a date.
export function salesSeries(days, now = new Date()) {
  const entries = list(days).filter((d) => d && typeof d.date === 'string');
  if (!entries.length) return [];
  const totals = new Map();
  for (const d of entries) totals.set(d.date.slice(0, 10), num(d.total));
  const out = [];
  for (let back = 6; back >= 0; back--) {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 12);
    const date = localDate(day);
    out.push({ date, total: totals.get(date) ?? 0, label: back === 0 ? 'النهارده' : weekday(day), today: back === 0 });
  }
  return out;
}

export function stockOf(pkg) {
  return Math.max(0, Math.floor(num(pkg?.stock)));
}

export function stockLine(stock) {
  if (stock <= 0) return 'خلصت، جهّز';
  if (stock < 20) return `باقي ${formatNumber(stock)}`;
  return `${formatNumber(stock)} متاح`;
}

function orderTitle(n) {
  if (n === 1) return 'طلب جديد مستني تأكيدك';
  if (n === 2) return 'طلبين جداد مستنيين تأكيدك';
  return `${formatNumber(n)} طلبات جديدة مستنية تأكيدك`;
}

// The task list in its fixed order. Each task: { id, title, detail, tone, hot,
// meter?, meterLabel?, button: { label, go | shell | action, id? } }.
export function buildTasks({ me, routers, packages, newCount = 0, hotel, venue, isOwner = true } = {}) {
  const tasks = [];
  const net = networkState(routers);
  if (net === 'none') {
    tasks.push({ id: 'router', title: 'اربط الراوتر الأول', detail: 'خطوة بتعملها أول مرة بس، وبتبدأ بعدها تبيع', tone: 'ac', button: { label: 'شوف الإعداد', shell: 'router' } });
  } else if (net === 'offline') {
    tasks.push({ id: 'router', title: 'النت واقف عند الراوتر', detail: 'الراوتر مش بيرد. تقدر تبيع كروت، بس مش هتشتغل غير لما يرجع.', tone: 'bad', hot: true, button: { label: 'حالة الراوتر', shell: 'router' } });
  }

  const orders = Math.max(0, Math.floor(num(newCount)));
  if (orders > 0) {
    tasks.push({ id: 'orders', title: orderTitle(orders), detail: 'راجع الطلبات الجديدة وأكدها', tone: 'info', button: { label: 'شوف الطلبات', go: 'orders' } });
  }

  if (isVenueAccount(me) && hotel && hotel.allowed) {
    const tables = hotel.venue_mode === 'restaurant' || isRestaurantAccount(me);
    const total = Math.max(0, Math.floor(num(hotel.total)));
    const occ = Math.max(0, Math.floor(num(hotel.occ)));
    if (!hotel.enabled) {
      tasks.push({ id: 'venue', title: tables ? 'الطاولات مش متفعّلة' : 'الغرف مش متفعّلة', detail: 'فعّلها في دقيقة عشان تبدأ تستقبل طلبات', tone: 'ac', button: { label: 'افتح', go: 'place' } });
    } else if (total > 0) {
      tasks.push({
        id: 'venue',
        title: `${formatNumber(occ)} من ${formatNumber(total)} ${tables ? 'طاولة' : 'غرفة'} مشغولة`,
        detail: tables ? 'إدارة الطاولات والطلبات' : 'إدارة الغرف والنزلاء',
        tone: 'info',
        meter: Math.min(100, Math.round((occ / total) * 100)),
        meterLabel: 'الإشغال',
        button: { label: tables ? 'افتح الطاولات' : 'افتح الغرف', go: 'place' },
      });
    } else {
      tasks.push({ id: 'venue', title: tables ? 'لسه مفيش طاولات' : 'لسه مفيش غرف', detail: 'ضيف أول عنصر عشان يطلع له QR', tone: 'ac', button: { label: 'ضيف', go: 'place' } });
    }
  } else if (venue === 'cowork') {
    tasks.push({ id: 'venue', title: 'المساحات والحجوزات', detail: 'شوف المقاعد والغرف والجلسات الشغالة دلوقتي', tone: 'info', button: { label: 'افتح المساحات', go: 'place' } });
  } else if (venue === 'gaming') {
    tasks.push({ id: 'venue', title: 'صالة البلايستيشن والأجهزة', detail: 'شغّل الأجهزة وتابع العدادات وحساب الكانتين لايف', tone: 'info', button: { label: 'افتح الصالة', go: 'place/live' } });
  }

  for (const pkg of list(packages)) {
    const stock = stockOf(pkg);
    const name = text(pkg?.name);
    if (stock === 0) {
      tasks.push({ id: `stock-${pkg?.srvid}`, title: `كروت «${name}» خلصت`, detail: 'مش هتظهر للبيع لحد ما تشحن مخزون', tone: 'bad', button: { label: 'جهّز كروت', go: 'cards/bundles' } });
    } else if (stock < 20) {
      tasks.push({ id: `stock-${pkg?.srvid}`, title: `كروت «${name}» قربت تخلص`, detail: `باقي ${formatNumber(stock)} كارت`, tone: 'warn', meter: Math.min(100, stock), meterLabel: 'المخزون', button: { label: 'جهّز كروت', go: 'cards/bundles' } });
    }
  }

  if (isOwner && !me?.is_staff) {
    const unpriced = list(packages).filter((p) => !(num(p?.price) > 0));
    if (unpriced.length === 1) {
      tasks.push({ id: 'price', title: `باقة «${text(unpriced[0].name)}» بدون سعر بيع`, detail: 'حدّد سعر بيع الكارت للعميل عشان أرباح الكروت المفعّلة والمباعة تتحسب لك صح', tone: 'warn', button: { label: 'حدّد السعر', action: 'today-price', id: unpriced[0].srvid } });
    } else if (unpriced.length > 1) {
      tasks.push({ id: 'price', title: `عندك ${formatNumber(unpriced.length)} باقة بدون سعر بيع`, detail: 'حدّد سعر بيع الكارت للعميل عشان أرباح الكروت المفعّلة والمباعة تتحسب لك صح', tone: 'warn', button: { label: 'حدّد الأسعار', go: 'money/cards' } });
    }
  }
  return tasks;
}

const PLACE_SHORTCUT = {
  gaming: ['place/live', 'الأجهزة والغرف', 'صالة البلايستيشن والسايبر', 'gamepad'],
  hotel: ['place/list', 'الغرف والـ QR', 'إدارة الغرف والنزلاء', 'bed'],
  cowork: ['place/list', 'المساحات', 'المقاعد والحجوزات', 'desk'],
  rest: ['menu/items', 'المنيو والـ QR', 'الأصناف والطلب المباشر', 'menu'],
};

export function shortcuts({ packages, routers, balance, venue }) {
  const pkgs = list(packages);
  const out = pkgs.filter((p) => stockOf(p) === 0).length;
  const net = networkState(routers);
  const place = PLACE_SHORTCUT[venue] || ['portal/look', 'صفحة الدخول', 'تخصيص الهوت سبوت', 'wifi'];
  return [
    { go: 'cards/stock', title: 'تجهيز كروت', detail: out ? `${formatNumber(out)} باقة خلصت` : 'شراء باقة كروت', icon: 'ticket', dot: out > 0 },
    { go: 'money/wallet', title: 'شحن المحفظة', detail: `رصيدك ${formatMoney(balance)}`, icon: 'wallet' },
    { go: 'router/names', title: 'اسم الواي فاي', detail: 'تغيير اسم الشبكة', icon: 'wifi' },
    { go: 'cards/prices', title: 'الباقات والأسعار', detail: pkgs.length ? `${formatNumber(pkgs.length)} باقة مفعّلة` : 'إضافة أول باقة', icon: 'tag' },
    {
      go: net === 'none' ? 'router/link' : 'router/control',
      title: net === 'none' ? 'ربط الراوتر' : 'تحكم بالراوتر',
      detail: net === 'none' ? 'إعداد أول مرة' : net === 'offline' ? 'الراوتر مفصول' : 'ريستارت وإعدادات',
      icon: 'router',
      tone: net === 'offline' ? 'bad' : '',
      dot: net === 'offline',
    },
    { go: place[0], title: place[1], detail: place[2], icon: place[3] },
  ];
}

export function recentItems(recent) {
  return list(recent).slice(0, 5).map((r) => {
    const seller = text(r?.staff_name);
    const pkg = text(r?.srvname);
    const price = num(r?.price);
    return {
      icon: r?.channel === 'store' ? 'store' : 'ticket',
      title: seller ? `${seller} باع «${pkg}»` : `كارت «${pkg}»`,
      detail: [text(r?.cardnum), text(r?.time)].filter(Boolean).join(' · '),
      end: price === 0 ? 'مجاني' : formatMoney(price),
    };
  });
}

// ---------------------------------------------------------------------------------------
// Drawing

const goAttrs = (route) => ({ 'data-n-go': route });

function headerMarkup(now) {
  const me = state.me || {};
  return `<header class="n-today-head"><div><h1 tabindex="-1">${escapeText(greeting(now.getHours(), me))}</h1><p>${escapeText(formatDate(now, { weekday: 'long', day: 'numeric', month: 'long' }))}</p></div>${button('بيع كارت', { variant: 'pri', icon: 'ticket', attrs: goAttrs('sell') })}</header>`;
}

function escapeText(v) {
  return String(v).replace(/[&<>"']/g, (ch) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[ch]);
}

// A moment the service sends is shown as time ago; any other text as it is.
export function seenText(value, now) {
  return relativeTimeOrText(text(value), now);
}

const HEADLINES = {
  none: 'فاضل خطوة واحدة والنت يشتغل',
  offline: 'النت واقف عند الراوتر',
  online: 'كل حاجة شغّالة كويس',
};

function statusMarkup() {
  const routers = list(state.routers);
  const net = networkState(routers);
  const first = routers[0] || {};
  const seen = seenText(first.last_seen);
  const line = net === 'none' ? 'اربط الراوتر وابدأ بيع'
    : net === 'offline' ? (seen ? `آخر مرة رد فيها الراوتر ${seen}` : 'الراوتر مش بيرد دلوقتي')
      : (seen ? `آخر فحص ${seen}` : 'الشبكة متصلة وشغّالة');
  const online = onlineShown(routers, state.stats);
  const router = { 'data-n-shell': 'router' };
  const nodes = [
    { label: 'الإنترنت', icon: 'globe', attrs: router, detail: { none: 'مستنيين الراوتر', offline: 'مش عارفين نوصله', online: 'متصل' }[net], status: net === 'offline' ? 'idle' : 'ok', cut: net === 'offline' },
    { label: 'الراوتر', icon: 'router', attrs: router, detail: net === 'none' ? 'لسه ما اتربطش' : net === 'offline' ? 'مفصول' : text(first.shortname) || 'شغّال', status: net === 'none' ? 'idle' : net === 'offline' ? 'bad' : 'ok', cut: net === 'offline' },
    { label: 'صفحة الدخول', icon: 'phone', attrs: goAttrs('portal'), detail: { none: 'جاهزة', offline: 'مش هتفتح للعميل', online: 'بتفتح عادي' }[net], status: net === 'online' ? 'ok' : 'idle' },
    { label: 'العملاء', icon: 'users', attrs: goAttrs('devices'), detail: net === 'online' ? `${formatNumber(online)} متصلين دلوقتي` : 'محدش متصل', status: net === 'online' ? 'ok' : 'idle' },
  ];
  return surface(raw(`<div class="n-today-status n-today-${net}" data-today-net="${net}"><h2>${escapeText(HEADLINES[net])}</h2><p>${escapeText(line)}</p>${networkPath(nodes)}</div>`), { pad: true });
}

function chartMarkup(view) {
  const series = salesSeries(list(state.salesDays).length ? state.salesDays : view.summary?.days);
  if (view.loading && !series.length) return loading({ label: 'بنحمّل رسم المبيعات…', rows: 2 });
  if (view.error && !series.length) return errorState(view.error, { retry: 'today-retry' });
  if (series.length) {
    const labels = series.map((d) => d.label);
    return chart(series.map((d) => d.total), { labels, axis: [labels[0], labels[3], labels[6]], label: 'مبيعات آخر 7 أيام', unit: 'ج', height: 108 });
  }
  return empty('لسه مفيش مبيعات مسجلة آخر 7 أيام', 'أول مبيعات هتظهر هنا.', { icon: 'chart' });
}

function salesMarkup(view) {
  const stats = state.stats || {};
  const g = num(view.summary?.growth_pct);
  const shown = Math.round(Math.abs(g) * 10) / 10;
  const growth = g > 0 ? tag(`أعلى ${formatNumber(shown)}% من الشهر اللي فات`, 'ok') : g < 0 ? tag(`أقل ${formatNumber(shown)}% من الشهر اللي فات`, 'warn') : '';
  return surface(raw(`<div class="n-today-sales"><span class="n-today-cap">بعت النهارده</span><div data-today-sales>${bigValue(formatNumber(roundHalfUp(num(stats.sales_today), 0)), 'جنيه')}</div><div class="n-today-line"><span data-today-cards>${escapeText(`${formatNumber(num(stats.cards_today))} كارت`)}</span><span data-today-growth>${growth}</span></div><div class="n-today-chart" data-today-chart>${chartMarkup(view)}</div></div>`), { pad: true });
}

function shortcutsMarkup(venue) {
  const items = shortcuts({ packages: state.packages, routers: state.routers, balance: state.stats?.balance, venue })
    .map((s) => `<div class="n-today-sc${s.tone ? ` n-t-${s.tone}` : ''}">${tile(s.title, s.detail, { icon: s.icon, attrs: goAttrs(s.go) })}${s.dot ? '<span class="n-dot" aria-hidden="true"></span>' : ''}</div>`)
    .join('');
  return section('وصول سريع', raw(`<div class="n-today-scs">${items}</div>`), { description: 'أكتر حاجات بتستخدمها' });
}

function taskButton(b) {
  if (b.shell) return button(b.label, { variant: 'out', size: 'sm', attrs: { 'data-n-shell': b.shell } });
  if (b.go) return button(b.label, { variant: 'out', size: 'sm', attrs: goAttrs(b.go) });
  return button(b.label, { variant: 'out', size: 'sm', attrs: { 'data-n-action': b.action, 'data-n-id': String(b.id ?? '') } });
}

function tasksMarkup(view, venue) {
  const tasks = buildTasks({ me: state.me, routers: state.routers, packages: state.packages, newCount: view.newCount, hotel: view.hotel, venue, isOwner: true });
  const body = tasks.length
    ? tasks.map((t) => taskRow(t.title, t.detail, {
      icon: t.tone === 'bad' ? 'warn' : t.tone === 'warn' ? 'ticket' : 'info',
      tone: t.tone,
      hot: t.hot,
      visual: t.meter !== undefined ? raw(meter(t.meter, { label: t.meterLabel, tone: t.tone === 'bad' ? 'bad' : undefined })) : '',
      controls: raw(taskButton(t.button)),
    })).join('')
    : empty('كل حاجة تمام النهارده', 'مفيش تنبيهات أو حاجات مستعجلة دلوقتي.', { icon: 'check' });
  return section('محتاج منك', raw(`<div class="n-today-tasks" data-today-tasks>${body}</div>`), { end: raw(tag(formatNumber(tasks.length), tasks.length ? 'ac' : 'ok')) });
}

function shelfMarkup() {
  const pkgs = list(state.packages);
  const body = pkgs.length
    ? stockShelf(pkgs.map((p) => {
      const stock = stockOf(p);
      return { title: text(p.name), count: stock, max: Math.max(150, stock), detail: stockLine(stock), low: stock > 0 && stock < 20, attrs: goAttrs(stock === 0 ? 'cards/bundles' : 'sell') };
    }))
    : empty('لسه مفيش باقات', 'ضيف أول باقة من صفحة الكروت والباقات.', { icon: 'ticket', action: raw(button('ضيف باقة', { variant: 'pri', attrs: goAttrs('cards/pkgs') })) });
  return section('الكروت اللي عندك', raw(`<div data-today-shelf>${body}</div>`), { end: raw(button('كل الكروت', { variant: 'txt', size: 'sm', attrs: goAttrs('cards') })) });
}

function recentMarkup() {
  const items = recentItems(state.recent);
  const body = items.length ? timeline(items) : empty('لسه مفيش مبيعات', 'أول كارت يتباع هيظهر هنا.', { icon: 'ticket' });
  return section('آخر اللي حصل', raw(`<div data-today-recent>${body}</div>`), { end: items.length ? raw(button('الكل', { variant: 'txt', size: 'sm', attrs: goAttrs('sell') })) : '' });
}

function figuresMarkup() {
  const fig = (title, detail, value, route, ic) => `<button type="button" class="n-today-fig" data-n-go="${route}">${iconTile(ic)}<span><b>${escapeText(title)}</b><small>${escapeText(detail)}</small></span><strong>${escapeText(value)}</strong></button>`;
  return `<div class="n-today-figs">${fig('رصيد المحفظة', 'شحن الرصيد وتجهيز الكروت', formatMoney(state.stats?.balance), 'money/wallet', 'wallet')}${fig('المتصلين دلوقتي', 'الأجهزة المتصلة بالشبكة', formatNumber(onlineShown(state.routers, state.stats)), 'devices', 'users')}</div>${button('أقفل الوردية', { variant: 'ink', wide: true, icon: 'lock', attrs: { 'data-n-action': 'today-shift' } })}`;
}

export function pageMarkup(view, venue, now) {
  return `<div class="n-today">${headerMarkup(now)}${columns([{ span: 7, body: raw(statusMarkup()) }, { span: 5, body: raw(salesMarkup(view)) }])}${shortcutsMarkup(venue)}${columns([{ span: 8, stack: true, body: raw(tasksMarkup(view, venue) + shelfMarkup()) }, { span: 4, stack: true, body: raw(recentMarkup() + figuresMarkup()) }])}</div>`;
}

// ---------------------------------------------------------------------------------------
// Mount

export function mount(host, ctx, options = {}) {
  const page = managePage(host, { signal: options.signal });
  const shellCtx = options.shellCtx || {};
  const venue = shellCtx.venue || '';
  const view = {
    summary: state.salesSummary,
    loading: false,
    error: '',
    newCount: Math.max(0, num(shellCtx.menuOrdersCount)),
    hotel: state.hotelSummary,
  };
  let revision = 0;

  const draw = () => {
    if (!page.alive) return;
    patch(page.view, pageMarkup(view, venue, new Date()));
  };

  function refresh({ withMe = false } = {}) {
    const rev = ++revision;
    const current = () => rev === revision && page.alive;
    view.loading = true;
    view.error = '';
    draw();
    const signal = options.signal;
    const calls = [
      api('/sales/summary', { signal }).then((res) => {
        if (!current()) return;
        state.salesSummary = res;
        state.salesDays = list(res.days);
        view.summary = res;
        view.loading = false;
        draw();
      }, (err) => {
        if (!current()) return;
        view.loading = false;
        view.error = (err && err.message) || SUMMARY_FAILED;
        draw();
      }),
      api('/cards/recent', { signal }).then((res) => {
        if (!current()) return;
        state.recent = list(res.items);
        draw();
      }, () => {}),
      api('/menu-orders', { signal }).then((res) => {
        if (!current()) return;
        // The shell's snapshot also counts service requests: once one has arrived, a late
        // menu-only answer must not lower the count it gave.
        if (!view.shellCounted) view.newCount = Math.max(0, Math.floor(num(res.new_count)));
        ctx?.syncOrdersTab?.(res);
        draw();
      }, () => {}),
    ];
    if (isVenueAccount(state.me)) {
      calls.push(loadHotelSummary({ signal }).then((summary) => {
        if (!current() || !summary) return;
        view.hotel = summary;
        ctx?.syncHotelTab?.(summary);
        draw();
      }));
    }
    if (withMe) {
      calls.push(api('/me', { signal }).then((res) => {
        if (!current()) return;
        if (res.stats && typeof res.stats === 'object') state.stats = { ...state.stats, ...res.stats };
        if (Array.isArray(res.packages)) state.packages = res.packages;
        if (Array.isArray(res.routers)) state.routers = res.routers;
        ctx?.syncStats?.();
        draw();
      }, () => {}));
    }
    return Promise.all(calls);
  }

  page.actions(async (action, el) => {
    if (action === 'today-retry') refresh({ withMe: true });
    else if (action === 'today-price') {
      const pkg = list(state.packages).find((p) => String(p.srvid) === el.getAttribute('data-n-id'));
      const open = await findExport('openEditPackagePriceSheet', () => import('./money/cards-profit.js?v=112'));
      if (!page.alive) return;
      if (!open || !pkg) return toast(NOT_IN_BUILD, 'warning');
      open({ pkg, trigger: el, onSaved: () => refresh({ withMe: true }) });
    } else if (action === 'today-shift') {
      const open = await findExport('openShiftCloseSheetUI2', () => import('./sell_sheets.js?v=112'));
      if (!page.alive) return;
      if (!open) return toast(NOT_IN_BUILD, 'warning');
      open({ trigger: el, onShiftClosed: () => refresh({ withMe: true }) });
    }
  });

  const onOrders = (event) => {
    const n = event?.detail?.new_count;
    if (n === undefined || n === null) return;
    view.newCount = Math.max(0, Math.floor(num(n)));
    view.shellCounted = true;
    draw();
  };
  page.scope.listen(window, 'zl:recent-updated', draw);
  page.scope.listen(window, 'zl:stats-updated', draw);
  page.scope.listen(window, 'zl:orders-data', onOrders);

  refresh();
  return () => page.scope.dispose();
}
