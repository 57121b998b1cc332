// The bridge's services in Chromium with a fake host: the update check and banner, notify,
// the PDF hand-over and the three host events. Timers run on Playwright's clock.
import test from 'node:test';
import assert from 'node:assert/strict';
import { ROOT, screenshot } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openBridge, hostCalls, clearCalls, bridgeToast, waitForCalls, settle } from '../support/bridge-page.mjs';

const session = staticSession(ROOT);

const UPDATE = { available: true, version: '1.2.0', body: '<b>أسرع</b>\nطباعة أوضح', currentVersion: '1.0.0', date: '2025-03-01', rid: 7 };

const banners = (page) => page.$$eval('.zld-upd', (list) => list.map((b) => ({
  id: b.id,
  title: b.querySelector('h3').textContent,
  text: b.querySelector('p').textContent,
  markup: b.querySelectorAll('p *, h3 *').length,
  buttons: [...b.querySelectorAll('button')].map((x) => [x.textContent, x.disabled]),
})));

test('the automatic check runs once, 5 s after boot, and is silent without an update', async () => {
  const page = await openBridge(session.browser, session.server.url, { answers: { updater_check: [{ ok: null }, { err: 'offline' }] } }, { clock: true });
  await page.clock.runFor(4_900);
  assert.deepEqual(await hostCalls(page, 'updater_check'), []);
  await page.clock.runFor(100);
  await settle(page);
  assert.equal((await hostCalls(page, 'updater_check')).length, 1);
  await page.clock.runFor(60_000);
  await settle(page);
  assert.equal((await hostCalls(page, 'updater_check')).length, 1, 'no periodic re-check');
  assert.equal(await bridgeToast(page), null);
  await page.context().close();
});

test('manual checks: up to date names version 1.0.0, a failure warns; an automatic failure says nothing', async () => {
  const cases = [
    { answer: { ok: null }, manual: true, toast: { text: 'تطبيقك على أحدث إصدار (v1.0.0) ✓', tone: 'ok', shown: true } },
    { answer: { ok: { available: false, version: '1.0.0' } }, manual: true, toast: { text: 'تطبيقك على أحدث إصدار (v1.0.0) ✓', tone: 'ok', shown: true } },
    { answer: { err: 'تعذر الوصول للخادم' }, manual: true, toast: { text: 'تعذر التحقق من التحديثات حالياً', tone: 'warn', shown: true } },
    { answer: { err: 'تعذر الوصول للخادم' }, manual: false, toast: null },
    { answer: { ok: null }, manual: false, toast: null },
  ];
  const page = await openBridge(session.browser, session.server.url, {}, { clock: true });
  for (const c of cases) {
    await page.evaluate((a) => {
      window.__hostAnswers.updater_check = a;
      document.getElementById('zl-desk-toast')?.remove();
    }, c.answer);
    const result = await page.evaluate((manual) => window.__ZELLAMO_DESKTOP__.checkForUpdates(manual), c.manual);
    assert.equal(result, null);
    assert.deepEqual(await bridgeToast(page), c.toast, JSON.stringify(c));
    assert.deepEqual(await banners(page), []);
  }
  await page.context().close();
});

test('the update banner: text kept as text, a second check replaces it, "لاحقاً" forgets it', async () => {
  const second = { ...UPDATE, version: '1.3.0', body: '', rid: 8 };
  const page = await openBridge(session.browser, session.server.url, { answers: { updater_check: [{ ok: UPDATE }, { ok: second }, { ok: UPDATE }] } }, { clock: true });
  await page.evaluate(() => window.__ZELLAMO_DESKTOP__.checkForUpdates(true));
  assert.deepEqual(await banners(page), [{
    id: 'zl-desk-upd', title: 'تحديث جديد جاهز لـ Zellamo (v1.2.0)', text: '<b>أسرع</b>\nطباعة أوضح', markup: 0,
    buttons: [['تحديث الآن', false], ['لاحقاً', false]],
  }]);
  assert.equal(await bridgeToast(page), null, 'an offered update is not "up to date"');
  await screenshot(page, 'bridge-update-banner');

  // The tray's check while a banner is shown.
  await page.evaluate(() => window.__hostEmit('zl-desktop:check-update', null));
  await settle(page);
  assert.deepEqual((await banners(page)).map((b) => [b.title, b.text]), [['تحديث جديد جاهز لـ Zellamo (v1.3.0)', 'تحسينات جديدة ومميزات أحدث للوحة التحكم']]);

  await page.click('[data-zld-upd="later"]');
  assert.deepEqual(await banners(page), []);
  await page.evaluate(() => window.__ZELLAMO_DESKTOP__.checkForUpdates(false));
  assert.equal((await banners(page)).length, 1, 'the next check offers it again');
  assert.deepEqual(await hostCalls(page, 'updater_download_and_install'), []);
  await page.context().close();
});

test('"تحديث الآن": busy while installing; a failure re-enables it, success restarts', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    answers: {
      updater_check: { ok: UPDATE },
      updater_download_and_install: { hold: true },
      process_restart: { hold: true },
    },
  }, { clock: true });
  await page.evaluate(() => window.__ZELLAMO_DESKTOP__.checkForUpdates(false));
  const install = page.locator('[data-zld-upd="install"]');

  await install.click();
  assert.deepEqual(await install.evaluate((b) => [b.textContent, b.disabled]), ['جاري التحميل…', true]);
  await install.evaluate((b) => b.click()); // a second click while busy starts nothing
  assert.deepEqual((await hostCalls(page, 'updater_download_and_install')).map((c) => c.args), [{ rid: 7 }]);
  await page.evaluate(() => window.__hostRelease('updater_download_and_install', { err: 'التوقيع غير صالح <x>' }));
  await settle(page);
  assert.deepEqual(await install.evaluate((b) => [b.textContent, b.disabled]), ['تحديث الآن', false]);
  assert.deepEqual(await bridgeToast(page), { text: 'تعذر تثبيت التحديث: التوقيع غير صالح <x>', tone: 'err', shown: true });
  assert.deepEqual(await hostCalls(page, 'process_restart'), []);

  await install.click();
  await page.evaluate(() => window.__hostRelease('updater_download_and_install', { ok: null }));
  await settle(page);
  assert.deepEqual(await install.evaluate((b) => [b.textContent, b.disabled]), ['إعادة التشغيل…', true]);
  assert.deepEqual((await hostCalls(page, 'process_restart')).map((c) => c.args), [{}]);
  // A restart that fails leaves the user a way to try again.
  await page.evaluate(() => window.__hostRelease('process_restart', { err: 'restart refused' }));
  await settle(page);
  assert.deepEqual(await install.evaluate((b) => [b.textContent, b.disabled]), ['تحديث الآن', false]);
  await page.context().close();
});

test('notify asks for permission only when needed and answers true only when the system took it', async () => {
  const cases = [
    { name: 'granted', answers: { notification_is_permission_granted: { ok: true }, notification_notify: { ok: null } }, args: ['طلب جديد', 'طاولة 4'], want: true, sent: { title: 'طلب جديد', body: 'طاولة 4' }, asked: false },
    { name: 'no title', answers: { notification_is_permission_granted: { ok: true }, notification_notify: { ok: null } }, args: ['', undefined], want: true, sent: { title: 'Zellamo', body: '' }, asked: false },
    { name: 'asked and granted', answers: { notification_is_permission_granted: { ok: false }, notification_request_permission: { ok: 'granted' }, notification_notify: { ok: null } }, args: [null, 5], want: true, sent: { title: 'Zellamo', body: '5' }, asked: true },
    { name: 'asked and denied', answers: { notification_is_permission_granted: { ok: false }, notification_request_permission: { ok: 'denied' } }, args: ['x', 'y'], want: false, sent: null, asked: true },
    { name: 'asked, still default', answers: { notification_is_permission_granted: { ok: false }, notification_request_permission: { ok: 'default' } }, args: ['x', 'y'], want: false, sent: null, asked: true },
    { name: 'asking fails', answers: { notification_is_permission_granted: { ok: false }, notification_request_permission: { err: 'no service' } }, args: ['x', 'y'], want: false, sent: null, asked: true },
    { name: 'the check fails: counts as granted', answers: { notification_is_permission_granted: { err: 'no service' }, notification_notify: { ok: null } }, args: ['x', 'y'], want: true, sent: { title: 'x', body: 'y' }, asked: false },
    { name: 'showing fails', answers: { notification_is_permission_granted: { ok: true }, notification_notify: { err: 'bus down' } }, args: ['x', 'y'], want: false, sent: { title: 'x', body: 'y' }, asked: false },
  ];
  const page = await openBridge(session.browser, session.server.url, {}, { clock: true });
  for (const c of cases) {
    await clearCalls(page);
    const got = await page.evaluate(({ answers, args }) => {
      for (const k of ['notification_is_permission_granted', 'notification_request_permission', 'notification_notify']) delete window.__hostAnswers[k];
      Object.assign(window.__hostAnswers, answers);
      return window.__ZELLAMO_DESKTOP__.notify(...args);
    }, c);
    assert.equal(got, c.want, c.name);
    const sent = await hostCalls(page, 'notification_notify');
    assert.deepEqual(sent.map((s) => s.args), c.sent ? [{ options: c.sent }] : [], c.name);
    assert.equal((await hostCalls(page, 'notification_request_permission')).length, c.asked ? 1 : 0, c.name);
  }
  await page.context().close();
});

test('openPdfBlob hands the exact bytes over in base64 and answers the saved path; failures reach the caller', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    answers: { save_and_open_pdf: [{ ok: '/tmp/zellamo-pdfs/cards.pdf' }, { ok: '/home/u/Downloads/x.pdf' }, { ok: '/tmp/zellamo-pdfs/zellamo-cards.pdf' }, { err: 'تعذر حفظ ملف PDF: disk full' }] },
  }, { clock: true });
  const SIZE = 100_003; // several 32768-byte slices and a ragged end
  const out = await page.evaluate(async (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7919 + (i >> 8)) & 255;
    const blob = new Blob([bytes], { type: 'application/pdf' });
    const d = window.__ZELLAMO_DESKTOP__;
    const results = [];
    results.push(await d.openPdfBlob(blob, 'cards.pdf'));
    const toastAfterTemp = document.getElementById('zl-desk-toast')?.textContent ?? null;
    results.push(await d.openPdfBlob(blob, 12, { saveToDownloads: 1 }));
    results.push(await d.openPdfBlob(new Blob(['%PDF-1.4']), '', { saveToDownloads: false }));
    try { await d.openPdfBlob(blob, 'x'); } catch (err) { results.push({ error: err }); }
    return { results, toastAfterTemp, bytes: Array.from(bytes) };
  }, SIZE);
  assert.deepEqual(out.results, ['/tmp/zellamo-pdfs/cards.pdf', '/home/u/Downloads/x.pdf', '/tmp/zellamo-pdfs/zellamo-cards.pdf', { error: 'تعذر حفظ ملف PDF: disk full' }]);
  assert.equal(out.toastAfterTemp, null, 'a temporary PDF opens without a toast');
  const calls = await hostCalls(page, 'save_and_open_pdf');
  assert.deepEqual(calls.map((c) => [c.args.filename, c.args.saveDownloads, Object.keys(c.args).sort().join()]), [
    ['cards.pdf', false, 'base64Data,filename,saveDownloads'],
    ['12', true, 'base64Data,filename,saveDownloads'],
    ['zellamo-cards.pdf', false, 'base64Data,filename,saveDownloads'],
    ['x', false, 'base64Data,filename,saveDownloads'],
  ]);
  assert.match(calls[0].args.base64Data, /^[A-Za-z0-9+/]+=*$/);
  assert.deepEqual([...Buffer.from(calls[0].args.base64Data, 'base64')], out.bytes);
  assert.equal(Buffer.from(calls[2].args.base64Data, 'base64').toString(), '%PDF-1.4');
  assert.deepEqual(await bridgeToast(page), { text: 'تم حفظ وفتح ملف الـ PDF', tone: 'ok', shown: true });
  await page.context().close();
});

test('host events: navigate sets the hash, open-printer opens the dialog, check-update checks by hand', async () => {
  const page = await openBridge(session.browser, session.server.url, {}, { clock: true });
  const hash = () => page.evaluate(() => location.hash);
  for (const [payload, want] of [['sell', '#sell'], ['', '#sell'], [null, '#sell'], [{ route: 'x' }, '#sell'], ['orders/reviews', '#orders/reviews']]) {
    await page.evaluate((p) => window.__hostEmit('zl-desktop:navigate', p), payload);
    assert.equal(await hash(), want, JSON.stringify(payload));
  }
  await page.evaluate(() => window.__hostEmit('zl-desktop:open-printer', null));
  await page.waitForSelector('#zl-desk-scrim .zld-modal');
  await page.evaluate(() => window.__hostEmit('zl-desktop:open-printer', null));
  await settle(page);
  assert.equal(await page.locator('#zl-desk-scrim').count(), 1, 'one dialog at a time');
  await page.evaluate(() => window.__hostEmit('zl-desktop:check-update', null));
  await waitForCalls(page, 'updater_check');
  await settle(page);
  assert.deepEqual(await bridgeToast(page), { text: 'تطبيقك على أحدث إصدار (v1.0.0) ✓', tone: 'ok', shown: true });
  await page.context().close();
});
