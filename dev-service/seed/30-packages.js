// Packages, their stock and the bundle catalogue: what the cards pages read.
//
// Builds on the packages of 00-accounts.js: fills in their limit rule, adds a data package to
// the café, gives some owners a default speed, and turns each package's declared stock into
// real cards (one batch per package), after which the cards alone say what is in stock.
// Adds the `catalog` owner, a cyber café with 60 packages (enough to page through), the bundle
// catalogue (`store.bundles`), the batches (`store.bundleOrders`) and the partner's
// accounting summary (`store.partnerSummaries`).
import { hostile } from '../lib/hostile.js';
import { makeCards } from '../lib/stock.js';
import { SEED_PASSWORD } from './00-accounts.js';
import { wallClock } from './20-shell.js';

const HOUR = 3600_000;
const DAY = 24 * HOUR;

export const CATALOG_OWNER = {
  id: 13, username: 'catalog', venue_type: 'cyber', venue_name: 'سايبر الجامعة', owner_name: 'حسام الدين', balance: 60,
};

// owner id → default speed fields of the manager record
const SPEEDS = {
  1: { default_speed_preset: 'fast', default_down_mbps: 10, default_up_mbps: 4 },
  3: { default_speed_preset: '', default_down_mbps: 25, default_up_mbps: 10 },
  4: { default_speed_preset: '', default_down_mbps: 7, default_up_mbps: 3 },
  13: { default_speed_preset: 'eco', default_down_mbps: 5, default_up_mbps: 2 },
};

const CAFE_DATA_PACKAGE = {
  name: 'باقة 5 جيجا', price: 30, stock: 0, limit_type: 'quota', quota_mb: 5120,
  duration_value: 1, duration_unit: 'day', down_mbps: 10, up_mbps: 4,
};

// The 60 packages of the cyber café: every duration at several speeds, a few data packages,
// stocks from sold out to plenty.
const CATALOG_DURATIONS = [
  [30, 'minute', 'نص ساعة', 3], [1, 'hour', 'ساعة', 5], [2, 'hour', 'ساعتين', 8], [3, 'hour', '3 ساعات', 10],
  [6, 'hour', '6 ساعات', 15], [12, 'hour', '12 ساعة', 20], [1, 'day', 'يوم', 25], [3, 'day', '3 أيام', 60],
  [1, 'week', 'أسبوع', 75], [2, 'week', 'أسبوعين', 140], [1, 'month', 'شهر', 200], [3, 'month', '3 شهور', 550],
];
const CATALOG_SPEEDS = [['عادي', 5, 2, 1], ['سريع', 10, 4, 1.4], ['ألعاب', 25, 10, 2], ['VIP', 50, 20, 3]];
const CATALOG_QUOTAS = [[2, 15], [5, 30], [10, 55], [20, 100], [50, 220], [100, 400], [200, 700], [500, 1500], [1000, 2500], [2000, 4000], [3000, 5500], [5000, 8000]];
const STOCK_STEPS = [0, 7, 19, 20, 45, 120, 260, 3, 0, 64, 12, 33];

function catalogPackages() {
  const out = [];
  CATALOG_DURATIONS.forEach(([value, unit, label, price], i) => {
    CATALOG_SPEEDS.forEach(([speed, down, up, factor], j) => {
      out.push({
        name: `${label} ${speed}`, price: Math.round(price * factor), limit_type: j === 3 ? 'uptime' : 'expiration',
        duration_value: value, duration_unit: unit, quota_mb: 0, down_mbps: down, up_mbps: up, stock: STOCK_STEPS[(i + j) % STOCK_STEPS.length],
      });
    });
  });
  CATALOG_QUOTAS.forEach(([gb, price], i) => {
    out.push({
      name: `${gb} جيجا`, price, limit_type: i % 2 ? 'quota_and_time' : 'quota', duration_value: i % 2 ? 30 : 0, duration_unit: 'day',
      quota_mb: gb * 1024, down_mbps: 10, up_mbps: 4, stock: STOCK_STEPS[(i + 5) % STOCK_STEPS.length],
    });
  });
  return out;
}

// The service's bundle catalogue. `owner_ids` limits a bundle to some accounts.
const BUNDLES = [
  {
    id: 1, name: 'كروت ساعة — 1000 كارت', duration_val: 1, duration_unit: 'hour', quota_mb: 0, base_qty: 1000, base_price: 300,
    overrides: {}, extra_100mb_price: 0, tiers: [{ min_qty: 2000, discount_pct: 5 }, { min_qty: 5000, discount_pct: 10 }],
    min_qty: 100, qty_step: 50, default_srvid: 0, visibility_mode: 'all', allowed_srvids: [], quota_editable: false,
  },
  {
    id: 2, name: 'كروت يوم — 500 كارت', duration_val: 1, duration_unit: 'day', quota_mb: 0, base_qty: 500, base_price: 450,
    overrides: {}, extra_100mb_price: 0, tiers: [{ min_qty: 1000, discount_pct: 7 }], min_qty: 50, qty_step: 50, default_srvid: 0,
    visibility_mode: 'all', allowed_srvids: [], quota_editable: false,
  },
  {
    id: 3, name: 'كروت بيانات 5 جيجا', duration_val: 30, duration_unit: 'day', quota_mb: 5120, base_qty: 100, base_price: 400,
    overrides: {}, extra_100mb_price: 2, tiers: [], min_qty: 10, qty_step: 10, default_srvid: 0, visibility_mode: 'all', allowed_srvids: [],
    quota_editable: true, quota_min_mb: 1024, quota_max_mb: 20480,
  },
];

function ownerSrvids(store, ownerId) {
  return store.packages.filter((p) => p.owner_id === ownerId).map((p) => p.srvid);
}

const pad = (n) => String(n).padStart(2, '0');
function stamp(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

export function seed(store, { now }) {
  const t = now();

  // The cyber café and its router.
  store.accounts.push({
    role: 'owner', is_partner: false, is_staff: false, setup_completed: true, managername: CATALOG_OWNER.username,
    phone: `010000000${CATALOG_OWNER.id}`, ...CATALOG_OWNER, password: SEED_PASSWORD, tokens: [],
  });
  const routerId = store.routers.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  store.routers.push({
    id: routerId, owner_id: CATALOG_OWNER.id, shortname: 'راوتر الصالة', nasname: `10.200.${CATALOG_OWNER.id}.1`,
    router_type: 'mikrotik', router_os: 'RouterOS 7.14', is_online: true, agent_online: true,
    last_seen: wallClock(t - 20_000), wifi_ssids: [{ ssid: 'Cyber-Uni' }],
  });

  for (const account of store.accounts) if (SPEEDS[account.id]) Object.assign(account, SPEEDS[account.id]);

  // Every package gets its limit rule.
  for (const pkg of store.packages) {
    pkg.limit_type ||= 'expiration';
    pkg.quota_mb ??= 0;
  }
  let srvid = store.packages.reduce((m, p) => Math.max(m, p.srvid), 100);
  store.packages.push({ srvid: ++srvid, owner_id: 1, ...CAFE_DATA_PACKAGE });
  for (const pkg of catalogPackages()) store.packages.push({ srvid: ++srvid, owner_id: CATALOG_OWNER.id, ...pkg });

  // Stock becomes cards: one batch per package that ever had cards, a quarter of it sold.
  store.cards ||= [];
  store.bundleOrders = [];
  let batch = 0;
  for (const pkg of store.packages) {
    const ready = Number(pkg.stock) || 0;
    delete pkg.stock;
    if (ready <= 0) continue;
    batch += 1;
    const sold = Math.ceil(ready / 4);
    const series = `B${String(batch).padStart(4, '0')}`;
    const at = t - (batch % 9 + 1) * DAY;
    makeCards(store, pkg, ready, { series, at });
    makeCards(store, pkg, sold, { series, state: 'sold', at });
    const bundle = BUNDLES[batch % 2];
    store.bundleOrders.push({
      owner_id: pkg.owner_id, series, bundle_id: bundle.id, bundle_name: bundle.name, srvid: pkg.srvid, srvname: pkg.name,
      qty: ready + sold, used_count: sold, total_price: Math.round(((ready + sold) / bundle.base_qty) * bundle.base_price * 100) / 100,
      discount_pct: 0, printable_pdf: ready, pdf_printed: 0, available_thermal: ready, thermal_dispensed: sold,
      created_at: stamp(at), whatsapp_phone: '', template_id: null, template_required: false,
    });
  }

  store.bundles = BUNDLES.map((b) => ({ ...b, overrides: { ...b.overrides }, tiers: b.tiers.map((x) => ({ ...x })) }));
  const hostileOwner = 11;
  store.bundles.push({
    ...BUNDLES[0], id: 99, name: hostile('bundle', 2), owner_ids: [hostileOwner], visibility_mode: 'selected',
    allowed_srvids: ownerSrvids(store, hostileOwner), tiers: [],
  });

  store.partnerSummaries = [{
    owner_id: 7, is_partner: true, cycle: { id: 3, title: 'دورة الشهر الحالي' },
    my_sales: 4200, my_expenses: 350, my_cash: 3850, total_sales: 9100, total_expenses: 1200, net_profit: 7900, equal_share: 3950,
    recent_expenses: [
      { id: 31, category: 'printing', amount: 150, note: 'طباعة كروت', created_at: stamp(t - 2 * DAY), receipt_url: '' },
      { id: 32, category: 'delivery', amount: 200, note: 'توصيل راوتر', created_at: stamp(t - 5 * DAY), receipt_url: '' },
    ],
  }];
}

// A catalogue at the far end of real use, for the benchmark: the cyber café with 300 packages.
export const scenarios = {
  'many-packages': (store) => {
    let srvid = store.packages.reduce((m, p) => Math.max(m, p.srvid), 100);
    const base = store.packages.filter((p) => p.owner_id === CATALOG_OWNER.id);
    for (let count = base.length, i = 0; count < 300; count++, i++) {
      const pkg = base[i % base.length];
      const copy = { ...pkg, srvid: ++srvid, name: `${pkg.name} · فرع ${Math.floor(i / base.length) + 1}` };
      store.packages.push(copy);
      makeCards(store, copy, (srvid * 13) % 90);
    }
  },
};
