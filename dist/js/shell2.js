// The signed-in frame: side navigation or bottom dock by width, top bars,
// hash routes with history and a remembered last route, page guards, lazy
// page modules mounted with the app context, badges, theme, and the order
// poll that feeds the whole venue.
import { state, setToken } from './state.js?v=112';
import { api } from './api.js?v=112';
import { createScope, delegate, escapeHTML as esc, patch } from './ui2/helpers.js?v=112';
import { icon } from './ui2/icons.js?v=112';
import { banner, iconButton, liveStatus, segmented } from './ui2/components.js?v=112';
import { installCustomSelects } from './ui2/sheets.js?v=112';
import { installGlobalContextMenu } from './ui2/context-menu.js?v=112';
import {
  buildShellContext, getBadgeCount, getDefaultPage, getMobileDock, getNavGroups, getPageDef, isUrgentBadge, resolvePageMeta,
} from './shell/nav.js?v=112';
import { formatHash, formatSavedRoute, resolveRoute, shouldPushHistory, subIndex } from './shell/router.js?v=112';
import { onlineCount, routerStatusSummary, statTexts } from './shell/status.js?v=112';
import { fetchOrders, ordersSnapshot } from './shell/orders-feed.js?v=112';
import { loadHotelSummary } from './shell/venue-summary.js?v=112';
import { seams } from './shell/seams.js?v=112';
import {
  openAccountMenu, openCommandPalette, openHelpSheet, openMoreSheet, openRouterStatusSheet, showUnavailableSheet,
} from './shell/panels.js?v=112';

const PAGE_LOADERS = {
  today: () => import('./pages/today.js?v=112'),
  sell: () => import('./pages/sell.js?v=112'),
  orders: () => import('./pages/orders.js?v=112'),
  menu: () => import('./pages/menu.js?v=112'),
  place: () => import('./pages/place.js?v=112'),
  customers: () => import('./pages/customers.js?v=112'),
  cards: () => import('./pages/cards.js?v=112'),
  devices: () => import('./pages/devices.js?v=112'),
  portal: () => import('./pages/portal.js?v=112'),
  router: () => import('./pages/router.js?v=112'),
  money: () => import('./pages/money.js?v=112'),
  team: () => import('./pages/team.js?v=112'),
  settings: () => import('./pages/settings.js?v=112'),
};
const PAGE_URLS = Object.fromEntries(Object.keys(PAGE_LOADERS).map((id) => [id, new URL(`./pages/${id}.js?v=112`, import.meta.url).href]));

// Pages that may put their own buttons into the shell's page header.
const ACTION_PAGES = new Set(['cards', 'devices', 'orders', 'menu', 'place', 'customers', 'portal', 'router', 'money', 'team', 'settings']);

export const POLL_MS = 5000;
export const NARROW_QUERY = '(max-width: 1023.98px)';
const THEME_KEY = 'zll-app-theme';
const ROUTE_KEY = 'zl_last_route';
const THEME_COLORS = { dark: '#080c10', light: '#ff5f0f' };
const UNAVAILABLE_PAGE = 'الصفحة دي مش متاحة حالياً';
const LOAD_FAILED = 'تعذر تحميل الصفحة';
const OFFLINE_TEXT = 'الاتصال بالإنترنت مقطوع دلوقتي — بعض البيانات ممكن ما تتحدثش.';

// The token of the last shell: a shell mounted for another token must not
// show anything the previous account left in shared state.
let lastShellToken = null;

function readSession(key) {
  try {
    return sessionStorage.getItem(key) || '';
  } catch {
    return '';
  }
}

function writeSession(key, value) {
  try {
    if (value) sessionStorage.setItem(key, value);
    else sessionStorage.removeItem(key);
  } catch {
    // The hash still carries the route for this tab.
  }
}

export function resetAccountMemory() {
  state.hotelSummary = undefined;
  state.hotelNas = undefined;
  state.recent = [];
  state.online = [];
  state.salesDays = [];
  state.salesSummary = { this_month_total: 0, last_month_total: 0, growth_pct: 0, top_packages: [], partner_monthly_cycles: [] };
  state.notifications = {
    unread_count: 0, items: [], prefs: { notify_low_stock: true, notify_card_login: true, low_stock_pct: 80 }, last_seen_id: 0,
  };
  state.moneySubTab = undefined;
  writeSession(ROUTE_KEY, '');
  seams.resetOrderAlerts().then((reset) => reset && reset()).catch(() => {});
}

export function isDarkTheme() {
  return document.documentElement.getAttribute('data-theme') === 'dark';
}

function setThemeColor(dark) {
  let meta = document.querySelector('meta[name="theme-color"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.setAttribute('name', 'theme-color');
    document.head.append(meta);
  }
  meta.setAttribute('content', dark ? THEME_COLORS.dark : THEME_COLORS.light);
}

const isTextField = (el) => !!el && (el.isContentEditable
  || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT'
  || (el.tagName === 'INPUT' && !['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'].includes(el.type)));

// The kit's overlay host exists while any sheet, dialog or menu is open or closing.
const hasOpenOverlay = () => !!document.querySelector('body > .n-ov');

const sameParams = (a, b) => JSON.stringify(a || {}) === JSON.stringify(b || {});

export function mountShell2(appRoot, services = {}) {
  installCustomSelects();
  const scope = createScope();

  if (lastShellToken !== null && lastShellToken !== state.token) resetAccountMemory();
  lastShellToken = state.token;
  const shellToken = state.token;

  let snapshot = null;
  let menuOrdersCount = 0;
  let menuOrdersEnabled = false;
  let hotelSummary = state.hotelSummary && typeof state.hotelSummary.enabled === 'boolean' ? state.hotelSummary : null;
  let current = { page: '', sub: '', params: {} };
  let pageRun = null;
  let pageSeq = 0;
  let guardPending = false;
  let notifController = null;
  let poll = null;
  let alertsStarted = false;
  let disposed = false;
  const drawn = {};

  const narrowQuery = window.matchMedia(NARROW_QUERY);
  const isNarrow = () => narrowQuery.matches;
  const shellCtx = () => buildShellContext(state.me, { hotelSummary, menuOrdersCount, menuOrdersEnabled });
  const alive = () => !disposed && !scope.disposed;
  const emit = (type, detail) => window.dispatchEvent(new CustomEvent(type, detail === undefined ? undefined : { detail }));

  // ---------------------------------------------------------------- frame
  appRoot.classList.add('is-pos');
  appRoot.classList.toggle('m2', isNarrow());
  appRoot.innerHTML = `
    <div class="n-frame" dir="rtl">
      <aside class="n-side" aria-label="التنقل"><div class="n-side-in" data-zl-region="side"></div></aside>
      <header class="n-mtop" data-zl-region="mtop"></header>
      <main class="n-paper" id="nPaper">
        <div class="n-topbar" data-zl-region="top"></div>
        <div class="n-offline" data-zl-region="offline"></div>
        <section class="n-page" id="nPage">
          <div class="n-page-head-slot" id="nPageHead"></div>
          <div class="n-page-host" id="nPageHost"></div>
        </section>
      </main>
      <nav class="n-dock" aria-label="الأقسام الأساسية" data-zl-region="dock"></nav>
    </div>`;
  const frame = appRoot.firstElementChild;
  const regions = Object.fromEntries([...frame.querySelectorAll('[data-zl-region]')].map((el) => [el.dataset.zlRegion, el]));
  const pageEl = frame.querySelector('#nPage');
  const headSlot = frame.querySelector('#nPageHead');
  let host = frame.querySelector('#nPageHost');
  const paper = frame.querySelector('#nPaper');

  // ---------------------------------------------------------------- navigation drawing
  function badgeMarkup(id, ctx) {
    const count = getBadgeCount(id, state, ctx);
    if (count === 0 || count === '' || count === null) return '';
    const text = String(count);
    return `<span class="n-nav-badge${isUrgentBadge(id, count) ? ' n-urgent' : ''}">${esc(text)}</span>`;
  }

  function venueName() {
    return String(state.me?.venue_name || '').trim() || 'Zellamo';
  }

  function sideMarkup(ctx) {
    const live = routerStatusSummary(state.routers, ctx.isStaff, state.me);
    const groups = getNavGroups(ctx).map((g) => {
      const buttons = g.pages.map((p) => `<button type="button" class="n-nav-b${p.id === current.page ? ' n-on' : ''}" data-n-go="${esc(p.id)}"${p.id === current.page ? ' aria-current="page"' : ''}>${icon(p.icon)}<span class="n-nav-l">${esc(p.title)}</span>${badgeMarkup(p.id, ctx)}</button>`).join('');
      return `<div class="n-nav-g" role="group"${g.group ? ` aria-label="${esc(g.group)}"` : ''}>${g.group ? `<h2 class="n-nav-h">${esc(g.group)}</h2>` : ''}${buttons}</div>`;
    }).join('');
    const dark = isDarkTheme();
    return `<button type="button" class="n-brand" data-n-shell="account" aria-label="الحساب"><span class="n-brand-mark" aria-hidden="true">Z</span><span class="n-brand-t"><b>${esc(venueName())}</b>${liveStatus(live.label, live.status)}</span></button>`
      + `<nav class="n-nav" aria-label="أقسام التطبيق">${groups}<span class="n-nav-ind" aria-hidden="true"></span></nav>`
      + `<button type="button" class="n-nav-b n-side-theme" data-n-shell="theme">${icon(dark ? 'spark' : 'moon')}<span class="n-nav-l">${dark ? 'الوضع الفاتح' : 'الوضع الليلي'}</span></button>`;
  }

  function topMarkup(ctx) {
    const dark = isDarkTheme();
    const unread = Number(state.notifications?.unread_count) > 0;
    return `<button type="button" class="n-find" data-n-shell="find">${icon('search')}<span>عايز تعمل إيه؟</span><kbd>/</kbd></button>`
      + '<div class="n-bar-e">'
      + `<button type="button" class="n-btn n-btn-txt n-help-b" data-n-shell="help">${icon('help')}<span class="n-btn-l">اشرحلي الصفحة</span></button>`
      + iconButton(dark ? 'تفعيل الوضع الفاتح' : 'تفعيل الوضع الليلي', dark ? 'spark' : 'moon', { attrs: { 'data-n-shell': 'theme' } })
      + (ctx.isStaff ? '' : iconButton('الإشعارات', 'bell', { dot: unread, attrs: { 'data-n-shell': 'notifs' } }))
      + `<button type="button" class="n-acct-b" data-n-shell="account">${icon('users')}<span>الحساب</span></button>`
      + '</div>';
  }

  function mobileTopMarkup(ctx) {
    const live = routerStatusSummary(state.routers, ctx.isStaff, state.me);
    const unread = Number(state.notifications?.unread_count) > 0;
    const title = `<b>${esc(venueName())}</b>${liveStatus(live.label, live.status)}`;
    const lead = ctx.isStaff
      ? `<div class="n-mtop-t">${title}</div>`
      : `<button type="button" class="n-mtop-t" data-n-shell="router" aria-label="حالة الراوتر">${title}</button>`;
    return `${lead}<div class="n-mtop-e">`
      + iconButton('بحث', 'search', { attrs: { 'data-n-shell': 'find' } })
      + iconButton('شرح الصفحة', 'help', { attrs: { 'data-n-shell': 'help' } })
      + (ctx.isStaff
        ? iconButton('تسجيل الخروج', 'out', { attrs: { 'data-n-shell': 'logout' } })
        : iconButton('الإشعارات', 'bell', { dot: unread, attrs: { 'data-n-shell': 'notifs' } }))
      + '</div>';
  }

  function dockMarkup(ctx) {
    const dock = getMobileDock(ctx);
    const buttons = dock.map((id) => {
      const meta = resolvePageMeta(id, ctx);
      const on = id === current.page;
      const dot = id === 'orders' && ctx.menuOrdersCount > 0 ? '<span class="n-dock-dot" aria-hidden="true"></span>' : '';
      const label = id === 'orders' && ctx.menuOrdersCount > 0 ? `${meta.shortTitle} (${ctx.menuOrdersCount})` : meta.shortTitle;
      return `<button type="button" class="n-dock-b${on ? ' n-on' : ''}" data-n-go="${esc(id)}"${on ? ' aria-current="page"' : ''} aria-label="${esc(label)}">${icon(meta.icon)}<span>${esc(meta.shortTitle)}</span>${dot}</button>`;
    }).join('');
    const moreOn = !dock.includes(current.page);
    return `${buttons}<button type="button" class="n-dock-b${moreOn ? ' n-on' : ''}" data-n-shell="more"${moreOn ? ' aria-current="page"' : ''}>${icon('more')}<span>المزيد</span></button>`;
  }

  function offlineMarkup() {
    return navigator.onLine === false ? banner(OFFLINE_TEXT, { tone: 'warn', icon: 'warn' }) : '';
  }

  function drawRegion(name, markup) {
    if (drawn[name] === markup) return;
    drawn[name] = markup;
    const el = regions[name];
    const active = document.activeElement;
    let focusKey = null;
    if (active && el.contains(active)) {
      if (active.hasAttribute('data-n-go')) focusKey = `[data-n-go="${CSS.escape(active.getAttribute('data-n-go'))}"]`;
      else if (active.hasAttribute('data-n-shell')) focusKey = `[data-n-shell="${CSS.escape(active.getAttribute('data-n-shell'))}"]`;
    }
    patch(el, markup);
    if (focusKey && document.activeElement !== el.querySelector(focusKey)) el.querySelector(focusKey)?.focus({ preventScroll: true });
  }

  function placeIndicator() {
    const nav = regions.side.querySelector('.n-nav');
    const on = nav && nav.querySelector('.n-nav-b.n-on');
    if (nav) {
      const top = on ? on.getBoundingClientRect().top - nav.getBoundingClientRect().top : 0;
      nav.style.setProperty('--n-ind-y', `${Math.round(top)}px`);
      nav.style.setProperty('--n-ind-h', on ? `${on.offsetHeight}px` : '0px');
      nav.classList.toggle('n-has-ind', !!on);
    }
    const tabs = headSlot.querySelector('.n-subtabs');
    const tab = tabs && tabs.querySelector('[data-n-tab][aria-selected="true"]');
    if (tabs) {
      const box = tabs.getBoundingClientRect();
      const r = tab ? tab.getBoundingClientRect() : null;
      tabs.style.setProperty('--n-tab-x', r ? `${r.left - box.left + tabs.scrollLeft}px` : '0px');
      tabs.style.setProperty('--n-tab-w', r ? `${r.width}px` : '0px');
    }
  }

  function drawNav() {
    if (!alive()) return;
    const ctx = shellCtx();
    drawRegion('side', sideMarkup(ctx));
    drawRegion('top', topMarkup(ctx));
    drawRegion('mtop', mobileTopMarkup(ctx));
    drawRegion('dock', dockMarkup(ctx));
    drawRegion('offline', offlineMarkup());
    requestAnimationFrame(placeIndicator);
  }

  // ---------------------------------------------------------------- page header and sub-tabs
  function subTabsMarkup(meta, sub) {
    const items = meta.subs.map(([value, label]) => ({ value, label }));
    return segmented(items, sub, { label: meta.title });
  }

  function drawPageHead(meta) {
    if (!meta || meta.subs.length <= 1) {
      headSlot.replaceChildren();
      return null;
    }
    headSlot.innerHTML = `<header class="n-page-head"><div class="n-page-head-r"><div class="n-head-t"><h1 tabindex="-1">${esc(meta.title)}</h1><p>${esc(meta.description)}</p></div>${ACTION_PAGES.has(meta.id) ? '<div class="n-page-actions" id="nPageActions"></div>' : ''}</div><div class="n-subtabs" data-zl-subtabs="${esc(meta.id)}">${subTabsMarkup(meta, current.sub)}<span class="n-subtab-ind" aria-hidden="true"></span></div></header>`;
    return headSlot.querySelector('#nPageActions');
  }

  function updateSubTabs() {
    const meta = resolvePageMeta(current.page, shellCtx());
    const bar = headSlot.querySelector('.n-subtabs');
    if (!meta || !bar) return;
    const seg = bar.querySelector('.n-seg, [data-n-tabs]');
    const markup = subTabsMarkup(meta, current.sub);
    if (seg) {
      const tpl = document.createElement('template');
      tpl.innerHTML = markup;
      const fresh = tpl.content.firstElementChild;
      const sameList = [...seg.querySelectorAll('[data-n-tab]')].map((b) => b.dataset.nTab).join('|')
        === [...fresh.querySelectorAll('[data-n-tab]')].map((b) => b.dataset.nTab).join('|');
      if (sameList) {
        for (const b of seg.querySelectorAll('[data-n-tab]')) {
          const on = b.dataset.nTab === current.sub;
          b.setAttribute('aria-selected', String(on));
          b.tabIndex = on ? 0 : -1;
        }
      } else seg.replaceWith(fresh);
    }
    requestAnimationFrame(placeIndicator);
  }

  // ---------------------------------------------------------------- pages
  function disposePage() {
    const run = pageRun;
    pageRun = null;
    if (!run) return;
    run.controller.abort();
    const cleanup = run.cleanup;
    run.cleanup = null;
    if (typeof cleanup === 'function') {
      try {
        cleanup();
      } catch {
        // One page failing to clean up must not keep the next one out.
      }
    }
  }

  function hostBanner(target, message, tone) {
    target.innerHTML = `<div class="n-page-msg" data-zl-page-state="${tone === 'bad' ? 'failed' : 'unavailable'}">${banner(message, { tone, icon: tone === 'bad' ? 'warn' : 'info' })}</div>`;
  }

  async function moduleMissing(id) {
    try {
      const res = await fetch(PAGE_URLS[id], { method: 'HEAD', cache: 'no-store' });
      return res.status === 404;
    } catch {
      return false;
    }
  }

  // Service and browser messages in other languages do not help a user here.
  const userText = (err) => (err && typeof err.message === 'string' && /[\u0600-\u06FF]/.test(err.message) ? err.message : LOAD_FAILED);

  function mountPage({ direction = 0, fresh = true } = {}) {
    if (!alive()) return;
    disposePage();
    const ctx = shellCtx();
    const meta = resolvePageMeta(current.page, ctx);
    document.title = meta ? `${meta.title} · Zellamo` : 'Zellamo';
    const actionsHost = drawPageHead(meta);

    const next = document.createElement('div');
    next.className = 'n-page-host';
    next.id = 'nPageHost';
    host.replaceWith(next);
    host = next;
    pageEl.dataset.page = current.page;
    if (fresh) {
      paper.scrollTop = 0;
      window.scrollTo(0, 0);
      host.classList.add(direction > 0 ? 'n-slide-fwd' : direction < 0 ? 'n-slide-back' : 'n-enter');
    }

    const run = { page: current.page, seq: ++pageSeq, controller: new AbortController(), cleanup: null, subHandler: null, guard: null };
    pageRun = run;
    const target = host;
    const stillCurrent = () => pageRun === run && alive() && target.isConnected;
    const loader = PAGE_LOADERS[current.page];
    if (!loader) {
      hostBanner(target, UNAVAILABLE_PAGE, 'warn');
      return;
    }
    const options = {
      sub: current.sub || null,
      params: current.params || {},
      shellCtx: ctx,
      setSubHandler: (fn) => {
        if (pageRun === run) run.subHandler = typeof fn === 'function' ? fn : null;
      },
      setNavigationGuard: (fn) => {
        if (pageRun === run) run.guard = typeof fn === 'function' ? fn : null;
      },
      navigate,
      signal: run.controller.signal,
    };
    if (actionsHost) options.actionsHost = actionsHost;

    loader().then((mod) => {
      if (!stillCurrent()) return;
      const mount = typeof mod.mount === 'function' ? mod.mount : typeof mod.default === 'function' ? mod.default : null;
      if (!mount) {
        hostBanner(target, UNAVAILABLE_PAGE, 'warn');
        return;
      }
      let result;
      try {
        result = mount(target, appCtx, options);
      } catch (err) {
        if (stillCurrent()) hostBanner(target, userText(err), 'bad');
        return;
      }
      const keep = (cleanup) => {
        if (typeof cleanup !== 'function') return;
        if (pageRun === run) run.cleanup = cleanup;
        else cleanup();
      };
      if (result && typeof result.then === 'function') {
        result.then(keep, (err) => {
          if (stillCurrent()) hostBanner(target, userText(err), 'bad');
        });
      } else keep(result);
    }, async (err) => {
      if (!stillCurrent()) return;
      const missing = await moduleMissing(run.page);
      if (!stillCurrent()) return;
      hostBanner(target, missing ? UNAVAILABLE_PAGE : userText(err), missing ? 'warn' : 'bad');
    });
  }

  // ---------------------------------------------------------------- routes and history
  function writeAddress(route, push) {
    const hash = formatHash(route.page, route.sub);
    if (location.hash !== hash) {
      const url = location.pathname + location.search + hash;
      if (push) {
        // A new entry keeps the page's history state but not an overlay's mark:
        // the overlay belongs to the entry it was opened on.
        const kept = history.state && typeof history.state === 'object' ? { ...history.state } : history.state;
        if (kept && typeof kept === 'object') delete kept.__zlUi2Sheet;
        history.pushState(kept, '', url);
      } else history.replaceState(history.state, '', url);
    }
    writeSession(ROUTE_KEY, formatSavedRoute(route.page, route.sub));
  }

  function applyRoute(next, { params, fromBar = false } = {}) {
    const ctx = shellCtx();
    const from = current;
    const samePage = from.page === next.page;
    const subChanged = from.sub !== next.sub;
    let direction = 0;
    if (samePage && subChanged) {
      const a = subIndex(from.page, from.sub, ctx);
      const b = subIndex(next.page, next.sub, ctx);
      if (a >= 0 && b >= 0) direction = b > a ? 1 : -1;
    }
    const inPlace = samePage && subChanged && !!pageRun?.subHandler && params === undefined;
    let nextParams = from.params;
    if (!inPlace && (!samePage || subChanged || params !== undefined)) {
      if (params !== undefined && params !== null) nextParams = params;
      else if (from.page === 'place' && (next.page === 'menu' || next.page === 'customers')) nextParams = { nasId: state.hotelNas };
      else nextParams = {};
    }
    const remount = !inPlace && (!samePage || subChanged || !sameParams(from.params, nextParams));
    const push = shouldPushHistory(from, next, fromBar);
    current = { page: next.page, sub: next.sub, params: nextParams || {} };
    if (current.page === 'money') state.moneySubTab = current.sub;
    writeAddress(current, push);
    drawNav();
    if (inPlace) {
      updateSubTabs();
      const handler = pageRun.subHandler;
      if (direction) {
        host.classList.remove('n-slide-fwd', 'n-slide-back', 'n-enter');
        void host.offsetWidth;
        host.classList.add(direction > 0 ? 'n-slide-fwd' : 'n-slide-back');
      }
      try {
        handler(current.sub);
      } catch {
        mountPage({ direction });
      }
    } else if (remount) mountPage({ direction });
  }

  // Asks the current page whether it may be left. Returns true, false, or a promise of either.
  function askGuard() {
    const guard = pageRun?.guard;
    if (!guard) return true;
    let answer;
    try {
      answer = guard();
    } catch {
      return false;
    }
    if (answer === null || answer === undefined || answer === true) return true;
    guardPending = true;
    return Promise.resolve(answer).then((ok) => !!ok, () => false).finally(() => {
      guardPending = false;
    });
  }

  function requestRoute(next, opts = {}) {
    if (!alive()) return false;
    const leaving = next.page !== current.page && current.page !== '';
    if (leaving && guardPending) {
      if (opts.fromBar) writeAddress(current, true);
      return false;
    }
    const verdict = leaving ? askGuard() : true;
    const settle = (ok) => {
      if (!alive()) return false;
      if (!ok) {
        if (opts.fromBar) writeAddress(current, true);
        return false;
      }
      applyRoute(next, opts);
      return true;
    };
    return verdict === true || verdict === false ? settle(verdict) : verdict.then(settle);
  }

  function navigate(target, extra = {}) {
    const opts = extra && typeof extra === 'object' ? extra : {};
    let raw = String(target ?? '').trim();
    const tail = opts.sub ?? opts.moneySubTab ?? opts.hsTab;
    if (tail !== undefined && tail !== null && tail !== '') raw = `${raw}/${tail}`;
    const ctx = shellCtx();
    const resolved = resolveRoute(raw, ctx, '');
    const def = getPageDef(resolved.page);
    const subs = def ? def.subs(ctx).map(([id]) => id) : [];
    const sub = opts.sub && subs.includes(opts.sub) ? opts.sub : resolved.sub;
    return requestRoute({ page: resolved.page, sub }, { params: opts.params });
  }

  function onAddressChange() {
    if (!alive()) return;
    const r = resolveRoute(location.hash, shellCtx(), '');
    if (r.page === current.page && r.sub === current.sub) {
      // Old names and odd letter case are rewritten to the canonical address.
      if (location.hash !== formatHash(r.page, r.sub)) writeAddress(current, false);
      return;
    }
    requestRoute({ page: r.page, sub: r.sub }, { fromBar: true });
  }

  // ---------------------------------------------------------------- counters, loaders and the app context
  function syncStats() {
    if (!alive()) return;
    drawNav();
    const t = statTexts(state.stats);
    const write = (selector, text) => {
      for (const el of pageEl.querySelectorAll(selector)) el.textContent = text;
    };
    write('[data-sales]', t.sales);
    write('[data-m2-sales]', t.m2Sales);
    write('[data-cards], [data-m2-cards]', t.cards);
    write('[data-count], [data-m2-online]', t.online);
    emit('zl:stats-updated');
  }

  function syncOrdersTab(answer) {
    if (!alive() || !answer || typeof answer !== 'object') return;
    if (answer.new_count !== undefined && answer.new_count !== null) {
      const n = Math.floor(Number(answer.new_count));
      menuOrdersCount = Number.isFinite(n) && n > 0 ? n : 0;
    }
    if (typeof answer.menu_enabled === 'boolean') menuOrdersEnabled = answer.menu_enabled;
    drawNav();
  }

  function syncHotelTab(summary) {
    if (!alive() || !summary || typeof summary.enabled !== 'boolean') return;
    const changed = !hotelSummary || hotelSummary.enabled !== summary.enabled;
    hotelSummary = summary;
    state.hotelSummary = summary;
    if (changed) drawNav();
  }

  // Answers that arrive after the account changed are dropped.
  const sameSession = () => alive() && state.token === shellToken;

  async function loadRecent() {
    try {
      const res = await api('/cards/recent', { signal: shellSignal });
      if (!sameSession()) return;
      state.recent = Array.isArray(res.items) ? res.items : [];
      emit('zl:recent-updated');
    } catch {
      // Background refresh: the last list stays.
    }
  }

  async function loadOnline() {
    try {
      const res = await api('/online', { signal: shellSignal });
      if (!sameSession()) return;
      state.online = Array.isArray(res.sessions) ? res.sessions : [];
      state.stats.online_count = onlineCount(res, state.stats.online_count);
      syncStats();
    } catch {
      // Background refresh: the last count stays.
    }
  }

  async function loadBundles() {
    const result = await services.fetchBundles(!!state.me?.is_partner);
    if (alive()) {
      emit('zl:bundles-updated');
      if (current.page === 'money') mountPage({ fresh: false });
    }
    return result;
  }

  function checkOrders({ force = false } = {}) {
    if (!state.token || !alive()) return Promise.resolve(snapshot);
    if (poll && !force) return poll.promise;
    if (poll) poll.controller.abort();
    const controller = new AbortController();
    const entry = { controller, promise: null };
    const token = state.token;
    entry.promise = (async () => {
      const results = await fetchOrders(controller.signal, state.me);
      if (controller.signal.aborted || !alive() || state.token !== token) {
        return poll && poll !== entry ? poll.promise : snapshot;
      }
      snapshot = ordersSnapshot(results, snapshot);
      // The first poll that read every list starts the alert memory, even
      // when it found nothing (so the day's first order rings); a poll that
      // failed before that starts nothing.
      const answered = !!(results?.orders?.ok && results?.services?.ok);
      if (answered || alertsStarted) {
        alertsStarted = true;
        const track = await seams.trackAndAlertOrders();
        if (track && alive()) {
          try {
            track(snapshot.orders, snapshot.services);
          } catch {
            // Alerts are a courtesy; the counts below still update.
          }
        }
      }
      if (!alive()) return snapshot;
      syncOrdersTab({ new_count: snapshot.new_count });
      emit('zl:orders-data', snapshot);
      return snapshot;
    })().finally(() => {
      if (poll === entry) poll = null;
    });
    poll = entry;
    return entry.promise;
  }

  function openPanel(id) {
    const key = String(id || '').trim();
    if (key === 'bundles' || key === 'stock') return navigate('cards', { sub: 'stock' });
    if (key === 'store_owner' || key === 'store') return navigate('cards', { sub: 'store' });
    if (key === 'hotspot_studio' || key === 'hotspot') return navigate('portal');
    if (key === 'menu_orders' || key === 'orders') return navigate('orders');
    return false;
  }

  function toggleTheme() {
    const dark = !isDarkTheme();
    document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
    try {
      localStorage.setItem(THEME_KEY, dark ? 'dark' : 'light');
    } catch {
      // The theme then lasts for this page only.
    }
    setThemeColor(dark);
    drawNav();
    for (const sw of pageEl.querySelectorAll('.srow[role="switch"]')) sw.setAttribute('aria-checked', String(dark));
  }

  let loggingOut = false;
  async function logout() {
    if (loggingOut) return;
    loggingOut = true;
    const [resetAlerts, unregister] = await Promise.all([seams.resetOrderAlerts(), seams.unregisterWebPush()]);
    try {
      resetAlerts?.();
    } catch {
      // Alert memory is per page life anyway.
    }
    unmount();
    // The device token and the session are given up on the service while the
    // token is still held; a slow or absent service must not keep the user in.
    const giveUp = Promise.allSettled([
      Promise.resolve().then(() => unregister?.()),
      api('/auth/logout', { method: 'POST', body: {} }),
    ]);
    await Promise.race([giveUp, new Promise((r) => setTimeout(r, 3000))]);
    resetAccountMemory();
    setToken('');
    lastShellToken = '';
    services.showLogin?.();
  }

  const appCtx = {
    cardStatus: new Map(),
    bootSession: services.bootSession,
    showLogin: services.showLogin,
    logout,
    toggleTheme,
    go: (id, extra = {}) => {
      const opts = extra && typeof extra === 'object' ? extra : {};
      if (String(id) === 'settings' && !opts.sub && isNarrow()) return navigate('settings', { ...opts, sub: 'profile' });
      return navigate(id, opts);
    },
    goTab: (id, extra) => navigate(id, extra),
    renderTab: () => emit('zl:stats-updated'),
    openHotspotOrders: () => navigate('orders'),
    getOrdersData: () => snapshot,
    refreshOrdersData: (opts = {}) => checkOrders({ force: !!(opts && opts.force) }),
    openMenu: (nasId, extra = {}) => navigate('menu', { sub: extra?.sub || 'items', params: { nasId, menuAction: extra?.menuAction } }),
    openSettings: () => navigate('settings', { sub: 'profile' }),
    openPanel,
    syncStats,
    syncOrdersTab,
    syncHotelTab,
    loadRecent,
    loadOnline,
    loadBundles,
  };
  window._zlAppCtx = appCtx;

  // ---------------------------------------------------------------- shell actions
  const panelEnv = () => ({
    ctx: shellCtx(),
    current: { ...current },
    navigate,
    toggleTheme,
    logout,
    isDark: isDarkTheme(),
    venueName: venueName(),
    shellAction,
  });

  async function shellAction(name, trigger) {
    if (!alive()) return;
    const env = { ...panelEnv(), trigger };
    switch (name) {
      case 'find': return openCommandPalette(env);
      case 'help': return openHelpSheet(env);
      case 'theme': return toggleTheme();
      case 'more': return openMoreSheet(env);
      case 'router': return openRouterStatusSheet({ navigate, trigger });
      case 'account': return openAccountMenu(env);
      case 'logout': return logout();
      case 'notifs':
        if (notifController && typeof notifController.openCenter === 'function') return notifController.openCenter({ trigger });
        return showUnavailableSheet('الإشعارات', trigger);
      default: return undefined;
    }
  }

  // ---------------------------------------------------------------- listeners
  scope.add(delegate(frame, 'click', '[data-n-go]', (event, el) => {
    event.preventDefault();
    navigate(el.getAttribute('data-n-go'));
  }));
  scope.add(delegate(frame, 'click', '[data-n-shell]', (event, el) => {
    event.preventDefault();
    shellAction(el.getAttribute('data-n-shell'), el);
  }));
  scope.add(delegate(headSlot, 'click', '[data-n-tab]', (event, el) => {
    const sub = el.getAttribute('data-n-tab');
    if (!sub || sub === current.sub) return;
    const keepParams = current.page === 'place' || current.page === 'customers';
    const page = current.page;
    navigate(page, keepParams ? { sub, params: current.params } : { sub });
    headSlot.querySelector(`[data-n-tab="${CSS.escape(sub)}"]`)?.focus({ preventScroll: true });
  }));
  scope.add(delegate(headSlot, 'keydown', '[data-n-tab]', (event, el) => {
    const tabs = [...headSlot.querySelectorAll('[data-n-tab]:not([disabled])')];
    const i = tabs.indexOf(el);
    if (i < 0) return;
    let j = null;
    if (event.key === 'ArrowLeft') j = (i + 1) % tabs.length;
    else if (event.key === 'ArrowRight') j = (i - 1 + tabs.length) % tabs.length;
    else if (event.key === 'Home') j = 0;
    else if (event.key === 'End') j = tabs.length - 1;
    if (j === null) return;
    event.preventDefault();
    event.stopPropagation();
    tabs[j].click();
    tabs[j].focus({ preventScroll: true });
  }));
  scope.listen(document, 'keydown', (event) => {
    if (event.defaultPrevented || event.altKey) return;
    const palette = (event.key === '/' && !event.ctrlKey && !event.metaKey) || ((event.ctrlKey || event.metaKey) && (event.key === 'k' || event.key === 'K'));
    if (!palette || isTextField(event.target) || isTextField(document.activeElement) || hasOpenOverlay()) return;
    event.preventDefault();
    shellAction('find', document.activeElement instanceof HTMLElement ? document.activeElement : null);
  });
  scope.listen(window, 'popstate', () => {
    if (hasOpenOverlay()) return;
    queueMicrotask(onAddressChange);
  });
  scope.listen(window, 'hashchange', onAddressChange);
  scope.listen(narrowQuery, 'change', () => {
    appRoot.classList.toggle('m2', isNarrow());
    drawNav();
  });
  scope.listen(window, 'online', drawNav);
  scope.listen(window, 'offline', drawNav);
  scope.listen(window, 'zl:routers-updated', drawNav);
  scope.listen(window, 'resize', () => requestAnimationFrame(placeIndicator));
  scope.listen(window, 'zl:order-push', () => {
    checkOrders({ force: true });
  });
  const shellSignal = scope.abortController().signal;

  // ---------------------------------------------------------------- unmount
  function unmount() {
    if (disposed) return;
    disposed = true;
    disposePage();
    try {
      notifController?.dispose?.();
    } catch {
      // The controller's own scope ends with the shell's below.
    }
    if (poll) poll.controller.abort();
    try {
      scope.dispose();
    } catch {
      // Every cleanup ran; a failing one must not keep the frame on screen.
    }
    if (window._zlAppCtx === appCtx) window._zlAppCtx = undefined;
    if (frame.isConnected) frame.remove();
  }
  scope.add(() => {
    if (poll) poll.controller.abort();
  });

  // ---------------------------------------------------------------- start
  seams.notificationController().then((create) => {
    if (!create || !alive()) return;
    try {
      notifController = create({
        scope,
        onUnreadChange: () => drawNav(),
        onNavigate: (destination) => navigate(destination),
        getCtx: () => appCtx,
        fetchBundles: services.fetchBundles,
      });
    } catch {
      notifController = null;
    }
  });

  checkOrders();
  scope.interval(() => {
    checkOrders();
  }, POLL_MS);

  const startCtx = shellCtx();
  if (!startCtx.isStaff) {
    loadHotelSummary({ signal: shellSignal }).then((summary) => {
      if (summary && sameSession()) syncHotelTab(summary);
    });
    api('/hotspot-studio/networks', { signal: shellSignal }).then((res) => {
      if (!sameSession()) return;
      const networks = Array.isArray(res.networks) ? res.networks : [];
      if (networks.some((n) => n && n.menu_enabled === true)) syncOrdersTab({ menu_enabled: true });
    }, () => {});
    // Without the notification controller the bell still shows whether
    // anything is unread.
    seams.notificationController().then((create) => {
      if (create || !sameSession()) return;
      api('/notifications', { signal: shellSignal }).then((res) => {
        if (!sameSession()) return;
        const unread = Math.floor(Number(res.unread_count));
        state.notifications.unread_count = Number.isFinite(unread) && unread > 0 ? unread : 0;
        drawNav();
      }, () => {});
    });
  }

  const first = resolveRoute(location.hash, startCtx, readSession(ROUTE_KEY));
  current = { page: first.page, sub: first.sub, params: {} };
  if (current.page === 'money') state.moneySubTab = current.sub;
  writeAddress(current, false);
  setThemeColor(isDarkTheme());
  drawNav();
  mountPage();

  const removeContextMenu = installGlobalContextMenu(frame, {
    go: (route) => navigate(route),
    toggleTheme,
    refresh: () => {
      const retry = [...host.querySelectorAll('[data-n-action]')].find((el) => /retry$/.test(el.getAttribute('data-n-action') || ''));
      if (retry) retry.click();
      else mountPage({ fresh: false });
    },
  });
  if (typeof removeContextMenu === 'function') scope.add(removeContextMenu);

  loadRecent();
  if (current.page === 'money' && current.sub === 'wallet' && !state.bundlesLoaded) loadBundles().catch(() => {});

  return unmount;
}

// The default page for a context, re-exported for callers that only hold the shell.
export { getDefaultPage };
