// The till's sheets in Chromium against the stand-in: history search and paging, a swap from
// the detail sheet, the shift close with its drawer check and printed summary, and the
// hostile sweep of the till; screenshots of the till at 390 and 1340 px in both themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { sweepHostile } from '../support/hostile.mjs';
import { routes as hostileRoutes } from '../support/hostile-routes/sell.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
async function openTill(page, username = 'cafe') {
  await page.addInitScript(() => {
    window.__prints = [];
    window.print = () => window.__prints.push(document.getElementById('printTicket')?.innerHTML || '');
  });
  await session.svc.signIn(page, username, { hash: 'sell' });
  await page.locator('[data-sell-page]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-sell-recent] .n-row').length > 0);
}

const historyState = (page) => page.evaluate(() => {
  const sheet = document.querySelector('[data-sell-sheet="history"]');
  return {
    count: sheet.querySelector('.n-sell-count')?.textContent ?? '',
    rows: [...sheet.querySelectorAll('[data-n-action="open-history"] .n-row-t')].map((n) => n.textContent),
    more: sheet.querySelector('[data-sell-more]')?.textContent ?? null,
    empty: sheet.querySelector('.n-empty h3')?.textContent ?? null,
  };
});

test('history: Arabic-Indic search, package chips, paging by 30 and the no-match state', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    // enough sales to page: 20 + 20 + the seed
    for (let i = 0; i < 2; i++) {
      const token = await session.svc.tokenFor('cafe');
      await fetch(`${session.svc.url}/api/v1/cards/issue`, { method: 'POST', headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: JSON.stringify({ srvid: 101, quantity: 20 }) });
    }
    await page.reload();
    await page.locator('[data-n-action="history"]').first().waitFor();
    await page.locator('[data-n-action="history"]').first().click();
    await page.locator('[data-sell-sheet="history"] [data-n-action="open-history"]').first().waitFor();
    const all = await historyState(page);
    const total = Number(/آخر (\d+) كارت/.exec(all.count)[1]);
    assert.ok(total > 40);
    assert.equal(all.rows.length, 30);
    assert.equal(all.more, `عرض ${Math.min(30, total - 30)} كارت إضافي`);
    await page.click('[data-sell-more]');
    assert.equal((await historyState(page)).rows.length, Math.min(60, total));

    const input = page.locator('[data-sell-sheet="history"] input[name="q"]');
    await input.fill('٣٠٠٠٠٠١');
    const found = await historyState(page);
    assert.ok(found.rows.length >= 1 && found.rows.every((r) => r.includes('3000001')), found.rows.join());
    assert.match(found.count, /^النتائج: \d+ من \d+/);
    await input.fill('لا يوجد');
    assert.equal((await historyState(page)).empty, 'مفيش كروت مطابقة للبحث');
    await page.click('[data-sell-clear]');
    await page.click('[data-sell-sheet="history"] [data-n-chip="يوم كامل"]');
    const day = await historyState(page);
    assert.match(day.count, /^النتائج: \d+ من \d+/);
    assert.equal(day.more, null);
  });
});

test('detail sheet swap gives a new card in the sheet and the recent list', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    await page.click('[data-sell-issue]');
    await page.locator('.n-till .n-vch').waitFor();
    const old = (await page.textContent('.n-till .n-vch-c')).trim();
    await page.click('[data-n-action="swap"]');
    await page.click('[data-n-confirm]');
    await page.waitForFunction((o) => {
      const now = document.querySelector('.n-till .n-vch-c')?.textContent;
      return now && now !== o;
    }, old);
    const fresh = (await page.textContent('.n-till .n-vch-c')).trim();
    assert.match(await page.textContent('#toast'), new RegExp(`تم الاستبدال بكارت جديد: ${fresh}`));
    const log = await session.svc.requestLog({ method: 'POST', path: '/api/v1/cards/void-swap' });
    assert.equal(log.length, 1);
    const token = await session.svc.tokenFor('cafe');
    const items = (await (await fetch(`${session.svc.url}/api/v1/cards/recent`, { headers: { authorization: `Bearer ${token}` } })).json()).items;
    assert.ok(items.some((r) => r.cardnum === fresh) && !items.some((r) => r.cardnum === old));
  });
});

test('shift close: drawer check, confirmation, one close and the printed summary', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    await page.click('[data-n-action="shift-close"]');
    const form = page.locator('[data-sell-sheet="shift"]');
    await form.waitFor();
    const expected = await form.locator('input[name="actual_cash"]').getAttribute('placeholder');
    await form.locator('input[name="actual_cash"]').fill('1');
    assert.match(await form.locator('[data-sell-cash]').textContent(), /يوجد عجز في الدرج/);
    await form.locator('input[name="actual_cash"]').fill(expected);
    assert.equal((await form.locator('[data-sell-cash]').textContent()).trim(), '✅ الجرد مطابق تماماً للمطلوب في الدرج');
    await form.locator('input[name="note"]').fill('تسليم درج المساء');
    await screenshot(page, 'sell-shift-close');
    await form.locator('button[type="submit"]').click();
    await page.click('[data-n-cancel]');
    assert.equal((await session.svc.requestLog({ method: 'POST', path: '/api/v1/shifts/close' })).length, 0);
    await form.locator('button[type="submit"]').click();
    await page.click('[data-n-confirm]');
    await form.waitFor({ state: 'detached' });
    const calls = await session.svc.requestLog({ method: 'POST', path: '/api/v1/shifts/close' });
    assert.equal(calls.length, 1);
    const printed = await page.evaluate(() => window.__prints.at(-1));
    assert.match(printed, /تقفيل شيفت #\d+/);
    assert.match(printed, /ملاحظة: تسليم درج المساء/);
  });
});

test('the till at 390 and 1340 px, light and dark', async () => {
  for (const theme of ['light', 'dark']) {
    for (const width of [390, 1340]) {
      await session.withPage(async (page) => {
        await openTill(page);
        await screenshot(page, `sell-till-${width}-${theme}`);
      }, { theme, viewport: { width, height: 900 } });
    }
  }
});

test('hostile sweep of the till and its sheets', async () => {
  const findings = await sweepHostile(session.browser, hostileRoutes, { service: session.svc });
  assert.deepEqual(findings, []);
});
