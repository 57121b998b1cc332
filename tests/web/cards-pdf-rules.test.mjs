// The rules of the batch PDF sheets without a page: the range arithmetic of partial files,
// the request body and file names, the paper preview layout, the batch message, and the
// template made safe for drawing (the paint rule, numbers, fixed sets, asset ids) over a
// hostile template.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  exportRange, firstRange, nextRange, hasNext, cardsInFile, startAfter, pdfFileName, exportBody, paperLayout, batchMessage, phoneDigits,
  currentBatch, isLocked, RANGE_ERROR,
} from '../../dist/js/pages/cards/pdf.js?v=112';
import { cardColor, safeTemplate, assetPath, templatePreview, fillPlaceholders } from '../../dist/js/pages/cards/template.js?v=112';
import { TEMPLATES } from '../../dev-service/seed/45-templates.js';

test('range arithmetic: first range, next range, the last file and ranges past the printable cards', () => {
  assert.deepEqual(firstRange(250), { start: 1, length: 100 });
  assert.deepEqual(firstRange(40), { start: 1, length: 40 });
  // 250 printable: files of 100, 100, then the 50 left.
  assert.deepEqual(nextRange(100, 250), { start: 101, length: 100 });
  assert.deepEqual(nextRange(200, 250), { start: 201, length: 50 });
  // Printable went down below the next start after a sale: still at least one card is asked.
  assert.deepEqual(nextRange(250, 245), { start: 251, length: 1 });
  for (const [next, printable, shown] of [[0, 250, false], [100, 250, true], [249, 250, true], [250, 250, false], [260, 250, false]]) {
    assert.equal(hasNext(next, printable), shown, `next ${next} of ${printable}`);
  }

  const cases = [
    [{ range: false, start: 'x', length: '', printable: 10 }, { ok: true }],
    [{ range: true, start: '1', length: '100', printable: 250 }, { ok: true, from: 0, count: 100 }],
    [{ range: true, start: '201', length: '50', printable: 250 }, { ok: true, from: 200, count: 50 }],
    [{ range: true, start: '٢٠١', length: '٥٠', printable: 250 }, { ok: true, from: 200, count: 50 }],
    [{ range: true, start: '201', length: '51', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '251', length: '1', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '0', length: '10', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '1.5', length: '10', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '1', length: '0', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '', length: '', printable: 250 }, { ok: false, error: RANGE_ERROR }],
    [{ range: true, start: '1', length: '1', printable: 0 }, { ok: false, error: RANGE_ERROR }],
  ];
  for (const [input, want] of cases) assert.deepEqual(exportRange(input), want, JSON.stringify(input));

  // The file holds what the service says; the next start moves by that.
  for (const [header, requested, cards] of [['100', 100, 100], ['37', 100, 37], ['0', 100, 0], [null, 100, 100], ['', 50, 50], ['abc', 50, 50], [null, undefined, 0], ['-3', 20, 20]]) {
    assert.equal(cardsInFile(header, requested), cards, `header ${header} asked ${requested}`);
  }
  assert.equal(startAfter(0, 100, 37), 137);
  assert.equal(startAfter(0, undefined, 250), 250);
  assert.equal(startAfter(100, 100, 0), 100, 'an empty file leaves the next start where it was');
});

test('export request: file names keep the series and the range start; a locked batch sends no template', () => {
  assert.equal(pdfFileName('P0250'), 'zellamo-cards-P0250.pdf');
  assert.equal(pdfFileName('P0250', 0), 'zellamo-cards-P0250-1.pdf');
  assert.equal(pdfFileName('P0250', 100), 'zellamo-cards-P0250-101.pdf');
  assert.deepEqual(exportBody({ series: 'P0250', templateId: 'tpl-a', locked: false, from: 100, count: 50 }), { series: 'P0250', template_id: 'tpl-a', from: 100, count: 50 });
  assert.deepEqual(exportBody({ series: 'L1', templateId: 'tpl-a', locked: true }), { series: 'L1' });
  assert.deepEqual(exportBody({ series: 'B1', templateId: null, locked: false }), { series: 'B1' });
  assert.equal(isLocked({ template_required: true, template_id: 'x' }), true);
  assert.equal(isLocked({ template_required: true, template_id: '' }), false);
  assert.equal(isLocked({ template_required: 'true', template_id: 'x' }), false);
  // The sheet shows the newest record of the same series over the one it was given.
  assert.deepEqual(currentBatch({ series: 'B1', qty: 5, note: 'x' }, [{ series: 'B2', qty: 9 }, { series: 'B1', qty: 7 }, { series: 'B1', qty: 1 }]), { series: 'B1', qty: 7, note: 'x' });
});

test('paper preview layout and the batch message', () => {
  const cases = [
    [{}, { kind: 'a4', roll: false, cols: 2, rows: 5, landscape: false, caption: 'A4 · 10 كارت في الورقة' }],
    [{ sheet: { paper: 'A5', cols: 3, rows: 4, orient: 'l' } }, { kind: 'a5', roll: false, cols: 3, rows: 4, landscape: true, caption: 'A5 · 12 كارت في الورقة' }],
    [{ sheet: { paper: 'roll58', cols: 4, rows: 9, orient: 'l' } }, { kind: 'roll58', roll: true, cols: 1, rows: 3, landscape: false, caption: 'رول 58 مم' }],
    [{ sheet: { paper: 'b5', cols: 40, rows: 0 } }, { kind: 'b5', roll: false, cols: 10, rows: 1, landscape: false, caption: 'B5 · 10 كارت في الورقة' }],
    [{ sheet: { paper: 'Letter', cols: 'x', rows: Infinity } }, { kind: 'letter', roll: false, cols: 2, rows: 5, landscape: false, caption: 'Letter · 10 كارت في الورقة' }],
  ];
  for (const [template, want] of cases) {
    const { label, ...got } = paperLayout(template);
    assert.deepEqual(got, want, JSON.stringify(template));
  }
  assert.equal(batchMessage({ srvname: 'ساعة', bundle_name: '', qty: 1500, series: 'B9', total_price: 450.5 }),
    'السلام عليكم، تم تجهيز دفعة كروت جديدة لكافيه ساعة\nالباقة: كروت واي فاي\nالكمية: 1,500 كارت\nالمجموعة: B9\nالقيمة: 450.5 ج');
  assert.equal(phoneDigits(' ٠١٠-١٢٣ ٤٥٦٧٨ '), '01012345678');
});

test('the paint rule: hex, rgb and plain gradients pass; everything else is the fallback', () => {
  const pass = ['#fff', '#0f766eCC', 'rgb(1, 2, 3)', 'rgba(10,20,30,.5)', 'rgb(10%, 20%, 30%)',
    'linear-gradient(135deg, #0f766e, #134e4a)', 'radial-gradient(closest-side, rgba(0,0,0,.2) 10%, #fff 90%)'];
  for (const value of pass) assert.equal(cardColor(value, 'F'), value);
  const refused = ['red', 'url(x)', 'url(javascript:alert(1))', '#ff', '#123456789', 'rgb(1,2,3);background:url(x)', 'expression(alert(1))',
    'linear-gradient(red, blue)', 'linear-gradient(to right, #fff, #000)', 'linear-gradient(#fff, url(x))', 'rgb(1,2,3)"', 'var(--x)', '', null, 12, {}];
  for (const value of refused) assert.equal(cardColor(value, 'F'), 'F', String(value));
  assert.equal(cardColor('blue'), 'transparent');
});

test('a hostile template is drawn only from checked values', () => {
  const hostile = TEMPLATES.find((t) => t.id === 'tpl-hostile');
  const safe = safeTemplate(hostile);
  assert.deepEqual({ w: safe.w, h: safe.h, r: safe.r, bg: safe.bg, bgImg: safe.bgImg }, { w: 51, h: 26, r: 0, bg: '#10171e', bgImg: { src: '../../../me', fit: 'cover', op: 1 } });
  assert.deepEqual(safe.els.map((e) => e.t), ['text', 'rect', 'logo', 'logo', 'qr'], 'an unknown kind is skipped');
  const [txt, rect, dots, path, qr] = safe.els;
  assert.deepEqual([txt.align, txt.font, txt.fs, txt.fw, txt.color, txt.ls], ['right', 'sans', 3, 600, '#131a21', 0]);
  assert.deepEqual([rect.x, rect.fill, rect.stroke, rect.op], [0, 'transparent', '', 1]);
  assert.deepEqual([dots.src, dots.fit, path.src, qr.color], ['', 'contain', 'a/../../x?y#z', '#131a21']);

  // Asset ids are encoded into one path segment; empty, "." and ".." are never asked for.
  for (const [id, path] of [['asset-1', '/card-templates/assets/asset-1'], ['../../../me', '/card-templates/assets/..%2F..%2F..%2Fme'],
    ['a/../../x?y#z', '/card-templates/assets/a%2F..%2F..%2Fx%3Fy%23z'], [7, '/card-templates/assets/7'], ['..', null], ['.', null], ['  ', null], [null, null], [{}, null]]) {
    assert.equal(assetPath(id), path, String(id));
  }

  const html = templatePreview(hostile, '<b>مكان</b>');
  assert.doesNotMatch(html, /<(script|img|svg onload|iframe|b>|details|style)/i);
  assert.doesNotMatch(html, /url\(|javascript:|expression|position:fixed|calc\(|NaN|undefined/i);
  for (const style of html.match(/style="[^"]*"/g)) {
    assert.match(style, /^style="(?:[a-z-]+:(?:[#\w.%/ ,()-]|&quot;)*;?)*"$/, style);
  }
  assert.match(html, /data-n-asset="\.\.\/\.\.\/\.\.\/me"/, 'the odd id stays an attribute value; the painter encodes it');
  assert.doesNotMatch(html, /data-n-asset="\.\."/);
});

test('preview placeholders show sample values, never card data', () => {
  assert.equal(fillPlaceholders('{cafe} {cardnum} {pin} {price} {value} {service} {currency} {speed} {x y}', 'كافيه'),
    'كافيه •••• •••• •••• السعر القيمة الباقة ج.م — —');
  const empty = templatePreview({ w: 85, h: 54, els: [{ t: 'text', text: 'x', hidden: true }] }, 'كافيه النيل');
  assert.match(empty, /n-tpv-empty">كافيه النيل</);
  assert.match(templatePreview({ w: 100, h: 50, r: 5 }, ''), /aspect-ratio:100 \/ 50;background:#10171e;border-radius:5% \/ 10%/);
});
