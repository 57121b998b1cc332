// The lounge's credit ledger, history and reports in Chromium against the stand-in: exact
// collections that reach the shift, lost answers never repeated, the service's refusals in
// the form, a period switch that drops the read it replaced, both report shapes, and the
// history reprint from stored totals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const WARNING = 'راجع آخر تحديث قبل ما تكرر العملية.';
const UNAVAILABLE = 'الجزء ده مش موجود في النسخة دي لسه';

function recordPrints() {
  window.__prints = [];
  window.open = () => {
    const entry = { html: '' };
    window.__prints.push(entry);
    return { opener: window, document: { open() {}, write(html) { entry.html += html; }, close() {} }, print() {}, close() {} };
  };
}

const session = pageSession({ prepare: (page) => page.addInitScript(recordPrints) });
const svc = () => session.svc;
const waitToast = (page, pattern) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('toast')?.textContent || ''), pattern.source);
const writes = (page, pattern) => {
  const seen = [];
  page.on('request', (r) => {
    if (r.method() !== 'GET' && pattern.test(new URL(r.url()).pathname)) seen.push({ method: r.method(), path: new URL(r.url()).pathname, body: r.postDataJSON() });
  });
  return seen;
};
const tabRow = (page, id) => page.locator(`[data-gm-tab="${id}"]`);
const balanceOf = async (id) => (await svc().apiAs('gaming', 'GET', '/gaming/tabs')).data.tabs.find((t) => String(t.id) === String(id))?.balance;
const shiftNow = async () => (await svc().apiAs('gaming', 'GET', '/shifts/current')).data.current || {};

async function open(page, sub, username = 'gaming') {
  await svc().signIn(page, username, { hash: `place/${sub}` });
  const ready = { tabs: '[data-gm-tabs]', history: '[data-gm-history]', reports: '[data-gm-report]' }[sub];
  await page.locator(ready).waitFor();
}

test('the three sub-pages at 390 and 1340 px, light and dark', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await open(page, 'tabs');
      assert.equal(await page.getByRole('button', { name: 'تسجيل آجل جديد' }).count() >= 1, true);
      const tabs = await page.locator('[data-gm-page="tabs"]').innerText();
      for (const want of ['إجمالي الآجل المستحق', '155.5 ج', 'حمادة', 'عليه 120 ج', 'تحصيل', 'حمادة · تحصيل', '+30 ج', 'سهرة الخميس']) assert.ok(tabs.includes(want), want);
      await screenshot(page, `gaming-tabs-${width}-${theme}`);
      await page.evaluate(() => { location.hash = '#place/history'; });
      await page.locator('[data-gm-history]').waitFor();
      assert.match(await page.locator('[data-gm-page="history"]').innerText(), /جلسات النهارده[\s\S]*لعب 50 ج \+ كانتين 20 ج/);
      await screenshot(page, `gaming-history-${width}-${theme}`);
      await page.evaluate(() => { location.hash = '#place/reports'; });
      await page.locator('[data-gm-report="30"] .n-rank').waitFor();
      await screenshot(page, `gaming-reports-${width}-${theme}`);
      assert.equal(await page.evaluate((t) => document.body.innerText.includes(t), UNAVAILABLE), false);
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('a new account with an empty amount is saved with amount 0; a negative one is refused in the form', async () => {
  await session.withPage(async (page) => {
    const sent = writes(page, /\/gaming\/tabs$/);
    await open(page, 'tabs');
    await page.getByRole('button', { name: 'تسجيل آجل جديد' }).first().click();
    const sheet = page.locator('[data-gm-sheet="tab-new"]');
    await sheet.locator('[name="customer_name"]').fill('كريم');
    await sheet.locator('[name="amount"]').fill('-5');
    await page.getByRole('button', { name: 'حفظ في دفتر الآجل' }).click();
    await sheet.getByText('المبلغ مينفعش يكون بالسالب').waitFor();
    assert.equal(sent.length, 0);
    await sheet.locator('[name="amount"]').fill('');
    await page.getByRole('button', { name: 'حفظ في دفتر الآجل' }).click();
    await waitToast(page, /تم الحفظ في دفتر الآجل ✓/);
    await page.locator('[data-gm-tabs]').getByText('كريم').waitFor();
    assert.deepEqual(sent.map(({ body: { request_id: id, ...rest } }) => rest), [{ customer_name: 'كريم', phone: '', amount: 0, note: '' }]);
  });
});

test('a collection of ١٢٠٫٥ lowers the balance by exactly 120.50 and counts into the shift', async () => {
  await session.withPage(async (page) => {
    await svc().apiAs('gaming', 'POST', '/gaming/tabs', { customer_name: 'حمادة', phone: '01012345678', amount: 100 });
    const before = await shiftNow();
    await open(page, 'tabs');
    await tabRow(page, 701).getByRole('button', { name: 'تحصيل' }).click();
    const sheet = page.locator('[data-gm-sheet="tab-settle"]');
    assert.equal(await sheet.locator('[name="amount"]').inputValue(), '220', 'prefilled with the balance as a plain number');
    await sheet.locator('[name="amount"]').fill('0');
    await page.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await sheet.getByText('اكتب مبلغ أكبر من صفر').waitFor();
    await sheet.locator('[name="amount"]').fill('١٢٠٫٥');
    await page.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await waitToast(page, /تم تحصيل 120\.5 ج بنجاح ✓/);
    await tabRow(page, 701).getByText('عليه 99.5 ج').waitFor();
    assert.equal(await balanceOf(701), 99.5);
    const after = await shiftNow();
    assert.equal(Math.round(((after.tab_collections_total || 0) - (before.tab_collections_total || 0)) * 100), 12050);
    assert.equal((after.tab_collections_count || 0) - (before.tab_collections_count || 0), 1);
    assert.equal(Math.round((after.expected_cash - before.expected_cash) * 100), 12050, 'cash goes into the drawer');
  });
});

test('a collection whose answer fails after it was applied is sent once, reloads the ledger and warns', async () => {
  await session.withPage(async (page) => {
    const sent = writes(page, /\/settle$/);
    await open(page, 'tabs');
    await svc().injectFault('POST /gaming/tabs/701/settle', { kind: 'apply-then-500' });
    const readsBefore = (await svc().requestLog({ path: '/api/v1/gaming/tabs' })).length;
    await tabRow(page, 701).getByRole('button', { name: 'تحصيل' }).click();
    await page.locator('[data-gm-sheet="tab-settle"] [name="amount"]').fill('20');
    await page.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await waitToast(page, new RegExp(WARNING.replace('.', '\\.')));
    await page.locator('[data-gm-sheet="tab-settle"]').waitFor({ state: 'detached' });
    assert.equal(sent.length, 1);
    assert.ok((await svc().requestLog({ path: '/api/v1/gaming/tabs' })).length > readsBefore, 'the ledger is read again');
    await tabRow(page, 701).getByText('عليه 100 ج').waitFor();
  });
});

test('a dropped collection answer: one collection in the service, and either its toast or the warning', async () => {
  await session.withPage(async (page) => {
    await open(page, 'tabs');
    await svc().injectFault('POST /gaming/tabs/701/settle', { kind: 'apply-then-drop' });
    await tabRow(page, 701).getByRole('button', { name: 'تحصيل' }).click();
    await page.locator('[data-gm-sheet="tab-settle"] [name="amount"]').fill('20');
    await page.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await page.locator('[data-gm-sheet="tab-settle"]').waitFor({ state: 'detached' });
    await tabRow(page, 701).getByText('عليه 100 ج').waitFor();
    // Chromium may resend a POST whose reused connection dropped; the request id makes that
    // copy get the first answer. Either way the balance fell once.
    const sent = await svc().requestLog({ method: 'POST', path: '/api/v1/gaming/tabs/701/settle' });
    assert.equal(new Set(sent.map((x) => x.body.request_id)).size, 1);
    assert.equal(await balanceOf(701), 100);
    const toast = await page.evaluate(() => document.getElementById('toast')?.textContent || '');
    if (sent.length === 1) assert.ok(toast.includes(WARNING), toast);
    else assert.match(toast, /تم تحصيل 20 ج بنجاح ✓/);
  });
});

test('a settled account is deleted without asking; one charged meanwhile shows the refusal', async () => {
  await session.withPage(async (page) => {
    await svc().apiAs('gaming', 'POST', '/gaming/tabs', { customer_name: 'سالم', amount: 0 });
    await svc().apiAs('gaming', 'POST', '/gaming/tabs', { customer_name: 'ناجي', amount: 0 });
    await open(page, 'tabs');
    const ids = await page.locator('[data-gm-tab]').evaluateAll((n) => n.map((x) => [x.dataset.gmTab, x.innerText]));
    const idOf = (who) => ids.find(([, t]) => t.includes(who))[0];
    const salem = tabRow(page, idOf('سالم'));
    assert.match(await salem.innerText(), /خالص ✓/);
    await salem.getByRole('button', { name: 'حذف' }).click();
    await waitToast(page, /تم حذف الحساب من دفتر الآجل ✓/);
    await salem.waitFor({ state: 'detached' });
    await svc().apiAs('gaming', 'POST', '/gaming/tabs', { customer_name: 'ناجي', amount: 10 });
    await tabRow(page, idOf('ناجي')).getByRole('button', { name: 'حذف' }).click();
    await waitToast(page, /مينفعش تحذف حساب عليه فلوس/);
    await tabRow(page, idOf('ناجي')).getByText('عليه 10 ج').waitFor();
  });
});

test('a collection above the balance shows the service refusal in the form', async () => {
  await session.withPage(async (page) => {
    await open(page, 'tabs');
    await tabRow(page, 702).getByRole('button', { name: 'تحصيل' }).click();
    const sheet = page.locator('[data-gm-sheet="tab-settle"]');
    await sheet.locator('[name="amount"]').fill('40');
    await page.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await sheet.getByText(/المبلغ أكبر من المستحق/).waitFor();
    assert.equal(await balanceOf(702), 35.5);
  });
});

test('a period switch aborts the held read; its late answer never draws', async () => {
  await session.withPage(async (page) => {
    await open(page, 'reports');
    const failed = [];
    page.on('requestfailed', (r) => failed.push(new URL(r.url()).search));
    await svc().injectFault('GET /gaming/analytics', { kind: 'delay', delay: 1500 });
    await page.locator('[data-n-action="gm-period"][data-n-id="7"]').click();
    await page.waitForTimeout(200);
    await page.locator('[data-n-action="gm-period"][data-n-id="90"]').click();
    await page.locator('[data-gm-report="90"]').waitFor();
    const sessions90 = await page.locator('[data-gm-report] .n-stat-v').nth(3).innerText();
    await page.waitForTimeout(1700);
    assert.equal(await page.locator('[data-gm-report="90"]').count(), 1);
    assert.equal(await page.locator('[data-gm-report] .n-stat-v').nth(3).innerText(), sessions90);
    assert.deepEqual(failed, ['?days=7']);
  });
});

test('an old-shape report draws; an empty period shows an average of 0', async () => {
  for (const [scenario, check] of [
    ['gaming-report-old', (figures) => assert.ok(Number(figures[3]) > 0 && figures[0] !== '0 ج', figures.join('|'))],
    ['gaming-report-empty', (figures, text) => {
      assert.deepEqual(figures, ['0 ج', '0 ج', '0 ج', '0']);
      assert.ok(text.includes('متوسط 0 ج / جلسة'));
      assert.ok(text.includes('مفيش بيانات كافية في الفترة دي'));
    }],
  ]) {
    await svc().reset({ scenario });
    await session.withPage(async (page) => {
      await open(page, 'reports');
      const figures = await page.locator('[data-gm-report] .n-stat-v').allInnerTexts();
      check(figures, await page.locator('[data-gm-report]').innerText());
    });
  }
});

test('a history reprint prints one play line with the duration, no canteen lines, and the canteen total', async () => {
  await session.withPage(async (page) => {
    await open(page, 'history');
    const row = page.locator('[data-gm-history] .n-row').filter({ hasText: 'كانتين' }).first();
    await row.getByRole('button', { name: 'طباعة' }).click();
    await page.waitForFunction(() => window.__prints.length === 1 && window.__prints[0].html.includes('</html>'));
    const html = await page.evaluate(() => window.__prints[0].html);
    assert.equal(html.match(/مدة اللعب \(/g)?.length, 1);
    assert.ok(!html.includes('طلبات الكانتين'));
    assert.match(html, /<span>الكانتين<\/span>/);
  });
});
