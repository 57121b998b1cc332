// Start-up: decides between the sign-in screen, the setup wizard and the
// shell from the stored token and the service's /me answer.
//
// The screens, the notification actions and the account sheet live in their
// own modules, loaded on demand. A build that lacks one of them says so on
// screen instead of showing something that does not work.
import { state, setToken } from './state.js?v=112';
import { api, setUnauthorizedHandler } from './api.js?v=112';

const appRoot = document.getElementById('appRoot');
let disposeShell = null;
// Each boot and each sign-in screen takes a new number; a boot whose number
// is no longer current has been overtaken and draws nothing.
let generation = 0;

async function optional(load) {
  try {
    return await load();
  } catch {
    return null;
  }
}

const modules = {
  auth: () => optional(() => import('./pages/auth.js?v=112')),
  shell: () => optional(() => import('./shell2.js?v=112')),
  sheets: () => optional(() => import('./ui2/sheets.js?v=112')),
  kit: () => optional(() => import('./ui.js?v=112')),
  notifications: () => optional(() => import('./shell/notifications.js?v=112')),
  cardsData: () => optional(() => import('./pages/cards/data.js?v=112')),
  account: () => optional(() => import('./pages/money/account.js?v=112')),
  money: () => optional(() => import('./pages/money.js?v=112')),
};

// The first of the modules that exports `name`, or null.
async function find(name, ...loaders) {
  for (const load of loaders) {
    const mod = await load();
    if (mod && typeof mod[name] === 'function') return mod[name];
  }
  return null;
}

const UNAVAILABLE = {
  login: 'شاشة تسجيل الدخول مش موجودة في النسخة دي لسه.',
  wizard: 'خطوات تجهيز الحساب مش موجودة في النسخة دي لسه.',
  shell: 'واجهة التطبيق مش موجودة في النسخة دي لسه.',
};

function showUnavailable(screen) {
  appRoot.replaceChildren();
  const box = document.createElement('div');
  box.className = 'zl-unavailable';
  box.dataset.zlUnavailable = screen;
  box.setAttribute('role', 'alert');
  const text = document.createElement('p');
  text.textContent = UNAVAILABLE[screen];
  box.append(text);
  if (screen !== 'login') {
    const out = document.createElement('button');
    out.type = 'button';
    out.className = 'zl-unavailable-out';
    out.textContent = 'تسجيل الخروج';
    out.addEventListener('click', () => {
      setToken('');
      showLogin();
    });
    box.append(out);
  }
  appRoot.append(box);
}

async function toast(message, kind) {
  const show = await find('toast', modules.sheets, modules.kit);
  if (show) {
    show(message, kind);
    return;
  }
  const el = document.getElementById('toast');
  if (!el) return;
  el.textContent = message;
  el.hidden = false;
  setTimeout(() => {
    el.hidden = true;
  }, 4000);
}

function unmountShell() {
  const dispose = disposeShell;
  disposeShell = null;
  if (dispose) {
    try {
      dispose();
    } catch {
      // A shell that fails to clean up must not keep the user out.
    }
  }
}

function leaveShell() {
  unmountShell();
  appRoot.classList.remove('is-pos', 'm2');
}

async function showLogin() {
  const run = ++generation;
  leaveShell();
  const render = await find('renderLoginUI2', modules.auth);
  if (run !== generation) return;
  if (render) render(appRoot, bootSession);
  else showUnavailable('login');
}

// One bundle load at a time for the session: the shell's start, the money page and the boot's
// payment return share the one in flight. A catalogue that failed to load rejects, so the
// shell neither announces new bundles nor remounts the money page (which would ask again).
// `state.bundlesAsked` holds the token the bundles were last asked for, so an automatic load
// asks once per sign-in.
let bundlesFlight = null;

function fetchBundles(partner) {
  if (bundlesFlight && bundlesFlight.token === state.token) return bundlesFlight.promise;
  const entry = { token: state.token, promise: null };
  state.bundlesAsked = state.token;
  entry.promise = (async () => {
    const load = await find('loadBundleData', modules.cardsData);
    if (!load) throw new Error('تحميل باقات الكروت مش موجود في النسخة دي لسه');
    const result = await load(partner);
    if (result && typeof result === 'object' && result.catalog) throw new Error(result.catalog);
    return result;
  })().finally(() => {
    if (bundlesFlight === entry) bundlesFlight = null;
  });
  bundlesFlight = entry;
  return entry.promise;
}

async function handleAction(destination) {
  const handle = await find('handleNotificationAction', modules.notifications);
  if (handle) await handle(destination, { ctx: window._zlAppCtx, fetchBundles });
}

async function openAccountSheet(tab) {
  const open = await find('openAccountSheetUI2', modules.account, modules.money);
  if (open) await open({ tab });
}

// A whole number in the address, or 0.
function wholeNumber(value) {
  const text = String(value ?? '').trim();
  return /^\d+$/.test(text) ? Number(text) : 0;
}

function replaceAddress(hash) {
  history.replaceState(history.state, '', location.pathname + hash);
}

async function verifyTopup(id) {
  const res = await api(`/account/topup/${encodeURIComponent(id)}/verify`);
  if (res.balance !== undefined && res.balance !== null && Number.isFinite(Number(res.balance))) {
    state.stats.balance = Number(res.balance);
    state.bundleBalance = Number(res.balance);
    window._zlAppCtx?.syncStats?.();
  }
  try {
    await window._zlAppCtx?.loadBundles?.();
  } catch {
    // The wallet figures above are already current.
  }
  if (res.paid === true) {
    await toast(`تم تأكيد الدفع عبر كاشير وشحن الرصيد (${res.balance ?? ''} ج.م) ✓`, 'success');
    await openAccountSheet('history');
  } else {
    await toast('لم يكتمل الدفع بعد — يمكنك التحقق أو المحاولة مجدداً', 'warning');
    await openAccountSheet('topup');
  }
}

async function bootSession() {
  const run = ++generation;
  if (!state.token) {
    await showLogin();
    return;
  }
  let res;
  try {
    res = await api('/me');
    if (!res.manager || typeof res.manager !== 'object') throw new Error('no account record');
  } catch {
    // A 401 has already shown the sign-in screen through the handler.
    if (run === generation) await showLogin();
    return;
  }
  if (run !== generation) return;

  state.me = res.manager;
  if (res.stats && typeof res.stats === 'object') {
    state.stats = { sales_today: 0, cards_today: 0, online_count: 0, balance: 0, ...res.stats };
  }
  state.packages = Array.isArray(res.packages) ? res.packages : [];
  state.routers = Array.isArray(res.routers) ? res.routers : [];

  if (state.me.setup_completed !== true) {
    leaveShell();
    state.wizStep = 0;
    const render = await find('renderWizardUI2', modules.auth);
    if (run !== generation) return;
    if (render) render(appRoot, bootSession);
    else showUnavailable('wizard');
    return;
  }

  const params = new URLSearchParams(location.search);
  const topup = wholeNumber(params.get('kashier_topup'));
  const openAction = (params.get('open_action') || '').trim();
  const isStaff = Boolean(state.me.is_staff);
  const paymentReturn = topup > 0 && !isStaff;

  if (paymentReturn) {
    state.moneySubTab = 'wallet';
    try {
      sessionStorage.setItem('zl_last_route', 'money/wallet');
    } catch {
      // The hash below still carries the route.
    }
    replaceAddress('#money/wallet');
  }

  unmountShell();
  const mount = await find('mountShell2', modules.shell);
  if (run !== generation) return;
  if (mount) disposeShell = mount(appRoot, { bootSession, showLogin, fetchBundles });
  else showUnavailable('shell');

  try {
    if (paymentReturn) {
      await verifyTopup(topup);
    } else if (openAction && !isStaff) {
      replaceAddress(location.hash);
      await handleAction(openAction);
    }
  } catch {
    // The payment or the notification is checked again from its own page.
  }
}

function listenToServiceWorker() {
  navigator.serviceWorker.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || data.type !== 'zl_open_action') return;
    const destination = typeof data.action_url === 'string' ? data.action_url.trim() : '';
    if (!destination || !state.token || !state.me || state.me.is_staff) return;
    handleAction(destination).catch(() => {});
  });
}

async function start() {
  if ('serviceWorker' in navigator && location.protocol === 'https:') {
    try {
      navigator.serviceWorker.register('./sw.js').then((reg) => reg.update()).catch(() => {});
    } catch {
      // The web deployment's worker is optional.
    }
  }
  setUnauthorizedHandler(showLogin);
  if ('serviceWorker' in navigator) listenToServiceWorker();
  const install = await find('installCustomSelects', modules.sheets, modules.kit);
  if (install) {
    try {
      install();
    } catch {
      // Native selects still work.
    }
  }
  await bootSession();
}

start();
