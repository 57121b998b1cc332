// Ids in request paths and lookups, the bytes of the product's CSV writer, the place tabs and
// the formatters of service values.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  idPart, equalsId, findId, csvCell, csvText, placeTabs, number, digits, dayLabel, stamp, detail, sameText, isolate, ltr, localQr,
} from '../../dist/js/pages/place/shared.js?v=112';
import { isUncertain } from '../../dist/js/pages/manage.js?v=112';
import { formatDate, content } from '../../dist/js/ui2/helpers.js?v=112';

test('idPart encodes one path segment and refuses ids that would move the path', () => {
  const good = [
    [5, '5'],
    ['5', '5'],
    ['a/b', 'a%2Fb'],
    ['../admin', '..%2Fadmin'],
    ['...', '...'],
    ['?x=1#y', '%3Fx%3D1%23y'],
    ['طاولة 3', '%D8%B7%D8%A7%D9%88%D9%84%D8%A9%203'],
    [0, '0'],
  ];
  for (const [id, expected] of good) assert.equal(idPart(id), expected, String(id));
  for (const bad of ['', '.', '..', null, undefined]) {
    assert.throws(() => idPart(bad), (err) => {
      assert.equal(err.message, 'رقم العنصر مش صالح');
      // Nothing was sent, so the refusal must never read as a write of unknown outcome.
      assert.equal(isUncertain(err), false);
      return true;
    }, String(bad));
  }
});

test('ids compare as text; a missing id matches nothing', () => {
  const cases = [
    [5, '5', true],
    ['5', 5, true],
    [5, 5, true],
    [0, '0', true],
    [5, '05', false],
    [5, ' 5', false],
    ['a', 'A', false],
    [null, null, false],
    [undefined, undefined, false],
    [null, '', false],
    ['', '', false],
    [{}, {}, false],
  ];
  for (const [a, b, expected] of cases) assert.equal(equalsId(a, b), expected, JSON.stringify([a, b]));

  const list = [null, { id: 1, n: 'a' }, { id: '2', n: 'b' }, { id: 2, n: 'c' }, { n: 'no id' }];
  assert.equal(findId(list, '1').n, 'a');
  assert.equal(findId(list, 2).n, 'b');
  assert.equal(findId(list, 3), undefined);
  assert.equal(findId(list, null), undefined);
  assert.equal(findId(null, 1), undefined);
});

test('CSV cells: quotes doubled, formulas defused, finite numbers left as numbers', () => {
  const cases = [
    ['شاي', '"شاي"'],
    ['قال "أهلاً"', '"قال ""أهلاً"""'],
    ['a,b', '"a,b"'],
    ['سطر\r\nتاني', '"سطر\r\nتاني"'],
    ['=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['+1+cmd', '"\'+1+cmd"'],
    ['-2+3', '"\'-2+3"'],
    ['-5', '"\'-5"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['\t=1', '"\'\t=1"'],
    ['\r=1', '"\'\r=1"'],
    ['\nx', '"\'\nx"'],
    [' =1+1', '"\' =1+1"'],
    ['\u00a0\u00a0@x', '"\'\u00a0\u00a0@x"'],
    ['\uFEFF=1', '"\'\uFEFF=1"'],
    [' \uFEFF -1', '"\' \uFEFF -1"'],
    ['a=1', '"a=1"'],
    ['  نص', '"  نص"'],
    [-5, '"-5"'],
    [-12.5, '"-12.5"'],
    [0, '"0"'],
    [-0, '"0"'],
    [1e21, '"1e+21"'],
    [NaN, '"NaN"'],
    [-Infinity, '"\'-Infinity"'],
    [-3n, '"-3"'],
    [null, '""'],
    [undefined, '""'],
    [true, '"true"'],
  ];
  for (const [value, expected] of cases) assert.equal(csvCell(value), expected, JSON.stringify(String(value)));
});

test('CSV text is UTF-8 with a byte order mark and CR LF between rows', () => {
  const rows = [
    ['الاسم', 'المبلغ'],
    ['أحمد "الكبير"', -40],
    ['=cmd|" /C calc"!A0', 12.5],
  ];
  const bytes = Buffer.from(csvText(rows), 'utf8');
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  const text = bytes.subarray(3).toString('utf8');
  assert.equal(text, '"الاسم","المبلغ"\r\n"أحمد ""الكبير""","-40"\r\n"\'=cmd|"" /C calc""!A0","12.5"');
  assert.equal(text.split('\r\n').length, 3);
  assert.ok(!/\r\n$/.test(text) && !/[^\r]\n/.test(text), 'no bare line feeds and no trailing line end');

  assert.equal(csvText([['a'], ['b']], { lineEnd: '\n' }), '\uFEFF"a"\n"b"');
  assert.equal(csvText([]), '\uFEFF');
  assert.equal(csvText([['a', 'b'], 'single']), '\uFEFF"a","b"\r\n"single"');
});

test('placeTabs: one stat tab per triple, carrying the action and the value', () => {
  const out = placeTabs([['all', 'الكل', 1234], ['vip', '<b>VIP</b>', '٧'], ['new', 'جديد']], { action: 'segment', selected: 'vip', label: 'مجموعات العملاء' });
  assert.match(out, /^<div class="n-place-scroll"><div class="n-stats n-stat-tabs" role="group" aria-label="مجموعات العملاء">/);
  const tabs = [...out.matchAll(/<button [^>]*data-n-chip="([^"]*)" aria-pressed="(true|false)" data-n-action="([^"]*)" data-n-id="([^"]*)"><span class="n-stat-l">(.*?)<\/span><b class="n-stat-v">(.*?)<\/b>/g)]
    .map((m) => m.slice(1));
  assert.deepEqual(tabs, [
    ['all', 'false', 'segment', 'all', 'الكل', '1,234'],
    ['vip', 'true', 'segment', 'vip', '&lt;b&gt;VIP&lt;/b&gt;', '7'],
    ['new', 'false', 'segment', 'new', 'جديد', '0'],
  ]);
  assert.match(placeTabs([], {}), /aria-label="الأرقام"/);
});

test('formatters of service values', () => {
  assert.deepEqual([number('١٬٢٣٤٫٥'), number('12 ج'), number(Infinity), number(null), number(-3)], [1234.5, 0, 0, 0, -3]);
  assert.deepEqual([digits('1234.567'), digits('x')], ['1,234.57', '0']);
  assert.deepEqual([dayLabel(''), dayLabel(null), dayLabel('غلط')], ['', '', '—']);
  assert.equal(stamp('2024-05-06 13:45:10'), `${formatDate('2024-05-06')} · 13:45`);
  assert.equal(stamp('2024-05-06'), formatDate('2024-05-06'));
  assert.equal(stamp(''), '');
  assert.equal(detail('أ', '', null, undefined, 0, ['ب', false]), 'أ · 0 · ب');
  assert.deepEqual([sameText('ABC', 'abc'), sameText(null, ''), sameText(undefined, 'x')], [true, true, false]);
  assert.equal(isolate('+201012345678'), '\u2066+201012345678\u2069');
  assert.equal(isolate(''), '');
  assert.equal(content(ltr('<b>A-12</b>')), '<bdi class="n-n" dir="ltr">&lt;b&gt;A-12&lt;/b&gt;</bdi>');
});

test('localQr: local drawing for http(s) links, the service drawing only as an inert image', () => {
  assert.match(localQr('https://m.example/t/5'), /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.equal(localQr('javascript:alert(1)', '<svg/>'), '');
  assert.equal(localQr('', '<svg/>'), '');
  const long = `https://m.example/${'x'.repeat(200)}`;
  const hostile = '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>';
  const img = localQr(long, hostile);
  assert.match(img, /^<img class="n-qr-img" src="data:image\/svg\+xml,[^"<>]*" alt="رمز QR">$/);
  assert.equal(decodeURIComponent(img.match(/src="data:image\/svg\+xml,([^"]*)"/)[1]), hostile);
  assert.equal(localQr(long), '');
  assert.equal(localQr(long, '  '), '');
});
