// The prices view's forms as plain values: what each quick template writes into the new-package
// form and the body it then sends, the form's checks, the default-speed body and checks, the
// selling price record of both package shapes, and the list's search and stock filter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  QUICK_TEMPLATES, quickTemplate, templateFields, packageBody, previewPackage, validatePackage, speedBody, validateSpeed, matchPackages, typed,
} from '../../dist/js/pages/cards/prices.js?v=112';
import { priceRecord, sellPrice } from '../../dist/js/pages/money/cards-profit.js?v=112';

const VENUE = { preset: 'fast', down: 10, up: 4, label: 'سريعة (10 ميجا)' };
// The new-package form as it opens: template 2h, price 15, the venue's speed, 2 hours, 5 GB.
const opened = () => ({ name: '', price: '15', limit_type: 'expiration', down_mbps: '10', up_mbps: '4', duration_value: '2', duration_unit: 'hour', quota_gb: '5' });

test('each quick template fills the form and, with no typed name, sends its own name, rule, duration and price', () => {
  const want = {
    '1h': { name: 'باقة ساعة', limit_type: 'expiration', duration_value: 1, duration_unit: 'hour', quota_mb: 0, price: 10 },
    '2h': { name: 'باقة ساعتين', limit_type: 'expiration', duration_value: 2, duration_unit: 'hour', quota_mb: 0, price: 15 },
    '1d': { name: 'باقة يوم', limit_type: 'expiration', duration_value: 1, duration_unit: 'day', quota_mb: 0, price: 25 },
    '1w': { name: 'باقة أسبوع', limit_type: 'expiration', duration_value: 7, duration_unit: 'day', quota_mb: 0, price: 75 },
    '1m': { name: 'باقة شهر', limit_type: 'expiration', duration_value: 1, duration_unit: 'month', quota_mb: 0, price: 200 },
    gb: { name: 'باقة بالجيجات', limit_type: 'quota', duration_value: 1, duration_unit: 'day', quota_mb: 5120, price: 30 },
  };
  assert.deepEqual(QUICK_TEMPLATES.map((t) => t.id), Object.keys(want));
  assert.ok(Object.isFrozen(QUICK_TEMPLATES) && Object.isFrozen(QUICK_TEMPLATES[5]));
  for (const template of QUICK_TEMPLATES) {
    const form = Object.assign(opened(), templateFields(template));
    assert.deepEqual(packageBody(form, { template, venue: VENUE }), { ...want[template.id], down_mbps: 10, up_mbps: 4 }, template.id);
  }
});

test('a time template leaves a typed quota alone; the data template writes its 5 GB', () => {
  const form = { ...opened(), quota_gb: '12' };
  Object.assign(form, templateFields(quickTemplate('1d')));
  assert.equal(form.quota_gb, '12');
  Object.assign(form, templateFields(quickTemplate('gb')));
  assert.equal(form.quota_gb, '5');
  assert.equal(packageBody(form, { template: quickTemplate('gb'), venue: VENUE }).quota_mb, 5120);
});

test('the body reads typed values with their defaults', () => {
  const t = quickTemplate('2h');
  const cases = [
    ['typed name is trimmed', { name: '  باقة المسا  ' }, { name: 'باقة المسا' }],
    ['empty speed takes the venue speed', { down_mbps: '', up_mbps: '0' }, { down_mbps: 10, up_mbps: 4 }],
    ['speed below 1 is raised to 1', { down_mbps: '0.5' }, { down_mbps: 1 }],
    ['Arabic-Indic digits', { price: '١٢٫٥', down_mbps: '٢٥', duration_value: '٣' }, { price: 12.5, down_mbps: 25, duration_value: 3 }],
    ['empty duration sends 2 hours', { duration_value: '', duration_unit: '' }, { duration_value: 2, duration_unit: 'hour' }],
    ['quota of 1.5 GB for both limits', { limit_type: 'quota_and_time', quota_gb: '1.5' }, { quota_mb: 1536, limit_type: 'quota_and_time' }],
    ['empty quota is 5 GB', { limit_type: 'quota', quota_gb: '' }, { quota_mb: 5120 }],
    ['unlimited sends no quota but a duration', { limit_type: 'unlimited', quota_gb: '9' }, { quota_mb: 0, duration_value: 2 }],
    ['price rounded to piasters', { price: '9.999' }, { price: 10 }],
  ];
  for (const [what, change, expect] of cases) {
    const body = packageBody({ ...opened(), ...change }, { template: t, venue: VENUE });
    for (const [key, value] of Object.entries(expect)) assert.equal(body[key], value, `${what}: ${key}`);
  }
});

test('the new-package checks: price, and the duration or quota its rule uses', () => {
  const cases = [
    [{}, null],
    [{ price: '' }, { price: 'اكتب السعر' }],
    [{ price: '-1' }, { price: 'اكتب السعر' }],
    [{ price: 'خمسة' }, { price: 'اكتب السعر' }],
    [{ price: '0' }, null],
    [{ duration_value: '0' }, { duration_value: 'اكتب المدة' }],
    [{ duration_value: '' }, null],
    [{ limit_type: 'quota', duration_value: '0' }, null],
    [{ limit_type: 'quota', quota_gb: '0' }, { quota_gb: 'اكتب الكمية' }],
    [{ limit_type: 'quota_and_time', quota_gb: '-2', duration_value: 'x' }, { quota_gb: 'اكتب الكمية', duration_value: 'اكتب المدة' }],
    [{ limit_type: 'expiration', quota_gb: '0' }, null],
    [{ limit_type: 'unlimited', duration_value: '0', quota_gb: '0' }, null],
  ];
  for (const [change, want] of cases) assert.deepEqual(validatePackage({ ...opened(), ...change }), want, JSON.stringify(change));
});

test('the live preview: typed name, else the template label; duration and quota only where the rule uses them', () => {
  const t = quickTemplate('1w');
  const p = previewPackage({ ...opened(), ...templateFields(t) }, { template: t, venue: VENUE });
  assert.deepEqual([p.name, p.duration_value, p.duration_unit, p.quota_mb, p.price, p.description], ['أسبوع', 7, 'day', 0, 75, 'أسبوع · من أول دخول · سرعة 10 ميجا']);
  const q = previewPackage({ ...opened(), limit_type: 'quota', quota_gb: '', name: 'نت', down_mbps: '25' }, { template: t, venue: VENUE });
  assert.deepEqual([q.duration_value, q.quota_mb, q.description], [0, 5120, 'نت · لما الكمية تخلص · سرعة 25 ميجا']);
  assert.equal(previewPackage({ ...opened() }, { venue: VENUE }).name, 'باقة جديدة');
});

test('default speed: the body of each choice and the checks of a custom speed', () => {
  const cases = [
    [{ preset: 'eco', down_mbps: '99', apply_to_existing: true }, { preset: 'eco', down_mbps: 5, up_mbps: 2, apply_to_existing: true }],
    [{ preset: 'turbo', apply_to_existing: false }, { preset: 'turbo', down_mbps: 25, up_mbps: 10, apply_to_existing: false }],
    [{ preset: 'custom', down_mbps: '7.4', up_mbps: '٣', apply_to_existing: true }, { preset: 'custom', down_mbps: 7, up_mbps: 3, apply_to_existing: true }],
    [{ preset: 'custom', down_mbps: '', up_mbps: '' }, { preset: 'custom', down_mbps: 10, up_mbps: 4, apply_to_existing: false }],
    [{}, { preset: 'fast', down_mbps: 10, up_mbps: 4, apply_to_existing: false }],
    [{ preset: 'warp' }, { preset: 'fast', down_mbps: 10, up_mbps: 4, apply_to_existing: false }],
  ];
  for (const [values, want] of cases) assert.deepEqual(speedBody(values), want, JSON.stringify(values));

  const checks = [
    [{ preset: 'fast', down_mbps: '0' }, null],
    [{ preset: 'custom', down_mbps: '0', up_mbps: '4' }, { down_mbps: 'اكتب سرعة تحميل بين 1 و 1000' }],
    [{ preset: 'custom', down_mbps: '1000', up_mbps: '1001' }, { up_mbps: 'اكتب سرعة رفع بين 1 و 1000' }],
    [{ preset: 'custom', down_mbps: 'سريع', up_mbps: '' }, { down_mbps: 'اكتب سرعة تحميل بين 1 و 1000' }],
    [{ preset: 'custom', down_mbps: '', up_mbps: '' }, null],
    [{ preset: 'custom', down_mbps: '1', up_mbps: '1000' }, null],
  ];
  for (const [values, want] of checks) assert.deepEqual(validateSpeed(values), want, JSON.stringify(values));
  assert.equal(typed('0', 7), 7);
  assert.equal(typed(' ', 7), 7);
});

test('the selling price sheet reads both package shapes and takes prices from 0 to 100000', () => {
  const shapes = [
    [{ srvid: 101, name: 'ساعة', price: 5 }, { srvid: 101, name: 'ساعة', price: 5 }],
    [{ srvid: 7, srvname: 'يوم', unit_price: 15, unpriced: false }, { srvid: 7, name: 'يوم', price: 15 }],
    [{ srvid: 8, srvname: 'أسبوع', unit_price: 60, unpriced: true }, { srvid: 8, name: 'أسبوع', price: 0 }],
    [{ id: 9, name: '  ', srvname: 'احتياطي', price: '12.5' }, { srvid: 9, name: 'احتياطي', price: 12.5 }],
    [null, { srvid: '', name: '', price: 0 }],
  ];
  for (const [pkg, want] of shapes) assert.deepEqual(priceRecord(pkg), want, JSON.stringify(pkg));
  for (const [text, ok] of [['0', true], ['100000', true], ['100001', false], ['-1', false], ['', false], ['١٠', true], ['abc', false]]) {
    assert.equal(Number.isFinite(sellPrice(text)), ok, text);
  }
});

test('search matches names whatever the letter forms and digits; the chips count the matches', () => {
  const packages = [
    { srvid: 1, name: 'باقة أسبوع', stock: 0 },
    { srvid: 2, name: 'اسبوع VIP', stock: 30 },
    { srvid: 3, name: '5 جيجا', stock: 4 },
    { srvid: 4, name: 'يوم', stock: null },
    null,
  ];
  const cases = [
    [{}, [1, 2, 3, 4], { all: 4, in: 2, out: 2 }],
    [{ search: ' أسبوع ' }, [1, 2], { all: 2, in: 1, out: 1 }],
    [{ search: 'vip' }, [2], { all: 1, in: 1, out: 0 }],
    [{ search: '٥' }, [3], { all: 1, in: 1, out: 0 }],
    [{ filter: 'in' }, [2, 3], { all: 4, in: 2, out: 2 }],
    [{ filter: 'out' }, [1, 4], { all: 4, in: 2, out: 2 }],
    [{ search: 'اسبوع', filter: 'out' }, [1], { all: 2, in: 1, out: 1 }],
    [{ search: 'شهر' }, [], { all: 0, in: 0, out: 0 }],
  ];
  for (const [opts, ids, counts] of cases) {
    const { shown, counts: got } = matchPackages(packages, opts);
    assert.deepEqual(shown.map((p) => p.srvid), ids, JSON.stringify(opts));
    assert.deepEqual(got, counts, JSON.stringify(opts));
  }
});
