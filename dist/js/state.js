// The one shared application state object. Every module holds it by
// reference; nothing copies it.
export const TOKEN_KEY = 'zl_saas_token';

// Storage can be missing (Node) or throw (private modes, quotas): the app
// then runs with defaults and a session that lasts while the page is open.
function storage() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
}

function readToken() {
  try {
    return storage()?.getItem(TOKEN_KEY) || '';
  } catch {
    return '';
  }
}

export const state = {
  token: readToken(),
  me: null,
  stats: { sales_today: 0, cards_today: 0, online_count: 0, balance: 0 },
  packages: [],
  bundles: [],
  bundleOrders: [],
  bundleBalance: 0,
  bundleAccount: { role: 'reseller', credit_limit: 0, tier_discount_pct: 0, free_bundle_gen: false, mgr_overrides: {} },
  partnerSummary: null,
  routers: [],
  recent: [],
  online: [],
  salesDays: [],
  salesSummary: { this_month_total: 0, last_month_total: 0, growth_pct: 0, top_packages: [], partner_monthly_cycles: [] },
  notifications: {
    unread_count: 0,
    items: [],
    prefs: { notify_low_stock: true, notify_card_login: true, low_stock_pct: 80 },
    last_seen_id: 0,
  },
  wizStep: 0,
  wizRouter: 'mikrotik',
  wizNasIp: '',
  lastSetupCmd: '',
};

// A different token is a different account: its bundle, partner and online
// caches are emptied before the first call of the new session.
export function setToken(token) {
  const next = token ? String(token) : '';
  if (next !== state.token) {
    state.bundles = [];
    state.bundleOrders = [];
    state.bundlesLoaded = false;
    state.bundleBalance = 0;
    state.bundleAccount = null;
    state.partnerSummary = null;
    state.online = [];
  }
  state.token = next;
  try {
    const store = storage();
    if (next) store?.setItem(TOKEN_KEY, next);
    else store?.removeItem(TOKEN_KEY);
  } catch {
    // The session then lasts only while the page is open.
  }
}
