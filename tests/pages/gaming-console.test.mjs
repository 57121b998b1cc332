// The gaming lounge console in Chromium against the stand-in: the live tick writing text in
// place, timed alerts through the desktop's notify, checkout bodies exactly as confirmed with
// the printed receipt, writes whose answer is lost (never repeated; reload and a warning), the
// canteen flow, one quick action at a time, and the gaming cashier's access.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const T0 = Date.parse('2026-03-10T18:00:00+02:00');
const WARNING = 'راجع آخر تحديث قبل ما تكرر العملية.';

// Print windows are recorded instead of opened: their features, the HTML written, closes.
function recordPrints() {
  window.__prints = [];
  window.__printClosed = 0;
  window.open = (url, target, features) => {
    const entry = { features: String(features || ''), html: '' };
    window.__prints.push(entry);
    return {
      opener: window,
      document: { open() {}, write(html) { entry.html += html; }, close() {} },
      print() {},
      close() { window.__printClosed += 1; },
    };
  };
}

const session = pageSession({ prepare: (page) => page.addInitScript(recordPrints) });
const svc = () => session.svc;

async function openConsole(page, { username = 'gaming', clock = true } = {}) {
  await svc().reset({ clock: T0 });
  if (clock) {
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0 + 500);
  }
  await svc().signIn(page, username, { hash: 'place/live' });
  await page.locator('[data-gm-grid]').waitFor();
}

const card = (page, id) => page.locator(`[data-gm-station="${id}"]`);
const toastText = (page) => page.evaluate(() => document.getElementById('toast')?.textContent || '');
const waitToast = (page, pattern) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('toast')?.textContent || ''), pattern.source);
const posts = (page, pattern) => {
  const seen = [];
  page.on('request', (r) => {
    if (r.method() !== 'GET' && pattern.test(new URL(r.url()).pathname)) seen.push({ path: new URL(r.url()).pathname, body: r.postDataJSON() });
  });
  return seen;
};
const overviewReads = async () => (await svc().requestLog({ path: '/api/v1/gaming/overview' })).length;

test('the console at 390 and 1340 px, light and dark; a gaming cashier gets the page', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openConsole(page);
      const v = await page.evaluate(() => ({
        figures: [...document.querySelectorAll('.n-gm .n-stats:not(.n-stat-tabs) .n-stat-v')].map((n) => n.textContent),
        order: [...document.querySelectorAll('[data-gm-station]')].map((n) => n.dataset.gmStation),
        states: [...document.querySelectorAll('[data-gm-state]')].map((n) => n.textContent),
        unavailable: document.body.innerText.includes('الجزء ده مش موجود في النسخة دي لسه'),
      }));
      assert.deepEqual(v.figures, ['3', '3', '2', '90 ج']);
      assert.deepEqual(v.order, ['40', '41', '42', '43', '44', '45'], 'running, then paused, then idle');
      assert.deepEqual(v.states, ['شغال · سنجل', 'شغال · مالتي', 'موقوف مؤقتاً', 'فاضي', 'فاضي', 'فاضي']);
      assert.equal(v.unavailable, false);
      await screenshot(page, `gaming-live-${width}-${theme}`);
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
  await session.withPage(async (page) => {
    await openConsole(page, { username: 'gaming-cashier' });
    assert.equal(await page.locator('[data-gm-station]').count(), 6);
  });
});

test('the tick rewrites clock and cost in place; time-up alerts once through notify', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__notes = [];
      window.__ZELLAMO_DESKTOP__ = { notify: (title, body) => window.__notes.push([title, body]) };
    });
    await openConsole(page);
    const before = await page.evaluate(() => {
      const el = document.querySelector('[data-gm-station="40"]');
      el.__mark = true;
      return { clock: el.querySelector('[data-gm-clock]').textContent, cost: el.querySelector('[data-gm-cost]').textContent };
    });
    assert.equal(before.clock, '00:37:00');
    await page.clock.runFor(60_000);
    const after = await page.evaluate(() => {
      const el = document.querySelector('[data-gm-station="40"]');
      return { same: el.__mark === true, clock: el.querySelector('[data-gm-clock]').textContent, cost: el.querySelector('[data-gm-cost]').textContent };
    });
    // The service's rounded play cost plus the minute since the read: 30.83 + 0.83 + 30.
    assert.deepEqual(after, { same: true, clock: '00:38:00', cost: '61.66 ج' });
    // Session 901 has 8 minutes left at the read: the warning at 5, time up at 8, once each.
    await page.clock.runFor(119_000);
    assert.deepEqual(await page.evaluate(() => window.__notes.map((n) => n[0])), []);
    await page.clock.runFor(1000);
    assert.deepEqual(await page.evaluate(() => window.__notes), [['تنبيه وقت — جهاز 2', 'باقي 5 دقايق على انتهاء وقت جهاز 2']]);
    await page.clock.runFor(5 * 60_000);
    await page.clock.runFor(60_000);
    const notes = await page.evaluate(() => window.__notes.map((n) => n[0]));
    assert.deepEqual(notes, ['تنبيه وقت — جهاز 2', 'انتهى الوقت — جهاز 2']);
    assert.equal(await card(page, 41).locator('[data-gm-state]').textContent(), 'الوقت خلص');
    assert.match(await card(page, 41).locator('[data-gm-clock]').textContent(), /^\+00:0[01]:\d\d$/);
  });
});

test('checkout sends what was confirmed and prints the same total: cash, a new and an existing account', async () => {
  const cases = [
    { method: 'كاش', fill: {}, label: 'تأكيد التحصيل (65 ج)', body: { discount: 0, payment_method: 'cash', notes: '' } },
    {
      method: 'آجل (دفتر)', fill: { paid_amount: '٣٠' }, label: 'تحصيل 30 ج وترحيل 35 ج آجل',
      body: { discount: 0, payment_method: 'tab', notes: '', paid_amount: 30, tab_customer_name: 'عمر', tab_phone: '' },
    },
    {
      method: 'آجل (دفتر)', fill: { paid_amount: '130', discount: '-5' }, tab: '701', label: 'تحصيل 65 ج وترحيل 0 ج آجل',
      body: { discount: 0, payment_method: 'tab', notes: '', paid_amount: 65, tab_id: '701' },
    },
  ];
  for (const c of cases) {
    await session.withPage(async (page) => {
      const sent = posts(page, /\/checkout$/);
      await openConsole(page, { clock: false });
      await card(page, 40).locator('[data-n-action="gm-q-checkout"]').click();
      const sheet = page.locator('[data-gm-sheet="checkout"]');
      await sheet.waitFor();
      await sheet.locator('.n-choice').getByText(c.method, { exact: true }).click();
      if (c.tab) {
        await sheet.evaluate((el, v) => {
          const select = el.querySelector('select[name="tab_id"]');
          select.value = v;
          select.dispatchEvent(new Event('change', { bubbles: true }));
        }, c.tab);
      }
      for (const [field, value] of Object.entries(c.fill)) await sheet.locator(`[name="${field}"]`).fill(value);
      const shownFinal = await sheet.locator('[data-gm-final]').textContent();
      assert.equal(shownFinal, '65 ج');
      assert.equal((await sheet.locator('[data-gm-confirm]').textContent()).trim(), c.label);
      if (c.tab) await screenshot(page, 'gaming-checkout-1340-light');
      await sheet.locator('[data-gm-confirm]').click();
      await sheet.waitFor({ state: 'detached' });
      assert.equal(sent.length, 1);
      const { request_id: requestId, ...body } = sent[0].body;
      assert.match(requestId, /^zl-gm-[0-9a-z]+-[0-9a-z]+-[0-9a-z]+$/);
      assert.deepEqual(body, c.body);
      const prints = await page.evaluate(() => window.__prints);
      assert.equal(prints.length, 1);
      assert.equal(prints[0].features, 'width=360,height=640');
      assert.match(prints[0].html, /<span>الصافي المطلوب<\/span><span class="n-r-num">65 ج\.م<\/span>/);
      await page.locator('[data-gm-last]').waitFor();
      await card(page, 40).locator('[data-gm-state]', { hasText: 'فاضي' }).waitFor();
      await page.locator('[data-n-action="gm-reprint"]').click();
      assert.equal(await page.evaluate(() => window.__prints.length), 2);
    });
  }
});

test('a write answered with 500 after it applied is sent once, reloads and warns: canteen add, pause, checkout', async () => {
  const cases = [
    {
      route: 'POST /gaming/sessions/:id/items', kind: 'apply-then-500', path: /\/items$/,
      act: async (page) => {
        await card(page, 40).locator('[data-n-action="gm-q-canteen"]').click();
        await page.locator('[data-gm-sheet="control"] [data-gm-do="add-menu"]', { hasText: 'شاي' }).click();
      },
      settled: (page) => card(page, 40).locator('[data-n-action="gm-q-canteen"]', { hasText: 'كانتين (2)' }).waitFor(),
    },
    {
      route: 'POST /gaming/sessions/:id/pause', kind: 'apply-then-500', path: /\/pause$/,
      act: async (page) => {
        await card(page, 40).locator('[data-n-action="gm-open"]').click();
        await page.locator('[data-gm-sheet="control"] [data-gm-do="pause"]').click();
      },
      settled: (page) => card(page, 40).locator('[data-gm-state]', { hasText: 'موقوف مؤقتاً' }).waitFor(),
    },
    {
      route: 'POST /gaming/sessions/:id/checkout', kind: 'apply-then-500', path: /\/checkout$/, closes: 1,
      act: async (page) => {
        await card(page, 40).locator('[data-n-action="gm-q-checkout"]').click();
        await page.locator('[data-gm-sheet="checkout"] [data-gm-confirm]').click();
      },
      settled: (page) => card(page, 40).locator('[data-gm-state]', { hasText: 'فاضي' }).waitFor(),
    },
  ];
  for (const c of cases) {
    await session.withPage(async (page) => {
      const sent = posts(page, c.path);
      await openConsole(page, { clock: false });
      const reads = await overviewReads();
      await svc().injectFault(c.route, { kind: c.kind });
      await c.act(page);
      await waitToast(page, new RegExp(WARNING.replace(/[.]/g, '\\.'))).catch(async () => assert.fail(`${c.route} ${c.kind}: no warning, toast "${await toastText(page)}"`));
      await c.settled(page);
      await page.waitForTimeout(300);
      assert.equal(sent.length, 1, `${c.route} ${c.kind}: one request`);
      await page.waitForFunction(() => !document.querySelector('[data-gm-sheet]'), null, { timeout: 5000 }).catch(() => assert.fail(`${c.route} ${c.kind}: the sheet stays open`));
      assert.ok(await overviewReads() > reads, 'the overview was read again');
      if (c.closes) assert.equal(await page.evaluate(() => window.__printClosed), c.closes, 'the print window was closed');
    });
  }
});

test('a dropped checkout answer: one checkout in the service, and either its receipt or the warning', async () => {
  await session.withPage(async (page) => {
    await openConsole(page, { clock: false });
    const closedBefore = session.svc.store.gamingClosed.length;
    await svc().injectFault('POST /gaming/sessions/:id/checkout', { kind: 'apply-then-drop' });
    await card(page, 40).locator('[data-n-action="gm-q-checkout"]').click();
    await page.locator('[data-gm-sheet="checkout"] [data-gm-confirm]').click();
    await card(page, 40).locator('[data-gm-state]', { hasText: 'فاضي' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('[data-gm-sheet]'));
    await page.waitForTimeout(300);
    // Chromium may resend a POST whose reused connection dropped before any answer; the request
    // id makes that copy get the first answer. Either way one checkout exists.
    const sent = await svc().requestLog({ method: 'POST', route: '/api/v1/gaming/sessions/:id/checkout' });
    assert.equal(new Set(sent.map((e) => e.body.request_id)).size, 1);
    assert.equal(session.svc.store.gamingClosed.length, closedBefore + 1);
    const prints = await page.evaluate(() => ({ n: window.__prints.length, closed: window.__printClosed, html: window.__prints[0]?.html || '' }));
    if (sent.length === 2) {
      assert.deepEqual(sent[1].notes, ['repeated request: first answer']);
      assert.match(prints.html, /65 ج\.م/);
    } else {
      assert.equal(sent.length, 1);
      assert.match(await toastText(page), new RegExp(WARNING.replace(/[.]/g, '\\.')));
      assert.equal(prints.closed, 1);
    }
  });
});

test('a canteen add reopens the canteen tab with the fresh bill; a refused add keeps the sheet', async () => {
  await session.withPage(async (page) => {
    await openConsole(page, { clock: false });
    await card(page, 41).locator('[data-n-action="gm-q-canteen"]').click();
    const sheet = page.locator('[data-gm-sheet="control"]');
    await sheet.locator('[data-gm-search]').waitFor();
    await page.waitForTimeout(400);
    await screenshot(page, 'gaming-canteen-1340-light');
    await sheet.locator('[data-gm-search]').fill('قهوة');
    assert.deepEqual(await sheet.locator('[data-gm-do="add-menu"] b').allTextContents(), ['قهوة تركي']);
    await sheet.locator('[data-gm-search]').fill('zzz');
    await sheet.getByText('مفيش صنف بالاسم ده').waitFor();
    await sheet.locator('[data-gm-search]').fill('');
    await sheet.locator('[data-gm-do="add-menu"]', { hasText: 'بيبسي' }).click();
    await waitToast(page, /اتضاف بيبسي على الحساب ✓/);
    await page.waitForFunction(() => document.querySelectorAll('[data-gm-sheet="control"]').length === 1
      && document.querySelector('[data-gm-sheet="control"] .n-gm-lines li')?.textContent.includes('بيبسي'));
    assert.match(await page.locator('[data-gm-sheet="control"] [role="tab"][aria-selected="true"]').textContent(), /الكانتين/);
    // A price that is not a number is refused before anything is sent.
    const manual = page.locator('[data-gm-sheet="control"] [data-gm-manual]');
    await manual.locator('[name="item_name"]').fill('ساندوتش');
    await manual.locator('[name="unit_price"]').fill('abc');
    await manual.locator('button[type="submit"]').click();
    await waitToast(page, /اكتب سعر صحيح/);
    assert.equal((await svc().requestLog({ method: 'POST', route: '/api/v1/gaming/sessions/:id/items' })).length, 1);
  });
});

test('with no menu items the canteen offers the menu page, and goes there with the sheet closed', async () => {
  await session.withPage(async (page) => {
    await openConsole(page, { clock: false });
    session.svc.store.gamingMenu = [];
    await page.locator('[data-n-action="gm-reload"]').click();
    await page.waitForTimeout(300);
    await card(page, 40).locator('[data-n-action="gm-q-canteen"]').click();
    await page.locator('[data-gm-sheet="control"] [data-gm-do="open-menu"]').click();
    await page.waitForFunction(() => location.hash === '#menu/items' && !document.querySelector('[data-gm-sheet]'));
  });
});

test('two quick buttons at once send one request', async () => {
  await session.withPage(async (page) => {
    const sent = posts(page, /\/switch-mode$/);
    await openConsole(page, { clock: false });
    await svc().injectFault('POST /gaming/sessions/:id/switch-mode', { kind: 'delay', delay: 400 });
    await page.evaluate(() => {
      document.querySelector('[data-gm-station="40"] [data-n-action="gm-q-mode"]').click();
      document.querySelector('[data-gm-station="41"] [data-n-action="gm-q-mode"]').click();
    });
    await waitToast(page, /جهاز 1 ← مالتي ✓/);
    await card(page, 40).locator('[data-gm-state]', { hasText: 'شغال · مالتي' }).waitFor();
    await page.waitForTimeout(300);
    assert.deepEqual(sent.map((s) => s.path), ['/api/v1/gaming/sessions/900/switch-mode']);
  });
});

test('an empty lounge offers the quick set-ups; one tap adds the preset in one request', async () => {
  await session.withPage(async (page) => {
    await svc().reset({ scenario: 'gaming-empty' });
    const sent = posts(page, /\/stations\/bulk$/);
    await svc().signIn(page, 'gaming', { hash: 'place/live' });
    await page.locator('[data-gm-onboarding]').waitFor();
    await page.locator('[data-n-action="gm-preset"][data-n-id="ps4"]').click();
    await page.locator('[data-gm-grid]').waitFor();
    assert.deepEqual(sent.map(({ body: { request_id: id, ...rest } }) => rest), [{ prefix: 'PS4', station_type: 'ps4', count: 5, rate_single: 35, rate_multi: 55, min_charge: 10, round_step: 5 }]);
    assert.match(await toastText(page), /تمت إضافة 5 جهاز بنجاح ✓/);
    // The ledger sub-page shares the mount.
    await page.evaluate(() => { location.hash = '#place/tabs'; });
    await page.locator('[data-gm-page="tabs"] [data-gm-tabs]').waitFor();
  });
});
