// Notifications and order alerts in Chromium against the stand-in: a
// notification injected while the long-poll waits shows at once and a menu
// order among them makes the shell fetch orders; a new order rings once; the
// centre's loading error with retry, mark-all-read and a switch that goes back
// when saving fails.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';

import { requestLog, injectFault, waitForRequests } from '../support/service.mjs';

const session = pageSession({ shellRoot: true, pageOptions: { viewport: { width: 1340, height: 900 } }, prepare: (page) => page.addInitScript(SPY) });
const { withPage } = session;

const post = (path, body) => fetch(session.svc.url + path, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

// Counts the bell's notes and the order-push events.
const SPY = () => {
  window.__notes = 0;
  window.__pushes = [];
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    createOscillator() { window.__notes += 1; return super.createOscillator(); }
  };
  window.addEventListener('zl:order-push', (e) => window.__pushes.push(e.detail?.id));
};

const toastText = (page) => page.locator('#toast .n-toast-t');

test('a notification injected during the long-poll shows at once and an order among them polls orders', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe');
    await waitForRequests({ path: '/api/v1/notifications/wait', account: 'cafe' }, 1, { timeout: 8000 });
    const ordersBefore = (await requestLog({ path: '/api/v1/menu-orders' })).length;
    const started = Date.now();
    await post('/__test/notifications/inject', { username: 'cafe', kind: 'menu_order', title: 'طلب جديد', body: 'ترابيزة 9' });
    await page.waitForFunction(() => document.querySelector('#toast .n-toast-t')?.textContent === 'طلب جديد: ترابيزة 9', null, { timeout: 4000 });
    assert.ok(Date.now() - started < 4000);
    await page.waitForFunction(() => window.__pushes.length === 1);
    await waitForRequests({ path: '/api/v1/menu-orders' }, ordersBefore + 1, { timeout: 3000 });
    // Another account's item never reaches this session.
    await post('/__test/notifications/inject', { username: 'hotel', kind: 'general', title: 'غريب', body: 'مش ليك' });
    await new Promise((r) => setTimeout(r, 800));
    assert.notEqual(await toastText(page).textContent(), 'غريب: مش ليك');
  });
});

test('a new order found by the shell poll rings once and toasts', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe');
    await waitForRequests({ path: '/api/v1/menu-orders', account: 'cafe' }, 1);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await page.evaluate(() => window.__notes), 0, 'orders waiting at start make no sound');
    await page.mouse.click(5, 5); // a gesture, so audio may start
    await post('/__test/shell/order', { username: 'cafe', table_label: 'T7' });
    await page.waitForFunction(() => document.querySelector('#toast .n-toast-t')?.textContent === '🔔 طلب منيو جديد — T7', null, { timeout: 8000 });
    const n = (await requestLog({ path: '/api/v1/menu-orders', account: 'cafe' })).length;
    await waitForRequests({ path: '/api/v1/menu-orders', account: 'cafe' }, n + 1, { timeout: 7000 });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await page.evaluate(() => window.__notes), 2, 'one menu bell of two notes, not repeated');
  });
});

test('centre: a failed load offers retry; mark all read; a switch goes back when saving fails', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe');
    await waitForRequests({ path: '/api/v1/notifications/wait', account: 'cafe' }, 1, { timeout: 8000 });
    await injectFault('GET /notifications', { kind: 'status', status: 500, times: 1 });
    await page.locator('.n-topbar [data-n-shell="notifs"]').click();
    const sheet = page.locator('.n-sheet');
    await sheet.locator('[data-n-action="notifs-retry"]').waitFor();
    assert.match(await sheet.textContent(), /خطأ تجريبي من الخدمة|معرفناش نحمّل الإشعارات/);
    await sheet.locator('[data-n-action="notifs-retry"]').click();
    await sheet.locator('[data-n-notif]').first().waitFor();
    assert.match(await sheet.textContent(), /طلب جديد من ترابيزة 3/);

    await sheet.locator('[data-n-action="read-all"]').click();
    await page.waitForFunction(() => document.querySelector('#toast .n-toast-t')?.textContent === 'تم تحديد الكل كمقروء');
    await sheet.locator('[data-n-action="read-all"]').waitFor({ state: 'detached' });
    assert.equal(await sheet.locator('.n-tag').count(), 0, 'no row is new any more');

    await injectFault('PUT /notifications/prefs', { kind: 'status', status: 500, error: 'الخدمة مش متاحة' });
    const low = sheet.locator('[data-n-pref="notify_low_stock"]');
    assert.equal(await low.getAttribute('aria-checked'), 'true');
    await low.click();
    await page.waitForFunction(() => document.querySelector('#toast .n-toast-t')?.textContent === 'الخدمة مش متاحة');
    assert.equal(await low.getAttribute('aria-checked'), 'true', 'the switch went back');
    await low.click();
    await page.waitForFunction(() => document.querySelector('#toast .n-toast-t')?.textContent === 'تم تعطيل الإشعار');
    assert.equal(await low.getAttribute('aria-checked'), 'false');
    assert.equal(session.svc.store.accounts.find((a) => a.username === 'cafe').notify_prefs.notify_low_stock, false);
  });
});

test('a notification whose time cannot be read shows that text as it came', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe');
    await waitForRequests({ path: '/api/v1/notifications/wait', account: 'cafe' }, 1, { timeout: 8000 });
    await post('/__test/notifications/inject', { username: 'cafe', kind: 'general', title: 'وقت غريب', body: 'تجربة', action_url: 'orders', created_at: 'امبارح بالليل' });
    await page.locator('.n-topbar [data-n-shell="notifs"]').click();
    const row = page.locator('.n-sheet [data-n-notif]', { hasText: 'وقت غريب' });
    await row.waitFor();
    assert.match(await row.textContent(), /تجربة · امبارح بالليل/);
  });
});

test('after signing out and in as another account nothing of the first pops up or rings', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'restaurant');
    await waitForRequests({ path: '/api/v1/notifications/wait', account: 'restaurant' }, 1, { timeout: 8000 });
    // Sign out, then sign in as the hotel the way the sign-in screen does:
    // store the new token and boot the session in the same page life.
    await page.evaluate(() => { window.__boot = window._zlAppCtx.bootSession; return window._zlAppCtx.logout(); });
    await page.locator('#appRoot input[name="username"], #appRoot [data-zl-unavailable="login"]').first().waitFor();
    await page.evaluate(() => {
      window.__toasts = [];
      new MutationObserver(() => window.__toasts.push(document.querySelector('#toast .n-toast-t')?.textContent || ''))
        .observe(document.getElementById('toast'), { childList: true, subtree: true });
      window.__notes = 0;
    });
    const token = await session.svc.tokenFor('hotel');
    await page.evaluate(async (t) => {
      const { setToken } = await import('/js/state.js?v=112');
      setToken(t);
      await window.__boot();
    }, token);
    await waitForRequests({ path: '/api/v1/notifications/wait', account: 'hotel' }, 1, { timeout: 10000 });
    const polls = (await requestLog({ path: '/api/v1/menu-orders', account: 'hotel' })).length;
    await waitForRequests({ path: '/api/v1/menu-orders', account: 'hotel' }, polls + 1, { timeout: 7000 });
    await new Promise((r) => setTimeout(r, 300));
    const toasts = await page.evaluate(() => window.__toasts.filter((t) => t && !/تسجيل|أهلاً|مرحب/.test(t)));
    assert.deepEqual(toasts.filter((t) => t.startsWith('🔔') || t.includes(':')), [], 'no order alert or notification pop-up');
    assert.equal(await page.evaluate(() => window.__notes), 0, 'the hotel\'s waiting orders make no sound');
    const item = await page.evaluate(() => (window._zlAppCtx ? null : 'no shell'));
    assert.equal(item, null);
  });
});
