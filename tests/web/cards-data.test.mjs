// The card data module in Node: display parts of packages, speed lines, the venue's default
// speed, the billing mode over venue kinds and manager records, the stock marks, and the small
// helpers other Cards views lean on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  durationParts, packageParts, speeds, getVenueSpeed, getBillingMode, isOnDemandOnlyVenue, isPartner, isWalletExempt,
  stockMark, printableCount, servicesFor, whatsappUrl, SPEED_PRESETS, durationOptions,
} from '../../dist/js/pages/cards/data.js?v=112';

test('durationParts: singular below 3 and above 10, plural from 3 to 10, fallback for anything unreadable', () => {
  const cases = [
    [[1, 'hour'], { value: '1', unit: 'ساعة' }],
    [[2, 'hour'], { value: '2', unit: 'ساعة' }],
    [[3, 'day'], { value: '3', unit: 'أيام' }],
    [[5, 'hour'], { value: '5', unit: 'ساعات' }],
    [[10, 'week'], { value: '10', unit: 'أسابيع' }],
    [[11, 'hour'], { value: '11', unit: 'ساعة' }],
    [[30, 'minute'], { value: '30', unit: 'دقيقة' }],
    [[6, 'month'], { value: '6', unit: 'شهور' }],
    [['٥', 'minute'], { value: '5', unit: 'دقايق' }],
    [[1.5, 'day'], { value: '1.5', unit: 'يوم' }],
    [[1500, 'minute'], { value: '1,500', unit: 'دقيقة' }],
    [[0, 'hour'], { value: 'كارت', unit: '' }],
    [[-2, 'hour'], { value: 'كارت', unit: '' }],
    [[2, 'year'], { value: 'كارت', unit: '' }],
    [['abc', 'hour', 'باقة'], { value: 'باقة', unit: '' }],
    [[null, 'day', 'يوم كامل'], { value: 'يوم كامل', unit: '' }],
  ];
  for (const [args, want] of cases) assert.deepEqual(durationParts(...args), want, JSON.stringify(args));
  assert.deepEqual(durationOptions.map((o) => o.value), ['minute', 'hour', 'day', 'week', 'month']);
});

test('packageParts: data packages in GB, time packages by their duration, the name when neither reads', () => {
  const cases = [
    ['quota package of 5120 MB with no duration', { limit_type: 'quota', quota_mb: 5120, name: 'x' }, { value: '5', unit: 'جيجا' }],
    ['quota type wins over a duration', { limit_type: 'quota', quota_mb: 1536, duration_value: 7, duration_unit: 'day' }, { value: '1.5', unit: 'جيجا' }],
    ['quota without duration under another type', { limit_type: 'quota_and_time', quota_mb: 2048, duration_value: 0 }, { value: '2', unit: 'جيجا' }],
    ['both: the duration shows', { limit_type: 'quota_and_time', quota_mb: 2048, duration_value: 30, duration_unit: 'day' }, { value: '30', unit: 'يوم' }],
    ['five hours', { limit_type: 'expiration', duration_value: 5, duration_unit: 'hour' }, { value: '5', unit: 'ساعات' }],
    ['two hours', { duration_value: 2, duration_unit: 'hour' }, { value: '2', unit: 'ساعة' }],
    ['unknown unit shows the name', { name: 'باقة خاصة', duration_value: 2, duration_unit: 'fortnight' }, { value: 'باقة خاصة', unit: '' }],
    ['zero duration and no quota shows the name', { name: 'مفتوحة', limit_type: 'unlimited', duration_value: 0 }, { value: 'مفتوحة', unit: '' }],
    ['no name either', { duration_value: 0 }, { value: 'كارت', unit: '' }],
    ['quota type with no quota falls back to its duration', { limit_type: 'quota', quota_mb: 0, duration_value: 1, duration_unit: 'day' }, { value: '1', unit: 'يوم' }],
    ['not a record', null, { value: 'كارت', unit: '' }],
  ];
  for (const [what, pkg, want] of cases) assert.deepEqual(packageParts(pkg), want, what);
});

test('speeds: each direction only when set, joined by a dot', () => {
  const cases = [
    [{ down_mbps: 10, up_mbps: 4 }, '10 ميجا تحميل · 4 ميجا رفع'],
    [{ down_mbps: 10 }, '10 ميجا تحميل'],
    [{ up_mbps: '2' }, '2 ميجا رفع'],
    [{ down_mbps: 0, up_mbps: 0 }, ''],
    [{ down_mbps: 'fast' }, ''],
    [{}, ''],
  ];
  for (const [pkg, want] of cases) assert.equal(speeds(pkg), want, JSON.stringify(pkg));
});

test('getVenueSpeed over manager records: stored preset, derived preset, defaults and labels', () => {
  const cases = [
    ['nothing stored: 10/4 is fast', {}, { preset: 'fast', down: 10, up: 4, label: 'سريعة (10 ميجا)' }],
    ['empty preset with 25/10 is turbo', { default_speed_preset: '', default_down_mbps: 25, default_up_mbps: 10 }, { preset: 'turbo', down: 25, up: 10, label: 'فائقة (25 ميجا)' }],
    ['7/3 is custom', { default_down_mbps: 7, default_up_mbps: 3 }, { preset: 'custom', down: 7, up: 3, label: '7 ميجا' }],
    ['5/2 is eco', { default_down_mbps: 5, default_up_mbps: 2 }, { preset: 'eco', down: 5, up: 2, label: 'اقتصادية (5 ميجا)' }],
    ['stored preset in capitals wins over the pair', { default_speed_preset: ' ECO ', default_down_mbps: 12, default_up_mbps: 6 }, { preset: 'eco', down: 12, up: 6, label: 'اقتصادية (12 ميجا)' }],
    ['an unknown preset is custom', { default_speed_preset: 'warp', default_down_mbps: 10, default_up_mbps: 4 }, { preset: 'custom', down: 10, up: 4, label: '10 ميجا' }],
    ['a zero speed falls back', { default_down_mbps: 0, default_up_mbps: 0 }, { preset: 'fast', down: 10, up: 4, label: 'سريعة (10 ميجا)' }],
    ['below 1 is raised to 1', { default_down_mbps: 0.5, default_up_mbps: -3 }, { preset: 'custom', down: 1, up: 4, label: '1 ميجا' }],
    ['no manager at all', null, { preset: 'fast', down: 10, up: 4, label: 'سريعة (10 ميجا)' }],
  ];
  for (const [what, me, want] of cases) assert.deepEqual(getVenueSpeed(me), want, what);
  assert.ok(Object.isFrozen(SPEED_PRESETS) && Object.isFrozen(SPEED_PRESETS[0]));
  assert.deepEqual(SPEED_PRESETS.map((p) => [p.id, p.down, p.up]), [['eco', 5, 2], ['fast', 10, 4], ['turbo', 25, 10], ['custom', 0, 0]]);
});

test('isOnDemandOnlyVenue and getBillingMode over venue kinds, manager modes and bundle accounts', () => {
  const onDemandKinds = ['hotel', 'food', 'restaurant', 'work', 'coworking', 'workspace', 'gaming', 'ps', 'playstation', 'cyber', ' Gaming ', 'HOTEL'];
  for (const kind of onDemandKinds) assert.equal(isOnDemandOnlyVenue(kind), true, kind);
  for (const kind of ['cafe', '', null, 'shop', '<b>x</b>']) assert.equal(isOnDemandOnlyVenue(kind), false, String(kind));

  const cases = [
    ['gaming in any case, whatever billing_mode says', { venue_type: 'Gaming', billing_mode: 'quick_bundles' }, null, 'on_demand'],
    ['cafe with nothing said', { venue_type: 'cafe' }, null, 'quick_bundles'],
    ['no venue type reads as cafe', {}, null, 'quick_bundles'],
    ['manager on_demand', { venue_type: 'cafe', billing_mode: ' ON_DEMAND ' }, null, 'on_demand'],
    ['manager wholesale_cards', { venue_type: 'cafe', billing_mode: 'wholesale_cards' }, { billing_mode: 'on_demand' }, 'quick_bundles'],
    ['manager pay_on_activate', { billing_mode: 'pay_on_activate' }, null, 'quick_bundles'],
    ['manager bundles', { billing_mode: 'bundles' }, null, 'quick_bundles'],
    ['account mode when the manager has none', { venue_type: 'cafe', billing_mode: '' }, { billing_mode: 'on_demand' }, 'on_demand'],
    ['saas owner with free generation', {}, { role: 'saas_owner', free_bundle_gen: true }, 'on_demand'],
    ['saas owner without free generation', {}, { role: 'saas_owner', free_bundle_gen: false }, 'quick_bundles'],
    ['an unknown mode before the free-generation rule', { billing_mode: 'mystery' }, { role: 'saas_owner', free_bundle_gen: true }, 'on_demand'],
    ['an unknown mode otherwise', { billing_mode: 'mystery' }, { role: 'reseller' }, 'quick_bundles'],
  ];
  for (const [what, me, account, want] of cases) assert.equal(getBillingMode(me, account), want, what);
});

test('partner and wallet exemption', () => {
  assert.equal(isPartner({ is_partner: true }, null), true);
  assert.equal(isPartner({}, { is_partner: true }), true);
  assert.equal(isPartner({ is_partner: 'yes' }, null), false);
  assert.equal(isWalletExempt({ managername: 'admin' }, null), true);
  assert.equal(isWalletExempt({ managername: 'Admin' }, null), false);
  assert.equal(isWalletExempt({}, { is_partner: true }), true);
  assert.equal(isWalletExempt({ managername: 'cafe' }, null), false);
});

test('stock marks: sold out at 0 or below (and when absent), low under 20', () => {
  const cases = [
    [{ stock: 19 }, { stock: 19, out: false, low: true, label: 'باقي 19', tone: 'warn' }],
    [{ stock: 20 }, { stock: 20, out: false, low: false, label: 'باقي 20', tone: '' }],
    [{ stock: 1 }, { stock: 1, out: false, low: true, label: 'باقي 1', tone: 'warn' }],
    [{ stock: 1200 }, { stock: 1200, out: false, low: false, label: 'باقي 1,200', tone: '' }],
    [{ stock: 0 }, { stock: 0, out: true, low: false, label: 'خلص', tone: 'bad' }],
    [{ stock: -3 }, { stock: -3, out: true, low: false, label: 'خلص', tone: 'bad' }],
    [{}, { stock: 0, out: true, low: false, label: 'خلص', tone: 'bad' }],
    [{ stock: 'lots' }, { stock: 0, out: true, low: false, label: 'خلص', tone: 'bad' }],
  ];
  for (const [pkg, want] of cases) assert.deepEqual(stockMark(pkg), want, JSON.stringify(pkg));
});

test('printableCount, servicesFor and whatsappUrl', () => {
  for (const [batch, want] of [
    [{ printable_pdf: 40, qty: 100 }, 40], [{ printable_pdf: 0, qty: 100 }, 0], [{ qty: 100 }, 100],
    [{ printable_pdf: null, qty: '25' }, 25], [{ printable_pdf: -5 }, 0], [{}, 0], [null, 0],
  ]) assert.equal(printableCount(batch), want, JSON.stringify(batch));

  const packages = [{ srvid: 1 }, { srvid: '2' }, { srvid: 3 }];
  assert.deepEqual(servicesFor({ visibility_mode: 'selected', allowed_srvids: ['2', 3] }, packages), [{ srvid: '2' }, { srvid: 3 }]);
  assert.deepEqual(servicesFor({ visibility_mode: 'selected' }, packages), []);
  assert.equal(servicesFor({ visibility_mode: 'all', allowed_srvids: [1] }, packages).length, 3);

  assert.equal(whatsappUrl('+20 (100) 123-4567', 'كارت & باقة'), `https://wa.me/201001234567?text=${encodeURIComponent('كارت & باقة')}`);
  assert.equal(whatsappUrl('٠١٠٠', 'x'), 'https://wa.me/0100?text=x');
  assert.equal(whatsappUrl('', 'مرحبا'), `https://wa.me/?text=${encodeURIComponent('مرحبا')}`);
  assert.equal(whatsappUrl(null, null), 'https://wa.me/?text=');
});
