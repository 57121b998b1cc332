// Silent receipt printing through the bridge, in Chromium, with a fake host that records
// print_thermal_job: both encodings agree dot for dot, options reach the byte stream, the
// host's answers and errors come back as they are, fonts load first, hostile markup stays inert.
import test from 'node:test';
import assert from 'node:assert/strict';
import { ROOT } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openFixture, printReceipt, readJob, pngDots, keepPng } from '../support/receipt-page.mjs';
import { sampleReceipt } from '../fixtures/receipt-sample.mjs';

const session = staticSession(ROOT);

const commandNames = (stream) => stream.commands.map((c) => c.name);

test('print_thermal_job carries the config and both encodings, and the raster is the thresholded PNG', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const out = await printReceipt(page, sampleReceipt(12));
  // Read the toast at once: it hides itself after a few seconds, and decoding below takes a while.
  const toast = await page.evaluate(() => {
    const el = document.getElementById('zl-desk-toast');
    return el && { text: el.textContent, tone: el.dataset.tone, shown: el.classList.contains('zld-show'), cls: el.className };
  });
  assert.equal(out.value, 'تمت الطباعة على 127.0.0.1:9100');
  assert.equal(out.jobs.length, 1);
  const job = readJob(out.jobs[0]);
  keepPng(job.req, 'receipt-80mm');
  assert.deepEqual(Object.keys(job.req).sort(), ['config', 'escpos_base64', 'png_base64']);
  assert.deepEqual(job.req.config, await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig()));
  assert.equal(job.req.config.mode, 'network_tcp');

  assert.deepEqual(commandNames(job.stream), ['init', 'align', 'raster', 'feed', 'cut']);
  const raster = job.stream.raster;
  assert.deepEqual([raster.mode, raster.bytesPerRow, raster.width], [0, 72, 576]);
  assert.deepEqual([job.png.width, job.png.height], [576, raster.height]);
  assert.ok(raster.height > 600, `a 12-row receipt is tall (${raster.height} dots)`);

  const fromPng = pngDots(job.png);
  assert.equal(fromPng.dots.length, job.dots.dots.length);
  const mismatch = fromPng.dots.findIndex((d, i) => d !== job.dots.dots[i]);
  assert.equal(mismatch, -1, `first differing dot at ${mismatch % 576},${Math.floor(mismatch / 576)}`);
  const ink = job.dots.dots.reduce((a, b) => a + b, 0);
  assert.ok(ink > 5000, `the receipt has ink (${ink} dots)`);
  assert.ok(job.png.data.some((v, i) => i % 4 !== 3 && v > 0 && v < 255), 'the PNG is the canvas itself, grey edges and all');

  assert.deepEqual(toast, { text: 'تمت الطباعة على 127.0.0.1:9100', tone: 'ok', shown: true, cls: 'zld-toast zld-show' });
  assert.deepEqual(page.errors, []);
});

test('prints share one canvas: receipts printed together or one after a taller one come out as when printed alone', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const tall = sampleReceipt(20);
  const short = '<h2>مشروبات</h2><div class="n-r-row"><span>شاي</span><span>10</span></div>';
  const alone = [];
  for (const html of [tall, short]) alone.push(readJob((await printReceipt(page, html)).jobs[0]));
  const together = await page.evaluate(async ([a, b]) => {
    const before = window.__hostCalls.length;
    await Promise.all([a, b, a].map((h) => window.__ZELLAMO_DESKTOP__.silentPrintHtml(h)));
    return window.__hostCalls.slice(before).filter((c) => c.cmd === 'print_thermal_job').map((c) => c.args);
  }, [tall, short]);
  assert.equal(together.length, 3);
  const jobs = together.map(readJob);
  // Calls may reach the host in any order; each must be one of the two receipts, whole.
  const heights = jobs.map((j) => j.stream.raster.height).sort((x, y) => x - y);
  const expected = [alone[1], alone[0], alone[0]].map((j) => j.stream.raster.height);
  assert.deepEqual(heights, expected);
  for (const job of jobs) {
    const solo = alone.find((j) => j.stream.raster.height === job.stream.raster.height);
    assert.equal(job.req.escpos_base64, solo.req.escpos_base64);
    assert.equal(job.req.png_base64, solo.req.png_base64);
  }
  assert.ok(alone[0].stream.raster.height > alone[1].stream.raster.height + 300);
});

test('a canvas that is not pure grey (coloured text edges) still goes out as its PNG, through the browser\'s encoder', async () => {
  const page = await openFixture(session.browser, session.server.url);
  // As a system drawing text with coloured sub-pixel edges would give: one pixel tinted.
  await page.evaluate(() => {
    const read = CanvasRenderingContext2D.prototype.getImageData;
    CanvasRenderingContext2D.prototype.getImageData = function (...args) {
      const img = read.apply(this, args);
      img.data.set([200, 40, 40, 255], 0);
      return img;
    };
  });
  const job = readJob((await printReceipt(page, sampleReceipt(3))).jobs[0]);
  assert.deepEqual([...job.png.data.subarray(0, 4)], [200, 40, 40, 255]);
  assert.deepEqual([job.png.width, job.png.height], [576, job.stream.raster.height]);
  const fromPng = pngDots(job.png);
  assert.equal(fromPng.dots.findIndex((d, i) => d !== job.dots.dots[i]), -1);
});

test('the configuration decides paper, cut and drawer; an override is sent as given', async () => {
  const page = await openFixture(session.browser, session.server.url, { config: { paper_mm: 58, open_drawer: true } });
  const cases = [
    { override: undefined, bpr: 48, names: ['init', 'align', 'raster', 'feed', 'cut', 'drawer'] },
    { override: { mode: 'system_raw', paper_mm: 80, auto_cut: false }, bpr: 72, names: ['init', 'align', 'raster', 'feed'] },
    { override: { mode: 'system_image', paper_mm: 0 }, bpr: 72, names: ['init', 'align', 'raster', 'feed', 'cut'] },
    { override: { mode: 'network_tcp', paper_mm: 58, auto_cut: 'no', open_drawer: 'yes' }, bpr: 48, names: ['init', 'align', 'raster', 'feed', 'cut'] },
  ];
  const stored = await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig());
  assert.equal(stored.paper_mm, 58);
  for (const c of cases) {
    const out = await printReceipt(page, '<h2>اختبار</h2><div class="n-r-row"><span>شاي</span><span>10</span></div>', c.override);
    const job = readJob(out.jobs[0]);
    const name = JSON.stringify(c.override);
    assert.deepEqual(job.req.config, c.override ?? stored, name);
    assert.equal(job.stream.raster.bytesPerRow, c.bpr, name);
    assert.equal(job.png.width, c.bpr * 8, name);
    assert.deepEqual(commandNames(job.stream), c.names, name);
    const drawer = job.stream.commands.find((x) => x.name === 'drawer');
    if (drawer) assert.deepEqual(drawer.args, [0, 25, 250]);
    const cut = job.stream.commands.find((x) => x.name === 'cut');
    if (cut) assert.deepEqual(cut.args, [66, 0]);
    assert.deepEqual(job.stream.commands.find((x) => x.name === 'feed').args, [5]);
    assert.deepEqual(job.stream.commands.find((x) => x.name === 'align').args, [1]);
  }
  // The stored copy is untouched by the drafts.
  assert.deepEqual(await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig()), stored);
});

test('host answers: its text, the default text for an empty answer, its error unchanged', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const cases = [
    { answer: { ok: null }, value: 'تمت الطباعة الحرارية ✓' },
    { answer: { ok: '' }, value: 'تمت الطباعة الحرارية ✓' },
    { answer: { ok: 'تمت الطباعة الحرارية الصامتة على XP-80' }, value: 'تمت الطباعة الحرارية الصامتة على XP-80' },
    { answer: { err: 'تعذر الاتصال بالطابعة 127.0.0.1:9100: Connection refused' }, error: 'تعذر الاتصال بالطابعة 127.0.0.1:9100: Connection refused' },
    { answer: { err: 'الطباعة الحرارية الصامتة غير مفعّلة' }, error: 'الطباعة الحرارية الصامتة غير مفعّلة' },
  ];
  for (const c of cases) {
    await page.evaluate((a) => {
      window.__hostAnswers.print_thermal_job = a;
      document.getElementById('zl-desk-toast')?.remove();
    }, c.answer);
    const out = await printReceipt(page, '<div>بون</div>');
    const name = JSON.stringify(c.answer);
    assert.equal(out.jobs.length, 1, name);
    const toast = await page.evaluate(() => document.getElementById('zl-desk-toast')?.textContent ?? null);
    if (c.error) {
      assert.equal(out.error, c.error, name);
      assert.equal(out.errorType, 'string', name);
      assert.equal(toast, null, 'a failure leaves the toast to the caller');
    } else {
      assert.equal(out.value, c.value, name);
      assert.equal(toast, c.value, name);
    }
  }
});

test('a receipt is drawn only after the fonts it names have loaded', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const html = sampleReceipt(4);
  assert.equal(await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').length), 0);
  const first = readJob((await printReceipt(page, html)).jobs[0]);
  const faces = await page.evaluate(() => [...document.fonts]
    .filter((f) => f.family.replace(/"/g, '') === 'Tajawal')
    .map((f) => `${f.weight}:${/^U\+0*600\b/i.test(f.unicodeRange) ? 'arabic' : 'latin'}:${f.status}`).sort());
  assert.deepEqual(faces, ['500:arabic:loaded', '500:latin:loaded', '700:arabic:loaded', '700:latin:loaded']);
  const second = readJob((await printReceipt(page, html)).jobs[0]);
  assert.equal(first.req.png_base64, second.req.png_base64, 'the first print looks like every later one');
  // And the shipped face is what drew it: the same text measures differently without it.
  const widths = await page.evaluate(() => {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = '500 22px Tahoma, "Tajawal", Arial, sans-serif';
    const withFace = ctx.measureText('شاي بلبن ×1').width;
    ctx.font = '500 22px Tahoma, Arial, sans-serif';
    return [withFace, ctx.measureText('شاي بلبن ×1').width];
  });
  assert.notEqual(widths[0], widths[1]);
});

test("the application's own Tajawal faces are used as they are, none are added", async () => {
  const page = await openFixture(session.browser, session.server.url);
  await page.evaluate(() => new Promise((resolve, reject) => {
    const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: '/dist/app.css' });
    link.onload = resolve;
    link.onerror = reject;
    document.head.append(link);
  }));
  const fromCss = await page.evaluate(() => [...document.fonts].filter((f) => f.family.replace(/["']/g, '') === 'Tajawal').length);
  assert.equal(fromCss, 4);
  await printReceipt(page, sampleReceipt(2));
  const faces = await page.evaluate(() => [...document.fonts]
    .filter((f) => f.family.replace(/["']/g, '') === 'Tajawal').map((f) => f.status));
  assert.deepEqual(faces, ['loaded', 'loaded', 'loaded', 'loaded']);
});

test('a hostile receipt runs no script and fetches nothing while parsed and drawn', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const requests = [];
  const dialogs = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const evil = "window.__pwned = (window.__pwned || []).concat('HOW')";
  const html = `<h2>مطعم <img src=x onerror="${evil.replace('HOW', 'img')}"></h2>
    <script>${evil.replace('HOW', 'script')}</script>
    <div class="n-r-row"><span>&lt;script&gt;alert(1)&lt;/script&gt; شاي</span><span>10</span></div>
    <div class="n-r-row"><span><b onmouseover="${evil.replace('HOW', 'attr')}">قهوة</b></span><span>20</span></div>
    <svg onload="${evil.replace('HOW', 'svg')}" viewBox="0 0 2 2"><script>${evil.replace('HOW', 'svg-script')}</script>
      <image href="http://127.0.0.1:9/tracker.png" width="2" height="2"/><rect width="1" height="1"/></svg>
    <iframe srcdoc="<script>parent.${evil.replace('HOW', 'iframe')}</script>"></iframe>
    <img src="http://127.0.0.1:9/beacon.png"><img src="javascript:${evil.replace('HOW', 'js-url')}">
    <object data="http://127.0.0.1:9/o"></object><link rel="stylesheet" href="http://127.0.0.1:9/s.css">
    <div style="background:url(http://127.0.0.1:9/bg.png)">نص</div><meta http-equiv="refresh" content="0;url=http://127.0.0.1:9/">`;
  const out = await printReceipt(page, html);
  assert.equal(out.jobs.length, 1, 'the receipt still prints');
  await page.waitForTimeout(150);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(requests.filter((u) => u.includes(':9/')), []);
  assert.deepEqual(page.errors, []);
  const blocks = await page.evaluate(async (h) => (await import('/dist/js/receipt-raster.js?v=112')).htmlToBlocks(h), html);
  assert.ok(blocks.some((b) => b.kind === 'pair' && b.right === '<script>alert(1)</script> شاي'), 'markup in a name prints as text');
  assert.ok(!JSON.stringify(blocks).includes('__pwned = (window.__pwned || []).concat(\'script\')'), 'script source is never printed');
  assert.equal(page.url(), session.server.url + '/tests/fixtures/receipt-host.html');
});

test('a receipt too tall for one raster image is refused with a clear text, nothing is sent', async () => {
  const page = await openFixture(session.browser, session.server.url);
  const out = await printReceipt(page, '<div class="n-r-row"><span>صنف</span><span>1</span></div>'.repeat(2000));
  assert.equal(out.error, 'تعذر تجهيز الإيصال للطباعة: الإيصال أطول من إنه يتطبع مرة واحدة');
  assert.equal(out.jobs.length, 0);
});

test('outside the desktop host the bridge leaves the page alone', async () => {
  const page = await openFixture(session.browser, session.server.url, { noHost: true });
  const state = await page.evaluate(() => ({
    desktop: typeof window.__ZELLAMO_DESKTOP__,
    print: window.print.toString().includes('[native code]'),
    open: window.open.toString().includes('[native code]'),
    rootClass: document.documentElement.className,
    styles: document.getElementById('zld-styles'),
    scripts: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('/dist/js/')),
  }));
  assert.deepEqual(state, { desktop: 'undefined', print: true, open: true, rootClass: '', styles: null, scripts: [] });
});
