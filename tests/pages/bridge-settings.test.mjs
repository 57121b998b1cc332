// The desktop settings dialog in Chromium with a fake host: the working copy across mode
// changes, the port rule, saving and cancelling, the printer list, the network test, the test
// receipt printed with the unsaved draft, and outside text kept as text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { ROOT, screenshot } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openBridge, hostCalls, clearCalls, bridgeToast, waitForCalls } from '../support/bridge-page.mjs';
import { base64ToBytes, decodeEscPos } from '../support/escpos-decode.mjs';

const session = staticSession(ROOT);

const STORED = {
  mode: 'network_tcp', printer_name: 'XP-58', network_host: '10.0.0.9', network_port: 9101,
  paper_mm: 58, auto_cut: false, open_drawer: true, minimize_to_tray: false,
};
const HOSTILE_PRINTER = '<img src=x onerror="window.__ran=1">طابعة';

async function openSettings(page) {
  await page.evaluate(() => window.__ZELLAMO_DESKTOP__.openSettings());
  await page.waitForSelector('#zl-desk-scrim .zld-modal');
}

const modal = (page) => page.locator('#zl-desk-scrim .zld-modal');
const chooseMode = (page, mode) => page.click(`[data-zld-mode="${mode}"]`);

// What the dialog shows, read back from the page.
function dialogState(page) {
  return page.evaluate(() => {
    const m = document.querySelector('#zl-desk-scrim .zld-modal');
    if (!m) return null;
    const value = (key) => m.querySelector(`[data-zld-key="${key}"]`)?.value ?? null;
    const checked = (key) => m.querySelector(`[data-zld-key="${key}"]`)?.checked ?? null;
    const select = m.querySelector('select[data-zld-key="printer"]');
    return {
      mode: m.querySelector('.zld-mode[aria-pressed="true"]')?.dataset.zldMode,
      printers: select ? [...select.options].map((o) => o.textContent) : null,
      printer: select ? select.value : null,
      host: value('host'),
      port: value('port'),
      paper: m.querySelector('[data-zld-paper][aria-pressed="true"]')?.dataset.zldPaper ?? null,
      cut: checked('auto_cut'),
      drawer: checked('open_drawer'),
      tray: checked('minimize_to_tray'),
      testReceipt: !!m.querySelector('[data-zld-key="test-receipt"]'),
    };
  });
}

test('the dialog draws the stored settings, and switching modes keeps every other value of the working copy', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    config: STORED,
    answers: { list_system_printers: { ok: ['XP-58', HOSTILE_PRINTER] } },
  });
  await openSettings(page);
  const head = await page.evaluate(() => {
    const m = document.querySelector('.zld-modal');
    return { title: m.querySelector('h2').textContent, line: m.querySelector('.zld-mh p').textContent, close: m.querySelector('.zld-x').getAttribute('aria-label') };
  });
  assert.deepEqual(head, { title: 'إعدادات تطبيق سطح المكتب والطابعة الحرارية', line: 'Zellamo Desktop v1.0.0 · linux (x86_64)', close: 'إغلاق' });
  const modes = await page.$$eval('.zld-mode', (bs) => bs.map((b) => [b.dataset.zldMode, b.querySelector('b').textContent, b.querySelector('small').textContent]));
  assert.deepEqual(modes, [
    ['disabled', 'معطّل', 'نافذة طباعة المتصفح العادية'],
    ['system_raw', 'USB حرارية (ESC/POS)', 'صامت فوري لـ Xprinter / Epson'],
    ['network_tcp', 'شبكة LAN (:9100)', 'طباعة مباشرة عبر IP الطابعة'],
    ['system_image', 'طابعة نظام عادية', 'طباعة صامتة عبر تعريف الجهاز'],
  ]);
  await screenshot(page, 'bridge-settings-network');

  const network = { mode: 'network_tcp', printers: null, printer: null, host: '10.0.0.9', port: '9101', paper: '58', cut: false, drawer: true, tray: false, testReceipt: true };
  assert.deepEqual(await dialogState(page), network);

  await chooseMode(page, 'system_raw');
  assert.deepEqual(await dialogState(page), {
    ...network, mode: 'system_raw', printers: ['— اختر طابعة —', 'XP-58', HOSTILE_PRINTER], printer: 'XP-58', host: null, port: null,
  });
  await page.selectOption('select[data-zld-key="printer"]', HOSTILE_PRINTER);
  await page.click('[data-zld-paper="80"]');
  await page.click('[data-zld-key="auto_cut"]');
  await chooseMode(page, 'disabled');
  assert.deepEqual(await dialogState(page), {
    mode: 'disabled', printers: null, printer: null, host: null, port: null, paper: null, cut: null, drawer: null, tray: false, testReceipt: false,
  });
  await chooseMode(page, 'system_image');
  assert.deepEqual(await dialogState(page), {
    ...network, mode: 'system_image', printers: ['— اختر طابعة —', 'XP-58', HOSTILE_PRINTER], printer: HOSTILE_PRINTER, host: null, port: null, paper: '80', cut: true,
  });
  await chooseMode(page, 'network_tcp');
  assert.deepEqual(await dialogState(page), { ...network, paper: '80', cut: true });
  assert.equal(await page.evaluate(() => window.__ran ?? null), null, 'a printer name stays text');
  assert.equal(await page.locator('.zld-modal img').count(), 0);

  await page.click('[data-zld-key="save"]');
  const [saved] = await waitForCalls(page, 'save_printer_config');
  assert.deepEqual(saved.args, { config: { ...STORED, printer_name: HOSTILE_PRINTER, paper_mm: 80, auto_cut: true } });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the port field stores 9100 for 0, empty or a non-number, reads Arabic digits, and refuses a port out of range', async () => {
  const cases = [
    { typed: '0', stored: 9100 },
    { typed: 'abc', stored: 9100 },
    { typed: '', stored: 9100 },
    { typed: ' ٩١٠٢ ', stored: 9102 },
    { typed: '515', stored: 515 },
    { typed: '70000', refused: true },
    { typed: '12.5', refused: true },
  ];
  const page = await openBridge(session.browser, session.server.url, {
    config: STORED,
    answers: { save_printer_config: { echo: 'config' } },
  });
  for (const c of cases) {
    await clearCalls(page);
    await openSettings(page);
    await page.fill('[data-zld-key="host"]', '  192.168.1.50 ');
    await page.fill('[data-zld-key="port"]', c.typed);
    await page.click('[data-zld-key="save"]');
    if (c.refused) {
      await page.waitForFunction(() => document.getElementById('zl-desk-toast')?.dataset.tone === 'err');
      assert.deepEqual(await bridgeToast(page), { text: 'البورت لازم يكون رقم صحيح من 1 لـ 65535', tone: 'err', shown: true }, c.typed);
      assert.deepEqual(await hostCalls(page, 'save_printer_config'), [], c.typed);
      assert.ok(await page.$('#zl-desk-scrim'), `${c.typed}: the dialog stays open`);
      await page.click('[data-zld-key="cancel"]');
      continue;
    }
    const [saved] = await waitForCalls(page, 'save_printer_config');
    assert.deepEqual(saved.args.config, { ...STORED, network_host: '192.168.1.50', network_port: c.stored }, c.typed);
    await page.waitForSelector('#zl-desk-scrim', { state: 'detached' });
    assert.equal((await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig())).network_port, c.stored, c.typed);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('cancel, ×, Escape and the scrim close without saving; the next dialog starts from the stored settings', async () => {
  const page = await openBridge(session.browser, session.server.url, { config: STORED });
  const closers = [
    ['cancel', () => page.click('[data-zld-key="cancel"]')],
    ['×', () => page.click('.zld-x')],
    ['Escape', () => page.keyboard.press('Escape')],
    ['scrim', () => page.mouse.click(5, 5)],
  ];
  for (const [name, closeIt] of closers) {
    await openSettings(page);
    await chooseMode(page, 'system_raw');
    await page.click('[data-zld-key="open_drawer"]');
    await closeIt();
    await page.waitForSelector('#zl-desk-scrim', { state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig()), STORED, name);
  }
  // A click inside the dialog is not a click on the scrim.
  await openSettings(page);
  await page.click('.zld-modal h2');
  assert.ok(await page.$('#zl-desk-scrim'));
  assert.deepEqual((await dialogState(page)).drawer, true);
  assert.deepEqual(await hostCalls(page, 'save_printer_config'), []);
  await page.context().close();
});

test('saving takes the host\'s answer, refreshes the pill and closes; a refused save keeps the dialog and the settings', async () => {
  const answer = { ...STORED, mode: 'system_raw', printer_name: 'XP-80', network_port: 9100 };
  const page = await openBridge(session.browser, session.server.url, {
    config: { mode: 'disabled' },
    answers: { save_printer_config: [{ err: 'تعذر كتابة ملف الإعدادات: <i>read-only</i>' }, { ok: answer }] },
  });
  await page.evaluate(() => { document.getElementById('appRoot').className = 'app-shell is-pos'; document.getElementById('appRoot').innerHTML = '<div class="n-topbar"><div class="n-bar-e"><button class="n-help-b">؟</button></div></div>'; });
  await page.waitForSelector('#zld-bar-pill');
  const pill = () => page.$eval('#zld-bar-pill', (p) => ({ on: p.classList.contains('zld-on'), text: p.textContent }));
  assert.deepEqual(await pill(), { on: false, text: 'الطابعة الحرارية' });

  await page.click('#zld-bar-pill'); // the pill opens the dialog
  await page.waitForSelector('.zld-modal');
  await chooseMode(page, 'network_tcp');
  await page.click('[data-zld-key="save"]');
  await page.waitForFunction(() => document.getElementById('zl-desk-toast')?.dataset.tone === 'err');
  assert.deepEqual(await bridgeToast(page), { text: 'تعذر كتابة ملف الإعدادات: <i>read-only</i>', tone: 'err', shown: true });
  assert.equal((await dialogState(page)).mode, 'network_tcp', 'the working copy survives a refused save');
  assert.equal((await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig())).mode, 'disabled');
  assert.equal(await page.$eval('[data-zld-key="save"]', (b) => b.disabled), false);

  await page.click('[data-zld-key="save"]');
  await page.waitForSelector('#zl-desk-scrim', { state: 'detached' });
  assert.deepEqual(await bridgeToast(page), { text: 'تم حفظ إعدادات الطابعة والتطبيق ✓', tone: 'ok', shown: true });
  assert.deepEqual(await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig()), answer);
  assert.deepEqual(await pill(), { on: true, text: 'الطابعة الصامتة مفعّلة' });
  await page.context().close();
});

test('printer list refresh, network test and test receipt report through the bridge toast', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    config: { ...STORED, mode: 'system_raw', network_port: 0 },
    answers: {
      list_system_printers: [{ ok: ['XP-58'] }, { ok: ['XP-58', 'EPSON TM-T20'] }, { err: 'CUPS <down>' }],
      test_network_printer: [{ ok: 'الاتصال ناجح بالطابعة 10.0.0.9:9100' }, { err: 'تعذر الاتصال بـ 10.0.0.9:9100: refused' }],
    },
  });
  await openSettings(page);
  await page.click('[data-zld-key="refresh"]');
  await page.waitForFunction(() => document.querySelectorAll('select[data-zld-key="printer"] option').length === 3);
  assert.deepEqual(await bridgeToast(page), { text: 'تم العثور على 2 طابعة', tone: 'ok', shown: true });
  assert.equal((await dialogState(page)).printer, 'XP-58', 'the chosen printer stays chosen');
  await page.click('[data-zld-key="refresh"]');
  await page.waitForFunction(() => document.getElementById('zl-desk-toast').dataset.tone === 'err');
  assert.deepEqual(await bridgeToast(page), { text: 'CUPS <down>', tone: 'err', shown: true });

  await chooseMode(page, 'network_tcp');
  assert.equal((await dialogState(page)).port, '9100', 'a stored port of 0 shows as 9100');
  for (const [tone, text] of [['ok', 'الاتصال ناجح بالطابعة 10.0.0.9:9100'], ['err', 'تعذر الاتصال بـ 10.0.0.9:9100: refused']]) {
    await page.evaluate(() => document.getElementById('zl-desk-toast').removeAttribute('data-tone'));
    await page.click('[data-zld-key="test-net"]');
    await page.waitForFunction((t) => document.getElementById('zl-desk-toast').dataset.tone === t, tone);
    assert.deepEqual(await bridgeToast(page), { text, tone, shown: true });
  }
  const tests = await hostCalls(page, 'test_network_printer');
  assert.deepEqual(tests.map((c) => c.args), [{ host: '10.0.0.9', port: 9100 }, { host: '10.0.0.9', port: 9100 }]);

  // The test receipt goes out with the unsaved working copy: the network mode and the 80 mm
  // paper chosen just now.
  await page.click('[data-zld-paper="80"]');
  await page.click('[data-zld-key="test-receipt"]');
  const [job] = await waitForCalls(page, 'print_thermal_job');
  assert.deepEqual(job.args.req.config, { ...STORED, mode: 'network_tcp', network_port: 0, paper_mm: 80 });
  const stream = decodeEscPos(base64ToBytes(job.args.req.escpos_base64));
  assert.equal(stream.raster.width, 576);
  assert.ok(stream.raster.height > 300, `the whole test receipt is there (${stream.raster.height} dots)`);
  assert.deepEqual(stream.commands.map((c) => c.name), ['init', 'align', 'raster', 'feed', 'drawer']);
  assert.equal((await page.evaluate(() => window.__ZELLAMO_DESKTOP__.getConfig())).mode, 'system_raw', 'nothing was saved');
  assert.ok(await page.$('#zl-desk-scrim'), 'the dialog stays open for another try');
  await page.context().close();
});
