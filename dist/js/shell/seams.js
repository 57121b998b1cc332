// Modules the shell uses but other parts of the app provide (notifications,
// order alerts, push, the account and settings sheets, router sheets). Each
// is looked up on first use; a build without it gets null, and the shell
// shows its "not available" state instead of anything pretended.

const cache = new Map();

function load(key, loader) {
  if (!cache.has(key)) cache.set(key, loader().catch(() => null));
  return cache.get(key);
}

const LOADERS = {
  notifications: () => import('./notifications.js?v=112'),
  alerts: () => import('../alerts.js?v=112'),
  webPush: () => import('../web-push.js?v=112'),
  account: () => import('../pages/money/account.js?v=112'),
  money: () => import('../pages/money.js?v=112'),
  settings: () => import('../pages/settings.js?v=112'),
  support: () => import('../pages/settings/support.js?v=112'),
  routerData: () => import('../pages/router/data.js?v=112'),
  router: () => import('../pages/router.js?v=112'),
  routerTelemetry: () => import('../pages/router/telemetry.js?v=112'),
  routerWifi: () => import('../pages/router/wifi.js?v=112'),
};

// The first of the named modules that exports `name` as a function, or null.
export async function findExport(name, ...keys) {
  for (const key of keys) {
    const mod = await load(key, LOADERS[key]);
    if (mod && typeof mod[name] === 'function') return mod[name];
  }
  return null;
}

export const seams = {
  notificationController: () => findExport('createNotificationController', 'notifications'),
  trackAndAlertOrders: () => findExport('trackAndAlertOrders', 'alerts'),
  resetOrderAlerts: () => findExport('resetOrderAlerts', 'alerts'),
  unregisterWebPush: () => findExport('unregisterWebPush', 'webPush'),
  accountSheet: () => findExport('openAccountSheetUI2', 'account', 'money'),
  profileSheet: () => findExport('openProfileEditSheetUI2', 'settings'),
  passwordSheet: () => findExport('openPasswordSheetUI2', 'settings'),
  supportSheet: () => findExport('openSupportSheetUI2', 'support', 'settings'),
  routerName: () => findExport('routerName', 'routerData'),
  routerDetails: () => findExport('routerDetails', 'routerData'),
  routerTelemetry: () => findExport('openRouterTelemetry', 'routerTelemetry', 'router'),
  routerWifi: () => findExport('openRouterWifi', 'routerWifi', 'router'),
};
