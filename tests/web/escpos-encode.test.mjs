// The ESC/POS byte stream of a receipt picture, byte for byte, without a browser.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  encodeRaster, jobOptions, bytesToBase64, isDark,
  CMD_INIT, CMD_ALIGN_CENTRE, CMD_RASTER, CMD_FEED, CMD_CUT, CMD_DRAWER,
} from '../../dist/js/escpos.js?v=112';
import { decodeEscPos, rasterDots } from '../support/escpos-decode.mjs';

const WHITE = [255, 255, 255, 255];
const BLACK = [0, 0, 0, 255];

// RGBA pixels from rows of '#' (black) and '.' (white).
function bitmap(rows) {
  const height = rows.length;
  const width = rows[0].length;
  const rgba = new Uint8Array(width * height * 4);
  rows.forEach((row, y) => [...row].forEach((ch, x) => rgba.set(ch === '#' ? BLACK : WHITE, (y * width + x) * 4)));
  return { rgba, width, height };
}

function solid(width, height, px) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) rgba.set(px, i * 4);
  return rgba;
}

const HEADER = [...CMD_INIT, ...CMD_ALIGN_CENTRE, ...CMD_RASTER];

test('header carries bytes per row and height as 16-bit little-endian numbers', () => {
  const cases = [
    { width: 576, height: 3, xl: 72, xh: 0, yl: 3, yh: 0 },
    { width: 384, height: 2, xl: 48, xh: 0, yl: 2, yh: 0 },
    { width: 10, height: 300, xl: 2, xh: 0, yl: 0x2c, yh: 0x01 },
    { width: 2048, height: 1, xl: 0x00, xh: 0x01, yl: 1, yh: 0 },
  ];
  for (const c of cases) {
    const out = encodeRaster(solid(c.width, c.height, WHITE), c.width, c.height);
    assert.deepEqual([...out.subarray(0, 13)], [...HEADER, c.xl, c.xh, c.yl, c.yh], `${c.width}×${c.height}`);
    const bpr = c.xl | (c.xh << 8);
    assert.equal(out.length, 13 + bpr * c.height + CMD_FEED.length + CMD_CUT.length, `${c.width}×${c.height} length`);
  }
});

test('small bitmaps encode row by row with the leftmost dot in the top bit', () => {
  const cases = [
    { name: 'one dot top left', rows: ['#.......'], data: [0x80] },
    { name: 'one dot at the eighth column', rows: ['.......#'], data: [0x01] },
    { name: 'ninth column opens the next byte', rows: ['........#.......'], data: [0x00, 0x80] },
    { name: 'partial last byte is padded white', rows: ['##########'], data: [0xff, 0xc0] },
    { name: 'three dots wide, padded', rows: ['#.#', '.#.'], data: [0xa0, 0x40] },
    { name: 'checker 2×2', rows: ['#.', '.#'], data: [0x80, 0x40] },
  ];
  for (const c of cases) {
    const { rgba, width, height } = bitmap(c.rows);
    const out = encodeRaster(rgba, width, height);
    const bpr = Math.ceil(width / 8);
    assert.deepEqual([...out.subarray(13, 13 + bpr * height)], c.data, c.name);
    const round = rasterDots(decodeEscPos(out).raster);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < round.width; x++) {
        const want = x < width && c.rows[y][x] === '#' ? 1 : 0;
        assert.equal(round.dots[y * round.width + x], want, `${c.name}: dot ${x},${y}`);
      }
    }
  }
});

test('a 2×2 receipt is exactly init, centre, image, feed and cut', () => {
  const { rgba } = bitmap(['#.', '##']);
  assert.deepEqual([...encodeRaster(rgba, 2, 2)], [
    0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 0x01, 0x00, 0x02, 0x00,
    0x80, 0xc0,
    0x1b, 0x64, 0x05, 0x1d, 0x56, 0x42, 0x00,
  ]);
});

test('luminance 175 prints white, anything below prints black, alpha is ignored', () => {
  const cases = [
    { px: [175, 175, 175, 255], dark: false, why: 'exactly 175' },
    { px: [174, 180, 151, 255], dark: true, why: '174.9' },
    { px: [175, 175, 174, 255], dark: true, why: '174.886' },
    { px: [176, 175, 175, 255], dark: false, why: '175.299' },
    { px: [255, 0, 0, 255], dark: true, why: 'pure red is 76.2' },
    { px: [255, 255, 0, 255], dark: false, why: 'yellow is 225.9' },
    { px: [0, 0, 0, 0], dark: true, why: 'transparent black is still black' },
    { px: [255, 255, 255, 0], dark: false, why: 'transparent white is still white' },
  ];
  for (const c of cases) {
    assert.equal(isDark(c.px[0], c.px[1], c.px[2]), c.dark, c.why);
    const out = encodeRaster(solid(1, 1, c.px), 1, 1);
    assert.equal(out[13], c.dark ? 0x80 : 0x00, c.why);
  }
});

test('the same bytes whatever array holds the pixels', () => {
  // A straightforward reading of the rule, pixel by pixel, as the reference.
  const reference = (px, w, h) => {
    const bpr = Math.ceil(w / 8);
    const data = new Array(bpr * h).fill(0);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const p = (y * w + x) * 4;
        if (0.299 * px[p] + 0.587 * px[p + 1] + 0.114 * px[p + 2] < 174.99999) data[y * bpr + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
    return data;
  };
  const w = 37;
  const h = 9;
  const values = [[255, 255, 255, 255], [255, 255, 255, 0], [175, 175, 175, 255], [174, 180, 151, 255], [0, 0, 0, 255], [254, 255, 255, 255]];
  const plain = [];
  for (let i = 0; i < w * h; i++) plain.push(...values[(i * 7 + (i >> 3)) % 5 === 0 ? (i % values.length) : 0]);
  const unalignedBuffer = new ArrayBuffer(plain.length + 1);
  const unaligned = new Uint8Array(unalignedBuffer, 1);
  unaligned.set(plain);
  const holders = {
    Uint8Array: Uint8Array.from(plain),
    Uint8ClampedArray: Uint8ClampedArray.from(plain),
    Array: plain,
    'unaligned view': unaligned,
  };
  const want = reference(plain, w, h);
  assert.ok(want.some((b) => b !== 0) && want.some((b) => b === 0), 'the sample has ink and paper');
  for (const [name, px] of Object.entries(holders)) {
    assert.deepEqual([...encodeRaster(px, w, h).subarray(13, 13 + want.length)], want, name);
  }
});

test('cut unless switched off exactly, drawer pulse only when asked for exactly', () => {
  const FEED = [...CMD_FEED];
  const CUT = [...CMD_CUT];
  const DRAWER = [...CMD_DRAWER];
  const cases = [
    { opts: undefined, tail: [...FEED, ...CUT] },
    { opts: {}, tail: [...FEED, ...CUT] },
    { opts: { cut: false }, tail: FEED },
    { opts: { cut: 0 }, tail: [...FEED, ...CUT] },
    { opts: { cut: 'false' }, tail: [...FEED, ...CUT] },
    { opts: { drawer: true }, tail: [...FEED, ...CUT, ...DRAWER] },
    { opts: { cut: false, drawer: true }, tail: [...FEED, ...DRAWER] },
    { opts: { drawer: 1 }, tail: [...FEED, ...CUT] },
    { opts: { drawer: 'true' }, tail: [...FEED, ...CUT] },
  ];
  for (const c of cases) {
    const out = encodeRaster(solid(8, 1, WHITE), 8, 1, c.opts);
    assert.deepEqual([...out.subarray(14)], c.tail, JSON.stringify(c.opts));
  }
  assert.deepEqual(CUT, [0x1d, 0x56, 0x42, 0x00]);
  assert.deepEqual(DRAWER, [0x1b, 0x70, 0x00, 0x19, 0xfa]);
  assert.deepEqual(FEED, [0x1b, 0x64, 0x05]);
});

test('printer settings map to job options', () => {
  const cases = [
    { cfg: undefined, want: { cut: true, drawer: false } },
    { cfg: {}, want: { cut: true, drawer: false } },
    { cfg: { auto_cut: false }, want: { cut: false, drawer: false } },
    { cfg: { auto_cut: null }, want: { cut: true, drawer: false } },
    { cfg: { auto_cut: true, open_drawer: true }, want: { cut: true, drawer: true } },
    { cfg: { open_drawer: 'yes' }, want: { cut: true, drawer: false } },
  ];
  for (const c of cases) assert.deepEqual(jobOptions(c.cfg), c.want, JSON.stringify(c.cfg));
});

test('sizes a GS v 0 image cannot carry are refused, the largest one is not', () => {
  assert.throws(() => encodeRaster(solid(1, 65536, WHITE), 1, 65536), RangeError);
  assert.throws(() => encodeRaster(new Uint8Array(0), 0, 1), RangeError);
  assert.throws(() => encodeRaster(solid(2, 2, WHITE), 2, 3), RangeError);
  assert.throws(() => encodeRaster(solid(2, 2, WHITE), 2.5, 2), RangeError);
  const tallest = encodeRaster(solid(1, 65535, BLACK), 1, 65535);
  assert.deepEqual([...tallest.subarray(9, 13)], [1, 0, 0xff, 0xff]);
  assert.equal(decodeEscPos(tallest).raster.height, 65535);
});

test('base64 equals a one-shot encoding at every remainder and for large buffers', () => {
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) & 0xff;
  const lengths = [0, 1, 2, 3, 4, 5, 32767, 32768, 32769, 65538, 1_000_003];
  for (const n of lengths) {
    const bytes = Uint8Array.from({ length: n }, rnd);
    assert.equal(bytesToBase64(bytes), Buffer.from(bytes).toString('base64'), `${n} bytes`);
  }
  const receipt = encodeRaster(solid(576, 4000, [90, 90, 90, 255]), 576, 4000, { drawer: true });
  assert.equal(bytesToBase64(receipt), Buffer.from(receipt).toString('base64'));
  assert.equal(bytesToBase64(receipt.buffer), Buffer.from(receipt).toString('base64'));
});
