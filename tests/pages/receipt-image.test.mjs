// Pictures on a silently printed receipt (a card ticket's QR code): centred, whole dots per
// module, at least four, pure black and white, and readable by an independent QR reader.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import QRCode from 'qrcode';
import jsQR from 'jsqr';
import { launchBrowser, ROOT } from '../support/browser.mjs';
import { serveStatic } from '../support/static-server.mjs';
import { openFixture, printReceipt, readJob, keepPng } from '../support/receipt-page.mjs';
import { inkBox } from '../support/escpos-decode.mjs';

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

const MODULES = [
  '#.#.#',
  '.#...',
  '..##.',
  '#...#',
  '##.##',
];

function modulesSvg(attrs) {
  const rects = [];
  MODULES.forEach((row, y) => [...row].forEach((c, x) => {
    if (c === '#') rects.push(`<rect x="${x}" y="${y}" width="1" height="1"/>`);
  }));
  return `<svg viewBox="0 0 5 5" ${attrs}>${rects.join('')}</svg>`;
}

// Dots → RGBA, for the QR reader.
function dotsToRgba({ width, height, dots }) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < dots.length; i++) {
    const v = dots[i] ? 0 : 255;
    rgba[i * 4] = v; rgba[i * 4 + 1] = v; rgba[i * 4 + 2] = v; rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// The module picture as printed: every module a k×k square of one colour, matching the
// pattern, and the PNG there strictly black or white.
function assertModules(job, box, k, name) {
  const { width, dots } = job.dots;
  for (let my = 0; my < MODULES.length; my++) {
    for (let mx = 0; mx < MODULES[0].length; mx++) {
      const want = MODULES[my][mx] === '#' ? 1 : 0;
      for (let dy = 0; dy < k; dy++) {
        for (let dx = 0; dx < k; dx++) {
          const x = box.left + mx * k + dx;
          const y = box.top + my * k + dy;
          assert.equal(dots[y * width + x], want, `${name}: module ${mx},${my} dot ${dx},${dy}`);
          const p = (y * job.png.width + x) * 4;
          const rgb = [job.png.data[p], job.png.data[p + 1], job.png.data[p + 2]];
          assert.deepEqual(rgb, want ? [0, 0, 0] : [255, 255, 255], `${name}: PNG pixel ${x},${y}`);
        }
      }
    }
  }
}

test('an svg of square modules prints centred, whole dots per module, black and white', async () => {
  const cases = [
    // markup, paper, dots per module expected
    { name: 'no size on 80 mm: the minimum', html: modulesSvg(''), paper: 80, k: 4 },
    { name: '24 CSS px ≈ 51 dots on 80 mm', html: modulesSvg('width="24" height="24"'), paper: 80, k: 10 },
    { name: 'sized by its wrapper on 58 mm', html: `<div style="width: 30px">${modulesSvg('class="qr"')}</div>`, paper: 58, k: 13 },
    { name: 'inside a centred group under a heading', html: `<div class="n-r-c"><h2>كارت</h2>${modulesSvg('width="20"')}</div><div>رقم الكارت 1234</div>`, paper: 80, k: 8, afterTitle: true },
  ];
  for (const c of cases) {
    const out = await printReceipt(page, c.html, { mode: 'network_tcp', paper_mm: c.paper });
    const job = readJob(out.jobs[0]);
    const W = c.paper === 58 ? 384 : 576;
    const side = 5 * c.k;
    const top = c.afterTitle ? 18 + (c.paper === 58 ? 36 : 43) + 3 : 18;
    const box = inkBox(job.dots, { y0: top, y1: top + side + 2 });
    assert.deepEqual(box, { left: Math.floor((W - side) / 2), right: Math.floor((W - side) / 2) + side - 1, top, bottom: top + side - 1 }, c.name);
    assertModules(job, box, c.k, c.name);
    const expectHeight = Math.max(120, top + side + 6 + (c.afterTitle ? 31 + 3 : 0) + 28);
    assert.equal(job.stream.raster.height, expectHeight, `${c.name}: the picture adds its height`);
  }
});

test('a QR code printed from svg or img markup scans back to its text', async () => {
  const text = 'https://zellamo.example/hotspot/card.php?c=ZL4820X91Q';
  const svg = await QRCode.toString(text, { type: 'svg', margin: 4, errorCorrectionLevel: 'L' });
  const png = await QRCode.toDataURL(text, { margin: 4, scale: 3, errorCorrectionLevel: 'L' });
  const cases = [
    { name: 'svg, 120 CSS px, 58 mm', paper: 58, html: `<div class="n-r-c"><h2>كافيه النيل</h2><div>ساعة · 10 ج</div></div><div style="width:120px">${svg}</div><div class="n-r-c"><div>1234 5678</div></div>` },
    { name: 'svg, no size, 80 mm', paper: 80, html: svg },
    { name: 'png at 3 px per module, 80 mm', paper: 80, html: `<div class="n-r-c"><img src="${png}"></div>` },
  ];
  for (const c of cases) {
    const out = await printReceipt(page, c.html, { mode: 'network_tcp', paper_mm: c.paper });
    const job = readJob(out.jobs[0]);
    keepPng(job.req, `receipt-qr-${c.paper}mm-${c.name.split(',')[0]}`);
    const { width, height } = job.dots;
    const found = jsQR(dotsToRgba(job.dots), width, height);
    assert.equal(found?.data, text, c.name);
    // Every module is whole: the symbol's width in dots is a multiple of its module count.
    // Between the finder centres every row holds symbol ink from its left edge to its right.
    const box = inkBox(job.dots, { y0: Math.ceil(found.location.topLeftFinderPattern.y), y1: Math.floor(found.location.bottomLeftFinderPattern.y) });
    const symbol = box.right - box.left + 1;
    const modules = 17 + 4 * found.version;
    assert.equal(symbol % modules, 0, `${c.name}: ${symbol} dots for ${modules} modules`);
    assert.ok(symbol / modules >= 4, `${c.name}: ${symbol / modules} dots per module`);
  }
});

test('a picture addressed under /api/ is fetched from the service origin', async () => {
  const text = 'https://zellamo.example/hotspot/card.php?c=SERVICE42';
  const png = Buffer.from((await QRCode.toDataURL(text, { margin: 4, scale: 4 })).split(',')[1], 'base64');
  const hits = [];
  const service = await serveStatic(ROOT, {
    routes: {
      '/api/v1/cards/qr.png': (req, res) => {
        hits.push(req.url);
        res.writeHead(200, { 'content-type': 'image/png', 'access-control-allow-origin': '*' });
        res.end(png);
      },
    },
  });
  try {
    const servicePage = await openFixture(browser, server.url, { globals: { __ZELLAMO_ORIGIN__: service.url } });
    const out = await printReceipt(servicePage, '<div class="n-r-c"><img src="/api/v1/cards/qr.png?c=SERVICE42"></div>');
    const job = readJob(out.jobs[0]);
    assert.equal(jsQR(dotsToRgba(job.dots), job.dots.width, job.dots.height)?.data, text);
    assert.deepEqual(hits, ['/api/v1/cards/qr.png?c=SERVICE42']);
  } finally {
    await service.close();
  }
});

test('a picture that cannot be loaded is left out and the receipt still prints', async () => {
  const cases = [
    '<img src="/no/such.png"><div>نص الإيصال</div>',
    '<img src="http://127.0.0.1:9/elsewhere.png">', // nothing else: the fallback line prints
    '<img>',
    '<img src="data:image/png;base64,bm90IGEgcGljdHVyZQ==">',
  ];
  for (const html of cases) {
    const out = await printReceipt(page, html);
    assert.equal(out.jobs.length, 1, html);
    const job = readJob(out.jobs[0]);
    assert.equal(job.stream.raster.height, 120, html);
    const ink = inkBox(job.dots);
    assert.ok(ink && ink.bottom < 18 + 34, `${html}: one line of text`);
    // Exactly what the same receipt prints without the picture.
    const without = readJob((await printReceipt(page, html.replace(/<img[^>]*>/, ''))).jobs[0]);
    assert.deepEqual(ink, inkBox(without.dots), `${html}: the picture left no trace`);
  }
});
