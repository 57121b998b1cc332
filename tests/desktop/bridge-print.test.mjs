// Printing through the bridge inside the real desktop window: the settings dialog set to a
// network printer (a loopback fake) and its test receipt, the 58 mm ticket printed silently,
// an A4 sheet printed (here into a PDF instead of the dialog) and a PDF saved and opened.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { startDesktop, makeUserDirs, waitFor, SHOTS } from '../support/desktop.mjs';
import { click, type, bridgeToast, spyOnReceipts, fakePdfOpener } from '../support/desktop-page.mjs';
import { startFakePrinter } from '../support/fake-printer.mjs';
import { decodeEscPos, rasterDots } from '../support/escpos-decode.mjs';

// Shader caches written while a stopped host's web process winds down only slow the clean-up.
const QUIET = { MESA_SHADER_CACHE_DISABLE: 'true' };
const printers = [];
after(async () => { for (const p of printers) await p.close(); });

async function fakePrinter() {
  const printer = await startFakePrinter();
  printers.push(printer);
  return printer;
}

// The printer's raster read back dot for dot against the PNG the page made of the same job.
function assertRasterIsPng(bytes, pngBase64, what) {
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(join(SHOTS, `desktop-bridge-${what.replace(/\W+/g, '-')}.png`), Buffer.from(pngBase64, 'base64'));
  const stream = decodeEscPos(bytes);
  const dots = rasterDots(stream.raster);
  const png = PNG.sync.read(Buffer.from(pngBase64, 'base64'));
  assert.deepEqual([png.width, png.height], [dots.width, dots.height], what);
  let differing = 0;
  let ink = 0;
  for (let i = 0; i < dots.dots.length; i++) {
    const p = i * 4;
    const black = 299 * png.data[p] + 587 * png.data[p + 1] + 114 * png.data[p + 2] < 175000 ? 1 : 0;
    if (black !== dots.dots[i]) differing++;
    ink += dots.dots[i];
  }
  assert.equal(differing, 0, `${what}: the printed dots are the receipt's picture`);
  assert.ok(ink > 1500, `${what}: the receipt has ink (${ink} dots)`);
  return stream;
}

test('settings saved for a network printer; the connection test and the test receipt reach it', async () => {
  const printer = await fakePrinter();
  const app = await startDesktop({ env: QUIET });
  try {
    await app.exec('window.__ZELLAMO_DESKTOP__.openSettings(); return true');
    await click(app, '[data-zld-mode="network_tcp"]');
    await type(app, '[data-zld-key="host"]', '127.0.0.1');
    await type(app, '[data-zld-key="port"]', String(printer.port));
    await click(app, '[data-zld-key="test-net"]');
    const probe = await printer.nextJob();
    assert.equal(probe.bytes.length, 0, 'a connection test sends nothing');
    await waitFor(async () => (await bridgeToast(app))?.text.startsWith('الاتصال ناجح'), { what: 'the test toast' });
    assert.deepEqual(await bridgeToast(app), { text: `الاتصال ناجح بالطابعة 127.0.0.1:${printer.port}`, tone: 'ok', shown: true });
    await app.screenshot('desktop-bridge-settings');

    await click(app, '[data-zld-key="save"]');
    await waitFor(() => app.exec('return !document.getElementById("zl-desk-scrim")'), { what: 'the dialog to close' });
    const stored = JSON.parse(readFileSync(app.dirs.settingsFile, 'utf8'));
    assert.deepEqual(stored, {
      mode: 'network_tcp', printer_name: '', network_host: '127.0.0.1', network_port: printer.port,
      paper_mm: 80, auto_cut: true, open_drawer: false, minimize_to_tray: true,
    });
    assert.deepEqual(await app.exec('return window.__ZELLAMO_DESKTOP__.getConfig()'), stored);

    await spyOnReceipts(app);
    await app.exec('window.__ZELLAMO_DESKTOP__.openSettings(); return true');
    await click(app, '[data-zld-key="test-receipt"]');
    const job = await printer.nextJob();
    const [html] = await app.exec('return window.__receiptHtml');
    assert.match(html, /Zellamo Desktop/);
    assert.match(html, /اختبار الطباعة الحرارية ✓/);
    assert.match(html, /50\.00 ج\.م/);
    const [png] = await waitFor(async () => {
      const seen = await app.exec('return window.__receiptPng');
      return seen.length ? seen : null;
    }, { what: 'the receipt picture' });
    const stream = assertRasterIsPng(job.bytes, png, 'test receipt');
    assert.deepEqual(stream.commands.map((c) => c.name), ['init', 'align', 'raster', 'feed', 'cut']);
    assert.equal(stream.raster.width, 576);
    await waitFor(async () => (await bridgeToast(app))?.text.startsWith('تمت الطباعة'), { what: 'the printed toast' });
    assert.deepEqual(await bridgeToast(app), { text: `تمت الطباعة على 127.0.0.1:${printer.port}`, tone: 'ok', shown: true });
  } finally {
    await app.stop();
  }
});

test('a filled #printTicket and window.print() print silently on 58 mm paper', async () => {
  const printer = await fakePrinter();
  const app = await startDesktop({
    env: QUIET,
    settings: { mode: 'network_tcp', network_host: '127.0.0.1', network_port: printer.port, paper_mm: 58, auto_cut: true, open_drawer: true },
  });
  try {
    await waitFor(() => app.exec('return window.__ZELLAMO_DESKTOP__.getConfig().mode === "network_tcp"'), { what: 'the stored settings' });
    await spyOnReceipts(app);
    await app.exec(`
      document.getElementById('printTicket').innerHTML = '<div class="n-r-c"><h2>كافيه النيل</h2><div>باقة ساعة — 10 ج.م</div><div class="n-r-st">4821 7730 1299</div></div>';
      window.print();
      return true;`);
    const job = await printer.nextJob();
    const [png] = await waitFor(async () => {
      const seen = await app.exec('return window.__receiptPng');
      return seen.length ? seen : null;
    }, { what: 'the ticket picture' });
    const stream = assertRasterIsPng(job.bytes, png, 'ticket');
    assert.equal(stream.raster.width, 384);
    assert.deepEqual(stream.commands.map((c) => c.name), ['init', 'align', 'raster', 'feed', 'cut', 'drawer']);
    assert.equal(await app.exec('return document.getElementById("nPrintA4")'), null);
  } finally {
    await app.stop();
  }
});

// A sheet as a pop-up writes it: its own body rule (which would repaint the whole application
// if it escaped) and its own page margin of 8 mm.
const A4_SHEET = '<style>@page { margin: 8mm } body { margin: 0; background: #ff0000 !important; color: #00ff00 } '
  + '.zl-a4 { font-size: 22px; direction: ltr; text-align: left }</style>'
  + '<h1 class="zl-a4">ZL-A4-CHECK 4821</h1><p>كشف حساب الشهر</p>';

test('an A4 sheet goes to the window\'s print with only the sheet showing, inside its one margin, then leaves', async () => {
  const dirs = makeUserDirs();
  const pdf = join(dirs.root, 'sheet.pdf');
  // The test-only print target; LANGUAGE keeps GTK's file printer under its English name.
  const app = await startDesktop({ dirs, env: { ...QUIET, ZL_TEST_PRINT_TO_PDF: pdf, LANGUAGE: 'C' } });
  try {
    await app.exec(`
      const win = window.open('', '_blank', 'width=960,height=760');
      win.document.write(arguments[0]);
      win.document.close();
      win.print();
      return true;`, A4_SHEET);
    await waitFor(() => existsSync(pdf) && readFileSync(pdf).includes('%%EOF'), { timeout: 30000, what: 'the printed PDF' });
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString().normalize('NFKC');
    assert.match(text, /ZL-A4-CHECK 4821/);
    assert.match(text, /كشف حساب الشهر/);
    // The heading starts at the sheet's own 8 mm margin (22.7 pt), not 10 mm further in.
    const bbox = execFileSync('pdftotext', ['-bbox', pdf, '-']).toString();
    const word = /<word xMin="([\d.]+)"[^>]*>ZL-A4-CHECK<\/word>/.exec(bbox);
    assert.ok(word, 'the heading is in the PDF');
    const mm = (Number(word[1]) * 25.4) / 72;
    assert.ok(mm > 6 && mm < 12, `the heading starts ${mm.toFixed(1)} mm from the paper's edge`);
    assert.doesNotMatch(text, /تسجيل الدخول/, 'the application behind the sheet is not printed');
    await waitFor(() => app.exec('return !document.getElementById("nPrintA4") && !document.body.classList.contains("n-printing-a4")'), { what: 'the sheet to leave after printing' });
  } finally {
    await app.stop();
  }
});

test('an A4 sheet waiting for the printer leaves the application looking as it did', async () => {
  // No test print target: the system's print dialog holds the sheet in the page meanwhile.
  const app = await startDesktop({ env: { ...QUIET, LANGUAGE: 'C' } });
  try {
    const shot = async () => PNG.sync.read(Buffer.from(await app.call('GET', '/screenshot'), 'base64'));
    // Text fields are left out: their caret and focus follow the window's focus, which the print
    // dialog takes; the sheet's own body rule would repaint everything else.
    const fields = await app.exec('return [...document.querySelectorAll("input, textarea")].map((n) => { const r = n.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })');
    const inField = (x, y) => fields.some(([l, t, r, b]) => x >= l - 4 && x <= r + 4 && y >= t - 4 && y <= b + 4);
    const differing = (a, b) => {
      let n = 0;
      for (let i = 0; i < a.data.length; i += 4) {
        if (a.data[i] === b.data[i] && a.data[i + 1] === b.data[i + 1] && a.data[i + 2] === b.data[i + 2]) continue;
        if (!inField((i / 4) % a.width, Math.floor(i / 4 / a.width))) n++;
      }
      return n;
    };
    // The application at rest: no field to take focus back when the dialog comes and goes (the
    // sign-in screen would), no blinking caret, its entrance animations done (two shots alike).
    await app.exec('document.querySelectorAll("input, button").forEach((n) => { n.disabled = true; }); document.activeElement?.blur(); return true');
    let before = await shot();
    await waitFor(async () => {
      const next = await shot();
      const same = differing(before, next) === 0;
      before = next;
      return same;
    }, { timeout: 20000, what: 'the application at rest' });
    const BODY_LOOK = 'const b = getComputedStyle(document.body); return [b.backgroundColor, b.color, b.margin]';
    const look = await app.exec(BODY_LOOK);
    await app.exec(`
      const win = window.open('', '_blank', 'width=960,height=760');
      win.document.write(arguments[0]);
      win.document.close();
      win.print();
      return true;`, A4_SHEET);
    await waitFor(() => app.exec('return !!document.getElementById("nPrintA4") && document.body.classList.contains("n-printing-a4")'), { what: 'the sheet in the page' });
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await app.exec('return !!document.getElementById("nPrintA4")'), true, 'still waiting for the printer');
    const during = await shot();
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, 'desktop-bridge-a4-during.png'), PNG.sync.write(during));
    assert.deepEqual([during.width, during.height], [before.width, before.height]);
    // A few thousand pixels near the fields and the focus ring follow the window's focus going to
    // the dialog; a sheet rule reaching the application (its red body) would change nearly all of
    // them, so anything under one in a hundred is the application as it was.
    const changed = differing(before, during);
    assert.ok(changed < (before.width * before.height) / 100, `the application looks as it did (${changed} pixels changed)`);
    assert.deepEqual(await app.exec(BODY_LOOK), look, 'the application\'s body keeps its colours');
  } finally {
    await app.stop();
  }
});

test('openPdfBlob saves into the temporary folder and opens the file with the default program', async () => {
  const dirs = makeUserDirs();
  const tmp = join(dirs.root, 'tmp');
  mkdirSync(tmp);
  const opened = fakePdfOpener(dirs);
  const app = await startDesktop({ dirs, env: { ...QUIET, TMPDIR: tmp } });
  try {
    const pdf = '%PDF-1.4\n' + 'x'.repeat(70000) + '\n%%EOF\n';
    const path = await app.execAsync(`const done = arguments[arguments.length - 1];
      window.__ZELLAMO_DESKTOP__.openPdfBlob(new Blob([arguments[0]], { type: 'application/pdf' }), 'كروت/دفعة:7')
        .then(done, (e) => done({ error: String(e) }));`, pdf);
    assert.equal(path, join(tmp, 'zellamo-pdfs', 'كروت-دفعة-7.pdf'));
    assert.equal(readFileSync(path, 'latin1'), pdf);
    await waitFor(() => existsSync(opened) && statSync(opened).size > 0, { what: 'the default program to be started' });
    assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), [path]);
    assert.equal(await bridgeToast(app), null, 'a temporary PDF opens without a toast');
  } finally {
    await app.stop();
  }
});
