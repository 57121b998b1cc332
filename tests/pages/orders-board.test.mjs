// The orders board in Chromium through the shell against the stand-in: the board of every
// stage, the kitchen's own head, the page riding the shell's poll, one change per press,
// uncertain changes and assignments, the driver hand-over, preparation presets, automatic
// printing of new orders only, the details following the snapshots and a failed list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const svc = () => session.svc;
const put = (fields) => fetch(`${svc().url}/__test/shell/order`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fields) }).then((r) => r.json());
const change = (fields) => fetch(`${svc().url}/__test/shell/order/change`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fields) }).then((r) => r.json());
const remove = (fields) => fetch(`${svc().url}/__test/shell/order/remove`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fields) }).then((r) => r.json());

// Records window.open instead of opening anything: the receipt pop-ups and WhatsApp.
async function recordWindows(page) {
  await page.addInitScript(() => {
    window.__opened = [];
    window.open = (url, target, features) => {
      window.__opened.push({ url: String(url ?? ''), features: String(features ?? '') });
      const doc = { open() {}, write(t) { doc.html = (doc.html || '') + t; }, close() {} };
      const entry = window.__opened[window.__opened.length - 1];
      return { document: doc, print() {}, close() {}, set opener(v) { entry.openerCut = v === null; } };
    };
  });
}

async function openBoard(page, username = 'restaurant') {
  await svc().signIn(page, username, { hash: 'orders/live' });
  await page.locator('[data-ord-live]').waitFor();
}

const card = (page, id) => page.locator(`[data-ord="menu:${id}"]`);
const toastText = (page, text) => page.locator('.n-toast, #toast, [role="status"]', { hasText: text }).first();
async function orderOf(username, id) {
  return (await svc().apiAs(username, 'GET', '/menu-orders')).data.orders.find((o) => String(o.id) === String(id));
}

test('the restaurant board: columns, cards, services, labels; 390 and 1340 px, light and dark', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openBoard(page);
      await card(page, 505).waitFor();
      const v = await page.evaluate(() => ({
        columns: [...document.querySelectorAll('[data-ord-live] .n-board-col h3')].map((h) => h.firstChild.textContent.trim()),
        services: [...document.querySelectorAll('[data-ord-services] [data-ord]')].map((r) => r.dataset.ord),
        head: [...document.querySelectorAll('[data-ord-head] button')].map((b) => b.textContent),
        feedback: document.querySelector('[data-ord-live]').textContent.includes('رأي في الخدمة'),
        driverButton: document.querySelector('[data-ord="menu:514"] [data-n-action="order-driver"]')?.textContent,
        pickup: document.querySelector('[data-ord="menu:515"] .n-ord-st')?.textContent,
        tableButtons: [...document.querySelectorAll('[data-ord="menu:516"] .n-ord-c .n-btn-l')].map((b) => b.textContent),
      }));
      assert.deepEqual(v.columns, ['جديد', 'بيتحضّر', 'جاهز / في الطريق']);
      assert.deepEqual(v.services, ['svc:901']);
      assert.deepEqual(v.head, ['المنتهية والملغية', 'الصوت والطباعة', 'حدّث']);
      assert.equal(v.feedback, false, 'feedback belongs to the reviews');
      assert.equal(v.driverButton, 'سلّم للطيار');
      assert.equal(v.pickup, 'جاهز للاستلام');
      assert.deepEqual(v.tableButtons, ['اتسلّم'], 'a table order by label goes straight to done');
      await screenshot(page, `orders-board-${width}-${theme}`);
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('kitchen: the page heads itself with refresh, history and settings; stages and kinds filter', async () => {
  await session.withPage(async (page) => {
    await openBoard(page, 'kitchen');
    assert.deepEqual(await page.locator('.n-view [data-ord-head] .n-btn-l').allTextContents(), ['المنتهية والملغية', 'الصوت والطباعة', 'حدّث']);
    assert.equal(await page.locator('.n-view h1').first().textContent(), 'شاشة المطبخ KDS');
    await page.locator('[data-n-action="order-stage"][data-n-id="all"]').click();
    assert.deepEqual(await page.locator('[data-ord-live] .n-board-col h3').evaluateAll((hs) => hs.map((h) => h.firstChild.textContent.trim())), ['جديد', 'بيتحضّر', 'جاهز / في الطريق', 'اتسلّم', 'اتلغى']);
    await page.locator('[data-n-action="order-kind"][data-n-id="svc"]').click();
    await page.locator('[data-ord-live] .n-empty', { hasText: 'مفيش طلبات خدمة هنا' }).waitFor();
    await page.locator('[data-n-action="orders-history"]').click();
    const history = page.locator('[data-ord-sheet="history"]');
    await history.waitFor();
    assert.ok((await history.textContent()).includes('طلب استلام'));
    await screenshot(page, 'orders-history-1340-light');
  });
});

test('the open page adds no list read to the shell\'s polls', async () => {
  await session.withPage(async (page) => {
    const t = Date.parse('2026-05-01T19:00:00');
    await page.clock.install({ time: t });
    await page.clock.pauseAt(t + 1000);
    await openBoard(page);
    await card(page, 505).waitFor();
    await sleep(300);
    const before = (await svc().requestLog({ path: '/api/v1/menu-orders' })).length;
    await page.evaluate(() => {
      window.__polls = 0;
      window.addEventListener('zl:orders-data', () => { window.__polls += 1; });
    });
    for (let i = 1; i <= 3; i++) {
      await page.clock.runFor(5000);
      // Each tick's read is answered before the next, so no tick joins a read in flight.
      await page.waitForFunction((n) => window.__polls >= n, i);
    }
    await sleep(300);
    assert.equal((await svc().requestLog({ path: '/api/v1/menu-orders' })).length, before + 3, 'one read per shell tick');
    assert.equal(before, 1, 'the page took the shell\'s first snapshot');
  });
});

test('a double press sends one change; the board and the tab follow at once', async () => {
  await session.withPage(async (page) => {
    await openBoard(page);
    const start = card(page, 505).locator('[data-n-action="order-status"][data-n-id="menu:505:preparing"]');
    await start.waitFor();
    await start.evaluate((b) => { b.click(); b.click(); });
    await page.locator('[data-ord="menu:505"][data-ord-status="preparing"]').waitFor();
    await toastText(page, 'حالة الطلب اتحدّثت').waitFor();
    await sleep(300);
    assert.equal((await svc().requestLog({ method: 'PUT', path: '/api/v1/menu-orders/505' })).length, 1);
    assert.equal((await orderOf('restaurant', 505)).status, 'preparing');
  });
});

test('apply-then-500 on a change: a forced poll, the check-first text, never a repeat', async () => {
  await session.withPage(async (page) => {
    await openBoard(page);
    await card(page, 506).waitFor();
    await svc().injectFault('PUT /menu-orders/:id', { kind: 'apply-then-500' });
    const polls = (await svc().requestLog({ path: '/api/v1/menu-orders' })).length;
    await card(page, 506).locator('[data-n-id="menu:506:preparing"]').click();
    await toastText(page, 'راجع حالة الطلب قبل ما تكرّر التحديث.').waitFor();
    await svc().waitForRequests({ path: '/api/v1/menu-orders' }, polls + 1);
    // The poll brings the change the service did make.
    await page.locator('[data-ord="menu:506"][data-ord-status="preparing"]').waitFor();
    await sleep(500);
    assert.equal((await svc().requestLog({ method: 'PUT', path: '/api/v1/menu-orders/506' })).length, 1);
  });
});

test('preparation presets send prep_minutes; the details follow snapshots and say when the order is gone', async () => {
  await session.withPage(async (page) => {
    await openBoard(page);
    await card(page, 507).locator('.n-ord-h').click();
    const details = page.locator('[data-ord-sheet="details"]');
    await details.locator('[data-ord-prep]').waitFor();
    await details.locator('[data-n-action="order-prep"][data-n-id="menu:507:30"]').click();
    await details.locator('[data-n-action="order-prep"][data-n-id="menu:507:30"][aria-pressed="true"]').waitFor();
    const [req] = await svc().requestLog({ method: 'PUT', path: '/api/v1/menu-orders/507' });
    assert.deepEqual(req.body, { status: 'preparing', prep_minutes: 30 });
    assert.ok((await details.locator('[data-ord-prep] p').textContent()).includes('30 دقيقة'));
    await remove({ id: 507 });
    await page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }));
    await details.locator('.n-empty', { hasText: 'الطلب مش في القائمة الحالية' }).waitFor();
    assert.ok((await details.textContent()).includes('حدّث الطلبات وجرّب تاني.'));
  });
});

test('assigning a driver from preparing: mark_delivering, the link copied, WhatsApp opened without opener', async () => {
  await session.withPage(async (page) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: svc().url });
    await recordWindows(page);
    await openBoard(page);
    await card(page, 514).locator('[data-n-action="order-driver"]').click();
    const sheet = page.locator('[data-ord-sheet="driver"]');
    await sheet.locator('[data-n-action="ord-driver-pick"]').first().waitFor();
    await screenshot(page, 'orders-driver-1340-light');
    await sheet.locator('[data-n-action="ord-driver-pick"]', { hasText: 'عم فتحي' }).click();
    await toastText(page, 'اتعيّن عم فتحي').waitFor();
    const [req] = await svc().requestLog({ method: 'POST', path: '/api/v1/menu-orders/514/assign-driver' });
    assert.deepEqual(req.body, { driver_name: 'عم فتحي', driver_phone: '01233445566', mark_delivering: true });
    const clip = await page.evaluate(() => navigator.clipboard.readText());
    const url = new URL(clip);
    assert.equal(url.origin, svc().url);
    assert.equal(url.pathname, '/hotspot/driver.php');
    await page.waitForFunction(() => window.__opened.length === 1);
    const [wa] = await page.evaluate(() => window.__opened);
    assert.ok(wa.url.startsWith('https://wa.me/201233445566?text='), wa.url);
    assert.ok(decodeURIComponent(wa.url).includes(clip));
    // Opened without "noopener" (so a blocked window reads as null) and cut from its opener at once.
    assert.equal(wa.openerCut, true);
    await page.locator('[data-ord="menu:514"][data-ord-status="delivering"]').waitFor();
  });
});

test('a dropped assignment polls and asks to check; the driver link copies from the service origin', async () => {
  await session.withPage(async (page) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: svc().url });
    await openBoard(page);
    await card(page, 514).locator('[data-n-action="order-driver"]').click();
    const sheet = page.locator('[data-ord-sheet="driver"]');
    await sheet.locator('[data-n-action="ord-driver-link"]').click();
    const link = new URL(await page.evaluate(() => navigator.clipboard.readText()));
    assert.equal(`${link.origin}${link.pathname}`, `${svc().url}/hotspot/driver.php`);
    assert.equal(link.searchParams.get('k'), (await orderOf('restaurant', 514)).driver_sig);
    // The connection goes once the answer has started: Chromium sends a POST again by itself
    // when it drops before any answer, which would hide whether the page repeated it.
    await svc().injectFault('POST /menu-orders/:id/assign-driver', { kind: 'break-off' });
    await sheet.locator('input[name="driver_name"]').fill('ماجد');
    await sheet.locator('input[name="driver_phone"]').fill('٠١٥٥٥٥٥٥٥٥٥');
    const polls = (await svc().requestLog({ path: '/api/v1/menu-orders' })).length;
    await sheet.locator('[data-n-action="save"]').click();
    await sheet.locator('.n-form-err', { hasText: 'راجع حالة الطلب والطيار قبل ما تعيد التعيين.' }).waitFor();
    await svc().waitForRequests({ path: '/api/v1/menu-orders' }, polls + 1);
    await sleep(300);
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/menu-orders/514/assign-driver' })).length, 1);
  });
});

test('automatic printing: orders listed when it is turned on never print; the next new order prints once', async () => {
  await session.withPage(async (page) => {
    await recordWindows(page);
    await openBoard(page);
    await card(page, 505).waitFor();
    await page.locator('[data-n-action="orders-settings"]').click();
    const sheet = page.locator('[data-ord-sheet="settings"]');
    await sheet.locator('label', { hasText: 'طباعة البون تلقائي' }).click();
    await sheet.locator('[data-n-action="save"]').click();
    await toastText(page, 'الإعدادات اتحفظت').waitFor();
    await page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }));
    await sleep(300);
    assert.deepEqual(await page.evaluate(() => window.__opened), [], 'nothing already listed prints');
    const { order } = await put({ username: 'restaurant', order_type: 'delivery', customer_name: 'عميل البون' });
    await page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }));
    await card(page, order.id).waitFor();
    await page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }));
    await sleep(300);
    const opened = await page.evaluate(() => window.__opened);
    assert.deepEqual(opened.map((w) => w.features), ['width=360,height=640']);
  });
});

test('a failed list shows its error over the board, which keeps both lists; retry clears it; reviews wait for their module', async () => {
  await session.withPage(async (page) => {
    await openBoard(page);
    await card(page, 505).waitFor();
    await svc().injectFault('GET /menu-orders', { kind: 'status', status: 500 });
    await page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }));
    const error = page.locator('[data-ord-error]');
    await error.waitFor();
    assert.ok((await error.textContent()).includes('الطلبات ما اتحمّلتش'));
    assert.ok(await card(page, 505).isVisible(), 'the last menu orders stay');
    assert.equal(await page.locator('[data-ord="svc:901"]').count(), 1, 'the service requests stay');
    await error.locator('[data-n-action="orders-retry"]').click();
    await error.waitFor({ state: 'detached' });
    // The reviews and reports come with their own modules; until then they say so.
    await page.locator('[data-n-tab="reviews"]').click();
    await page.locator('.n-view .n-empty', { hasText: 'الجزء ده مش موجود في النسخة دي لسه' }).waitFor();
  });
});

test('ticket sheet: copies by order type, kitchen preview without prices, count clamped in the pop-up', async () => {
  await session.withPage(async (page) => {
    await recordWindows(page);
    await openBoard(page);
    await card(page, 505).locator('[data-n-action="order-print"]').click();
    const sheet = page.locator('[data-ord-sheet="ticket"]');
    await sheet.waitFor();
    assert.deepEqual(await sheet.locator('.n-choice-b b').allTextContents(), ['للعميل', 'للمطبخ', 'للطيار']);
    await sheet.locator('label', { hasText: 'للمطبخ' }).click();
    await page.waitForFunction(() => !document.querySelector('[data-ord-sheet="ticket"] .n-rc-tot'));
    assert.ok(!(await sheet.locator('.n-rc').textContent()).includes(' ج'), 'no prices on the kitchen copy');
    await screenshot(page, 'orders-ticket-1340-light');
    await sheet.locator('input[name="count"]').fill('3');
    await sheet.locator('[data-n-action="save"]').click();
    await page.waitForFunction(() => window.__opened.length === 1);
    assert.equal((await page.evaluate(() => window.__opened[0].features)), 'width=360,height=640');
  });
});
