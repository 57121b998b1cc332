// The receipt PNG writer, read back by an independent decoder (pngjs checks every chunk CRC,
// zlib checks the Adler-32): grey pictures come back pixel for pixel, anything else is left
// to the browser's encoder.
import test from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { PNG } from 'pngjs';
import { grayPng, crc32 } from '../../dist/js/png.js?v=112';

// The zlib stream of the IDAT chunks, inflated by Node's zlib, which also checks the Adler-32
// (the PNG decoder does not).
function scanlines(file) {
  const parts = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    if (file.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(file.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  return inflateSync(Buffer.concat(parts));
}

function grey(width, height, shade) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const g = shade(x, y);
      rgba.set([g, g, g, 255], (y * width + x) * 4);
    }
  }
  return rgba;
}

// Run lengths around the 258-byte match limit and the 3-byte minimum, every grey level (8- and
// 9-bit literal codes), and a row wider than one maximal match.
const runs = [1, 2, 3, 4, 5, 257, 258, 259, 260, 261, 516, 517];
const runRow = (() => {
  const row = [];
  runs.forEach((n, k) => { for (let i = 0; i < n; i++) row.push(k % 2 ? 0 : 255); });
  return row;
})();
const CASES = [
  { name: '1×1 black', width: 1, height: 1, shade: () => 0 },
  { name: 'all paper, receipt width', width: 576, height: 50, shade: () => 255 },
  { name: 'every grey level', width: 256, height: 3, shade: (x, y) => (x + y * 85) % 256 },
  { name: 'runs around the match limits', width: runRow.length, height: 2, shade: (x) => runRow[x] },
  { name: 'anti-aliased text-like noise', width: 384, height: 40, shade: (x, y) => ((x * 7919 + y * 104729) % 97 < 12 ? (x * y) % 256 : 255) },
];

test('grey pictures decode to the same pixels', () => {
  for (const c of CASES) {
    const rgba = grey(c.width, c.height, c.shade);
    const file = grayPng(rgba, c.width, c.height);
    assert.ok(file, c.name);
    const png = PNG.sync.read(Buffer.from(file));
    assert.deepEqual([png.width, png.height], [c.width, c.height], c.name);
    const rows = scanlines(Buffer.from(file));
    assert.equal(rows.length, (c.width + 1) * c.height, c.name);
    for (let y = 0; y < c.height; y++) assert.equal(rows[y * (c.width + 1)], 0, `${c.name}: row ${y} filter`);
    const first = png.data.findIndex((v, i) => v !== rgba[i]);
    assert.equal(first, -1, `${c.name}: first differing byte ${first}`);
  }
});

test('a picture that is not opaque grey is left to another encoder; bad sizes give nothing', () => {
  const base = () => grey(4, 2, () => 200);
  const coloured = base(); coloured[5 * 4 + 1] = 199;
  const translucent = base(); translucent[3] = 254;
  assert.equal(grayPng(coloured, 4, 2), null);
  assert.equal(grayPng(translucent, 4, 2), null);
  assert.equal(grayPng(base(), 4, 3), null, 'fewer pixels than the size says');
  assert.equal(grayPng(base(), 0, 2), null);
  // A view that does not start on a word boundary is read correctly too.
  const shifted = new Uint8Array(4 * 2 * 4 + 1);
  shifted.set(grey(4, 2, (x) => x * 60), 1);
  const png = PNG.sync.read(Buffer.from(grayPng(shifted.subarray(1), 4, 2)));
  assert.deepEqual([...png.data.filter((_, i) => i % 4 === 0)], [0, 60, 120, 180, 0, 60, 120, 180]);
});

test('crc32 matches the published check value', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
});
