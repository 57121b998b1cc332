// Receipt geometry without a canvas: paper table, font rounding, wrapping, the measure pass
// and the scaling of picture blocks. A fake measure makes every width known in advance.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  paperGeometry, fontPx, lineHeightPx, fontFor, wrapText, layoutReceipt, imageScale,
  modulePitch, gridFromPixels, MIN_DOTS_PER_MODULE,
} from '../../dist/js/receipt-raster.js?v=112';

// Every character is 10 dots wide; the font is ignored.
const tenPerChar = (font, text) => text.length * 10;

test('paper widths, margins and font scale', () => {
  const cases = [
    { mm: 80, width: 576, usable: 548, scale100: 100 },
    { mm: 58, width: 384, usable: 356, scale100: 84 },
    { mm: '58', width: 384, usable: 356, scale100: 84 },
    { mm: 0, width: 576, usable: 548, scale100: 100 },
    { mm: undefined, width: 576, usable: 548, scale100: 100 },
    { mm: 76, width: 576, usable: 548, scale100: 100 },
  ];
  for (const c of cases) {
    const g = paperGeometry(c.mm);
    assert.deepEqual([g.width, g.margin, g.usable, g.scale100], [c.width, 14, c.usable, c.scale100], `paper ${c.mm}`);
  }
});

test('font sizes and line heights round halves up', () => {
  const cases = [
    { size: 22, scale: 100, px: 22, lh: 31 },
    { size: 22, scale: 84, px: 18, lh: 26 },
    { size: 30, scale: 84, px: 25, lh: 36 }, // 35.5 rounds up
    { size: 34, scale: 84, px: 29, lh: 41 },
    { size: 21, scale: 84, px: 18, lh: 26 },
    { size: 24, scale: 100, px: 24, lh: 34 },
    { size: 34, scale: 100, px: 34, lh: 48 },
    { size: undefined, scale: 100, px: 22, lh: 31 },
  ];
  for (const c of cases) {
    assert.equal(fontPx(c.size, c.scale), c.px, `size ${c.size} × ${c.scale / 100}`);
    assert.equal(lineHeightPx(c.px), c.lh, `line height of ${c.px}`);
  }
  assert.equal(fontFor(true, 25), '700 25px Tahoma, "Tajawal", Arial, sans-serif');
  assert.equal(fontFor(false, 18), '500 18px Tahoma, "Tajawal", Arial, sans-serif');
});

test('word wrapping', () => {
  const m = (t) => t.length * 10;
  const cases = [
    { text: '', max: 100, want: [''] },
    { text: '   \n ', max: 100, want: [''] },
    { text: 'شاي بلبن', max: 100, want: ['شاي بلبن'] },
    { text: 'aa bb cc', max: 50, want: ['aa bb', 'cc'] }, // "aa bb" is exactly 50: it fits
    { text: 'aa bb cc', max: 49, want: ['aa', 'bb', 'cc'] },
    { text: 'a\n\tb   c', max: 1000, want: ['a b c'] },
    { text: 'x verylongword y', max: 40, want: ['x', 'verylongword', 'y'] }, // never broken
    { text: 'verylongword', max: 10, want: ['verylongword'] },
    { text: '10\u00a0ج.م x', max: 60, want: ['10\u00a0ج.م', 'x'] }, // a no-break space holds
  ];
  for (const c of cases) assert.deepEqual(wrapText(c.text, c.max, m), c.want, JSON.stringify(c.text));
});

test('measure pass places rules, lines and pairs and sizes the canvas', () => {
  const blocks = [
    { kind: 'line', text: 'مطعم', align: 'center', bold: true, size: 30 },
    { kind: 'rule' },
    { kind: 'pair', right: 'قهوة', left: '25.00', bold: false, size: 22 },
    { kind: 'line', text: 'a '.repeat(60).trim(), align: 'right', bold: false, size: 22 },
  ];
  const l = layoutReceipt(blocks, { paperMm: 80, measure: tenPerChar });
  assert.equal(l.width, 576);
  const [title, rule, pairOp, ...body] = l.ops;
  assert.deepEqual([title.kind, title.y, title.px, title.lineHeight, title.align], ['line', 18, 30, 43, 'center']);
  assert.equal(title.font, '700 30px Tahoma, "Tajawal", Arial, sans-serif');
  assert.deepEqual([rule.kind, rule.y], ['rule', 18 + 43 + 3 + 8]);
  const afterRule = rule.y + 14;
  assert.deepEqual([pairOp.kind, pairOp.y, pairOp.rightMax], ['pair', afterRule, 548 - (50 + 14)]);
  assert.deepEqual(pairOp.right, ['قهوة']);
  // 119 characters at 10 dots wrap into lines of at most 548 dots (27 "a " pairs + "a").
  assert.equal(body.length, 3);
  assert.ok(body.every((op) => op.text.length * 10 <= 548));
  assert.deepEqual(body.map((op) => op.y), [afterRule + 31 + 4, afterRule + 35 + 31, afterRule + 35 + 62]);
  assert.equal(l.height, afterRule + 35 + 93 + 3 + 28);
});

test('an empty or short receipt is at least 120 dots tall', () => {
  assert.equal(layoutReceipt([], { measure: tenPerChar }).height, 120);
  assert.equal(layoutReceipt([{ kind: 'rule' }], { measure: tenPerChar }).height, 120);
});

test('a very wide left value still leaves the right text 100 dots', () => {
  const blocks = [{ kind: 'pair', right: 'ab cd ef gh', left: '9'.repeat(80), bold: true, size: 30 }];
  for (const paperMm of [80, 58]) {
    const [op] = layoutReceipt(blocks, { paperMm, measure: tenPerChar }).ops;
    assert.equal(op.rightMax, 100, `paper ${paperMm}`);
    assert.deepEqual(op.right, ['ab cd ef', 'gh']);
    assert.equal(op.left, '9'.repeat(80));
  }
});

test('58 mm paper scales fonts by 0.84', () => {
  const blocks = [
    { kind: 'line', text: 'x', align: 'right', bold: false, size: 22 },
    { kind: 'pair', right: 'y', left: 'z', bold: true, size: 30 },
  ];
  const wide = layoutReceipt(blocks, { paperMm: 80, measure: tenPerChar });
  const narrow = layoutReceipt(blocks, { paperMm: 58, measure: tenPerChar });
  assert.deepEqual(wide.ops.map((o) => o.px), [22, 30]);
  assert.deepEqual(narrow.ops.map((o) => o.px), [18, 25]);
  assert.deepEqual(narrow.ops.map((o) => o.lineHeight), [26, 36]);
  assert.equal(narrow.width, 384);
});

test('pictures get whole dots per module, at least four, centred and within the paper', () => {
  const cases = [
    // grid width, css width, paper → dots per module
    { gridW: 9, css: 0, paper: 80, k: 4 },
    { gridW: 45, css: 120, paper: 80, k: 6 }, // 120 CSS px ≈ 254 dots ≈ 5.6 per module
    { gridW: 45, css: 120, paper: 58, k: 6 },
    { gridW: 45, css: 30, paper: 80, k: 4 },
    { gridW: 45, css: 600, paper: 58, k: 7 }, // asked for 28, the paper holds 7
    { gridW: 100, css: 0, paper: 58, k: 3 }, // four would not fit: the paper wins
    { gridW: 300, css: 0, paper: 80, k: 1 },
  ];
  for (const c of cases) {
    const geo = paperGeometry(c.paper);
    assert.equal(imageScale(c.gridW, c.css, geo.usable), c.k, `grid ${c.gridW}, ${c.css}px on ${c.paper} mm`);
    const grid = { w: c.gridW, h: c.gridW, bits: new Uint8Array(c.gridW * c.gridW) };
    const l = layoutReceipt([{ kind: 'image', grid, cssWidth: c.css }], { paperMm: c.paper, measure: tenPerChar });
    const [op] = l.ops;
    assert.equal(op.k, c.k);
    assert.equal(op.w, c.gridW * c.k);
    assert.ok(op.w <= geo.usable);
    assert.equal(op.x, Math.floor((geo.width - op.w) / 2));
    assert.equal(l.height, Math.max(120, 18 + op.h + 6 + 28));
  }
  assert.equal(MIN_DOTS_PER_MODULE, 4);
  // Wider than the paper even at one dot per module: resampled to the usable width.
  const huge = { w: 700, h: 350, bits: new Uint8Array(700 * 350) };
  const [op] = layoutReceipt([{ kind: 'image', grid: huge, cssWidth: 0 }], { paperMm: 80, measure: tenPerChar }).ops;
  assert.deepEqual([op.w, op.h, op.k], [548, 274, 1]);
  // A picture that could not be loaded has no grid and takes no room.
  assert.equal(layoutReceipt([{ kind: 'image', grid: null }], { measure: tenPerChar }).ops.length, 0);
});

test('module grid is recovered from a picture drawn at several pixels per module', () => {
  const modules = ['#.#', '..#', '##.'];
  for (const pitch of [1, 2, 5]) {
    const n = 3 * pitch;
    const rgba = new Uint8Array(n * n * 4);
    for (let y = 0; y < n; y++) {
      for (let x = 0; x < n; x++) {
        const v = modules[(y / pitch) | 0][(x / pitch) | 0] === '#' ? 0 : 255;
        rgba.set([v, v, v, 255], (y * n + x) * 4);
      }
    }
    const grid = gridFromPixels(rgba, n, n);
    assert.deepEqual([grid.w, grid.h], [3, 3], `pitch ${pitch}`);
    assert.deepEqual([...grid.bits], [1, 0, 1, 0, 0, 1, 1, 1, 0], `pitch ${pitch}`);
  }
  // A run of 3 beside runs of 2 shares no module size above 1.
  assert.equal(modulePitch(Uint8Array.from([1, 1, 1, 0, 0]), 5, 1), 1);
  assert.equal(modulePitch(new Uint8Array(25).fill(1), 5, 5), 5);
});
