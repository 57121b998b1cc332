// Modules the shell uses but other parts of the app provide (notifications,
// order alerts, push, the account and settings sheets, router sheets). Each
// is looked up on first use; a build without it gets null, and the shell
// shows its "not available" state instead of anything pretended.

import { findExport } from '../ui2/helpers.js?v=112';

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
export function findSeam(name, ...keys) {
  return findExport(name, ...keys.map((key) => () => load(key, LOADERS[key])));
}

export const seams = {
  notificationController: () => findSeam('createNotificationController', 'notifications'),
  trackAndAlertOrders: () => findSeam('trackAndAlertOrders', 'alerts'),
  resetOrderAlerts: () => findSeam('resetOrderAlerts', 'alerts'),
  unregisterWebPush: () => findSeam('unregisterWebPush', 'webPush'),
  accountSheet: () => findSeam('openAccountSheetUI2', 'account', 'money'),
  profileSheet: () => findSeam('openProfileEditSheetUI2', 'settings'),
  passwordSheet: () => findSeam('openPasswordSheetUI2', 'settings'),
  supportSheet: () => findSeam('openSupportSheetUI2', 'support', 'settings'),
  routerName: () => findSeam('routerName', 'routerData'),
  routerDetails: () => findSeam('routerDetails', 'routerData'),
  routerTelemetry: () => findSeam('openRouterTelemetry', 'routerTelemetry', 'router'),
  routerWifi: () => findSeam('openRouterWifi', 'routerWifi', 'router'),
};
