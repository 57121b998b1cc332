// The frame each session gets, in Chromium against the stand-in: exactly the
// allowed navigation (side at 1340 px, dock at 390 px), the landing page,
// badges from the seed, the palette and more sheet, theme, and screenshots.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { requestLog } from '../support/service.mjs';
import { NAV_BY_ACCOUNT } from '../support/shell-fixture.mjs';

const session = pageSession({ shellRoot: true });
// Page options first here: the loops below read better with the size up front.
const withPage = (options, fn) => session.withPage(fn, options);

const sideIds = (page) => page.$$eval('.n-side [data-n-go]', (els) => els.map((e) => e.dataset.nGo));
const dockIds = (page) => page.$$eval('.n-dock [data-n-go]', (els) => els.map((e) => e.dataset.nGo));
const probeShown = (page) => page.locator('.n-probe, .n-page-msg').first().waitFor();

test('each account sees exactly its allowed navigation and lands on its home page', async () => {
  for (const [username, want] of Object.entries(NAV_BY_ACCOUNT)) {
    await withPage({ width: 1340 }, async (page) => {
      await session.svc.signIn(page, username);
      await probeShown(page);
      assert.deepEqual(await sideIds(page), want.side, `${username}: side navigation`);
      assert.equal(await page.evaluate(() => location.hash), want.home === 'orders' ? '#orders/live' : `#${want.home}`, `${username}: landing page`);
      assert.equal(await page.locator('.n-side .n-nav-b.n-on').getAttribute('data-n-go'), want.home);
      const bell = await page.locator('.n-topbar [data-n-shell="notifs"]').count();
      assert.equal(bell, ['cashier', 'reception', 'kitchen', 'housekeeping', 'gaming-cashier', 'waiter'].includes(username) ? 0 : 1, `${username}: bell for owners only`);
    });
  }
  for (const username of ['cafe', 'reception', 'kitchen', 'gaming-cashier', 'waiter']) {
    await withPage({ width: 390, isMobile: true, hasTouch: true }, async (page) => {
      await session.svc.signIn(page, username);
      await probeShown(page);
      assert.deepEqual(await dockIds(page), NAV_BY_ACCOUNT[username].dock, `${username}: dock`);
      assert.equal(await page.locator('.n-side').isVisible(), false);
      assert.equal(await page.locator('.n-dock [data-n-shell="more"]').isVisible(), true);
    });
  }
});

test('staff deep links to forbidden pages land on an allowed page; kitchen gets the kitchen title', async () => {
  const cases = [
    ['kitchen', 'money', '#orders/live', 'شاشة المطبخ KDS · Zellamo'],
    ['housekeeping', 'today', '#orders/live', 'الإشراف والصيانة · Zellamo'],
    ['cashier', 'today', '#sell', 'بيع كارت · Zellamo'],
    ['waiter', 'sell', '#orders/live', 'الطلبات · Zellamo'],
    ['gaming-cashier', 'rooms/history', '#place/history', 'الأجهزة والغرف · Zellamo'],
    ['reception', 'venue', '#place/list', 'الغرف · Zellamo'],
  ];
  for (const [username, hash, landed, title] of cases) {
    await withPage({}, async (page) => {
      await session.svc.signIn(page, username, { hash });
      await probeShown(page);
      assert.equal(await page.evaluate(() => location.hash), landed, `${username} #${hash}`);
      assert.equal(await page.title(), title);
      const mounts = await page.evaluate(() => (window.__zlPageLog || []).filter((e) => e.event === 'mount').map((e) => e.id));
      assert.deepEqual(mounts, [landed.slice(1).split('/')[0]], 'only the allowed page was ever mounted');
    });
  }
});

test('badges and live status come from the account: orders, devices, cards, router', async () => {
  const cases = [
    // [account, orders badge, devices badge, router badge, live status]
    ['cafe', '2', '17', null, 'الشبكة شغالة'],
    ['restaurant', '4', 'me', null, 'الشبكة شغالة'],
    ['offline', null, null, '!', 'الراوتر مفصول'],
    ['norouters', null, null, null, 'الراوتر مش مربوط'],
  ];
  for (let [username, orders, devices, router, live] of cases) {
    await withPage({}, async (page) => {
      await session.svc.signIn(page, username);
      await probeShown(page);
      // Packages come from other areas' seeds: count the low ones from the account's own answer.
      const res = await fetch(`${session.svc.url}/api/v1/me`, { headers: { authorization: `Bearer ${await page.evaluate(() => localStorage.getItem('zl_saas_token'))}` } });
      const me = await res.json();
      const low = me.packages.filter((p) => (p.stock ?? 999) < 20).length;
      const cards = low ? String(low) : null;
      // 'me': the account's online count is derived by the stand-in from its sessions.
      if (devices === 'me') devices = me.stats?.online_count ? String(me.stats.online_count) : null;
      if (orders) await page.locator('.n-side [data-n-go="orders"] .n-nav-badge').waitFor();
      const badge = (id) => page.evaluate((i) => document.querySelector(`.n-side [data-n-go="${i}"] .n-nav-badge`)?.textContent ?? null, id);
      assert.deepEqual([await badge('orders'), await badge('devices'), await badge('cards'), await badge('router')], [orders, devices, cards, router], username);
      if (orders) assert.ok(await page.locator('.n-side [data-n-go="orders"] .n-nav-badge.n-urgent').count());
      assert.equal((await page.locator('.n-brand .n-live').textContent()).trim(), live);
    });
  }
});

test('palette, more sheet, help and account menu offer what the session may do', async () => {
  await withPage({ width: 1340 }, async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'cards/prices' });
    await probeShown(page);
    await page.locator('.n-topbar [data-n-shell="find"]').click();
    const options = page.locator('.n-palette [data-n-menu-item]');
    await options.first().waitFor();
    const labels = await options.evaluateAll((els) => els.map((e) => e.querySelector('b').textContent));
    assert.deepEqual(labels.slice(0, 12), ['النهارده', 'بيع كارت', 'الطلبات', 'المنيو', 'العملاء', 'الأجهزة المتصلة', 'الكروت والأسعار', 'صفحة الدخول', 'الراوتر', 'فلوسي', 'الفريق', 'الإعدادات']);
    assert.deepEqual(labels.slice(12), ['حالة الراوتر والربط', 'الإشعارات', 'الحساب والمحفظة', 'الدعم الفني', 'تفعيل الوضع الليلي']);
    assert.equal(await page.locator('.n-palette [data-n-menu-item][aria-current="true"] b').textContent(), 'الكروت والأسعار');
    await page.locator('.n-palette [data-n-menu-search]').fill('الراوتر');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.hash === '#router/status');
    await page.locator('.n-probe[data-probe="router"]').waitFor();

    await page.locator('.n-topbar [data-n-shell="help"]').click();
    const help = page.locator('.n-sheet').last();
    await help.locator('h2', { hasText: 'الراوتر' }).first().waitFor();
    assert.match(await help.textContent(), /حال الشبكة، واسم الواي فاي، والتشغيل من بعيد/);
    assert.match(await help.textContent(), /الأقسام المتاحة هنا.*الحالة.*اسم الواي فاي.*تحكم من بعيد.*الربط/s);
    await page.keyboard.press('Escape');
    await page.locator('.n-ov').waitFor({ state: 'detached' });

    await page.locator('.n-topbar [data-n-shell="account"]').click();
    const menu = page.locator('.n-sheet').last();
    await menu.locator('.n-acct-head').waitFor();
    assert.match(await menu.locator('.n-acct-head').textContent(), /كافيه النيل.*أحمد سمير · 01000000001.*الشبكة شغالة/s);
    const rows = await menu.locator('.n-row .n-row-t').allTextContents();
    assert.deepEqual(rows, ['الحساب والمحفظة', 'بيانات المكان', 'تغيير كلمة المرور', 'الدعم الفني', 'الوضع الليلي', 'تسجيل الخروج']);
    assert.match(await menu.locator('.n-row').first().textContent(), /الرصيد المتاح: 250 ج/);
  });

  await withPage({ width: 390, isMobile: true, hasTouch: true }, async (page) => {
    await session.svc.signIn(page, 'cashier');
    await probeShown(page);
    await page.locator('.n-dock [data-n-shell="more"]').click();
    const sheet = page.locator('.n-sheet').last();
    await sheet.locator('.n-row').first().waitFor();
    // A cashier's dock already holds every page: only the quick actions remain.
    assert.deepEqual(await sheet.locator('.n-row .n-row-t').allTextContents(), ['الوضع الليلي', 'تسجيل الخروج']);
    assert.match(await sheet.locator('.n-row', { hasText: 'تسجيل الخروج' }).textContent(), /cashier/);
  });
});

test('theme toggle flips data-theme, stores it, sets theme-color and relabels the navigation', async () => {
  await withPage({}, async (page) => {
    await session.svc.signIn(page, 'hotel');
    await probeShown(page);
    assert.equal(await page.locator('.n-side-theme').textContent(), 'الوضع الليلي');
    await page.locator('.n-side-theme').click();
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal(await page.evaluate(() => localStorage.getItem('zll-app-theme')), 'dark');
    assert.equal(await page.locator('meta[name="theme-color"]').getAttribute('content'), '#080c10');
    assert.equal(await page.locator('.n-side-theme').textContent(), 'الوضع الفاتح');
    assert.equal(await page.locator('.n-topbar [data-n-shell="theme"]').getAttribute('aria-label'), 'تفعيل الوضع الفاتح');
    await page.reload();
    await probeShown(page);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await page.locator('.n-side-theme').click();
    assert.equal(await page.locator('meta[name="theme-color"]').getAttribute('content'), '#ff5f0f');
  });
});

test('offline banner follows the connection', async () => {
  await withPage({}, async (page) => {
    await session.svc.signIn(page, 'cafe');
    await probeShown(page);
    await page.context().setOffline(true);
    await page.locator('.n-offline', { hasText: 'الاتصال بالإنترنت مقطوع دلوقتي' }).waitFor();
    await page.context().setOffline(false);
    await page.locator('.n-offline .n-banner').waitFor({ state: 'detached' });
  });
});

test('screenshots of the frame at 390 and 1340 px, light and dark', async () => {
  for (const [username, hash] of [['restaurant', 'orders/live'], ['cashier', 'sell']]) {
    for (const width of [390, 1340]) {
      for (const theme of ['light', 'dark']) {
        await withPage({ width, theme, ...(width < 500 ? { isMobile: true, hasTouch: true, height: 844 } : {}) }, async (page) => {
          await session.svc.signIn(page, username, { hash });
          await probeShown(page);
          // The first order poll has drawn its badges (an account without new orders has none).
          await page.waitForFunction(() => window._zlAppCtx?.getOrdersData?.());
          await screenshot(page, `shell-${username}-${width}-${theme}`);
        });
      }
    }
  }
  await withPage({ width: 390, isMobile: true, hasTouch: true, height: 844 }, async (page) => {
    await session.svc.signIn(page, 'hotel');
    await probeShown(page);
    await page.locator('.n-dock [data-n-shell="more"]').click();
    await page.locator('.n-sheet .n-row').first().waitFor();
    await page.waitForTimeout(400);
    await screenshot(page, 'shell-hotel-390-more-sheet');
  });
  assert.equal((await requestLog()).filter((e) => e.unknown).length, 0, 'the shell asked for nothing the stand-in lacks');
});
