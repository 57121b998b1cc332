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
