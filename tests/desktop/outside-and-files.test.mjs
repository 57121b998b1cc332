// What leaves the real desktop window for the rest of the machine, with a recording browser in
// place of the user's: outside addresses open only shortly after the user's own input (the
// till's "ابعت واتساب", the batch contact sheet once its save has been answered) and never on a
// page's own; files the page downloads land in Downloads, never over a file, with a toast that
// names them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, makeUserDirs, waitFor } from '../support/desktop.mjs';
import { click, bridgeToast, startServiceForWindow, signInWindow, fakeBrowser, browsed } from '../support/desktop-page.mjs';

let svc;
let app;
let browserLog;
before(async () => {
  svc = await startServiceForWindow();
  const dirs = makeUserDirs();
  browserLog = fakeBrowser(dirs);
  app = await startDesktop({ dirs });
});
after(async () => {
  await app?.stop();
  await svc?.close();
});

// Runs in the page, as a page script would, with no input from the user. (What the log keeps of
// a refusal is checked in tests/host/outside_test.cpp: the driver keeps no output of the host.)
test('a page that opens an outside address on its own is refused; nothing reaches the browser', async () => {
  const asked = await app.execAsync(`const done = arguments[arguments.length - 1];
    window.open('https://wa.me/201012345678?text=secret-token', '_blank', 'noopener');
    window.__ZELLAMO_DESKTOP__.openOutside('https://pay.example/checkout?token=s3cret').then(
      () => done({ opened: true }), (err) => done({ opened: false, error: String(err) }));`);
  assert.deepEqual(asked, { opened: false, error: 'اللينك ما اتفتحش لأن البرنامج ما لقاش ضغطة منك قبلها. دوس على الزرار تاني' });
  await sleep(1000);
  assert.deepEqual(browsed(browserLog), []);
});

test('the till\'s "ابعت واتساب" opens WhatsApp in the browser with the sold card', async () => {
  await app.exec('localStorage.setItem("zl_auto_print", "0"); return true');
  await signInWindow(app, svc, 'cafe', { hash: 'sell' });
  await waitFor(() => app.exec('return !!document.querySelector("[data-sell-issue]") && !document.querySelector("[data-sell-page] .n-loading")'), { timeout: 20000, what: 'the till' });
  await click(app, '[data-sell-issue]');
  const card = await waitFor(() => app.exec('return document.querySelector(".n-till .n-vch-c")?.textContent.trim() || null'), { timeout: 20000, what: 'the sold card' });
  await click(app, '[data-n-action="whatsapp"]');
  const [address] = await waitFor(() => { const seen = browsed(browserLog); return seen.length ? seen : null; }, { what: 'the browser to be asked' });
  const url = new URL(address);
  assert.equal(url.origin, 'https://wa.me');
  assert.match(url.searchParams.get('text'), new RegExp(card));
  assert.equal(await app.exec('return document.getElementById("toast")?.dataset.kind === "warning" && !document.getElementById("toast").hidden'), false, 'no false "blocked" warning');
});

test('a CSV export lands in Downloads under its name, never over a file, and the toast names it', async () => {
  const downloads = app.dirs.downloads;
  writeFileSync(join(downloads, 'zellamo-orders.csv'), 'the user\'s own file');
  const exportCsv = () => app.execAsync(`const done = arguments[arguments.length - 1];
    import('./js/pages/place/shared.js?v=112').then((m) => done(m.saveCsv('zellamo-orders.csv', [['رقم الطلب', 'الإجمالي'], [5, 120.5]])), (e) => done(String(e)));`);
  const expected = Buffer.from('\uFEFF"رقم الطلب","الإجمالي"\r\n"5","120.5"', 'utf8');
  const saved = [];
  for (let i = 0; i < 2; i++) {
    assert.equal(await exportCsv(), true);
    const toast = await waitFor(async () => {
      const t = await bridgeToast(app);
      return t?.shown && t.text.startsWith('الملف اتحفظ في التنزيلات باسم ') && !saved.includes(t.text) ? t : null;
    }, { timeout: 20000, what: 'the saved toast' });
    saved.push(toast.text);
    assert.equal(toast.tone, 'ok');
    const name = toast.text.slice('الملف اتحفظ في التنزيلات باسم '.length);
    assert.match(name, i === 0 ? /^zellamo-orders-\d+\.csv$/ : /^zellamo-orders-\d+(-2)?\.csv$/);
    await waitFor(() => existsSync(join(downloads, name)) && readFileSync(join(downloads, name)).equals(expected), { what: `${name} written` });
    // The next export must not meet this toast again.
    await app.exec('document.getElementById("zl-desk-toast").classList.remove("zld-show"); return true');
  }
  assert.equal(readFileSync(join(downloads, 'zellamo-orders.csv'), 'utf8'), 'the user\'s own file');
  assert.equal(readdirSync(downloads).length, 3, readdirSync(downloads).join(', '));
});

test('a download that cannot be saved says why and leaves nothing behind', async () => {
  const downloads = app.dirs.downloads;
  rmSync(downloads, { recursive: true, force: true });
  writeFileSync(downloads, 'not a folder');
  try {
    await app.execAsync(`const done = arguments[arguments.length - 1];
      import('./js/pages/place/shared.js?v=112').then((m) => done(m.saveCsv('x.csv', [['a']])), (e) => done(String(e)));`);
    const toast = await waitFor(async () => { const t = await bridgeToast(app); return t?.shown && t.tone === 'err' ? t : null; }, { timeout: 20000, what: 'the failure toast' });
    assert.match(toast.text, /^تعذر/);
    assert.equal(readFileSync(downloads, 'utf8'), 'not a folder');
  } finally {
    rmSync(downloads, { force: true });
  }
});
