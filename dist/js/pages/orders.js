// The orders page: the live board of menu orders and service requests (`live`, the default)
// and, in modules of their own, the reviews and the sales reports. The page works from the
// shell's order snapshot (the five-second poll), patches its own copy after a change and asks
// the shell to poll again; it reads the lists itself only when there is no shell poller.
import { state } from '../state.js?v=112';
import { api } from '../api.js?v=112';
import { raw, button, empty, errorState, loading, pageHeader } from '../ui2/components.js?v=112';
import { patch, formatMoney } from '../ui2/helpers.js?v=112';
import { confirmDialog, toast } from '../ui2/sheets.js?v=112';
import { resolvePageMeta } from '../shell/nav.js?v=112';
import { managePage, isUncertain } from './manage.js?v=112';
import { idPart } from './place/shared.js?v=112';
import {
  fetchOrders, ordersSnapshot, normalizeOrders, orderKey, orderPlace, orderTotal, seenOrders,
} from './orders/data.js?v=112';
import { liveOrdersView, settleCache, COLUMN_PAGE } from './orders/views.js?v=112';
import { printOrderTicket } from './orders/print.js?v=112';
import {
  autoPrintEnabled, openOrderSettings, openOrderTicket, openPrepSheet, openDriverAssignment, orderDetails, openHistory,
} from './orders/sheets.js?v=112';

export const BUSY_TEXT = 'بنحدّث الطلب دلوقتي';
export const CHANGED_TEXT = 'حالة الطلب اتحدّثت';
export const CHANGE_UNCERTAIN = 'راجع حالة الطلب قبل ما تكرّر التحديث.';
export const CHANGE_FAILED = 'التحديث ما تمّش';
const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const LOAD_FAILED = 'الجزء ده ما اتحمّلش';

const SUB_VIEWS = {
  reviews: { url: './orders/reviews.js?v=112', name: 'mountReviews' },
  reports: { url: './orders/reports.js?v=112', name: 'mountReports' },
};

async function loadModule(url) {
  try {
    return { module: await import(url) };
  } catch {
    let missing = false;
    try {
      missing = (await fetch(new URL(url, import.meta.url), { method: 'HEAD', cache: 'no-store' })).status === 404;
    } catch {
      missing = false;
    }
    return { module: null, missing };
  }
}

const positive = (v) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

// A key with a value after it ("menu:12:preparing") → [key, value]; ids may hold colons.
function splitValue(id) {
  const at = id.lastIndexOf(':');
  return at > 0 ? [id.slice(0, at), id.slice(at + 1)] : [id, ''];
}

export function mount(host, ctx = {}, options = {}) {
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const shellCtx = options.shellCtx || {};
  const venue = shellCtx.venue || 'cafe';
  const isOwner = !shellCtx.isStaff && !state.me?.is_staff;
  const hasPoller = typeof ctx.refreshOrdersData === 'function';
  const view = {
    source: null, // the shell's snapshot object, never changed here
    snapshot: null, // the page's copy
    list: [],
    stage: 'active',
    kind: 'all',
    busy: new Set(),
    seen: new Set(),
    seenStarted: false,
    refreshing: false,
    shown: {}, // cards drawn per board column beyond the first page
    cards: new Map(), // card markup by order, kept between draws
  };
  const listeners = new Set();
  let liveEl = null;
  let headEl = null;

  const entry = (key) => view.list.find((e) => orderKey(e) === key) || null;

  function notify() {
    for (const fn of [...listeners]) {
      try {
        fn();
      } catch {
        // One sheet failing to redraw must not stop the others.
      }
    }
  }

  function draw() {
    if (!page.alive || !liveEl) return;
    if (!view.snapshot) {
      patch(liveEl, loading({ label: 'بنحمّل الطلبات' }));
      return;
    }
    const error = [view.snapshot.ordersError, view.snapshot.servicesError].filter(Boolean).join('، ');
    patch(liveEl, liveOrdersView(view.list, { stage: view.stage, kind: view.kind, venue, now: Date.now(), busy: view.busy, error, shown: view.shown, cache: view.cards }));
    settleCache(view.cards);
  }

  function redraw() {
    draw();
    notify();
  }

  function apply(snapshot) {
    if (!snapshot || typeof snapshot !== 'object' || snapshot === view.source || page.scope.disposed) return;
    view.source = snapshot;
    view.snapshot = { ...snapshot, orders: [...(snapshot.orders || [])], services: [...(snapshot.services || [])] };
    view.list = normalizeOrders(view.snapshot);
    const { seen, fresh } = seenOrders(view.seen, view.snapshot.orders, { first: !view.seenStarted });
    view.seen = seen;
    view.seenStarted = true;
    if (fresh.length && autoPrintEnabled()) for (const order of fresh) printOrderTicket(order, { copy: 'customer', count: 1 });
    redraw();
  }

  // Puts a change the service confirmed into the page's copy at once.
  function patchEntry(target, fields) {
    const listName = target.kind === 'svc' ? 'services' : 'orders';
    view.snapshot = {
      ...view.snapshot,
      [listName]: view.snapshot[listName].map((x) => (x && String(x.id) === String(target.id) ? { ...x, ...fields } : x)),
    };
    view.list = normalizeOrders(view.snapshot);
  }

  async function fetchSelf() {
    const controller = page.scope.abortController();
    const results = await fetchOrders(controller.signal, state.me);
    if (controller.signal.aborted) return null;
    const next = ordersSnapshot(results, view.snapshot);
    try {
      const { trackAndAlertOrders } = await import('../alerts.js?v=112');
      trackAndAlertOrders(next.orders, next.services);
    } catch {
      // Alerts are a courtesy.
    }
    ctx.syncOrdersTab?.({ new_count: next.new_count });
    return next;
  }

  async function refresh({ force = true } = {}) {
    if (page.scope.disposed) return;
    view.refreshing = true;
    drawHead();
    try {
      const next = hasPoller ? await ctx.refreshOrdersData({ force }) : await fetchSelf();
      if (next) apply(next);
    } catch {
      // Background work fails silently; the error banner comes from the snapshot.
    } finally {
      view.refreshing = false;
      drawHead();
    }
  }

  // One change per entry at a time. Resolves true when the service took it; a failure is
  // shown as a toast, or thrown when the caller shows it itself (`quiet`).
  async function change(target, status, extra = {}, trigger = null, { quiet = false } = {}) {
    const key = orderKey(target);
    const fail = (message) => {
      if (quiet) throw new Error(message);
      toast(message, 'error');
      return false;
    };
    if (view.busy.has(key)) return fail(BUSY_TEXT);
    view.busy.add(key);
    if (trigger) trigger.disabled = true;
    redraw();
    try {
      const path = target.kind === 'svc' ? `/hotel/service-requests/${idPart(target.id)}` : `/menu-orders/${idPart(target.id)}`;
      const res = await api(path, { method: 'PUT', body: { status, ...extra } });
      if (page.scope.disposed) return true;
      const fields = { status: typeof res.status === 'string' && res.status ? res.status : status };
      if (positive(res.prep_minutes)) fields.prep_minutes = positive(res.prep_minutes);
      if (positive(res.points_earned)) fields.points_earned = positive(res.points_earned);
      patchEntry(target, fields);
      toast(CHANGED_TEXT, 'success');
      refresh({ force: true });
      return true;
    } catch (err) {
      if (isUncertain(err)) {
        refresh({ force: true });
        return fail(CHANGE_UNCERTAIN);
      }
      return fail(err && typeof err.message === 'string' && err.message ? err.message : CHANGE_FAILED);
    } finally {
      view.busy.delete(key);
      if (trigger && trigger.isConnected) trigger.disabled = false;
      redraw();
    }
  }

  async function cancel(target, trigger) {
    const who = (target.customer_name && String(target.customer_name).trim()) || orderPlace(target, venue);
    const total = orderTotal(target);
    const message = `متأكد إنك عايز تلغي الطلب${who ? ` (${who})` : ''}${total > 0 ? ` بقيمة ${formatMoney(total)}` : ''}؟`;
    const yes = await confirmDialog({ title: 'تأكيد إلغاء الطلب', message, confirmLabel: 'أيوه، الغي الطلب', cancelLabel: 'تراجع', trigger });
    if (yes && !page.scope.disposed) await change(target, 'cancelled', {}, trigger);
  }

  const sheetHost = {
    scope: page.scope,
    venue,
    isOwner,
    entry,
    busy: (key) => view.busy.has(key),
    list: () => view.list,
    change,
    refresh,
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    openMenu: (extra) => {
      const network = view.list.find((e) => e.kind === 'menu' && e.nas_id !== undefined)?.nas_id;
      if (typeof ctx.openMenu === 'function') return ctx.openMenu(network, extra);
      return ctx.go?.('menu', { sub: extra.sub, params: { nasId: network, menuAction: extra.menuAction } });
    },
    action: (name, node) => act(name, node),
  };

  function act(action, node) {
    const id = node.getAttribute('data-n-id') || '';
    switch (action) {
      case 'order-open':
        return orderDetails(id, sheetHost, { trigger: node });
      case 'order-status': {
        const [key, status] = splitValue(id);
        const target = entry(key);
        return target && status ? change(target, status, {}, node) : undefined;
      }
      case 'order-prep': {
        const [key, minutes] = splitValue(id);
        const target = entry(key);
        return target ? change(target, 'preparing', { prep_minutes: Number(minutes) }, node) : undefined;
      }
      case 'order-prep-custom': {
        const target = entry(id);
        return target ? openPrepSheet(target, sheetHost, { trigger: node }) : undefined;
      }
      case 'order-driver': {
        const target = entry(id);
        return target ? openDriverAssignment(target, sheetHost, { trigger: node }) : undefined;
      }
      case 'order-print': {
        const target = entry(id);
        return target ? openOrderTicket(target, sheetHost, { trigger: node }) : undefined;
      }
      case 'order-cancel': {
        const target = entry(id);
        return target ? cancel(target, node) : undefined;
      }
      case 'order-stage':
        view.stage = id || 'active';
        return draw();
      case 'order-more':
        view.shown = { ...view.shown, [id]: Math.max(COLUMN_PAGE, view.shown[id] || 0) + COLUMN_PAGE };
        return draw();
      case 'order-kind':
        view.kind = id || 'all';
        return draw();
      case 'orders-retry':
      case 'orders-refresh':
        return refresh({ force: true });
      case 'orders-history':
        return openHistory(sheetHost, { trigger: node });
      case 'orders-settings':
        return openOrderSettings(sheetHost, { trigger: node });
      default:
        return undefined;
    }
  }

  function headButtons() {
    return button('المنتهية والملغية', { variant: 'out', size: 'sm', icon: 'clock', attrs: { 'data-n-action': 'orders-history' } })
      + button('الصوت والطباعة', { variant: 'out', size: 'sm', icon: 'bell', attrs: { 'data-n-action': 'orders-settings' } })
      + button(view.refreshing ? 'بنحدّث…' : 'حدّث', { variant: 'out', size: 'sm', icon: 'undo', disabled: view.refreshing, attrs: { 'data-n-action': 'orders-refresh', 'aria-busy': String(view.refreshing) } });
  }

  function drawHead() {
    if (!page.alive || !headEl) return;
    patch(headEl, headButtons());
  }

  function mountLive() {
    if (page.actionsHost) {
      headEl = document.createElement('div');
      headEl.className = 'n-actions';
      headEl.dataset.ordHead = '';
      page.actionsHost.replaceChildren(headEl);
      page.scope.add(() => headEl.remove());
    } else {
      // Kitchen and housekeeping have no header slot: the page heads itself.
      const meta = resolvePageMeta('orders', shellCtx);
      const top = document.createElement('div');
      top.innerHTML = pageHeader(meta ? meta.title : 'الطلبات', meta ? meta.description : '', raw('<div class="n-actions" data-ord-head></div>'));
      page.view.appendChild(top.firstElementChild || top);
      headEl = page.view.querySelector('[data-ord-head]');
    }
    liveEl = document.createElement('div');
    liveEl.className = 'n-stack n-ord-page';
    liveEl.dataset.ordPage = '';
    page.view.appendChild(liveEl);
    drawHead();
    page.actions(act);
    page.scope.listen(window, 'zl:orders-data', (event) => apply(event.detail));
    const first = hasPoller && typeof ctx.getOrdersData === 'function' ? ctx.getOrdersData() : null;
    if (first) apply(first);
    else draw();
    if (!first) refresh({ force: false });
    if (!hasPoller) page.scope.interval(() => refresh({ force: true }), 5000);
  }

  function mountSub(sub) {
    const spec = SUB_VIEWS[sub];
    const run = async () => {
      page.view.innerHTML = loading();
      const { module, missing } = await loadModule(spec.url);
      if (!page.alive) return;
      const fn = module && typeof module[spec.name] === 'function' ? module[spec.name] : null;
      if (fn) {
        page.view.replaceChildren();
        fn(page, ctx, { ...sheetHost, shellCtx, apply, refresh });
      } else if (module || missing) {
        page.view.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
      } else {
        page.view.innerHTML = errorState(LOAD_FAILED, { retry: 'orders-sub-retry' });
      }
    };
    page.actions((action) => {
      if (action === 'orders-sub-retry') run();
    });
    run();
  }

  if (SUB_VIEWS[options.sub]) mountSub(options.sub);
  else mountLive();
  return () => page.scope.dispose();
}
