// The bundle quote, the quantity rules and the path a package opens, as plain values. The
// quote is checked against figures worked out by hand and against the stand-in's own charge
// code (exact fractions, another shape), over the seed catalogue and a random sweep.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../dist/js/state.js?v=112';
import {
  quoteBatch, quantityRules, quantityError, packageQuantity, batchPath, requestBook, bundleRequestId, packageRequestId,
  normalizePackageSearch, couponCode, defaultTarget, bundleBody, cents,
} from '../../dist/js/pages/cards/batch.js';
import { bundleCharge, couponCut, money, toFraction } from '../../dev-service/lib/pricing.js';
import { startService } from '../support/service.mjs';

let svc;
let seed;
before(async () => {
  svc = await startService();
  const { store } = svc;
  const owner = (username) => store.accounts.find((a) => a.username === username);
  const pkg = (username, name) => store.packages.find((p) => p.owner_id === owner(username).id && p.name === name).srvid;
  seed = { store, owner, pkg, bundle: (id) => store.bundles.find((b) => b.id === id) };
});
after(() => svc?.close());

// The bundle account GET /bundles answers for a seed owner.
async function accountOf(username) {
  const token = await svc.tokenFor(username);
  const res = await fetch(`${svc.url}/api/v1/bundles`, { headers: { authorization: `Bearer ${token}` } });
  return (await res.json()).account;
}

const serviceQuote = (bundle, qty, quota, srvid, account) => {
  const c = bundleCharge(bundle, { qty, quotaMb: quota, srvid, account });
  return { gross: money(c.gross), discPct: money(c.pct), discount: money(c.discount), total: money(c.total) };
};

test('the quote over the seed bundles, by hand and as the stand-in charges it', async () => {
  const cafe = await accountOf('cafe');
  const reseller = await accountOf('reseller');
  const admin = await accountOf('admin');
  const { bundle, pkg } = seed;
  const data = bundle(3);
  const cases = [
    // what, bundle, qty, quota, package, account, { gross, discPct, discount, total }
    ['base quantity at the base price', bundle(1), 1000, 0, pkg('cafe', 'ساعة واحدة'), cafe, [300, 0, 0, 300]],
    ['the smallest batch is a share of the base price', bundle(1), 100, 0, pkg('cafe', 'ساعة واحدة'), cafe, [30, 0, 0, 30]],
    ['a base quantity of 500', bundle(2), 750, 0, pkg('cafe', 'يوم كامل'), cafe, [675, 0, 0, 675]],
    ['the first tier step', bundle(1), 2000, 0, pkg('cafe', 'ساعة واحدة'), cafe, [600, 5, 30, 570]],
    ['the largest tier reached wins', bundle(1), 5000, 0, pkg('cafe', 'ساعة واحدة'), cafe, [1500, 10, 150, 1350]],
    ['one below a tier has none', bundle(2), 950, 0, pkg('cafe', 'يوم كامل'), cafe, [855, 0, 0, 855]],
    ['the account discount of 10 %', bundle(1), 1000, 0, pkg('reseller', 'ساعة واحدة'), reseller, [270, 0, 0, 270]],
    ['a package override, then the account discount', bundle(1), 1000, 0, pkg('reseller', 'يوم كامل'), reseller, [216, 0, 0, 216]],
    ['the override belongs to its package only', bundle(1), 1000, 0, pkg('cafe', 'يوم كامل'), cafe, [300, 0, 0, 300]],
    ['a fixed account price of 0', bundle(2), 1000, 0, pkg('reseller', 'ساعة واحدة'), reseller, [0, 7, 0, 0]],
    ['editable quota at the bundle quota', data, 100, 5120, pkg('cafe', 'باقة 5 جيجا'), cafe, [400, 0, 0, 400]],
    ['300 MB more adds 6 per base quantity', data, 100, 5420, pkg('cafe', 'باقة 5 جيجا'), cafe, [406, 0, 0, 406]],
    ['the surcharge is not discounted by the account', data, 50, 5420, pkg('reseller', 'ساعة واحدة'), reseller, [183, 0, 0, 183]],
    ['a quota below the bundle quota costs no less', data, 10, 1024, pkg('cafe', 'باقة 5 جيجا'), cafe, [40, 0, 0, 40]],
    ['the administration generates for free', bundle(1), 2000, 0, pkg('admin', 'ساعة واحدة'), admin, [600, 5, 30, 0]],
  ];
  for (const [what, b, qty, quota, srvid, account, [gross, discPct, discount, total]] of cases) {
    const page = quoteBatch(b, qty, quota, srvid, account);
    assert.deepEqual(page, { gross, discPct, discount, total }, what);
    assert.deepEqual(serviceQuote(b, qty, quota, srvid, account), page, `${what}: the stand-in charges the same`);
  }
});

test('the figures of the price rules: account discount, tier, fixed price, surcharge, free generation', () => {
  const bundle = { id: 7, base_qty: 1000, base_price: 100, tiers: [] };
  const ten = { role: 'reseller', tier_discount_pct: 10, mgr_overrides: {} };
  const cases = [
    ['10 % off, 500 cards', bundle, 500, ten, 45],
    ['and a 5 % tier from 500', { ...bundle, tiers: [{ min_qty: 500, discount_pct: 5 }] }, 500, ten, 42.75],
    ['a tier with min_qty 0 never applies', { ...bundle, tiers: [{ min_qty: 0, discount_pct: 50 }] }, 500, ten, 45],
    ['tiers are capped at 90 %', { ...bundle, tiers: [{ min_qty: 1, discount_pct: 95 }] }, 1000, {}, 10],
    ['the account discount is capped at 90 %', bundle, 1000, { tier_discount_pct: 150 }, 10],
    ['a negative account discount counts as none', bundle, 1000, { tier_discount_pct: -20 }, 100],
    ['a fixed price replaces the discounted one', bundle, 1000, { ...ten, mgr_overrides: { 7: 80 } }, 80],
    ['even a fixed price of 0', bundle, 1000, { ...ten, mgr_overrides: { 7: 0 } }, 0],
    ['a fixed price of text that is no number is ignored', bundle, 1000, { mgr_overrides: { 7: 'x' } }, 100],
    ['a missing base quantity is 1000', { id: 8, base_price: 100 }, 500, {}, 50],
    ['a base quantity of 0 is 1000', { id: 8, base_qty: 0, base_price: 100 }, 500, {}, 50],
    ['300 MB above the quota at 2 per 100 MB', { ...bundle, quota_mb: 1000, extra_100mb_price: 2 }, 1000, {}, 106, 1300],
    ['a negative surcharge price counts as 0', { ...bundle, quota_mb: 1000, extra_100mb_price: -2 }, 1000, {}, 100, 1300],
    ['a partner pays the quote too', bundle, 1000, { role: 'partner' }, 100],
    ['free generation needs saas_owner and the flag', bundle, 1000, { role: 'reseller', free_bundle_gen: true }, 100],
    ['saas_owner with free generation', bundle, 1000, { role: 'saas_owner', free_bundle_gen: true }, 0],
    ['a third of a piastre rounds to the piastre', { id: 9, base_qty: 3, base_price: 1 }, 1, {}, 0.33],
    ['a half piastre rounds up', { id: 9, base_qty: 1000, base_price: 1.005 }, 1000, {}, 1.01],
  ];
  for (const [what, b, qty, account, total, quota = 0] of cases) {
    assert.equal(quoteBatch(b, qty, quota, 1, account).total, total, what);
    assert.equal(serviceQuote(b, qty, quota, 1, account).total, total, `${what} (stand-in)`);
  }
  assert.equal(cents(0.1 + 0.2), 0.3);
  assert.equal(cents(-0.001), 0);
});

test('the page quote and the stand-in charge agree over a random sweep of decimal prices', () => {
  let seedValue = 20261213;
  const random = () => {
    seedValue = (seedValue * 1103515245 + 12345) % 2147483648;
    return seedValue / 2147483648;
  };
  const pick = (values) => values[Math.floor(random() * values.length)];
  const twoPlaces = (max) => Math.round(random() * max * 100) / 100;
  for (let i = 0; i < 3000; i++) {
    const bundle = {
      id: 1,
      base_qty: pick([1, 3, 7, 10, 100, 250, 333, 500, 1000, 0, undefined]),
      base_price: twoPlaces(2000),
      quota_mb: pick([0, 1024, 5120]),
      extra_100mb_price: pick([0, 0.5, 1.25, 2, twoPlaces(9)]),
      overrides: random() < 0.3 ? { 5: twoPlaces(900) } : {},
      tiers: random() < 0.6 ? [{ min_qty: pick([10, 100, 500]), discount_pct: pick([2.5, 5, 7, 12.5]) }, { min_qty: 1000, discount_pct: pick([10, 15]) }] : [],
    };
    const account = {
      role: 'reseller',
      tier_discount_pct: pick([0, 0, 5, 7.5, 10, 12.5, 33]),
      mgr_overrides: random() < 0.1 ? { 1: twoPlaces(500) } : {},
    };
    const qty = pick([1, 7, 10, 50, 99, 100, 333, 500, 999, 1000, 2500, 5000]);
    const quota = bundle.quota_mb + pick([0, 0, 100, 250, 1000, 37]);
    const srvid = pick([5, 6]);
    assert.deepEqual(quoteBatch(bundle, qty, quota, srvid, account), serviceQuote(bundle, qty, quota, srvid, account), JSON.stringify({ bundle, account, qty, quota, srvid }));
  }
});

test('coupons: a percentage of the quote, a fixed sum never above it', () => {
  const cases = [
    [{ type: 'percent', value: 10 }, 45, 4.5],
    [{ type: 'percent', value: 10 }, 0.05, 0.01],
    [{ type: 'percent', value: 150 }, 80, 80],
    [{ type: 'fixed', value: 25 }, 45, 25],
    [{ type: 'fixed', value: 25 }, 20, 20],
    [{ type: 'fixed', value: -5 }, 20, 0],
  ];
  for (const [coupon, amount, cut] of cases) assert.equal(money(couponCut(coupon, toFraction(amount))), cut, JSON.stringify([coupon, amount]));
  assert.deepEqual(['nile10', ' ٥٠off ', ''].map(couponCode), ['NILE10', '50OFF', '']);
});

test('quantity rules: minimum, step, initial quantity and quick amounts', () => {
  const cases = [
    ['the seed hour bundle', { min_qty: 100, qty_step: 50, base_qty: 1000, tiers: [{ min_qty: 2000 }, { min_qty: 5000 }] }, 100, 50, 1000, [100, 1000, 2000, 5000]],
    ['no rules at all', {}, 1, 1, 1, [1, 2]],
    ['a base quantity off the step rounds down', { min_qty: 10, qty_step: 30, base_qty: 100 }, 10, 30, 90, [90, 180]],
    ['a minimum off the step rounds up for the initial', { min_qty: 25, qty_step: 20 }, 25, 20, 40, [40, 80]],
    ['a base quantity above 5000 stays at 5000', { base_qty: 9000, qty_step: 300 }, 1, 300, 4800, [4800]],
    ['tiers outside the range or off the step are not offered', { min_qty: 50, qty_step: 50, base_qty: 500, tiers: [{ min_qty: 20 }, { min_qty: 775 }, { min_qty: 6000 }] }, 50, 50, 500, [50, 500, 1000]],
    ['zero and negative rules count as 1', { min_qty: 0, qty_step: -5, base_qty: 0 }, 1, 1, 1, [1, 2]],
  ];
  for (const [what, bundle, min, step, initial, quick] of cases) {
    assert.deepEqual(quantityRules(bundle), { min, step, initial, quick }, what);
  }
  const hour = quantityRules({ min_qty: 100, qty_step: 50 });
  const checks = [
    [120, 'العدد لازم يكون من مضاعفات 50'], [150, ''], [100, ''], [5000, ''], [50, 'اكتب عدد من 100 لحد 5,000'],
    [5050, 'اكتب عدد من 100 لحد 5,000'], [150.5, 'اكتب عدد من 100 لحد 5,000'], [NaN, 'اكتب عدد من 100 لحد 5,000'], [0, 'اكتب عدد من 100 لحد 5,000'],
  ];
  for (const [qty, error] of checks) assert.equal(quantityError(qty, hour), error, String(qty));
  const typed = [['', 100, true], ['250', 250, true], ['٣٠٠', 300, true], ['2.6', 3, true], ['0', 0, false], ['5001', 5001, false], ['abc', NaN, false]];
  for (const [text, qty, valid] of typed) {
    const got = packageQuantity(text);
    assert.deepEqual([got.qty, got.valid], [qty, valid], text);
  }
  assert.equal(packageQuantity('9000').shown, 5000);
});

test('the path a package opens follows the billing mode and the exemptions', () => {
  const quick = { venue_type: 'cafe' };
  const cases = [
    ['a café in bundle mode, catalogue loaded', quick, { role: 'reseller' }, null, true, 'bundle'],
    ['a café in bundle mode, catalogue not yet loaded', quick, { role: 'reseller' }, null, false, 'load'],
    ['a hotel is on demand', { venue_type: 'hotel' }, { role: 'reseller' }, null, true, 'package'],
    ['billing mode on_demand from the manager', { venue_type: 'cafe', billing_mode: 'on_demand' }, {}, null, true, 'package'],
    ['billing mode on_demand from the bundle account', quick, { billing_mode: 'on_demand' }, null, false, 'package'],
    ['free generation is on demand', quick, { role: 'saas_owner', free_bundle_gen: true }, null, true, 'package'],
    ['a partner is exempt', { ...quick, is_partner: true }, { role: 'partner' }, null, true, 'package'],
    ['a partner by the summary only', quick, {}, { is_partner: true }, true, 'package'],
    ['the admin account is exempt', { ...quick, managername: 'admin' }, {}, null, false, 'package'],
    ['an explicit bundle mode stays bundles', { ...quick, billing_mode: 'wholesale_cards' }, { role: 'saas_owner', free_bundle_gen: true }, null, true, 'bundle'],
  ];
  for (const [what, manager, account, summary, loaded, path] of cases) {
    assert.equal(batchPath({ manager, account, summary, loaded }), path, what);
  }
});

test('the request book: one per page context and session, emptied by a new token; request ids', () => {
  const ctx = {};
  const other = {};
  const book = requestBook(ctx, 'token-a');
  book.bundles.set('k', { id: 'app_1', pending: false });
  book.packages.set('pkg:1:100', 'zl-pkg-1');
  assert.equal(requestBook(ctx, 'token-a').bundles.get('k').id, 'app_1', 'the book outlives a sheet');
  assert.equal(requestBook(other, 'token-a').bundles.size, 0, 'another page context has its own');
  const after = requestBook(ctx, 'token-b');
  assert.deepEqual([after.bundles.size, after.packages.size], [0, 0], 'a new session starts empty');
  assert.equal(requestBook(ctx, 'token-a').bundles.size, 0, 'going back does not bring old bookings back');

  const ids = new Set(Array.from({ length: 200 }, () => bundleRequestId(1765600000000)));
  assert.equal(ids.size, 200);
  for (const id of ids) assert.match(id, /^app_[0-9a-z]+_[0-9a-z]{10}$/);
  assert.match(bundleRequestId(36 ** 3, () => 0.5), /^app_1000_i{10}$/);
  assert.match(packageRequestId(1765600000123), /^zl-pkg-1765600000123-[0-9a-z]{6}$/);

  // The same form gives the same key; a typed coupon or a partner price is part of it.
  const bundle = { id: 3 };
  const base = { bundle, srvid: '101', qty: 100, quota: 0, code: '', partner: false, soldPrice: '' };
  assert.deepEqual(bundleBody(base), { bundle_id: 3, srvid: 101, qty: 100, quota_mb: 0 });
  assert.deepEqual(bundleBody({ ...base, code: 'NILE10', partner: true, soldPrice: '٤٥' }), { bundle_id: 3, srvid: 101, qty: 100, quota_mb: 0, coupon_code: 'NILE10', sold_price: 45 });
  assert.deepEqual(bundleBody({ ...base, soldPrice: '45' }), bundleBody(base), 'only a partner sends a selling price');
});

test('target package and package search', () => {
  const saved = state.packages;
  try {
    state.packages = [{ srvid: 1, name: 'أ' }, { srvid: 2, name: 'ب' }, { srvid: 3, name: 'ج' }];
    const cases = [
      [{}, 2, 2], [{ default_srvid: 3 }, null, 3], [{ default_srvid: 3 }, 9, 3], [{}, null, 1],
      [{ visibility_mode: 'selected', allowed_srvids: [3], default_srvid: 1 }, 1, 3],
      [{ visibility_mode: 'selected', allowed_srvids: [] }, 1, null],
    ];
    for (const [bundle, asked, expected] of cases) assert.equal(defaultTarget(bundle, asked)?.srvid ?? null, expected, JSON.stringify([bundle, asked]));
  } finally {
    state.packages = saved;
  }
  const words = [['أحمد', 'احمد'], ['إسلام', 'اسلام'], ['آمال', 'امال'], ['قهوة', 'قهوه'], ['مصطفى', 'مصطفي'], ['كَافِيه', 'كافيه'], ['CAFE Nile', 'cafe nile']];
  for (const [text, normal] of words) assert.equal(normalizePackageSearch(text), normal, text);
});
