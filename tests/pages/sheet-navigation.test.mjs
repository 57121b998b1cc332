// Presses that close a sheet and lead to another route, in Chromium through the real shell
// against the stand-in: the route is where the press leads (no late Back step of the sheet
// undoes it) and Back returns to the page the user was on. Also the till's sold-out ticket,
// which opens the no-stock sheet on a real click and from the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sheet } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession({ pageOptions: { viewport: { width: 1340, height: 900 } } });

const hash = (page) => page.evaluate(() => location.hash);
const noOverlay = (page) => page.waitForFunction(() => !document.querySelector('.n-ov .n-layer'));

// Waits until the address has left `from`, then for a moment more (a late Back step would move
// it again), and checks it is at `want` (a page, or a page and its sub) .
async function settledAt(page, from, want) {
  await page.waitForFunction((h) => location.hash !== h, from);
  await page.waitForTimeout(400);
  const at = await hash(page);
  assert.ok(at === want || at.startsWith(`${want}/`), `the route stays where the press led: ${at}, want ${want}`);
}

async function backTo(page, want) {
  await page.goBack();
  await page.waitForFunction((h) => location.hash === h, want);
  await noOverlay(page);
}

test('every landed sheet action that leads to a route ends there, and Back returns to where the user was', async () => {
  const cases = [
    {
      name: 'notification centre row with a destination',
      user: 'coworking',
      start: 'today',
      ready: '.n-view',
      open: async (page) => {
        await page.locator('.n-topbar [data-n-shell="notifs"]').click();
        return sheet(page, 'الإشعارات');
      },
      press: (top) => top.locator('[data-n-notif]', { hasText: 'الراوتر فاصل' }).click(),
      to: '#router/status',
    },
    {
      name: 'batch sheet "بيع من الكاشير"',
      user: 'cafe',
      start: 'cards',
      ready: '.n-view [data-n-action="stock-batch"]',
      open: async (page) => {
        await page.locator('.n-view [data-n-action="stock-batch"]').first().click();
        const top = page.locator('.n-ov .n-layer:not(.n-closing) .n-sheet', { has: page.locator('[data-n-action="batch-sell"]') });
        await top.waitFor();
        return top;
      },
      press: (top) => top.locator('[data-n-action="batch-sell"]').click(),
      to: '#sell',
    },
    {
      name: 'no-stock sheet "شراء مخزون"',
      user: 'cafe',
      start: 'sell',
      ready: '[data-sell-page] .n-tk.n-out',
      open: async (page) => {
        await page.locator('[data-sell-page] .n-tk.n-out').click();
        return sheet(page, 'مخزون باقة 5 جيجا');
      },
      press: (top) => top.locator('[data-sell-buy]').click(),
      to: '#cards',
    },
    {
      // The till's "حالة الراوتر" warning button opens the sheet (it used to do nothing).
      name: 'router status sheet "افتح صفحة الراوتر"',
      user: 'norouters',
      start: 'sell',
      ready: '[data-sell-page] [data-n-shell="router"]',
      open: async (page) => {
        await page.locator('[data-sell-page] [data-n-shell="router"]').click();
        return sheet(page, 'حالة الراوتر والشبكة');
      },
      press: (top) => top.locator('[data-zl-panel="go"]').click(),
      to: '#router/link',
    },
  ];
  for (const c of cases) {
    await session.withPage(async (page) => {
      await session.svc.signIn(page, c.user, { hash: c.start });
      await page.locator(c.ready).first().waitFor();
      const before = await hash(page);
      const top = await c.open(page);
      await c.press(top);
      await noOverlay(page);
      await settledAt(page, before, c.to);
      await backTo(page, before);
      assert.equal(await hash(page), before, `${c.name}: Back returns to ${before}`);
    });
  }
});

test('the more sheet leads to its page and Back returns', async () => {
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'today' });
    await page.locator('.n-dock [data-n-shell="more"]').click();
    const more = await sheet(page, 'المزيد');
    const go = more.locator('[data-zl-panel="go"]').first();
    const target = await go.getAttribute('data-zl-arg');
    await go.click();
    await noOverlay(page);
    await settledAt(page, '#today', `#${target}`);
    await backTo(page, '#today');
  }, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
});

test('a sold-out ticket opens the no-stock sheet on a real click and from the keyboard', async () => {
  const OWNER = 'لا يوجد مخزون كروت متاح لهذه الباقة حالياً. اشترِ مخزوناً أولاً من باقات التوليد السريع للكروت لتتمكن من البيع الفردي والطباعة الحرارية.';
  const STAFF = 'لا يوجد مخزون كروت متاح لهذه الباقة حالياً. اطلب من صاحب المكان شراء مخزون جديد من باقات التوليد السريع.';
  for (const [user, text, buttons] of [['cafe', OWNER, 1], ['cashier', STAFF, 0]]) {
    for (const how of ['pointer', 'keyboard']) {
      await session.withPage(async (page) => {
        await session.svc.signIn(page, user, { hash: 'sell' });
        const out = page.locator('[data-sell-page] .n-tk.n-out');
        await out.waitFor();
        if (how === 'pointer') await out.click();
        else {
          // Tab through the page until the sold-out ticket holds the focus, then Enter.
          let reached = false;
          for (let i = 0; i < 60 && !reached; i++) {
            await page.keyboard.press('Tab');
            reached = await out.evaluate((el) => el === document.activeElement);
          }
          assert.ok(reached, `${user}: the sold-out ticket takes the focus`);
          await page.keyboard.press('Enter');
        }
        const top = await sheet(page, 'مخزون باقة 5 جيجا');
        assert.equal(await top.locator('.n-empty p').textContent(), text, `${user} by ${how}`);
        assert.equal(await top.locator('[data-sell-buy]').count(), buttons, `${user}: buy button`);
      });
    }
  }
});
