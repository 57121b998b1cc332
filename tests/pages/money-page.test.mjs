// The money page in Chromium through the shell against the stand-in: the four views from the
// café's seed, reads that fail alone or all together, expenses, the ads switch, the shift log's
// drawer tags, the store's sums and the bundle catalogue that fails without a loop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const svc = () => session.svc;

async function openMoney(page, sub = 'overview', username = 'cafe') {
  await svc().signIn(page, username, { hash: `money/${sub}` });
  await page.locator(`.n-view [data-money-view="${sub}"]`).waitFor();
}

const texts = (page, selector) => page.locator(selector).allTextContents();

test('the four views of the café: figures, streams, week, top packages, expenses, ads; wallet, store and shifts; screenshots', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openMoney(page, 'overview');
      await page.locator('.n-view [data-money-expenses]').waitFor();
      const figures = await texts(page, '.n-view [data-money-view="overview"] > .n-stats .n-stat-v');
      // 8200 + today's 340; net = sales − the three seed expenses (780).
      assert.deepEqual(figures, ['8,540 ج', '7,760 ج', '340 ج', '250 ج']);
      if (width === 1340 && theme === 'light') {
        assert.match(await page.locator('.n-view [data-money-view="overview"] > .n-stats .n-stat-d').first().textContent(), /^↑ 15\.4% عن الشهر اللي فات$/);
        assert.deepEqual(await texts(page, '.n-view [data-money-streams] .n-sum span'), ['كروت الكاشير', 'المتجر الأونلاين', 'طلبات المنيو', 'مساحات العمل', 'صافي الشهر بعد المصاريف']);
        assert.deepEqual(await texts(page, '.n-view [data-money-top] .n-rank-l'), ['ساعة واحدة', 'يوم كامل', 'أسبوع']);
        assert.equal(await page.locator('.n-view [data-money-week]').textContent(), '2,555 ج إجمالي الأسبوع');
        assert.equal(await page.locator('.n-view [data-money-expenses] .n-row').count(), 3);
        assert.deepEqual(await texts(page, '.n-view [data-money-ads] .n-stat-v'), ['12,840', '312', '86.4 ج', '540.75 ج']);
        assert.deepEqual(await texts(page, '#nPageHost ~ * [data-n-action], .n-page-actions [data-n-action], [data-n-action="expense-add"] .n-btn-l').then((t) => t.includes('تسجيل مصروف')), true);
      }
      await screenshot(page, `money-overview-${width}-${theme}`);
      for (const sub of ['wallet', 'store', 'shifts']) {
        await page.evaluate((s) => window._zlAppCtx.go('money', { sub: s }), sub);
        await page.locator(`.n-view [data-money-view="${sub}"]`).waitFor();
        await screenshot(page, `money-${sub}-${width}-${theme}`);
      }
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('one failing read keeps the others; the four main reads failing show the banner over the last good data; retry brings the page back', async () => {
  await session.withPage(async (page) => {
    await svc().injectFault('GET /store/overview', { kind: 'status', status: 503, times: 1 });
    await openMoney(page, 'overview');
    await page.locator('.n-view [data-money-expenses]').waitFor();
    assert.equal(await page.locator('.n-view [data-money-banner] .n-error').count(), 0);
    assert.equal((await texts(page, '.n-view [data-money-view="overview"] > .n-stats .n-stat-v'))[0], '8,540 ج');

    // A saved expense reloads every read; four of them fail this time.
    for (const path of ['/sales/summary', '/shifts/current', '/store/overview', '/account/subscription']) {
      await svc().injectFault(`GET ${path}`, { kind: 'status', status: 500, times: 1 });
    }
    await page.locator('[data-n-action="expense-add"]').first().click();
    await page.locator('.n-sheet input[name="title"]').fill('مياه');
    await page.locator('.n-sheet input[name="amount"]').fill('15');
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-view [data-money-banner] .n-error h3', { hasText: 'تعذر تحميل البيانات المالية' }).waitFor();
    assert.equal((await texts(page, '.n-view [data-money-view="overview"] > .n-stats .n-stat-v'))[0], '8,540 ج', 'the last good data stays');
    await page.locator('.n-view [data-money-banner] [data-n-action="money-retry"]').click();
    await page.waitForFunction(() => !document.querySelector('.n-view [data-money-banner] .n-error'));
    await page.waitForFunction(() => document.querySelectorAll('.n-view [data-money-expenses] .n-row').length === 4);
  });
});

test('expenses: add with Arabic digits, an applied save answered 500 warns once, delete asks first', async () => {
  await session.withPage(async (page) => {
    await openMoney(page, 'overview');
    await page.locator('.n-view [data-money-expenses]').waitFor();
    await page.locator('[data-n-action="expense-add"]').first().click();
    const form = page.locator('.n-sheet form');
    await form.locator('input[name="title"]').fill('  صيانة التكييف ');
    await form.locator('input[name="amount"]').fill('١٢٠٫٥');
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.waitForFunction(() => document.querySelectorAll('.n-view [data-money-expenses] .n-row').length === 4);
    const [post] = await svc().requestLog({ method: 'POST', path: '/api/v1/expenses' });
    assert.deepEqual(post.body, { title: 'صيانة التكييف', amount: 120.5, category: 'supplies', note: '' });
    assert.equal((await texts(page, '.n-view [data-money-view="overview"] > .n-stats .n-stat-v'))[1], '7,639.5 ج');

    await svc().injectFault('POST /expenses', { kind: 'apply-then-500' });
    await page.locator('[data-n-action="expense-add"]').first().click();
    await page.locator('.n-sheet input[name="title"]').fill('غاز');
    await page.locator('.n-sheet input[name="amount"]').fill('40');
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-sheet .n-form-err', { hasText: 'راجع آخر تحديث قبل ما تكرر العملية.' }).waitFor();
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/expenses' })).length, 2);
    await page.waitForFunction(() => document.querySelectorAll('.n-view [data-money-expenses] .n-row').length === 5);
    await page.locator('.n-sheet [data-n-close]').first().click();
    const discard = page.locator('.n-dialog [data-n-confirm]');
    if (await discard.count()) await discard.click();
    await page.waitForFunction(() => !document.querySelector('body > .n-ov'));

    const first = page.locator('.n-view [data-money-expenses] .n-row').first();
    await first.locator('[data-n-action="expense-del"]').click();
    await page.locator('.n-dialog', { hasText: 'حذف المصروف؟' }).locator('[data-n-confirm]').click();
    await page.waitForFunction(() => document.querySelectorAll('.n-view [data-money-expenses] .n-row').length === 4);
    assert.equal((await svc().requestLog({ method: 'DELETE', path: /^\/api\/v1\/expenses\// })).length, 1);
  });
});

test('ads switch: a quick double press sends one change, and the figures follow', async () => {
  await session.withPage(async (page) => {
    await openMoney(page, 'overview');
    const sw = page.locator('.n-view [data-money-ads] [data-n-action="ads-toggle"]');
    await sw.waitFor();
    assert.equal(await sw.getAttribute('aria-checked'), 'true');
    await svc().injectFault('PUT /ads/settings', { kind: 'delay', delay: 400 });
    await sw.dblclick();
    await page.waitForFunction(() => document.querySelector('.n-view [data-money-ads] [role="switch"]')?.getAttribute('aria-checked') === 'false');
    const puts = await svc().requestLog({ method: 'PUT', path: '/api/v1/ads/settings' });
    assert.deepEqual(puts.map((e) => e.body), [{ enabled: false }]);
  });
});

test('shift log: staff shifts in the owner\'s history with their drawer tags; no open shift shows the banner', async () => {
  await session.withPage(async (page) => {
    await openMoney(page, 'shifts');
    await page.locator('.n-view [data-money-history]').waitFor();
    const rows = await page.locator('.n-view [data-money-history] .n-row').evaluateAll((els) => els.map((r) => [r.querySelector('.n-row-t').textContent, r.querySelector('.n-tag')?.textContent ?? null]));
    const cashier = rows.filter(([t]) => t === 'وردية مقفولة مينا عادل').map(([, tag]) => tag);
    assert.deepEqual(cashier.slice(-4), ['مضبوط ✓', 'عجز 12.5 ج', 'زيادة +7 ج', null]);
  });
  await svc().reset({ scenario: 'no-open-shift' });
  await session.withPage(async (page) => {
    await openMoney(page, 'shifts');
    await page.locator('.n-view .n-banner', { hasText: 'مفيش وردية مفتوحة حالياً' }).waitFor();
  });
});

test('store sums: 6.1 + 1.95 + 1.95 enables withdrawing; 8 does not', async () => {
  await session.withPage(async (page) => {
    await openMoney(page, 'store');
    assert.equal(await page.locator('.n-view [data-money-store] .n-wallet-v b').textContent(), '10');
    assert.equal(await page.locator('.n-view [data-n-action="store-withdraw"]').isDisabled(), false);
  });
  await svc().reset({ scenario: 'store-eight' });
  await session.withPage(async (page) => {
    await openMoney(page, 'store');
    assert.equal(await page.locator('.n-view [data-n-action="store-withdraw"]').isDisabled(), true);
  });
});

test('a failing bundle catalogue is asked for once in 5 s on the wallet, and the page is not remounted', async () => {
  await svc().injectFault('GET /bundles', { kind: 'status', status: 500, times: 50 });
  await session.withPage(async (page) => {
    await page.clock.install();
    await openMoney(page, 'wallet');
    await page.clock.runFor(5000);
    await page.waitForTimeout(500);
    assert.equal((await svc().requestLog({ method: 'GET', path: '/api/v1/bundles' })).length, 1);
    assert.equal((await svc().requestLog({ method: 'GET', path: '/api/v1/account/subscription' })).length, 1, 'no remount');
    // Switching away and back in place asks no more.
    await page.evaluate(() => window._zlAppCtx.go('money', { sub: 'overview' }));
    await page.evaluate(() => window._zlAppCtx.go('money', { sub: 'wallet' }));
    await page.waitForTimeout(300);
    assert.equal((await svc().requestLog({ method: 'GET', path: '/api/v1/bundles' })).length, 1);
  });
});

test('staff get an empty page; the stand-in refuses them', async () => {
  const refused = await svc().apiAs('cashier', 'GET', '/account/subscription');
  assert.equal(refused.status, 403);
  assert.equal((await svc().apiAs('cashier', 'POST', '/expenses', { title: 'x', amount: 1 })).status, 403);
});
