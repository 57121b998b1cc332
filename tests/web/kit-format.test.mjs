// Formatters of the UI kit: Latin digits, Egyptian pounds, Arabic dates and relative time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatNumber, formatMoney, formatDate, relativeTime, latinDigits, numberValue, escapeHTML, toDate, roundHalfUp, relativeTimeOrText } from '../../dist/js/ui2/helpers.js?v=112';

test('numberValue reads Latin and Arabic-Indic input and refuses the rest', () => {
  const cases = [
    ['١٢٣', 123],
    ['۱۲۳', 123],
    ['١٬٢٣٤٫٥', 1234.5],
    ['1,234.56', 1234.56],
    ['  42  ', 42],
    ['-7.5', -7.5],
    ['+3', 3],
    ['.5', 0.5],
    [12.25, 12.25],
    ['', NaN],
    ['   ', NaN],
    [null, NaN],
    [undefined, NaN],
    ['12abc', NaN],
    ['1e3', NaN],
    ['0x10', NaN],
    ['Infinity', NaN],
    ['1.2.3', NaN],
    [true, NaN],
  ];
  for (const [input, want] of cases) {
    const got = numberValue(input);
    if (Number.isNaN(want)) assert.ok(Number.isNaN(got), `${JSON.stringify(input)} → NaN, got ${got}`);
    else assert.equal(got, want, JSON.stringify(input));
  }
});

test('latinDigits turns both Arabic-Indic ranges into Latin digits and leaves the rest', () => {
  assert.equal(latinDigits('٠١٢٣٤٥٦٧٨٩'), '0123456789');
  assert.equal(latinDigits('۰۱۲۳۴۵۶۷۸۹'), '0123456789');
  assert.equal(latinDigits('كارت ٣ ساعات'), 'كارت 3 ساعات');
  assert.equal(latinDigits(null), '');
  assert.equal(latinDigits(15), '15');
});

test('formatNumber groups as en-US with at most two decimals; money adds " ج"', () => {
  const cases = [
    [1234.5, '1,234.5', '1,234.5 ج'],
    ['١٬٢٣٤٫٥', '1,234.5', '1,234.5 ج'],
    [1000000, '1,000,000', '1,000,000 ج'],
    [2.345, '2.35', '2.35 ج'],
    [2.3, '2.3', '2.3 ج'],
    [0, '0', '0 ج'],
    [-0.001, '0', '0 ج'],
    [-1500.75, '-1,500.75', '-1,500.75 ج'],
    ['25', '25', '25 ج'],
    ['abc', '—', '—'],
    ['', '—', '—'],
    [null, '—', '—'],
    [NaN, '—', '—'],
    [Infinity, '—', '—'],
  ];
  for (const [input, number, money] of cases) {
    assert.equal(formatNumber(input), number, `formatNumber(${JSON.stringify(input)})`);
    assert.equal(formatMoney(input), money, `formatMoney(${JSON.stringify(input)})`);
  }
  assert.match(formatNumber(987654.321), /^[0-9,.]+$/, 'Latin digits only');
});

test('money rounds the decimal value half away from zero, in the helper and on screen', () => {
  // [value, roundHalfUp(value, 2), formatMoney(value)]
  const cases = [
    [1.005, 1.01, '1.01 ج'],
    [0.285, 0.29, '0.29 ج'],
    [2.675, 2.68, '2.68 ج'],
    [1.015, 1.02, '1.02 ج'],
    [99.995, 100, '100 ج'],
    [-1.005, -1.01, '-1.01 ج'],
    [-0.285, -0.29, '-0.29 ج'],
    [1e-7, 0, '0 ج'],
    [-1e-7, 0, '0 ج'],
    [0.1 + 0.2, 0.3, '0.3 ج'],
    // Arithmetic artefacts round as the decimal result: −1.00499999… is −1.005.
    [98.995 - 100, -1.01, '-1.01 ج'],
    [(1785.82 + 3.125) / 3, 596.32, '596.32 ج'],
    ['١٫٠٠٥', 1.01, '1.01 ج'],
    [123456789012.345, 123456789012.35, '123,456,789,012.35 ج'],
    [1e21, 1e21, '1,000,000,000,000,000,000,000 ج'],
  ];
  for (const [input, rounded, money] of cases) {
    assert.equal(roundHalfUp(input, 2), rounded, `roundHalfUp(${input})`);
    assert.ok(!Object.is(roundHalfUp(input, 2), -0), `no negative zero for ${input}`);
    assert.equal(formatMoney(input), money, `formatMoney(${input})`);
  }
  for (const bad of ['abc', '', null, undefined, NaN, Infinity, {}, true]) {
    assert.ok(Number.isNaN(roundHalfUp(bad, 2)), `roundHalfUp(${String(bad)}) is NaN`);
    assert.equal(formatMoney(bad), '—');
  }
  // Whole pounds and other places.
  assert.deepEqual([2.5, -2.5, 0.5, 1.4999].map((v) => roundHalfUp(v, 0)), [3, -3, 1, 1]);
  assert.equal(roundHalfUp(1.0005, 3), 1.001);
  assert.equal(roundHalfUp(1.005), 1.01, 'two places by default');
});

test('formatDate uses Arabic month names with Latin digits and reads service dates as local time', () => {
  const day = formatDate('2024-03-07');
  assert.equal(day, new Intl.DateTimeFormat('ar-EG-u-nu-latn', { day: 'numeric', month: 'long', year: 'numeric' }).format(new Date(2024, 2, 7)));
  assert.match(day, /مارس/);
  assert.match(day, /2024/);
  assert.doesNotMatch(day, /[\u0660-\u0669]/);

  // A bare day is local midnight: with hours shown it reads 00 or 12 AM of that same day.
  assert.deepEqual(toDate('2024-03-07'), new Date(2024, 2, 7));
  assert.deepEqual(toDate('2024-03-07 18:45'), new Date(2024, 2, 7, 18, 45));
  assert.deepEqual(toDate('2024-03-07 18:45:09'), new Date(2024, 2, 7, 18, 45, 9));
  assert.deepEqual(toDate('٢٠٢٤-٠٣-٠٧'), new Date(2024, 2, 7));

  const withTime = formatDate('2024-03-07 18:45', { hour: '2-digit', minute: '2-digit', hour12: false });
  assert.match(withTime, /18:45/);
  assert.equal(formatDate(new Date(2024, 0, 5), { month: 'long' }), 'يناير');

  for (const bad of [null, undefined, '', 'غير معروف', '2024-13-45x', NaN]) assert.equal(formatDate(bad), '—', String(bad));
});

test('relativeTimeOrText: time ago for a readable time, the text itself otherwise', () => {
  const now = new Date(2024, 2, 7, 12, 0, 0);
  const cases = [
    ['2024-03-07 11:58:00', 'من دقيقتين'],
    ['امبارح بالليل', 'امبارح بالليل'],
    ['2024-13-45 99:99', '2024-13-45 99:99'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [value, want] of cases) assert.equal(relativeTimeOrText(value, now), want, String(value));
});

test('relativeTime speaks Egyptian Arabic with singular, dual and plural forms', () => {
  const now = new Date(2024, 5, 1, 12, 0, 0).getTime();
  const ago = (s) => now - s * 1000;
  const ahead = (s) => now + s * 1000;
  const cases = [
    [ago(3), 'دلوقتي'],
    [ahead(4), 'دلوقتي'],
    [ago(5), 'من 5 ثواني'],
    [ago(1 * 60), 'من دقيقة'],
    [ago(2 * 60), 'من دقيقتين'],
    [ago(11 * 60), 'من 11 دقيقة'],
    [ago(15 * 60), 'من 15 دقيقة'],
    [ago(3 * 60), 'من 3 دقايق'],
    [ago(10 * 60), 'من 10 دقايق'],
    [ago(3600), 'من ساعة'],
    [ago(3 * 3600), 'من 3 ساعات'],
    [ago(2 * 3600 + 59 * 60), 'من ساعتين'],
    [ahead(2 * 86400), 'بعد يومين'],
    [ago(5 * 86400), 'من 5 أيام'],
    [ago(40 * 86400), 'من شهر'],
    [ago(70 * 86400), 'من شهرين'],
    [ago(400 * 86400), 'من سنة'],
    [ahead(3 * 31536000), 'بعد 3 سنين'],
    [ago(12 * 31536000), 'من 12 سنة'],
    [ahead(11), 'بعد 11 ثانية'],
    [ago(2), 'دلوقتي'],
  ];
  for (const [value, want] of cases) assert.equal(relativeTime(value, now), want, `${(value - now) / 1000} s`);
  assert.equal(relativeTime('2024-06-01 11:00', now), 'من ساعة');
  assert.equal(relativeTime('', now), '—');
  assert.equal(relativeTime('بكرة', now), '—');
});

test('escapeHTML replaces the five markup characters and empties null', () => {
  assert.equal(escapeHTML(`<a href="x" title='y'>&</a>`), '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;');
  assert.equal(escapeHTML(null), '');
  assert.equal(escapeHTML(undefined), '');
  assert.equal(escapeHTML(0), '0');
});
