import { test } from 'node:test';
import assert from 'node:assert/strict';
import QRCode from 'qrcode';
import { qrSvg, cardLoginUrl, cardQrSvg } from '../../dist/js/qr.js?v=112';
import { svgModules, rasterise, readWithJsQR, readWithZbar, hasZbar, hasRsvg, renderWithRsvg } from '../support/qr-read.mjs';

const ARABIC_36 = 'ابتثجحخدذرزسشصضطظعغفقكلمنهوي'.padEnd(36, 'ة'); // 36 letters, 72 bytes
const CARD_URL = 'http://127.0.0.1:8787/hotspot/card.php?c=A1B2C3D4E5F6G7H8J9K0L1M2N3P4Q5R6';

const ENCODABLE = [
  { name: 'empty text', text: '' },
  { name: 'one byte', text: 'Z' },
  { name: '106 ASCII bytes (the limit)', text: 'https://zellamo.example/m/' + 'x'.repeat(80), bytes: 106 },
  { name: '36 Arabic letters', text: ARABIC_36, bytes: 72 },
  { name: 'card login address', text: CARD_URL },
  { name: 'four-byte characters up to the limit', text: '📶'.repeat(26) + 'ok', bytes: 106 },
  { name: 'every byte value the padding could be confused with', text: '\u00ec\u0011'.repeat(20) },
];

// The 37 × 37 grid of an independent encoder forced to the same symbol choices.
function referenceModules(text) {
  const q = QRCode.create([{ data: Buffer.from(text, 'utf8'), mode: 'byte' }],
    { version: 5, errorCorrectionLevel: 'L', maskPattern: 0 });
  return q.modules;
}

test('encodable texts decode to exactly their bytes and match an independent encoder module for module', async (t) => {
  for (const { name, text, bytes: size } of ENCODABLE) {
    await t.test(name, () => {
      const bytes = Buffer.from(text, 'utf8');
      assert.equal(bytes.length, size ?? bytes.length, 'fixture size');
      const svg = qrSvg(text);
      assert.match(svg, /^<svg [^>]*viewBox="0 0 45 45"[^>]*shape-rendering="crispEdges"[^>]*><rect width="45" height="45" fill="#fff"\/>/);
      const modules = svgModules(svg);
      assert.equal(modules.side, 45);

      const ref = referenceModules(text);
      assert.equal(ref.size, 37);
      const diffs = [];
      for (let y = 0; y < 45; y++) {
        for (let x = 0; x < 45; x++) {
          const inside = x >= 4 && y >= 4 && x < 41 && y < 41;
          const want = inside ? (ref.get(y - 4, x - 4) ? 1 : 0) : 0;
          if (modules.grid[y * 45 + x] !== want) diffs.push(`${x - 4},${y - 4}`);
        }
      }
      assert.deepEqual(diffs, [], 'modules differing from the reference (symbol coordinates)');

      const png = rasterise(modules);
      const read = readWithJsQR(png);
      assert.ok(read, 'jsQR found a code');
      assert.equal(read.version, 5);
      assert.deepEqual(read.bytes, bytes);
    });
  }
});

test('zbarimg reads every encodable text from a PNG', { skip: !hasZbar && 'zbarimg not installed' }, () => {
  for (const { name, text } of ENCODABLE) {
    const got = readWithZbar(rasterise(svgModules(qrSvg(text))));
    assert.ok(got, `zbarimg found no code for ${name}`);
    assert.deepEqual(got, Buffer.from(text, 'utf8'), name);
  }
});

test('the markup as drawn by an SVG renderer scans', { skip: !hasRsvg && 'rsvg-convert not installed' }, () => {
  const drawn = [
    ['card ticket', cardQrSvg('A1B2-C3D4 E5F6'), 'http://127.0.0.1:8787/hotspot/card.php?c=A1B2C3D4E5F6'],
    ...ENCODABLE.filter((c) => c.bytes).map((c) => [c.name, qrSvg(c.text), c.text]),
  ];
  for (const [name, svg, text] of drawn) {
    const png = renderWithRsvg(svg);
    assert.equal(png.width, 270, `${name}: drawn at ${png.width} px`);
    assert.deepEqual(readWithJsQR(png)?.bytes, Buffer.from(text, 'utf8'), `${name} (jsQR)`);
    if (hasZbar) assert.deepEqual(readWithZbar(png), Buffer.from(text, 'utf8'), `${name} (zbarimg)`);
  }
});

test('texts past 106 UTF-8 bytes are refused with the exact range error', () => {
  const cases = [
    'a'.repeat(107),
    'ب'.repeat(54), // 54 characters, 108 bytes: the limit counts bytes
    'a'.repeat(105) + 'ب',
    'x'.repeat(5000),
  ];
  for (const text of cases) {
    assert.throws(() => qrSvg(text), (e) => e instanceof RangeError && e.message === 'QR text exceeds 106 bytes', `${text.length} chars`);
  }
  assert.doesNotThrow(() => qrSvg('a'.repeat(104) + 'ب'));
});

test('cardLoginUrl cleans the number and keeps only 4 to 32 ASCII letters and digits', () => {
  const base = 'http://127.0.0.1:8787/hotspot/card.php?c=';
  const cases = [
    ['1234-5678 90', base + '1234567890'],
    ['  ab-CD\t12\n', base + 'abCD12'],
    ['12-34', base + '1234'],
    ['A'.repeat(32), base + 'A'.repeat(32)],
    ['A'.repeat(33), ''],
    ['A-B C', ''], // 3 characters once cleaned
    ['12/34', ''],
    ['1234?c=9', ''],
    ['12345&x=1', ''],
    ['١٢٣٤٥', ''], // Arabic-Indic digits are not ASCII
    ['', ''],
    [null, ''],
    [undefined, ''],
    [12345678, base + '12345678'],
  ];
  for (const [input, want] of cases) assert.equal(cardLoginUrl(input), want, JSON.stringify(input));
});

test('cardLoginUrl uses the configured service origin', () => {
  try {
    globalThis.__ZELLAMO_ORIGIN__ = 'https://wifi.example.net/';
    assert.equal(cardLoginUrl('1234 5678'), 'https://wifi.example.net/hotspot/card.php?c=12345678');
  } finally {
    delete globalThis.__ZELLAMO_ORIGIN__;
  }
});

test('cardQrSvg labels the code and carries the login address; unusable numbers give no markup', () => {
  const svg = cardQrSvg('1234-5678 90');
  const open = svg.slice(0, svg.indexOf('>') + 1);
  for (const attr of ['class="qr"', 'style="stroke:none"', 'role="img"', 'aria-label="كود دخول الكارت"', 'viewBox="0 0 45 45"']) {
    assert.ok(open.includes(attr), `svg element carries ${attr}`);
  }
  const read = readWithJsQR(rasterise(svgModules(svg)));
  assert.equal(read?.bytes.toString('utf8'), 'http://127.0.0.1:8787/hotspot/card.php?c=1234567890');
  for (const bad of ['12/34', 'A-B', 'A'.repeat(33), '']) assert.equal(cardQrSvg(bad), '', bad);
});
