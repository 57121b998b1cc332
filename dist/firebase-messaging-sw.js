// Push service worker of the browser deployment. It reads the project's
// configuration from its own address and shows pushed messages itself: the
// push payload that Firebase Cloud Messaging delivers is plain JSON, so no
// downloaded SDK code has to run inside the worker. A click opens the
// destination: an outside address in a new window, anything else through the
// application (an open window gets a message; else a new one opens with
// `open_action`).
/* eslint-env serviceworker */
const params = new URL(self.location.href).searchParams;
const cfg = {
  apiKey: params.get('apiKey') || '',
  projectId: params.get('projectId') || '',
  appId: params.get('appId') || '',
  messagingSenderId: params.get('messagingSenderId') || '',
};
cfg.authDomain = params.get('authDomain') || (cfg.projectId ? `${cfg.projectId}.firebaseapp.com` : '');
cfg.storageBucket = params.get('storageBucket') || (cfg.projectId ? `${cfg.projectId}.appspot.com` : '');
const configured = !!(cfg.apiKey && cfg.projectId && cfg.appId && cfg.messagingSenderId);
const ORIGIN = self.location.origin;
const ICON = `${ORIGIN}/img/mark-192.png`;

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function notificationFromPayload(payload) {
  const n = (payload && payload.notification) || {};
  const data = (payload && payload.data && typeof payload.data === 'object') ? payload.data : {};
  const options = { body: String(n.body || data.body || ''), icon: ICON, badge: ICON, dir: 'rtl', lang: 'ar', data };
  const image = n.image || data.image_url;
  if (image && /^https:\/\//i.test(String(image))) options.image = String(image);
  return { title: String(n.title || data.title || 'Zellamo Manager'), options };
}

if (configured) {
  self.addEventListener('push', (event) => {
    let payload = null;
    try {
      payload = event.data ? event.data.json() : null;
    } catch {
      payload = null;
    }
    if (!payload) return;
    const { title, options } = notificationFromPayload(payload);
    event.waitUntil(self.registration.showNotification(title, options));
  });
}

self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  const data = event.notification.data || {};
  const dest = typeof data.action_url === 'string' ? data.action_url.trim() : '';
  if (/^https?:\/\//i.test(dest)) {
    event.waitUntil(self.clients.openWindow(dest));
    return;
  }
  const has = dest && dest !== 'none';
  const target = `${ORIGIN}/app/${has ? `?open_action=${encodeURIComponent(dest)}` : ''}`;
  event.waitUntil((async () => {
    const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    const open = windows.find((w) => new URL(w.url).origin === ORIGIN && w.url.includes('/app'));
    if (open) {
      if (has) open.postMessage({ type: 'zl_open_action', action_url: dest });
      return open.focus();
    }
    return self.clients.openWindow(target);
  })());
});
