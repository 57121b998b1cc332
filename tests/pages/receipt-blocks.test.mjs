// The receipt vocabulary in a real browser: HTML fragments and the layout blocks they give,
// paper scaling, and the room kept for the label beside a wide value.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.mjs';
import { serveStatic } from '../support/static-server.mjs';
import { ROOT } from '../support/browser.mjs';
import { openFixture, inRasterizer } from '../support/receipt-page.mjs';

let browser;
let server;
let page;

before(async () => {
  server = await serveStatic(ROOT);
  browser = await launchBrowser();
  page = await openFixture(browser, server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const L = (text, align, bold, size) => ({ kind: 'line', text, align, bold, size });
const P = (right, left, bold, size) => ({ kind: 'pair', right, left, bold, size });
const RULE = { kind: 'rule' };
const FALLBACK = L('Zellamo Receipt', 'center', true, 24);

const CASES = [
  ['h1 and h2 are centred bold 30', '<h1>  مطعم \n النيل </h1><h2>فرع المعادي</h2>',
    [L('مطعم النيل', 'center', true, 30), L('فرع المعادي', 'center', true, 30)]],
  ['status and receipt number are centred bold 34', '<div class="n-r-st">  تم الدفع </div><span class="x n-receipt-id">#1024</span>',
    [L('تم الدفع', 'center', true, 34), L('#1024', 'center', true, 34)]],
  ['total with two children is a bold pair of the first and last non-empty', '<div class="n-r-tot"><span>الإجمالي</span><span> </span><i>x</i><span>50.00 ج.م</span><span></span></div>',
    [P('الإجمالي', '50.00 ج.م', true, 30)]],
  ['total with one child is a centred line of its text trimmed, not cleaned', '<div class="n-receipt-total"><b>  الإجمالي\n   50  </b></div>',
    [L('الإجمالي\n   50', 'center', true, 30)]],
  ['an empty total still gives its line', '<div class="n-r-tot"> </div>', [L('', 'center', true, 30)]],
  ['item row is a normal pair of the first and last child', '<div class="n-r-row"><span>شاي بلبن</span><span>×2</span><span>20.00</span></div>',
    [P('شاي بلبن', '20.00', false, 22)]],
  ['item row twin class', '<div class="n-receipt-row"><div>قهوة</div><div>15</div></div>', [P('قهوة', '15', false, 22)]],
  ['a row with one child falls through to a plain paragraph', '<div class="n-r-row"><span>خدمة 10</span></div>',
    [L('خدمة 10', 'right', false, 22)]],
  ['a three-cell table row joins the first two on the right', '<table><tr><td>قهوة</td><td>2</td><td>30.00</td></tr></table>',
    [P('قهوة 2', '30.00', false, 22)]],
  ['header cells count as cells, empty ones are kept', '<table><tr><th>الصنف</th><th></th><th>السعر</th></tr></table>',
    [P('الصنف ', 'السعر', false, 22)]],
  ['a one-cell row is walked', '<table><tr><td>ملاحظة <b>مهمة</b></td></tr></table>',
    [L('ملاحظة', 'right', false, 22), L('مهمة', 'right', false, 22)]],
  ['centred group with children: headings and status keep their size, others 22', '<div class="n-r-c"><h2>Zellamo</h2><div class="n-r-st">اختبار</div>loose text<span class="n-r-b">مهم</span><span>عادي</span><span> </span><hr></div>',
    [L('Zellamo', 'center', true, 30), L('اختبار', 'center', true, 34), L('مهم', 'center', true, 22), L('عادي', 'center', false, 22)]],
  ['centred group without children is a centred line of 21', '<p class="n-receipt-center bold">شكراً   لزيارتك</p><div class="n-r-center">Zellamo</div>',
    [L('شكراً لزيارتك', 'center', true, 21), L('Zellamo', 'center', false, 21)]],
  ['rules by class or hr', '<div class="n-r-rule"></div><hr><span class="dash-rule">x</span>', [RULE, RULE, RULE]],
  ['div and p leaves: centre, bold by class or by b/strong', '<p class="center">أهلاً <b>بيك</b></p><div class="bold">عنوان</div><div>عادي <strong>جداً</strong></div><p>سطر</p>',
    [L('أهلاً بيك', 'center', true, 22), L('عنوان', 'right', true, 22), L('عادي جداً', 'right', true, 22), L('سطر', 'right', false, 22)]],
  ['a div holding a div is walked: its own text becomes a right line', '<div class="center">فوق<div>تحت</div></div>',
    [L('فوق', 'right', false, 22), L('تحت', 'right', false, 22)]],
  ['scripts and styles are skipped with their content', '<style>.a{color:red}</style><div>تمام<script>var leaked = 1</script></div><script>var b = 2</script>',
    [L('تمام', 'right', false, 22)]],
  ['a line break separates words', '<div>سطر<br>تاني</div>', [L('سطر تاني', 'right', false, 22)]],
  ['bare text is a right line', 'مرحبا   بيك', [L('مرحبا بيك', 'right', false, 22)]],
  ['empty HTML prints the fallback line', '', [FALLBACK]],
  ['white space only prints the fallback line', '  \n\t ', [FALLBACK]],
  ['an empty heading gives nothing, so the fallback prints', '<h2> </h2>', [FALLBACK]],
  ['with nothing in the body, the document text is the fallback', '<title> بون طلب #7 </title>', [L('بون طلب #7', 'center', true, 24)]],
];

test('receipt vocabulary: HTML fragments and their blocks', async () => {
  const got = await inRasterizer(page, (mod, cases) => cases.map(([, html]) => mod.htmlToBlocks(html)), CASES);
  CASES.forEach(([name, , want], i) => assert.deepEqual(got[i], want, name));
});

test('pictures inside the receipt become image blocks where they stand', async () => {
  const html = `<div class="n-r-c"><h2>كارت</h2><svg viewBox="0 0 3 3" width="90"><rect width="1" height="1"/></svg></div>
    <div class="qr" style="width:120px"><img src="data:image/png;base64,AAAA"></div><div>رقم 1234</div>`;
  const blocks = await inRasterizer(page, (mod, h) => mod.htmlToBlocks(h), html);
  assert.deepEqual(blocks.map((b) => b.kind), ['line', 'image', 'image', 'line']);
  assert.equal(blocks[1].source.type, 'svg');
  assert.deepEqual(blocks[1].source.viewBox, { w: 3, h: 3 });
  assert.equal(blocks[1].cssWidth, 90);
  assert.match(blocks[1].source.markup, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  assert.deepEqual([blocks[2].source.type, blocks[2].cssWidth], ['img', 120]);
});

test('58 mm paper: 384 dots, fonts scaled by 0.84', async () => {
  const html = '<h1>مطعم</h1><div class="n-r-row"><span>شاي</span><span>10</span></div><div class="n-r-st">#5</div>';
  const got = await inRasterizer(page, async (mod, h) => {
    const out = {};
    for (const paperMm of [80, 58]) {
      const { layout, canvas } = await mod.renderReceipt(h, { paperMm });
      out[paperMm] = { width: canvas.width, height: canvas.height, px: layout.ops.map((o) => o.px), lh: layout.ops.map((o) => o.lineHeight) };
    }
    return out;
  }, html);
  assert.deepEqual(got[80].px, [30, 22, 34]);
  assert.deepEqual(got[58].px, [25, 18, 29]);
  assert.deepEqual(got[58].lh, [36, 26, 41]);
  assert.equal(got[80].width, 576);
  assert.equal(got[58].width, 384);
  assert.equal(got[58].height, 18 + 36 + 3 + 26 + 4 + 41 + 3 + 28);
});

test('a very wide left value leaves at least 100 dots to the label on the right', async () => {
  const html = '<div class="n-r-row"><span>شاي بلبن بالنعناع وسكر زيادة وكوباية كبيرة</span><span>'
    + '1234567890'.repeat(8) + '</span></div>';
  for (const paperMm of [80, 58]) {
    const got = await inRasterizer(page, async (mod, { h, paperMm }) => {
      const { layout, ctx } = await mod.renderReceipt(h, { paperMm });
      const op = layout.ops[0];
      ctx.font = op.font;
      return { rightMax: op.rightMax, right: op.right, widths: op.right.map((t) => ctx.measureText(t).width), left: ctx.measureText(op.left).width, usable: layout.usable };
    }, { h: html, paperMm });
    assert.ok(got.left > got.usable, 'the value is wider than the paper');
    assert.equal(got.rightMax, 100, `paper ${paperMm}`);
    assert.ok(got.right.length > 2, 'the label wraps');
    got.right.forEach((t, i) => assert.ok(got.widths[i] <= 100 || !t.includes(' '), `line "${t}" is ${got.widths[i]} dots`));
  }
});
