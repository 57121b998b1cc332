// The bridge's print paths in Chromium with a fake host: nothing at all without a host, receipt
// pop-ups printed once per buffer (silently or on an A4 sheet), the 58 mm ticket, the A4 sheet
// with its clean-up, and the venue toolkit's pop-up printing end to end.
import test from 'node:test';
import assert from 'node:assert/strict';
import { newPage, ROOT } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openBridge, hostCalls, clearCalls, bridgeToast, waitForCalls, settle, BRIDGE_FIXTURE } from '../support/bridge-page.mjs';
import { base64ToBytes, decodeEscPos, rasterDots } from '../support/escpos-decode.mjs';

const session = staticSession(ROOT);

const SILENT = { config: { mode: 'network_tcp', network_host: '127.0.0.1' } };
const RECEIPT = '<div class="n-r-c"><h2>فاتورة جلسة #5</h2></div><div class="n-r-row"><span>بلايستيشن</span><span>40 ج.م</span></div>';

const inkOf = (job) => {
  const { raster } = decodeEscPos(base64ToBytes(job.args.req.escpos_base64));
  return rasterDots(raster).dots.reduce((a, b) => a + b, 0);
};

test('without a host object the page, window.open and window.print stay the browser\'s own', async () => {
  const cases = [
    { name: 'no host', setup: { noHost: true } },
    { name: 'a host without core.invoke', setup: { noHost: true, globals: { __DESKTOP_HOST__: { core: {} } } } },
  ];
  for (const c of cases) {
    const page = await newPage(session.browser);
    await page.addInitScript((s) => { window.__hostSetup = s; Object.assign(window, s.globals || {}); }, c.setup);
    await page.goto(session.server.url + BRIDGE_FIXTURE);
    await page.evaluate(() => {
      const img = document.createElement('img');
      img.id = 'late';
      img.setAttribute('src', '/api/v1/cards/qr.png');
      document.body.append(img);
    });
    await page.waitForTimeout(50);
    const seen = await page.evaluate(() => ({
      open: Function.prototype.toString.call(window.open),
      print: Function.prototype.toString.call(window.print),
      desktop: '__ZELLAMO_DESKTOP__' in window,
      rootClass: document.documentElement.className,
      bodyClass: document.body.className,
      bridgeNodes: document.querySelectorAll('[id^="zld-"], [id^="zl-desk"], [class*="zld-"]').length,
      body: [...document.body.children].map((n) => n.id || n.tagName),
      img: document.getElementById('late').getAttribute('src'),
    }));
    assert.match(seen.open, /\[native code\]/, c.name);
    assert.match(seen.print, /\[native code\]/, c.name);
    assert.deepEqual(
      { ...seen, open: undefined, print: undefined },
      { open: undefined, print: undefined, desktop: false, rootClass: '', bodyClass: '', bridgeNodes: 0, body: ['appRoot', 'toast', 'printTicket', 'SCRIPT', 'late'], img: '/api/v1/cards/qr.png' },
      c.name,
    );
    assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test('a receipt pop-up prints once per buffer: silently at close(), or on the A4 sheet at print()', async () => {
  // Each case drives the stand-in window with a list of steps and states what the host got.
  const cases = [
    {
      name: 'width=360 with silent printing on prints at close(), print() adds nothing',
      setup: SILENT, features: 'width=360,height=640',
      steps: [['open'], ['write', RECEIPT], ['close'], ['mark'], ['print']],
      jobsAtMark: 1, jobs: 1, a4: 0,
    },
    {
      name: 'print() before close() prints once',
      setup: SILENT, features: 'width=360,height=640',
      steps: [['write', '<h2>إيصال طاولة 4</h2>'], ['print'], ['close'], ['print']],
      jobs: 1, a4: 0,
    },
    {
      name: 'the same pop-up with printing disabled goes to the A4 sheet, only at print()',
      setup: {}, features: 'width=360,height=640',
      steps: [['open'], ['write', RECEIPT], ['close'], ['mark'], ['print'], ['print']],
      jobsAtMark: 0, jobs: 0, a4: 1,
    },
    {
      name: 'other features with silent printing on go to the A4 sheet',
      setup: SILENT, features: 'width=960,height=760',
      steps: [['write', '<h1>QR الطاولات</h1>'], ['close'], ['print']],
      jobs: 0, a4: 1,
    },
    {
      name: 'width=3600 is not a receipt pop-up',
      setup: SILENT, features: 'width=3600',
      steps: [['write', '<h1>تقرير</h1>'], ['close'], ['print']],
      jobs: 0, a4: 1,
    },
    {
      name: 'an empty receipt prints nothing',
      setup: SILENT, features: 'width=360',
      steps: [['open'], ['write', ''], ['close'], ['print']],
      jobs: 0, a4: 0,
    },
    {
      name: 'a receipt of white space prints nothing, silent or A4',
      setup: {}, features: 'width=360',
      steps: [['write', '  \n\t '], ['writeln', ' '], ['close'], ['print']],
      jobs: 0, a4: 0,
    },
    {
      name: 'open() empties the buffer and allows the next print',
      setup: SILENT, features: 'width=360',
      steps: [['write', RECEIPT], ['close'], ['open'], ['write', RECEIPT], ['close'], ['print']],
      jobs: 2, a4: 0,
    },
  ];
  for (const c of cases) {
    const page = await openBridge(session.browser, session.server.url, c.setup);
    const result = await page.evaluate(async ({ features, steps, expected }) => {
      const jobCount = () => window.__hostCalls.filter((x) => x.cmd === 'print_thermal_job').length;
      const win = window.open('', '_blank', features);
      let atMark = null;
      for (const [step, arg] of steps) {
        if (step === 'mark') {
          // The silent print started at close() reaches the host after the rasterizer has run.
          for (let waited = 0; jobCount() < expected && waited < 10000; waited += 20) await new Promise((r) => setTimeout(r, 20));
          await new Promise((r) => setTimeout(r, 200));
          atMark = { jobs: jobCount(), sheet: !!document.getElementById('nPrintA4') };
        } else if (step === 'print') win.print();
        else win.document[step](arg);
      }
      win.focus();
      win.close();
      return { atMark };
    }, { features: c.features, steps: c.steps, expected: c.jobsAtMark ?? 0 });
    if (c.jobs) await waitForCalls(page, 'print_thermal_job', c.jobs);
    if (c.a4) await waitForCalls(page, 'window_print', c.a4);
    await page.waitForTimeout(300); // room for a second, wrong print
    const jobs = await hostCalls(page, 'print_thermal_job');
    const prints = await page.evaluate(() => window.__nativePrints);
    if (c.jobsAtMark !== undefined) assert.deepEqual(result.atMark, { jobs: c.jobsAtMark, sheet: false }, c.name);
    assert.equal(jobs.length, c.jobs, c.name);
    assert.equal(prints.length, c.a4, c.name);
    for (const job of jobs) assert.ok(inkOf(job) > 500, `${c.name}: the receipt is printed, not a blank`);
    for (const p of prints) assert.ok(p.printing && p.sheet.trim(), `${c.name}: the sheet is up while printing`);
    assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test('the stand-in document joins write() arguments and writeln() adds a line feed', async () => {
  const page = await openBridge(session.browser, session.server.url);
  await page.evaluate(() => {
    const win = window.open('about:blank', '', 'width=800');
    win.document.write('<p id="a">', 'واحد', '</p>');
    win.document.writeln('<p id="b">اتنين</p>');
    win.print();
  });
  const sheet = await page.evaluate(() => document.getElementById('nPrintA4').shadowRoot.querySelector('.zld-a4-body').innerHTML);
  assert.equal(sheet, '<p id="a">واحد</p><p id="b">اتنين</p>\n');
  await page.context().close();
});

test('addresses other than empty and about:blank go to the browser\'s own window.open', async () => {
  const page = await openBridge(session.browser, session.server.url, SILENT);
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    page.evaluate(() => { window.open('about:blank#receipt', '_blank', 'width=360'); }),
  ]);
  assert.equal(popup.url(), 'about:blank#receipt');
  assert.deepEqual(await hostCalls(page, 'print_thermal_job', 'window_print'), []);
  await page.context().close();
});

test('the venue toolkit\'s printPopup prints a silent receipt exactly once on the desktop', async () => {
  const page = await openBridge(session.browser, session.server.url, SILENT);
  const ok = await page.evaluate(async (html) => {
    const shared = await import('/dist/js/pages/place/shared.js?v=112');
    return shared.printPopup(html, 'width=360,height=640');
  }, RECEIPT);
  assert.equal(ok, true);
  await waitForCalls(page, 'print_thermal_job');
  await page.waitForTimeout(300);
  assert.equal((await hostCalls(page, 'print_thermal_job')).length, 1);
  assert.deepEqual(await hostCalls(page, 'window_print'), []);
  await page.context().close();
});

test('window.print: an A4 sheet first, then the ticket silently, then the system dialog', async () => {
  const TICKET = '<div class="n-r-c"><h2>كارت 1 ساعة</h2><div class="n-r-st">4821 7730</div></div>';
  const cases = [
    { name: 'silent on, ticket filled', setup: SILENT, ticket: TICKET, sheet: false, want: 'job' },
    { name: 'silent on, ticket of white space', setup: SILENT, ticket: ' \n ', sheet: false, want: 'dialog' },
    { name: 'silent off, ticket filled', setup: {}, ticket: TICKET, sheet: false, want: 'dialog' },
    { name: 'unknown mode counts as off', setup: { config: { mode: 'usb' } }, ticket: TICKET, sheet: false, want: 'dialog' },
    { name: 'an A4 sheet present never prints the ticket', setup: SILENT, ticket: TICKET, sheet: true, want: 'dialog' },
  ];
  for (const c of cases) {
    const page = await openBridge(session.browser, session.server.url, c.setup);
    await page.evaluate(({ ticket, sheet }) => {
      document.getElementById('printTicket').innerHTML = ticket;
      if (sheet) document.body.insertAdjacentHTML('beforeend', '<div id="nPrintA4" class="n-print-a4"><h1>كشف حساب</h1></div>');
      window.print();
    }, c);
    const wanted = c.want === 'job' ? 'print_thermal_job' : 'window_print';
    await waitForCalls(page, wanted);
    await page.waitForTimeout(150);
    const jobs = await hostCalls(page, 'print_thermal_job');
    const dialogs = await hostCalls(page, 'window_print');
    assert.deepEqual([jobs.length, dialogs.length], c.want === 'job' ? [1, 0] : [0, 1], c.name);
    if (c.want === 'job') assert.ok(inkOf(jobs[0]) > 500, c.name);
    assert.equal(await page.evaluate(() => window.__browserPrints), 0, c.name);
    await page.context().close();
  }
});

test('print failures: the host\'s error in the bridge toast; a refused dialog falls back to the browser', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    ...SILENT,
    answers: { print_thermal_job: { err: 'تعذر الاتصال بالطابعة 127.0.0.1:9100: <b>refused</b>' }, window_print: { err: 'no dialog' } },
  });
  await page.evaluate(() => {
    document.getElementById('printTicket').innerHTML = '<h2>تذكرة</h2>';
    window.print();
  });
  await page.waitForFunction(() => document.getElementById('zl-desk-toast')?.dataset.tone === 'err');
  assert.deepEqual(await bridgeToast(page), { text: 'تعذر الاتصال بالطابعة 127.0.0.1:9100: <b>refused</b>', tone: 'err', shown: true });
  assert.equal(await page.evaluate(() => document.querySelector('#zl-desk-toast b')), null, 'the error stays text');

  await page.evaluate(() => { document.getElementById('printTicket').innerHTML = ''; window.print(); });
  await page.waitForFunction(() => window.__browserPrints === 1);
  await page.context().close();
});

test('the A4 sheet carries the styles and the body, runs nothing, and is cleaned up after printing', async () => {
  const page = await openBridge(session.browser, session.server.url);
  const html = '<html><head><style>.t{color:red} body{color:rgb(1, 2, 3)}</style><script>window.__ran = 1</script></head>'
    + '<body><style>.u{color:blue}</style><h1 class="t">كشف</h1><img src="x" onerror="window.__ran = 2">'
    + '<a href="javascript:window.__ran=3">رابط</a><iframe srcdoc="<script>parent.__ran=4</script>"></iframe>'
    + '<script>window.__ran = 5</script><p onclick="window.__ran = 6">سطر</p></body></html>';
  await page.evaluate((html) => {
    const win = window.open('', '_blank', 'width=720');
    win.document.write(html);
    win.document.close();
    win.print();
  }, html);
  await waitForCalls(page, 'window_print');
  const sheet = await page.evaluate(() => {
    const el = document.getElementById('nPrintA4');
    const body = el.shadowRoot.querySelector('.zld-a4-body');
    return {
      cls: el.className,
      light: el.childNodes.length,
      children: [...body.children].map((n) => n.tagName),
      styles: el.shadowRoot.adoptedStyleSheets.map((s) => [...s.cssRules].map((r) => r.cssText).join(' ')),
      attrs: [...body.querySelectorAll('*')].flatMap((n) => [...n.attributes].map((a) => `${n.tagName}.${a.name}`)),
      // The sheet's body rule is the sheet's own; the application's body does not hear it.
      colors: [getComputedStyle(body).color, getComputedStyle(document.body).color === 'rgb(1, 2, 3)'],
      printing: document.body.classList.contains('n-printing-a4'),
      ran: window.__ran ?? null,
    };
  });
  assert.deepEqual(sheet, {
    cls: 'n-print-a4 zld-a4',
    light: 0,
    children: ['H1', 'IMG', 'A', 'P'],
    styles: ['.t { color: red; } .zld-a4-body { color: rgb(1, 2, 3); }', '.u { color: blue; }'],
    attrs: ['H1.class', 'IMG.src'],
    colors: ['rgb(1, 2, 3)', false],
    printing: true,
    ran: null,
  });
  const [call] = await page.evaluate(() => window.__nativePrints);
  assert.ok(call.printing && call.sheet.includes('كشف'), 'printing started with the sheet up');

  // In print the kit shows only the sheet, and nothing of the bridge's own.
  await page.evaluate(() => window.__ZELLAMO_DESKTOP__.checkForUpdates(true));
  await page.waitForSelector('#zl-desk-toast');
  await page.emulateMedia({ media: 'print' });
  const shown = await page.evaluate(() => ({
    app: getComputedStyle(document.getElementById('appRoot')).display,
    sheet: getComputedStyle(document.getElementById('nPrintA4')).display,
    bridge: ['zld-float-chrome', 'zl-desk-toast'].map((id) => getComputedStyle(document.getElementById(id)).display),
  }));
  assert.deepEqual(shown, { app: 'none', sheet: 'block', bridge: ['none', 'none'] });
  await page.emulateMedia({ media: 'screen' });

  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.deepEqual(await page.evaluate(() => [!!document.getElementById('nPrintA4'), document.body.classList.contains('n-printing-a4')]), [false, false]);
  await page.context().close();
});

test('the A4 sheet leaves 30 s after printing started when no afterprint comes; a new sheet replaces the old', async () => {
  const page = await openBridge(session.browser, session.server.url, {}, { clock: true });
  const sheetState = () => page.evaluate(() => ({
    sheets: [...document.querySelectorAll('#nPrintA4')].map((n) => n.shadowRoot.textContent),
    printing: document.body.classList.contains('n-printing-a4'),
  }));
  const printA4 = (text) => page.evaluate((text) => {
    const win = window.open('', '', 'width=900');
    win.document.write(`<h1>${text}</h1>`);
    win.print();
  }, text);

  await printA4('الأول');
  assert.deepEqual(await hostCalls(page, 'window_print'), [], 'printing waits for the sheet to be laid out');
  await page.clock.runFor(120);
  assert.equal((await hostCalls(page, 'window_print')).length, 1);
  await page.clock.runFor(29_000);
  assert.deepEqual(await sheetState(), { sheets: ['الأول'], printing: true });
  await page.clock.runFor(1_000);
  assert.deepEqual(await sheetState(), { sheets: [], printing: false });

  await printA4('التاني');
  await page.clock.runFor(200);
  await printA4('التالت');
  assert.deepEqual(await sheetState(), { sheets: ['التالت'], printing: true });
  await page.clock.runFor(120);
  // The first sheet's clean-up must not take the new one with it.
  await page.clock.runFor(29_900);
  assert.deepEqual(await sheetState(), { sheets: ['التالت'], printing: true });
  await page.clock.runFor(200);
  assert.deepEqual(await sheetState(), { sheets: [], printing: false });
  assert.equal((await hostCalls(page, 'window_print')).length, 3);
  await settle(page);
  await page.context().close();
});
