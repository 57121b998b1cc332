// Local order alerts: the bell, the toast and the browser notification raised
// when the order poll finds orders or service requests that were not there
// before. The memory of seen orders lives for the page life and is cleared at
// sign-out (and when another account signs in). Nothing touches the browser at
// import, so the rules run under Node with stubbed hooks.

export const SOUND_KEY = 'zl_order_sound';
export const BROWSER_PUSH_KEY = 'zl_browser_push';
export const NOTIFY_ICON = 'img/mark-192.png';
export const ORDER_NOTIFY_TITLE = 'Zellamo — تنبيه فوري';
const URGENT = new Set(['waiter', 'bill', 'feedback']);

const NOTES = {
  urgent: [[880, 0, 0.14], [1174.66, 0.16, 0.14], [1396.91, 0.32, 0.28], [1396.91, 0.64, 0.28]],
  menu: [[659.25, 0, 0.16], [987.77, 0.18, 0.32]],
  other: [[783.99, 0, 0.24]],
};
const LEAD = 0.02;
const PEAK = 0.28;
const FLOOR = 0.001;

// Module memory of the page life.
const seen = new Set();
let initialised = false;
let audioCtx = null;
let primed = false;

// Replaceable in tests: where toasts go and where the browser lives.
const hooks = {
  toast: null,
  global: () => globalThis,
};

export function setAlertHooks(next = {}) {
  // Another browser world brings its own audio.
  if (next.global && next.global !== hooks.global) {
    audioCtx = null;
    primed = false;
  }
  Object.assign(hooks, next);
}

function storageGet(key) {
  try {
    return hooks.global().localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function storageSet(key, value) {
  try {
    hooks.global().localStorage?.setItem(key, value);
  } catch {
    // The choice then lasts for this page only.
  }
}

async function showToast(message, kind) {
  try {
    if (hooks.toast) return hooks.toast(message, kind);
    const { toast } = await import('./ui2/sheets.js?v=112');
    toast(message, kind);
  } catch {
    // A toast is a courtesy.
  }
  return undefined;
}

export function isSoundEnabled() {
  return storageGet(SOUND_KEY) !== '0';
}

export function browserNotificationsAllowed() {
  const g = hooks.global();
  const N = g.Notification;
  return !!N && N.permission === 'granted' && storageGet(BROWSER_PUSH_KEY) !== '0';
}

function audioCtor() {
  const g = hooks.global();
  return g.AudioContext || g.webkitAudioContext || null;
}

function ensureAudio() {
  const Ctor = audioCtor();
  if (!Ctor) return null;
  try {
    if (!audioCtx) audioCtx = new Ctor();
    if (audioCtx.state === 'suspended' && typeof audioCtx.resume === 'function') audioCtx.resume().catch(() => {});
  } catch {
    audioCtx = null;
  }
  return audioCtx;
}

// Browsers let audio start only after a user gesture: the context is made
// (or resumed) on the first pointer or key press of the page.
function primeAudioOnGesture() {
  if (primed) return;
  const g = hooks.global();
  if (!g || typeof g.addEventListener !== 'function') return;
  primed = true;
  const once = () => {
    g.removeEventListener('pointerdown', once, true);
    g.removeEventListener('keydown', once, true);
    ensureAudio();
  };
  g.addEventListener('pointerdown', once, true);
  g.addEventListener('keydown', once, true);
}

export function setSoundEnabled(on) {
  storageSet(SOUND_KEY, on ? '1' : '0');
  if (on) ensureAudio();
}

// The notes of a bell kind: [frequency Hz, start s, length s].
export function bellNotes(kind = 'menu') {
  if (URGENT.has(kind)) return NOTES.urgent;
  if (kind === 'menu') return NOTES.menu;
  return NOTES.other;
}

export function playOrderBell(kind = 'menu') {
  if (!isSoundEnabled()) return false;
  const ctx = ensureAudio();
  if (!ctx) return false;
  try {
    const t0 = ctx.currentTime + LEAD;
    for (const [freq, start, length] of bellNotes(kind)) {
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.type = 'triangle';
      osc.frequency.setValueAtTime(freq, t0 + start);
      gain.gain.setValueAtTime(FLOOR, t0 + start);
      gain.gain.exponentialRampToValueAtTime(PEAK, t0 + start + 0.02);
      gain.gain.exponentialRampToValueAtTime(FLOOR, t0 + start + length);
      osc.connect(gain);
      gain.connect(ctx.destination);
      osc.start(t0 + start);
      osc.stop(t0 + start + length + 0.02);
    }
    return true;
  } catch {
    return false;
  }
}

const categoryOf = (item) => String(item?.category || item?.service_key || '').trim().toLowerCase();
const hasId = (item) => item && item.id !== undefined && item.id !== null && String(item.id) !== '';

function placeOf(item) {
  const label = String(item?.table_label ?? '').trim();
  if (label) return label;
  const room = String(item?.room_code ?? '').trim();
  return room ? `طاولة / غرفة ${room}` : '';
}

// Marks every order and request as seen and answers the new ones, or null
// on the first call of the page life (orders already waiting make no sound).
export function collectOrderNews(orders, services) {
  const news = [];
  const walk = (list, prefix) => {
    for (const item of Array.isArray(list) ? list : []) {
      if (!hasId(item)) continue;
      const key = `${prefix}:${item.id}`;
      if (seen.has(key)) continue;
      seen.add(key);
      if (item.status === 'new') news.push({ prefix, item });
    }
  };
  walk(orders, 'menu');
  walk(services, 'svc');
  if (!initialised) {
    initialised = true;
    return null;
  }
  return news;
}

// What one alert says and plays for the news of one poll.
export function describeOrderNews(news) {
  if (!news || !news.length) return null;
  const urgent = news.find((n) => n.prefix === 'svc' && URGENT.has(categoryOf(n.item))) || null;
  const picked = urgent || news[0];
  const bell = urgent ? (categoryOf(urgent.item) || 'waiter') : picked.prefix === 'menu' ? 'menu' : 'default';
  const place = placeOf(picked.item);
  const base = picked.prefix === 'menu' ? 'طلب منيو جديد' : (String(picked.item.title ?? '').trim() || 'طلب خدمة جديد');
  const title = place ? `${base} — ${place}` : base;
  const body = news.length > 1 ? `يوجد ${news.length} طلبات جديدة في الانتظار` : title;
  // The kind is in the tag: menu order 12 and service request 12 are two alerts.
  return { bell, title, body, urgent: !!urgent, tag: `zl-order-${picked.prefix}-${picked.item.id}` };
}

export function trackAndAlertOrders(orders, services) {
  primeAudioOnGesture();
  const alert = describeOrderNews(collectOrderNews(orders, services));
  if (!alert) return null;
  playOrderBell(alert.bell);
  showToast(`🔔 ${alert.title}`, alert.urgent ? 'warning' : 'info');
  if (browserNotificationsAllowed()) {
    try {
      const N = hooks.global().Notification;
      // eslint-disable-next-line no-new
      new N(ORDER_NOTIFY_TITLE, { body: alert.body, icon: NOTIFY_ICON, dir: 'rtl', lang: 'ar', tag: alert.tag });
    } catch {
      // Some browsers only notify from a service worker; the toast has shown.
    }
  }
  return alert;
}

export function resetOrderAlerts() {
  seen.clear();
  initialised = false;
}
