// Card sheets in the real desktop window against the stand-in (on the build's service origin,
// 127.0.0.1:8787): an exported PDF goes through the host into Downloads and is opened with the
// default program; when Downloads cannot be written the sheet shows the host's reason instead
// of success, and the retry hands over the file already fetched without reserving more cards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startService } from '../../dev-service/service.js';
import { cardList } from '../../dev-service/lib/stock.js';
import { PRINT_OWNER, BIG_SERIES } from '../../dev-service/seed/45-templates.js';
import { startDesktop, makeUserDirs, waitFor } from '../support/desktop.mjs';
import { click, bridgeToast, fakePdfOpener } from '../support/desktop-page.mjs';

const SERVICE_PORT = 8787;
const QUIET = { MESA_SHADER_CACHE_DISABLE: 'true' };
let service;

before(async () => {
  // Another test file may hold the port for a moment; wait for it rather than fail.
  for (let tries = 0; ; tries++) {
    try {
      service = await startService({ port: SERVICE_PORT, test: true });
      break;
    } catch (err) {
      if (err.code !== 'EADDRINUSE' || tries >= 60) throw err;
      await sleep(500);
    }
  }
});
after(() => service?.close());

const exports = () => service.log.filter((e) => e.method === 'POST' && e.path === '/api/v1/card-templates/pdf');
const printedCards = () => cardList(service.store).filter((c) => c.owner_id === PRINT_OWNER && c.series === BIG_SERIES && c.state === 'printed').length;

// Presses a sheet button once it is enabled (the sheet's footer may sit below a small window).
async function press(app, css) {
  // Enabled, and its sheet done with its entrance (a moving element is not interactable).
  await waitFor(() => app.exec(`const b = document.querySelector(arguments[0]);
    const sheet = b && b.closest('.n-sheet');
    return !!b && !b.disabled && !!sheet && /translate3d\\(0(px)?, ?0(px)?/.test(sheet.style.transform || 'translate3d(0,0,0)');`, css), { timeout: 60000, what: css });
  await app.exec('document.querySelector(arguments[0]).scrollIntoView({ block: "center" }); return true;', css);
  await click(app, css);
}

async function signedIn(app, username) {
  const res = await fetch(`${service.url}/__test/token`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username }) });
  const { token } = await res.json();
  await app.exec('localStorage.setItem("zl_saas_token", arguments[0]); location.hash = "#cards/prices"; location.reload(); return true;', token);
  await sleep(300);
  await app.waitForPage();
  await waitFor(() => app.exec('return !!window._zlAppCtx && !!document.querySelector(".n-view")').catch(() => false), { timeout: 30000, what: 'the shell' });
}

test('an export saved through the host: a failed save shows its reason, the retry reserves nothing more and opens the saved file', async () => {
  const dirs = makeUserDirs();
  const opened = fakePdfOpener(dirs);
  // Downloads is a plain file: the host cannot make the folder.
  rmSync(dirs.downloads, { recursive: true, force: true });
  writeFileSync(dirs.downloads, 'not a folder');
  const app = await startDesktop({ dirs, env: QUIET });
  try {
    await signedIn(app, 'offline');
    await app.execAsync(`const done = arguments[arguments.length - 1];
      import('./js/pages/cards/pdf.js?v=112').then((m) => {
        m.openBatchPdfSheet({ series: arguments[0], qty: 260, printable_pdf: 250 }, window._zlAppCtx);
        done(true);
      }, (e) => done(String(e)));`, BIG_SERIES);
    await waitFor(() => app.exec('return document.querySelectorAll(".n-sheet .n-tpl-tile").length > 0'), { timeout: 30000, what: 'the templates' });
    await press(app, '.n-sheet [data-n-action="pdf-download"]');

    const failure = await waitFor(() => app.exec('return document.querySelector(".n-sheet [data-zl-export-error] h3")?.textContent || null'), { timeout: 30000, what: 'the save error' });
    assert.match(failure, /^تعذر تجهيز مجلد الحفظ: /, 'the host\'s own reason');
    assert.equal(await app.exec('return document.getElementById("toast")?.textContent.includes("ملف الـPDF نزل") || false'), false, 'no success toast');
    assert.equal(exports().length, 1);
    assert.equal(printedCards(), 250);
    assert.equal(existsSync(opened), false, 'nothing was opened');
    await app.screenshot('desktop-cards-pdf-save-failed');

    rmSync(dirs.downloads);
    mkdirSync(dirs.downloads);
    await press(app, '.n-sheet [data-n-action="pdf-retry-export"]');
    const saved = join(dirs.downloads, `zellamo-cards-${BIG_SERIES}.pdf`);
    await waitFor(() => existsSync(opened) && statSync(opened).size > 0, { timeout: 30000, what: 'the default program to be started' });
    assert.deepEqual(readFileSync(opened, 'utf8').trim().split('\n'), [saved]);
    const codes = [...execFileSync('pdftotext', ['-layout', saved, '-']).toString().matchAll(/No\. (\d+)/g)].map((m) => m[1]);
    assert.equal(codes.length, 250);
    assert.equal(exports().length, 1, 'the retry sent no second export');
    assert.equal(printedCards(), 250);
    await waitFor(async () => (await bridgeToast(app))?.text === 'تم حفظ وفتح ملف الـ PDF', { what: 'the bridge toast' });
    assert.equal(await app.exec('return document.querySelector(".n-sheet [data-zl-export-error]")'), null);
  } finally {
    await app.stop();
  }
});
