// The till's rules as tables: paid suggestions and change, the quantity bounds, the history
// search over both digit sets, the new-order wording, durations, the share text, the cash
// check of the shift close, and the station kinds and clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  paidSuggestions, changeFor, quantityLimit, clampQuantity, tillTotal, filterHistory, newOrdersText, formatPackageDuration,
  whatsappCardUrl, cashCheck, stockLine, isOnDemand, isQuickBundles,
} from '../../dist/js/pages/sell_sheets.js?v=112';
import { stationMeta, formatClock } from '../../dist/js/pages/place/gaming-data.js?v=112';

test('paid suggestions and change due', () => {
  const cases = [
    [tillTotal(7.5, 3), [23, 50, 100, 200], ['بالظبط', '50 ج', '100 ج', '200 ج']],
    [tillTotal(10, 10), [100, 200], ['بالظبط', '200 ج']],
    [50, [50, 100, 200], null],
    [150, [150, 200], null],
    [240, [240, 250], null],
    [0, [], null],
  ];
  for (const [total, values, labels] of cases) {
    const got = paidSuggestions(total);
    assert.deepEqual(got.map((o) => o.value), values, `total ${total}`);
    if (labels) assert.deepEqual(got.map((o) => o.label), labels);
  }
  assert.equal(tillTotal(7.5, 3), 23);
  for (const [total, paid, change] of [[23, 50, 27], [23, 23, 0], [23, 0, 0], [22.5, 100, 77.5], [23, 10, 0], [8.995, 10, 1.01], [0.715, 1, 0.29]]) {
    assert.equal(changeFor(total, paid), change, `${total}/${paid}`);
  }
});

test('quantity stays within 1 and the limit (20 on demand, the stock up to 20 otherwise)', () => {
  for (const [stock, onDemand, limit] of [[3, false, 3], [0, false, 1], [45, false, 20], [0, true, 20], [3, true, 20], ['x', false, 1]]) {
    assert.equal(quantityLimit(stock, onDemand), limit, `${stock}/${onDemand}`);
  }
  for (const [q, limit, out] of [[0, 20, 1], [-4, 20, 1], [5, 3, 3], [21, 20, 20], [7.9, 20, 7], ['', 20, 1], ['abc', 20, 1], [12, 20, 12]]) {
    assert.equal(clampQuantity(q, limit), out, `${q}/${limit}`);
  }
  assert.deepEqual(stockLine(3, false), { text: 'باقي 3', level: 2, low: true });
  assert.deepEqual(stockLine(0, true), { text: 'توليد فوري', level: 100, low: false });
  assert.equal(stockLine(300, false).text, 'متاح 300');
  assert.equal(stockLine(300, false).level, 100);
});

test('history search matches card, package, seller and time over Latin and Arabic-Indic digits', () => {
  const rows = [
    { cardnum: '30001234', srvname: 'ساعة واحدة', staff_name: 'مينا عادل', time: '2026-12-13 10:05' },
    { cardnum: '30005678', srvname: 'يوم كامل', staff_name: '', time: 'الآن' },
    { cardnum: 'AB77', srvname: 'Week Pass', staff_name: 'Omar', time: '2026-12-12 22:10' },
  ];
  const cases = [
    ['1234', [0]], ['١٢٣٤', [0]], ['۵۶۷۸', [1]], ['مينا', [0]], ['يوم', [1]], ['week', [2]], ['ab7', [2]],
    ['12-13', [0]], ['3000', [0, 1]], ['', [0, 1, 2]], ['  ', [0, 1, 2]], ['9999', []],
  ];
  for (const [query, idx] of cases) {
    assert.deepEqual(filterHistory(rows, { query }).map((r) => rows.indexOf(r)), idx, `"${query}"`);
  }
  assert.deepEqual(filterHistory(rows, { query: '3000', pkg: 'يوم كامل' }).map((r) => rows.indexOf(r)), [1]);
});

test('new-order wording for 1, 2 and n', () => {
  for (const [n, out] of [[0, ''], [1, 'طلب جديد مستني تأكيدك'], [2, 'طلبين جداد مستنيين تأكيدك'], [3, '3 طلبات جديدة مستنية تأكيدك'], [14, '14 طلبات جديدة مستنية تأكيدك'], [-1, '']]) {
    assert.equal(newOrdersText(n), out);
  }
});

test('package durations: plural for 3 to 10, the name when there is no duration', () => {
  const cases = [
    [{ duration_value: 1, duration_unit: 'hour' }, '1', 'ساعة'], [{ duration_value: 3, duration_unit: 'hour' }, '3', 'ساعات'],
    [{ duration_value: 10, duration_unit: 'day' }, '10', 'أيام'], [{ duration_value: 11, duration_unit: 'day' }, '11', 'يوم'],
    [{ duration_value: 30, duration_unit: 'minute' }, '30', 'دقيقة'], [{ duration_value: 2, duration_unit: 'week' }, '2', 'أسبوع'],
    [{ duration_value: 6, duration_unit: 'month' }, '6', 'شهور'], [{ duration_value: 0, duration_unit: 'day', name: 'باقة 5 جيجا' }, 'باقة 5 جيجا', ''],
    [{ duration_value: 2, duration_unit: 'year' }, 'كارت', ''],
  ];
  for (const [pkg, value, unit] of cases) assert.deepEqual(formatPackageDuration(pkg), { value, unit }, JSON.stringify(pkg));
});

test('WhatsApp share text for one card and for several', () => {
  const one = new URL(whatsappCardUrl({ srvname: 'ساعة', cardnum: '3001', password: '12' }, 'كافيه & <النيل>'));
  assert.equal(one.origin + one.pathname, 'https://wa.me/');
  assert.equal(one.searchParams.get('text'), 'كارت واي فاي كافيه & <النيل>\nالباقة: ساعة\nالكود: 3001\nالرقم السري: 12');
  const many = new URL(whatsappCardUrl([{ srvname: 'ساعة', cardnum: '1', password: '' }, { srvname: 'يوم', cardnum: '2', password: '9' }], 'x'));
  assert.equal(many.searchParams.get('text'), 'كارت ساعة · 1\nكارت يوم · 2 · PIN 9');
});

test('drawer count against the expected cash', () => {
  for (const [actual, expected, tone] of [['100', 100, 'ok'], ['100.005', 100, 'ok'], ['85', 100, 'bad'], ['١٢٠', 100, 'warn'], ['', 100, null], ['abc', 100, null]]) {
    assert.equal(cashCheck(actual, expected)?.tone ?? null, tone, actual);
  }
  assert.equal(cashCheck('85', 100).text, '⚠️ يوجد عجز في الدرج بقيمة 15 ج');
  assert.equal(cashCheck('120', 100).text, '🟢 يوجد زيادة في الدرج بقيمة +20 ج');
  // The difference is rounded as the decimal amounts read, not as their binary difference.
  assert.equal(cashCheck('98.995', 100).text, '⚠️ يوجد عجز في الدرج بقيمة 1.01 ج');
});

test('on-demand and quick-bundles modes', () => {
  assert.equal(isOnDemand({ venue_type: 'cafe' }), false);
  assert.equal(isOnDemand({ venue_type: 'gaming' }), false);
  assert.equal(isOnDemand({ venue_type: 'Hotel' }), true);
  assert.equal(isOnDemand({ venue_type: 'cafe', billing_mode: 'ON_DEMAND' }), true);
  assert.equal(isOnDemand({ is_partner: true }), true);
  const pk = (n) => Array.from({ length: n }, (_, i) => ({ srvid: i }));
  assert.equal(isQuickBundles({}, false, pk(9)), true);
  assert.equal(isQuickBundles({}, false, pk(8)), false);
  assert.equal(isQuickBundles({}, true, pk(9)), false);
  assert.equal(isQuickBundles({ managername: 'admin' }, false, pk(1)), true);
});

test('station kinds and the play clock', () => {
  assert.equal(stationMeta('pc').label, 'كمبيوتر / سايبر');
  assert.equal(stationMeta('nope').type, 'ps5');
  assert.equal(stationMeta(undefined).short, 'PS5');
  for (const [sec, out] of [[0, '00:00:00'], [59, '00:00:59'], [3661, '01:01:01'], [90061, '25:01:01'], [-5, '00:00:00'], ['x', '00:00:00'], [12.9, '00:00:12']]) {
    assert.equal(formatClock(sec), out);
  }
});
