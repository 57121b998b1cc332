// The notification centre behind the bell: the service's notification list,
// a 25-second poll with a long-poll beside it that reports new items within
// moments, pop-ups for what arrived while the app was open, the centre sheet
// with its switches, and acting on a notification's destination. Owners only;
// staff keep just the order bell. The kit is loaded when the centre opens, so
// the rules import under Node.
import { state } from '../state.js?v=112';
import { api as defaultApi } from '../api.js?v=112';
import { findSeam } from './seams.js?v=112';

export const POLL_MS = 25000;
export const NO_ID_WAIT_MS = 4000;
export const FAILURE_WAIT_MS = 5000;
export const NOTIFY_ICON = 'img/mark-192.png';
export const BROWSER_PUSH_KEY = 'zl_browser_push';

export const KINDS = Object.freeze({
  menu_order: { tone: 'warn', icon: 'bag', label: 'طلب جديد', cta: 'عرض الطلب' },
  promo: { tone: 'ac', icon: 'star', label: 'عرض', cta: 'عرض التفاصيل' },
  outage: { tone: 'bad', icon: 'bolt', label: 'الشبكة', cta: 'مراجعة الشبكة' },
  update: { tone: 'info', icon: 'bell', label: 'تحديث', cta: 'تحديث الآن' },
  billing: { tone: 'info', icon: 'wallet', label: 'الحساب', cta: 'الحساب والمحفظة' },
  general: { tone: 'info', icon: 'bell', label: 'تنبيه', cta: 'فتح' },
  low_stock: { tone: 'warn', icon: 'tag', label: 'المخزون', cta: 'الباقات والكروت' },
  router_reset: { tone: 'warn', icon: 'router', label: 'الأكسس', cta: 'راجع الأكسس' },
});
const WARN_POPUP = new Set(['low_stock', 'outage', 'router_reset']);
const ORDER_KINDS = new Set(['menu_order', 'hotel_service']);

const HINTS = {
  online: 'المتصلين الآن', devices: 'المتصلين الآن', sales: 'المبيعات', money: 'فلوسي',
  bundles: 'المحفظة والمخزون', stock: 'المحفظة والمخزون', store: 'المتجر الأونلاين', store_owner: 'المتجر الأونلاين',
  hotspot: 'صفحة الدخول', hotspot_studio: 'صفحة الدخول', portal: 'صفحة الدخول',
  net: 'الراوتر والشبكة', router: 'الراوتر والشبكة', menu_orders: 'طلبات المنيو', orders: 'طلبات المنيو',
  settings: 'الإعدادات', account: 'الحساب والمحفظة',
};

export const BUNDLE_MISSING = 'هذه الباقة غير متاحة لحسابك حالياً';
export const BUNDLE_FAILED = 'تعذر تحميل تفاصيل الباقة';

export function kindMeta(kind) {
  return KINDS[kind] || KINDS.general;
}

export function destinationOf(item) {
  const dest = typeof item?.action_url === 'string' ? item.action_url.trim() : '';
  if (dest) return dest;
  return item?.kind === 'router_reset' ? 'router/status' : '';
}

const isWebAddress = (dest) => /^https?:\/\//i.test(dest);

export function destinationHint(dest, kind) {
  const d = String(dest || '').trim();
  if (!d) return '';
  if (/^bundle:/i.test(d)) return 'توليد الباقة';
  if (Object.prototype.hasOwnProperty.call(HINTS, d)) return HINTS[d];
  return kindMeta(kind).cta;
}

// A destination that stays inside the app: a route or one of its sheets. An
// outside address, or anything else carrying a scheme, is not one.
export function isInAppDestination(dest) {
  const d = String(dest || '').trim();
  if (!d || d === 'none') return false;
  if (/^bundle:\d*$/i.test(d) || d === 'account') return true;
  return /^#?\/?[\w-]+(\/[\w-]+)?$/.test(d);
}

function defaultToast(message, kind) {
  import('../ui2/sheets.js?v=112').then(({ toast }) => toast(message, kind)).catch(() => {});
}

async function openBundleSheetFn() {
  try {
    const mod = await import('../pages/cards.js?v=112');
    return typeof mod.openBundleSheet === 'function' ? mod.openBundleSheet : null;
  } catch {
    return null;
  }
}

// Acts on a destination. Outside web addresses open only when the caller says
// they come from the service's own list (`allowExternal`); a destination that
// arrived in the page address or from a worker message is held to in-app ones.
export async function handleNotificationAction(destination, {
  ctx, navigate, fetchBundles, allowExternal = false, toast = defaultToast,
  openWindow = (url) => globalThis.open?.(url, '_blank', 'noopener,noreferrer'),
  accountSheet = () => findSeam('openAccountSheetUI2', 'account', 'money'),
  bundleSheet = openBundleSheetFn,
} = {}) {
  const dest = String(destination ?? '').trim();
  if (!dest || dest === 'none') return false;
  const appCtx = ctx || globalThis._zlAppCtx || null;
  const go = typeof navigate === 'function' ? navigate : (route) => appCtx?.go?.(route);
  if (isWebAddress(dest)) {
    if (!allowExternal) return false;
    openWindow(dest);
    return true;
  }
  if (!allowExternal && !isInAppDestination(dest)) return false;
  if (dest === 'account') {
    const open = await accountSheet();
    if (open) await open({});
    else go('money/wallet');
    return true;
  }
  const bundle = /^bundle:(.*)$/i.exec(dest);
  if (bundle) {
    const id = Math.floor(Number(bundle[1]));
    if (!Number.isFinite(id) || id <= 0) return false;
    try {
      if (!state.bundlesLoaded || !Array.isArray(state.bundles) || !state.bundles.length) {
        if (typeof fetchBundles === 'function') await fetchBundles(!!state.me?.is_partner);
        else if (appCtx?.loadBundles) await appCtx.loadBundles();
      }
    } catch {
      toast(BUNDLE_FAILED, 'warning');
      return false;
    }
    const found = (Array.isArray(state.bundles) ? state.bundles : []).find((b) => Number(b?.id) === id);
    if (!found) {
      toast(BUNDLE_MISSING, 'warning');
      return false;
    }
    const open = await bundleSheet();
    if (open) open(found, appCtx, {});
    else go('cards/stock');
    return true;
  }
  go(dest);
  return true;
}

function readStorage(key) {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function browserPopupAllowed() {
  const N = globalThis.Notification;
  return !!N && N.permission === 'granted' && readStorage(BROWSER_PUSH_KEY) !== '0';
}

function defaultBrowserNotify(item) {
  if (!browserPopupAllowed()) return;
  try {
    const options = { body: String(item.body ?? ''), icon: NOTIFY_ICON, dir: 'rtl', lang: 'ar' };
    if (item.image_url) options.image = String(item.image_url);
    // eslint-disable-next-line no-new
    new globalThis.Notification(String(item.title ?? ''), options);
  } catch {
    // Some browsers notify only from a worker; the toast has shown.
  }
}

const numericId = (item) => {
  const n = Number(item?.id);
  return Number.isFinite(n) ? n : 0;
};

function sleep(ms, signal) {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve();
    const id = setTimeout(resolve, ms);
    signal?.addEventListener('abort', () => {
      clearTimeout(id);
      resolve();
    }, { once: true });
  });
}

function defaultWebPush() {
  return import('../web-push.js?v=112').catch(() => null);
}

export function createNotificationController({
  scope, onUnreadChange, onNavigate, getCtx, fetchBundles,
  api = defaultApi, toast = defaultToast, browserNotify = defaultBrowserNotify, webPush = defaultWebPush,
} = {}) {
  const runId = (Number(globalThis._zlNotifRunId) || 0) + 1;
  globalThis._zlNotifRunId = runId;
  const stop = new AbortController();
  let disposed = false;
  let center = null;

  const owner = () => !!state.token && !state.me?.is_staff;
  const current = () => !disposed && !scope?.disposed && globalThis._zlNotifRunId === runId;

  function popup(item) {
    const title = String(item.title ?? '');
    const body = String(item.body ?? '');
    toast(`${title}: ${body}`, WARN_POPUP.has(item.kind) ? 'warning' : 'info');
    browserNotify(item);
  }

  async function pollNotifications(showToast = false) {
    if (!owner()) return null;
    const token = state.token;
    const res = await api('/notifications', { signal: stop.signal });
    if (state.token !== token || disposed) return null;
    const box = state.notifications;
    const previous = Number(box.last_seen_id) || 0;
    const items = Array.isArray(res.items) ? res.items : [];
    const newest = items.reduce((m, it) => (numericId(it) > numericId(m) ? it : m), items[0]);
    const newestId = numericId(newest);
    if (showToast && newest && newestId > previous && previous > 0 && !newest.is_read) popup(newest);
    const unread = Math.floor(Number(res.unread_count));
    state.notifications = {
      unread_count: Number.isFinite(unread) && unread > 0 ? unread : 0,
      items,
      prefs: res.prefs && typeof res.prefs === 'object' ? res.prefs : box.prefs,
      last_seen_id: Math.max(newestId, Number(state.notifications.last_seen_id) || 0, previous),
    };
    try {
      onUnreadChange?.(state.notifications.unread_count);
    } catch {
      // The bell redraws at the next change.
    }
    return state.notifications;
  }

  async function longPollLoop() {
    while (current() && owner()) {
      const after = Number(state.notifications.last_seen_id) || 0;
      if (after <= 0) {
        await sleep(NO_ID_WAIT_MS, stop.signal);
        continue;
      }
      let res;
      try {
        res = await api(`/notifications/wait?after_id=${encodeURIComponent(after)}`, { signal: stop.signal });
      } catch {
        if (!current()) return;
        await sleep(FAILURE_WAIT_MS, stop.signal);
        continue;
      }
      if (!current() || !owner()) return;
      const items = Array.isArray(res?.items) ? res.items : [];
      if (res?.changed === true && items.length) {
        const newest = items.reduce((m, it) => (numericId(it) > numericId(m) ? it : m), items[0]);
        if (numericId(newest) > (Number(state.notifications.last_seen_id) || 0) && !newest.is_read) popup(newest);
        if (items.some((it) => ORDER_KINDS.has(it?.kind))) {
          globalThis.dispatchEvent?.(new CustomEvent('zl:order-push', { detail: newest }));
        }
        try {
          await pollNotifications(false);
        } catch {
          if (!current()) return;
          await sleep(FAILURE_WAIT_MS, stop.signal);
        }
      }
    }
  }

  function dispose() {
    if (disposed) return;
    disposed = true;
    globalThis._zlNotifRunId = (Number(globalThis._zlNotifRunId) || 0) + 1;
    stop.abort();
    if (center) center.close({ force: true });
    center = null;
  }

  async function navigateTo(dest) {
    const ctx = getCtx?.() || globalThis._zlAppCtx;
    return handleNotificationAction(dest, {
      ctx, navigate: onNavigate, fetchBundles, allowExternal: true, toast,
    });
  }

  async function openCenter({ trigger } = {}) {
    if (center) {
      center.close();
      return null;
    }
    const { openNotificationCenter } = await import('./notifications-center.js?v=112');
    if (center || disposed) return null;
    center = openNotificationCenter({
      trigger,
      poll: () => pollNotifications(false),
      api,
      toast,
      webPush,
      onAct: navigateTo,
      onUnreadChange,
    });
    const mine = center;
    Promise.resolve(mine.closed).finally(() => {
      if (center === mine) center = null;
    });
    return mine;
  }

  scope?.add(dispose);

  if (owner()) {
    (async () => {
      try {
        await pollNotifications(false);
      } catch {
        // The loop waits for the first id anyway.
      }
      if (!current()) return;
      longPollLoop();
      try {
        const push = await webPush();
        if (push?.initWebPush && current()) await push.initWebPush(() => pollNotifications(true).catch(() => {}));
      } catch {
        // Push is optional.
      }
    })();
    scope?.interval(() => {
      if (current()) pollNotifications(true).catch(() => {});
    }, POLL_MS);
  }

  return { openCenter, pollNotifications, dispose, get runId() { return runId; } };
}
