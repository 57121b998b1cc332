// Web push through Firebase Cloud Messaging for the browser deployment. The
// SDK is code downloaded at run time, so it is loaded only from the addresses
// of one setting, each with a pinned SHA-384 hash, and runs only after its
// text matched that hash. Without a way to verify (no hash pinned, no
// SubtleCrypto, a mismatch), push counts as unsupported. Every failure here
// is silent; the centre words what the user sees.
import { state } from './state.js?v=112';
import { api as defaultApi } from './api.js?v=112';

export const TOKEN_KEY = 'zl_web_fcm_tok';
export const SW_URL = 'firebase-messaging-sw.js';
export const SW_SCOPE = './firebase-cloud-messaging-push-scope';
export const LABEL_MAX = 75;
const CONFIG_KEYS = ['apiKey', 'authDomain', 'projectId', 'storageBucket', 'messagingSenderId', 'appId'];

// The one setting: where the SDK (version 10.14.1) comes from and what it must
// hash to. A deployment that has checked the files pins their hashes here or
// through the page global; with an empty hash push stays off.
export const PUSH_SDK = Object.freeze({
  version: '10.14.1',
  app: { url: 'https://www.gstatic.com/firebasejs/10.14.1/firebase-app.js', sha384: '' },
  messaging: { url: 'https://www.gstatic.com/firebasejs/10.14.1/firebase-messaging.js', sha384: '' },
});

const hooks = {
  global: () => globalThis,
  api: defaultApi,
  sdkSetting: () => globalThis.__ZELLAMO_PUSH_SDK__ || PUSH_SDK,
};
export function setWebPushHooks(next = {}) {
  Object.assign(hooks, next);
  webConfig = null;
  messagingPromise = null;
  memoryToken = '';
}

let webConfig = null;
let messagingPromise = null;
let memoryToken = '';
let foregroundAttached = false;

function storageGet(key) {
  try {
    return hooks.global().localStorage?.getItem(key) || '';
  } catch {
    return '';
  }
}
function storageSet(key, value) {
  try {
    const ls = hooks.global().localStorage;
    if (value) ls?.setItem(key, value);
    else ls?.removeItem(key);
  } catch {
    // Memory still holds it for this page.
  }
}

export function deviceLabel(userAgent) {
  const ua = typeof userAgent === 'string' && userAgent.trim() ? userAgent.trim() : 'Web Browser';
  return Array.from(ua).slice(0, LABEL_MAX).join('');
}

export function isPushSupported(g = hooks.global()) {
  return !!(g && g.Notification && g.navigator && 'serviceWorker' in g.navigator && g.location?.protocol === 'https:');
}

async function loadWebConfig() {
  if (!webConfig) {
    webConfig = hooks.api('/notifications/web-config').catch(() => ({ enabled: false }));
  }
  return webConfig;
}

const isEnabled = (cfg) => !!(cfg && cfg.enabled === true && cfg.config && typeof cfg.config === 'object' && cfg.vapid_key);

export async function getWebPushState() {
  const g = hooks.global();
  const supported = isPushSupported(g);
  const cfg = supported ? await loadWebConfig() : null;
  return {
    supported,
    enabled: isEnabled(cfg),
    permission: supported ? String(g.Notification.permission || 'default') : 'denied',
    registered: !!(memoryToken || storageGet(TOKEN_KEY)),
  };
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Fetches one module, checks it against its pinned hash (hex or "sha384-" base64)
// and imports the checked text; null when it cannot be verified.
export async function loadVerifiedModule(entry, g = hooks.global()) {
  const pinned = String(entry?.sha384 || '').trim();
  const url = String(entry?.url || '');
  if (!pinned || !/^https:\/\/|^\.{0,2}\//.test(url) || !g.crypto?.subtle || !g.fetch) return null;
  const res = await g.fetch(url, { credentials: 'omit', cache: 'no-store' });
  if (!res.ok) return null;
  const bytes = await res.arrayBuffer();
  const digest = await g.crypto.subtle.digest('SHA-384', bytes);
  const want = pinned.startsWith('sha384-') ? pinned.slice(7) : pinned.toLowerCase();
  const got = pinned.startsWith('sha384-') ? g.btoa(String.fromCharCode(...new Uint8Array(digest))) : hex(digest);
  if (got !== want) return null;
  const blobUrl = g.URL.createObjectURL(new g.Blob([bytes], { type: 'text/javascript' }));
  try {
    return await import(/* @vite-ignore */ blobUrl);
  } finally {
    g.URL.revokeObjectURL(blobUrl);
  }
}

async function messaging(onForeground) {
  const st = await getWebPushState();
  if (!st.supported || !st.enabled) return null;
  messagingPromise ||= (async () => {
    const setting = hooks.sdkSetting();
    const appMod = await loadVerifiedModule(setting.app);
    const msgMod = appMod && await loadVerifiedModule(setting.messaging);
    if (!appMod || !msgMod) return null;
    if (typeof msgMod.isSupported === 'function' && !(await msgMod.isSupported())) return null;
    const cfg = (await loadWebConfig()).config;
    const app = (appMod.getApps?.() || [])[0] || appMod.initializeApp(cfg);
    return { msgMod, instance: msgMod.getMessaging(app) };
  })().catch(() => null);
  const m = await messagingPromise;
  if (m && onForeground && !foregroundAttached) {
    foregroundAttached = true;
    m.msgMod.onMessage(m.instance, () => onForeground());
  }
  return m;
}

async function registerToken(m) {
  const g = hooks.global();
  const cfg = await loadWebConfig();
  const query = new URLSearchParams();
  for (const k of CONFIG_KEYS) query.set(k, String(cfg.config?.[k] ?? ''));
  const registration = await g.navigator.serviceWorker.register(`${SW_URL}?${query}`, { scope: SW_SCOPE });
  const token = await m.msgMod.getToken(m.instance, { vapidKey: cfg.vapid_key, serviceWorkerRegistration: registration });
  if (token && state.token) {
    memoryToken = token;
    storageSet(TOKEN_KEY, token);
    await hooks.api('/notifications/device-token', {
      method: 'POST', body: { token, platform: 'web', device_label: deviceLabel(g.navigator?.userAgent) },
    });
  }
  return token || '';
}

export async function initWebPush(onForeground) {
  try {
    const m = await messaging(onForeground);
    if (m && hooks.global().Notification.permission === 'granted') await registerToken(m);
  } catch {
    // Background set-up fails silently.
  }
}

export async function requestWebPushPermission(onForeground) {
  try {
    const st = await getWebPushState();
    if (!st.supported) return { ok: false, reason: 'unsupported' };
    if (!st.enabled) return { ok: false, reason: 'disabled' };
    const permission = await hooks.global().Notification.requestPermission();
    if (permission !== 'granted') return { ok: false, reason: 'denied' };
    const m = await messaging(onForeground);
    if (!m) return { ok: false, reason: 'unsupported' };
    const token = await registerToken(m);
    return { ok: !!token, token };
  } catch (err) {
    return { ok: false, reason: err?.message || 'error' };
  }
}

export async function unregisterWebPush() {
  const token = memoryToken || storageGet(TOKEN_KEY);
  memoryToken = '';
  storageSet(TOKEN_KEY, '');
  if (!token || !state.token) return;
  try {
    await hooks.api('/notifications/device-token', { method: 'DELETE', body: { token } });
  } catch {
    // The service forgets stale tokens on its own.
  }
}
