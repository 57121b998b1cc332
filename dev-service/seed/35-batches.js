// What card batches need beyond the catalogue: coupons for the bundle sheet, accounts with a
// discount, a fixed price, a credit limit, a package-specific bundle price, and the number of
// cards sold at the till on each of the last days (the ready-cards chart).
//
//   reseller   10 % off every bundle, a credit limit of 100, bundle 2 fixed at 0 for him,
//              bundle 1 at 240 instead of 300 into his package "يوم كامل"
//   norouters  balance 10 with a credit limit of 50
const DAY = 24 * 3600_000;

export const COUPONS = [
  { code: 'NILE10', type: 'percent', value: 10, scope: 'bundles' },
  { code: 'SAVE25', type: 'fixed', value: 25, scope: 'bundles' },
  { code: 'MENU15', type: 'percent', value: 15, scope: 'menu' },
];

// owner id → cards sold at the till on each of the six days before today, oldest first.
const SOLD_PER_DAY = {
  1: [45, 0, 28, 40, 21, 34],
  7: [12, 18, 9, 22, 17, 25],
  8: [5, 0, 8, 11, 6, 9],
  11: [3, 0, 0, 0, 0, 0],
  13: [60, 72, 55, 81, 90, 66],
};

const byName = (store, username) => store.accounts.find((a) => a.username === username);

export function seed(store, { now }) {
  const t = now();
  store.coupons = COUPONS.map((c) => ({ ...c }));
  store.coupons.push({ code: 'OLD5', type: 'percent', value: 5, scope: 'bundles', expires_at: new Date(t - DAY).toISOString() });
  store.batchRequests = {};

  const reseller = byName(store, 'reseller');
  if (reseller) {
    Object.assign(reseller, { tier_discount_pct: 10, credit_limit: 100, mgr_overrides: { 2: 0 } });
    const day = store.packages.find((p) => p.owner_id === reseller.id && p.name === 'يوم كامل');
    const hourBundle = (store.bundles || []).find((b) => b.id === 1);
    if (day && hourBundle) hourBundle.overrides = { ...hourBundle.overrides, [day.srvid]: 240 };
  }
  const norouters = byName(store, 'norouters');
  if (norouters) norouters.credit_limit = 50;

  store.cardSalesDays = JSON.parse(JSON.stringify(SOLD_PER_DAY));
}

export const scenarios = {
  // Every generation takes a moment at the service, so a repeat can arrive while the first
  // request is still being worked on.
  'slow-generation': (store) => {
    store.batchWorkMs = 400;
  },
};
