// The five-second order poll in Chromium against the stand-in, on the page's
// own fake clock: cadence, one request in flight, forced refreshes, the
// zl:orders-data event and the counters, which lists each role reads, the
// end of polling at sign-out, and a 401 mid-poll landing on sign-in.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { reset, requestLog, injectFault, revoke } from '../support/service.mjs';

const LOGIN = '#appRoot input[name="username"], #appRoot [data-zl-unavailable="login"]';

const session = pageSession({ shellRoot: true });
const { withPage } = session;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's timers stand still until the test moves its clock.
async function stillClock(page) {
  const t = Date.parse('2025-03-01T10:00:00');
  await page.clock.install({ time: t });
  await page.clock.pauseAt(t + 1000);
}

// Calls of a path so far, waiting (in real time) until `want` have arrived
// and a little longer, so that an extra call would be seen too.
async function calls(path, want, account) {
  const deadline = Date.now() + 10_000;
  let got = [];
  while (Date.now() < deadline) {
    got = await requestLog({ path: `/api/v1${path}`, account });
    if (got.length >= want) break;
    await sleep(50);
  }
  await sleep(250);
  return (await requestLog({ path: `/api/v1${path}`, account })).length;
}

test('one poll every 5 s, never two in flight, forced refreshes abort and restart, sign-out stops it', async () => {
  await withPage(async (page) => {
    await stillClock(page);
    await session.svc.signIn(page, 'cafe');
    await page.locator('.n-probe').waitFor();
    await page.evaluate(() => {
      window.__zlSnapshots = [];
      window.addEventListener('zl:orders-data', (e) => window.__zlSnapshots.push(e.detail.new_count));
    });
    assert.equal(await calls('/menu-orders', 1), 1, 'one poll at start');

    await page.clock.runFor(4900);
    assert.equal(await calls('/menu-orders', 1), 1, 'nothing before 5 s');
    await page.clock.runFor(100);
    assert.equal(await calls('/menu-orders', 2), 2);
    for (let i = 3; i <= 5; i++) {
      await page.clock.runFor(5000);
      assert.equal(await calls('/menu-orders', i), i, `tick ${i}`);
    }
    assert.equal(await calls('/hotel/service-requests', 5), 5, 'owners read both lists each time');

    // A slow answer: the ticks meanwhile join the poll in flight.
    await injectFault('GET /menu-orders', { kind: 'delay', delay: 1500 });
    await page.clock.runFor(5000);
    assert.equal(await calls('/menu-orders', 6), 6);
    await page.clock.runFor(5000);
    await page.clock.runFor(5000);
    assert.equal(await calls('/menu-orders', 6), 6, 'no second request while one is in flight');
    await sleep(1600);
    await page.clock.runFor(5000);
    assert.equal(await calls('/menu-orders', 7), 7);

    // A forced refresh aborts the slow poll and starts another at once.
    await injectFault('GET /menu-orders', { kind: 'delay', delay: 1500 });
    await page.clock.runFor(5000);
    assert.equal(await calls('/menu-orders', 8), 8);
    const forced = page.evaluate(() => window._zlAppCtx.refreshOrdersData({ force: true }).then((s) => s.new_count));
    assert.equal(await calls('/menu-orders', 9), 9);
    assert.equal(await forced, 2);
    const shared = await page.evaluate(() => {
      const a = window._zlAppCtx.refreshOrdersData();
      const b = window._zlAppCtx.refreshOrdersData();
      return Promise.all([a, b]).then(([x, y]) => x === y);
    });
    assert.equal(shared, true, 'an unforced refresh joins the poll under way');
    assert.equal(await calls('/menu-orders', 10), 10);

    // A new order shows on the next tick: badge, dock dot and the event.
    await fetch(`${session.svc.url}/__test/shell/order`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'cafe' }) });
    await page.clock.runFor(5000);
    await page.locator('.n-side [data-n-go="orders"] .n-nav-badge', { hasText: '3' }).waitFor();
    const counts = await page.evaluate(() => window.__zlSnapshots);
    assert.equal(counts.at(-1), 3);
    assert.ok(counts.slice(0, -1).every((n) => n === 2), `earlier snapshots: ${counts}`);
    assert.equal(await page.evaluate(() => window._zlAppCtx.getOrdersData().orders.length), 5);

    const before = await calls('/menu-orders', 11);
    await page.evaluate(() => window._zlAppCtx.logout());
    await page.locator(LOGIN).first().waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('zl_saas_token')), null);
    assert.equal((await requestLog({ method: 'POST', path: '/api/v1/auth/logout' })).length, 1, 'the session is given up on the service');
    await page.clock.runFor(30_000);
    assert.equal(await calls('/menu-orders', before), before, 'no poll after sign-out');
    assert.equal(await page.evaluate(() => window._zlAppCtx), undefined);
  });
});

test('each role polls only the lists it may read', async () => {
  const cases = [
    ['kitchen', 1, 0],
    ['housekeeping', 0, 1],
    ['reception', 1, 1],
    ['cashier', 1, 0],
  ];
  for (const [username, menu, services] of cases) {
    await reset();
    await withPage(async (page) => {
      await stillClock(page);
      await session.svc.signIn(page, username);
      await page.locator('.n-probe').waitFor();
      // The next poll is timed from the end of the first: the clock moves only once the first
      // answer has been taken in.
      await page.waitForFunction(() => window._zlAppCtx?.getOrdersData?.(), null, { polling: 20 });
      await page.clock.runFor(5000);
      await calls('/menu-orders', 2 * menu, username);
      await calls('/hotel/service-requests', 2 * services, username);
      const got = [
        (await requestLog({ path: '/api/v1/menu-orders' })).length,
        (await requestLog({ path: '/api/v1/hotel/service-requests' })).length,
      ];
      assert.deepEqual(got, [2 * menu, 2 * services], username);
      assert.ok((await requestLog()).every((e) => e.status !== 403), `${username}: no refused read`);
    });
  }
});

test('a 401 during the poll lands on sign-in from wherever the user was', async () => {
  await withPage(async (page) => {
    await stillClock(page);
    await session.svc.signIn(page, 'kitchen');
    await page.locator('.n-probe').waitFor();
    await revoke({ username: 'kitchen' });
    await page.clock.runFor(5000);
    await page.locator(LOGIN).first().waitFor();
    assert.equal(await page.locator('.n-frame').count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('zl_saas_token')), null);
    const n = (await requestLog({ path: '/api/v1/menu-orders' })).length;
    await page.clock.runFor(20_000);
    await sleep(300);
    assert.equal((await requestLog({ path: '/api/v1/menu-orders' })).length, n, 'the poll ended with the shell');
  });
});

test('failed polls keep the last counts; the online count uses the service total beyond 100', async () => {
  await withPage(async (page) => {
    await stillClock(page);
    // The account answer carries no online count here, so the badge can only come from loadOnline.
    await page.route('**/api/v1/me', async (route) => {
      const res = await route.fetch();
      const body = await res.json();
      if (body.stats) delete body.stats.online_count;
      await route.fulfill({ response: res, json: body });
    });
    await session.svc.signIn(page, 'hotel');
    await page.locator('.n-probe').waitFor();
    await page.locator('.n-side [data-n-go="orders"] .n-nav-badge', { hasText: '2' }).waitFor();
    const good = (await page.evaluate(() => window._zlAppCtx.getOrdersData())).orders.map((o) => o.id);
    assert.ok(good.length >= 2);
    await injectFault('GET /menu-orders', { kind: 'status', status: 500, times: 3 });
    await page.clock.runFor(5000);
    await calls('/menu-orders', 2);
    const snap = await page.evaluate(() => window._zlAppCtx.getOrdersData());
    assert.equal(snap.ordersError, 'الطلبات ما اتحمّلتش');
    assert.deepEqual(snap.orders.map((o) => o.id), good, 'the last good list stays');
    assert.equal(await page.locator('.n-side [data-n-go="orders"] .n-nav-badge').textContent(), '2');

    assert.equal(await page.locator('.n-side [data-n-go="devices"] .n-nav-badge').count(), 0);
    await page.evaluate(() => window._zlAppCtx.loadOnline());
    await page.locator('.n-side [data-n-go="devices"] .n-nav-badge', { hasText: '130' }).waitFor();
    assert.equal(await page.locator('.n-probe [data-count]').textContent(), '130');
  });
});
