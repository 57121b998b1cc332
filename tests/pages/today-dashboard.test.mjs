// The dashboard in Chromium through the shell against the stand-in: a café,
// a hotel and an owner whose routers are all down; late answers never paint
// older numbers; a failing read shows an error only where it belongs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
async function openToday(page, username) {
  await session.svc.signIn(page, username, { hash: 'today' });
  await page.locator('.n-view .n-today').waitFor();
  await page.waitForFunction(() => !document.querySelector('.n-view [data-today-chart] .n-loading'));
}

const read = (page) => page.evaluate(() => {
  const q = (s) => document.querySelector(`.n-view ${s}`);
  const all = (s) => [...document.querySelectorAll(`.n-view ${s}`)];
  return {
    greeting: q('.n-today-head h1')?.textContent,
    net: q('[data-today-net]')?.dataset.todayNet,
    headline: q('.n-today-status h2')?.textContent,
    nodes: all('.n-net-n').map((n) => ({ label: n.querySelector('b').textContent, detail: n.querySelector('span:last-child')?.textContent, cut: n.classList.contains('n-cut') })),
    sales: q('[data-today-sales] b')?.textContent,
    cards: q('[data-today-cards]')?.textContent,
    growth: q('[data-today-growth]')?.textContent,
    chart: q('[data-today-chart] .n-chart')?.getAttribute('aria-label') || null,
    chartError: q('[data-today-chart] .n-error h3')?.textContent || null,
    errors: all('.n-error').length,
    tasks: all('[data-today-tasks] .n-task .n-row-t').map((t) => t.textContent),
    noTasks: q('[data-today-tasks] .n-empty h3')?.textContent || null,
    shelf: all('[data-today-shelf] .n-shelf-i').map((s) => [s.querySelector('b').textContent, s.querySelector('.n-shelf-d').textContent, s.dataset.nGo]),
    recent: all('[data-today-recent] .n-tl-i').length,
    figures: all('.n-today-fig strong').map((s) => s.textContent),
    shortcuts: all('.n-today-sc [data-n-go]').map((b) => b.dataset.nGo),
  };
});

test('café owner: network up, sales, seven-day chart, tasks, shelf, latest sales; 390 and 1340 px, light and dark', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openToday(page, 'cafe');
      await page.locator('.n-view [data-today-recent] .n-tl-i').first().waitFor();
      const v = await read(page);
      assert.match(v.greeting, /^(صباح|مساء) الخير يا أحمد سمير$/);
      assert.equal(v.net, 'online');
      assert.equal(v.headline, 'كل حاجة شغّالة كويس');
      assert.deepEqual(v.nodes.map((n) => n.detail), ['متصل', 'راوتر الصالة', 'بتفتح عادي', '17 متصلين دلوقتي']);
      assert.equal(v.sales, '340');
      assert.equal(v.cards, '28 كارت');
      assert.equal(v.growth, 'أعلى 15.4% من الشهر اللي فات');
      assert.match(v.chart, /^مبيعات آخر 7 أيام: /);
      assert.match(v.chart, /النهارده، 340 ج$/);
      assert.deepEqual(v.tasks, ['طلبين جداد مستنيين تأكيدك', 'كروت «يوم كامل» قربت تخلص', 'كروت «باقة 5 جيجا» خلصت']);
      assert.deepEqual(v.shelf, [['ساعة واحدة', '120 متاح', 'sell'], ['يوم كامل', 'باقي 12', 'sell'], ['أسبوع', '45 متاح', 'sell'], ['باقة 5 جيجا', 'خلصت، جهّز', 'cards/bundles']]);
      assert.equal(v.recent, 5);
      assert.deepEqual(v.figures, ['250 ج', '17']);
      assert.deepEqual(v.shortcuts, ['cards/stock', 'money/wallet', 'router/names', 'cards/prices', 'router/control', 'portal/look']);
      await screenshot(page, `today-cafe-${width}-${theme}`);
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('hotel owner: the rooms task with its meter and the rooms shortcut; navigation from a task', async () => {
  await session.withPage(async (page) => {
    await openToday(page, 'hotel');
    await page.locator('.n-view [data-today-tasks] .n-meter').first().waitFor();
    // One menu order and one service request: the shell's order poll counts both, and a
    // late answer of the page's own menu-order read does not lower it again.
    await page.waitForFunction(() => window._zlAppCtx?.getOrdersData?.()?.new_count === 2);
    await session.svc.waitForRequests({ path: '/api/v1/menu-orders' }, 2);
    await page.waitForFunction(() => document.querySelector('.n-view [data-today-tasks] .n-task')?.textContent.includes('طلبين'));
    const v = await read(page);
    assert.deepEqual(v.tasks, ['طلبين جداد مستنيين تأكيدك', '3 من 7 غرفة مشغولة', 'كروت «يوم كامل» قربت تخلص']);
    assert.equal(await page.locator('.n-view [data-today-tasks] .n-meter[aria-label="الإشغال"]').getAttribute('aria-valuenow'), '43');
    assert.equal(v.shortcuts[5], 'place/list');
    assert.equal(v.growth, 'أعلى 17.1% من الشهر اللي فات');
    await screenshot(page, 'today-hotel-1340-light');
    await page.locator('.n-view [data-today-tasks] button', { hasText: 'افتح الغرف' }).click();
    await page.waitForFunction(() => location.hash.startsWith('#place'));
  });
});

test('owner with every router offline: cut path, 0 online although the service counts sessions, urgent router task', async () => {
  await session.svc.reset({ scenario: 'offline-with-sessions' });
  await session.withPage(async (page) => {
    await openToday(page, 'offline');
    // The shell's own /online read must not lift the figure either.
    await page.evaluate(() => window._zlAppCtx.loadOnline());
    assert.equal(await page.evaluate(async () => (await import('./js/state.js?v=112')).state.stats.online_count), 2, 'the service does count sessions');
    const v = await read(page);
    assert.equal(v.net, 'offline');
    assert.equal(v.headline, 'النت واقف عند الراوتر');
    assert.deepEqual(v.nodes.map((n) => [n.detail, n.cut]), [['مش عارفين نوصله', true], ['مفصول', true], ['مش هتفتح للعميل', false], ['محدش متصل', false]]);
    assert.equal(v.figures[1], '0');
    assert.equal(v.tasks[0], 'النت واقف عند الراوتر');
    assert.equal(await page.locator('.n-view [data-today-tasks] .n-task').first().evaluate((el) => el.classList.contains('n-hot')), true);
    await page.locator('.n-view [data-today-tasks] button', { hasText: 'حالة الراوتر' }).click();
    await page.locator('.n-ov .n-sheet').waitFor();
    await screenshot(page, 'today-offline-1340-light');
  });
});

test('a slow older answer never replaces newer numbers', async () => {
  await session.withPage(async (page) => {
    // The first summary is slow and carries figures of an older moment; the
    // page is left and opened again before it lands.
    await session.svc.injectFault('GET /sales/summary', {
      kind: 'status', status: 200, delay: 1500, times: 1,
      body: { ok: true, growth_pct: -42, days: [{ date: '2000-01-01', total: 1 }] },
    });
    await session.svc.signIn(page, 'cafe', { hash: 'today' });
    await page.locator('.n-view .n-today').waitFor();
    await page.evaluate(() => { location.hash = '#cards'; });
    await page.waitForFunction(() => location.hash.startsWith('#cards'));
    await page.evaluate(() => { location.hash = '#today'; });
    await page.locator('.n-view [data-today-chart] .n-chart').waitFor();
    await page.waitForTimeout(1800);
    const v = await read(page);
    assert.equal(v.growth, 'أعلى 15.4% من الشهر اللي فات');
    assert.match(v.chart, /النهارده، 340 ج$/);
  });
});

test('a late answer of an earlier refresh in the same page is dropped', async () => {
  await session.withPage(async (page) => {
    // Refresh 1 fails; the retry (refresh 2) is held back and later answers
    // with old figures; a saved price starts refresh 3, which answers at once.
    let calls = 0;
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/api/v1/sales/summary', async (route) => {
      calls += 1;
      if (calls === 1) return route.fulfill({ status: 503, contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'الخدمة مشغولة' }) });
      if (calls === 2) {
        await held;
        return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, growth_pct: -42, days: [{ date: '2000-01-01', total: 1 }] }) });
      }
      return route.continue();
    });
    const pkg = session.svc.store.packages.find((p) => p.owner_id === 1 && p.name === 'أسبوع');
    pkg.price = 0;
    await openToday(page, 'cafe');
    assert.equal((await read(page)).chartError, 'الخدمة مشغولة');
    await page.locator('.n-view [data-n-action="today-retry"]').click();
    await page.locator('.n-view [data-today-chart] .n-loading').waitFor();
    await page.locator('.n-view [data-n-action="today-price"]').click();
    await page.locator('.n-ov .n-sheet input[name="price"]').fill('70');
    await page.locator('.n-ov .n-sheet [data-n-action="save"]').click();
    await page.locator('.n-view [data-today-chart] .n-chart').waitFor();
    assert.equal(calls, 3);
    release();
    await page.waitForTimeout(500);
    const v = await read(page);
    assert.equal(v.growth, 'أعلى 15.4% من الشهر اللي فات');
    assert.match(v.chart, /النهارده، 340 ج$/);
    assert.ok(!v.tasks.some((t) => t.includes('بدون سعر')), 'the refreshed /me lists the new price');
  });
});

test('each read fails on its own: only the sales summary shows an error, with retry', async () => {
  await session.withPage(async (page) => {
    await session.svc.injectFault('GET /cards/recent', { kind: 'status', status: 500, times: 5 });
    await session.svc.injectFault('GET /menu-orders', { kind: 'non-json', times: 1 });
    await session.svc.injectFault('/hotel/:network', { kind: 'status', status: 500, times: 5 });
    await openToday(page, 'hotel');
    let v = await read(page);
    assert.equal(v.errors, 0, 'failures of the other reads show nothing');
    assert.ok(v.chart);

    await session.svc.injectFault('GET /sales/summary', { kind: 'status', status: 500, error: 'الخدمة مشغولة', times: 1 });
    await page.evaluate(() => { location.hash = '#sell'; });
    await page.waitForFunction(() => location.hash === '#sell');
    await page.evaluate(() => { location.hash = '#today'; });
    await page.locator('.n-view .n-today').waitFor();
    await page.waitForFunction(() => !document.querySelector('.n-view [data-today-chart] .n-loading'));
    v = await read(page);
    // The week from the earlier answer stays on screen; the error shows only with no week.
    assert.equal(v.errors, 0);
    assert.ok(v.chart);
  });
  await session.withPage(async (page) => {
    await session.svc.injectFault('GET /sales/summary', { kind: 'status', status: 500, error: 'الخدمة مشغولة', times: 1 });
    await openToday(page, 'cafe');
    let v = await read(page);
    assert.equal(v.chartError, 'الخدمة مشغولة');
    assert.equal(v.errors, 1, 'the one error is in the chart area');
    assert.equal(v.sales, '340', 'the other panels draw');
    assert.ok(v.tasks.length > 0);
    await page.locator('.n-view [data-n-action="today-retry"]').click();
    await page.locator('.n-view [data-today-chart] .n-chart').waitFor();
    v = await read(page);
    assert.equal(v.errors, 0);
    assert.equal((await session.svc.requestLog({ path: '/api/v1/me' })).length >= 2, true, 'the retry also reloads /me');
  });
});

test('hostile texts stay text on the dashboard', async () => {
  const { sweepHostile } = await import('../support/hostile.mjs');
  const { routes } = await import('../support/hostile-routes/today.mjs');
  const findings = await sweepHostile(session.browser, routes, { service: session.svc });
  assert.deepEqual(findings, []);
});

test('closing the shift from the dashboard refreshes the figures with /me', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => { window.print = () => {}; });
    await openToday(page, 'cafe');
    const before = (await session.svc.requestLog({ path: '/api/v1/me' })).length;
    await page.locator('.n-view [data-n-action="today-shift"]').click();
    const form = page.locator('.n-ov .n-sheet', { has: page.locator('button', { hasText: 'تقفيل الشيفت وإرسال التقرير' }) });
    await form.waitFor();
    await form.locator('button', { hasText: 'تقفيل الشيفت وإرسال التقرير' }).click();
    await page.locator('.n-ov button', { hasText: 'تقفيل الآن' }).click();
    await session.svc.waitForRequests({ method: 'POST', path: '/api/v1/shifts/close' }, 1);
    await page.waitForFunction(() => !document.querySelector('.n-view [data-today-chart] .n-loading'));
    await session.svc.waitForRequests({ path: '/api/v1/me' }, before + 1);
    assert.ok((await session.svc.requestLog({ path: '/api/v1/me' })).length > before);
  });
});
