// The prices view in Chromium through the shell against the stand-in: every state (first load,
// empty, failure with retry over the last data), search, the stock chips and their counts,
// paging by 25 over the 60-package account, the stock marks, hostile names kept as text, and
// screenshots at 390 and 1340 px, light and dark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { sweepHostile } from '../support/hostile.mjs';
import { routes as hostileRoutes } from '../support/hostile-routes/cards.mjs';
import { openPrices, tickets, chipCounts, sheet } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const view = (page) => page.evaluate(() => ({
  error: document.querySelector('.n-view .n-error h3')?.textContent ?? null,
  retry: !!document.querySelector('.n-view .n-error [data-n-action="prices-retry"]'),
  loading: document.querySelector('.n-view .n-loading')?.textContent ?? null,
  empty: document.querySelector('.n-view .n-empty:not(.n-error) h3')?.textContent ?? null,
  more: document.querySelector('.n-view [data-n-action="more"]')?.textContent ?? null,
  addTile: !!document.querySelector('.n-view .n-pk-add'),
}));

async function catalogAnswer() {
  const token = await session.svc.tokenFor('catalog');
  const res = await fetch(`${session.svc.url}/api/v1/me`, { headers: { authorization: `Bearer ${token}` } });
  return (await res.json()).packages;
}

test('the list at 390 and 1340 px, light and dark: tickets with their parts, prices and stock marks', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openPrices(session.svc, page);
      const list = await tickets(page);
      assert.deepEqual(list.map((t) => [t.value, t.name, t.price, t.stock, t.tone, t.low, t.out]), [
        ['1ساعة', 'ساعة واحدة', '5 ج', 'باقي 120', '', false, false],
        ['1يوم', 'يوم كامل', '15 ج', 'باقي 12', 'n-t-warn', true, false],
        ['1أسبوع', 'أسبوع', '60 ج', 'باقي 45', '', false, false],
        ['5جيجا', 'باقة 5 جيجا', '30 ج', 'خلص', 'n-t-bad', false, true],
      ]);
      assert.ok(list.every((t) => !t.disabled), 'a sold-out package still opens');
      assert.deepEqual(await chipCounts(page), { all: { count: 4, pressed: true }, in: { count: 3, pressed: false }, out: { count: 1, pressed: false } });
      assert.equal((await view(page)).addTile, true);
      await screenshot(page, `cards-prices-${width}-${theme}`);
      if (width === 390) {
        await page.locator('.n-page-actions [data-n-action="new-package"]').click();
        await sheet(page, 'سعر جديد');
        await screenshot(page, `cards-prices-new-package-390-${theme}`);
      }
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('search and chips over 60 packages: counts follow the search, typing and filtering start again at 25', async () => {
  const all = await catalogAnswer();
  const named = (text) => all.filter((p) => p.name.includes(text));
  const inStock = (list) => list.filter((p) => p.stock > 0).length;
  await session.withPage(async (page) => {
    await openPrices(session.svc, page, 'catalog');
    assert.deepEqual(await chipCounts(page), {
      all: { count: 60, pressed: true }, in: { count: inStock(all), pressed: false }, out: { count: 60 - inStock(all), pressed: false },
    });
    assert.equal((await tickets(page)).length, 25);

    await page.fill('.n-view input[name="q"]', 'ساعه'.replace('ه', 'ة'));
    const hours = named('ساعة');
    assert.ok(hours.length > 0 && hours.length < 25);
    await page.waitForFunction((n) => document.querySelectorAll('.n-view [data-n-action="package"]').length === n, hours.length);
    assert.deepEqual(await chipCounts(page), {
      all: { count: hours.length, pressed: true }, in: { count: inStock(hours), pressed: false }, out: { count: hours.length - inStock(hours), pressed: false },
    });
    assert.equal(await page.evaluate(() => document.activeElement?.name), 'q', 'typing keeps the focus in the search field');

    await page.click('.n-view [data-n-chip="out"]');
    let list = await tickets(page);
    assert.equal(list.length, hours.length - inStock(hours));
    assert.ok(list.every((t) => t.out && t.stock === 'خلص' && t.name.includes('ساعة')));

    await page.fill('.n-view input[name="q"]', 'ليلة كاملة');
    assert.equal((await view(page)).empty, 'مفيش باقات مطابقة');
    assert.match(await page.locator('.n-view .n-empty p').textContent(), /جرّب اسم أو فلتر تاني\./);

    await page.fill('.n-view input[name="q"]', '');
    await page.click('.n-view [data-n-chip="in"]');
    list = await tickets(page);
    assert.equal(list.length, Math.min(25, inStock(all)));
    assert.ok(list.every((t) => !t.out));
    assert.ok(list.some((t) => t.low && t.tone === 'n-t-warn'), 'low stock is marked');
  }, { width: 1340 });
});

test('paging: 25 at a time, the rest announced, focus on the first new ticket', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page, 'catalog');
    assert.equal((await view(page)).more, 'اعرض 25 كمان');
    await page.click('.n-view [data-n-action="more"]');
    assert.equal((await tickets(page)).length, 50);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('.n-view [data-n-action="package"]')].indexOf(document.activeElement)), 25);
    assert.equal((await view(page)).more, 'اعرض 10 كمان');
    await page.click('.n-view [data-n-action="more"]');
    const list = await tickets(page);
    assert.equal(list.length, 60);
    assert.equal(new Set(list.map((t) => t.id)).size, 60);
    assert.equal((await view(page)).more, null);
    await page.click('.n-view [data-n-chip="all"]');
    assert.equal((await tickets(page)).length, 25, 'a filter change starts again at 25');
    await screenshot(page, 'cards-prices-catalog-390');
  }, { width: 390, height: 844, isMobile: true, hasTouch: true });
});

test('a failed load shows the service message with retry above the last data; retry recovers', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    // The ready-cards view reads GET /me too: the fault is for the prices view's next load.
    await page.click('.n-subtabs [data-n-tab="stock"]');
    await page.locator('.n-view .n-shelf').waitFor();
    await page.waitForFunction(() => !document.querySelector('.n-view .n-loading'));
    await session.svc.injectFault('GET /me', { kind: 'status', status: 503, error: 'الخدمة مشغولة، جرّب كمان شوية' });
    await page.click('.n-subtabs [data-n-tab="prices"]');
    await page.locator('.n-view .n-error').waitFor();
    let state = await view(page);
    assert.deepEqual([state.error, state.retry, state.loading], ['الخدمة مشغولة، جرّب كمان شوية', true, null]);
    assert.equal((await tickets(page)).length, 4, 'the packages already known stay on screen');
    await screenshot(page, 'cards-prices-error-1340');

    session.svc.store.packages.find((p) => p.owner_id === 1).name = 'ساعة بعد الإصلاح';
    await page.click('.n-view [data-n-action="prices-retry"]');
    await page.waitForFunction(() => !document.querySelector('.n-view .n-error'));
    state = await view(page);
    assert.equal(state.error, null);
    assert.equal((await tickets(page))[0].name, 'ساعة بعد الإصلاح');
  });
});

test('first load without packages shows the loading line, then the empty state with its add button', async () => {
  session.svc.store.packages = session.svc.store.packages.filter((p) => p.owner_id !== 9);
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'norouters', { hash: 'today' });
    await session.svc.injectFault('GET /me', { kind: 'delay', delay: 1200 });
    await page.evaluate(() => { location.hash = '#cards/prices'; });
    await page.locator('.n-view .n-loading').waitFor();
    assert.equal((await view(page)).loading, 'بنحمّل الأسعار…');
    await page.locator('.n-view .n-empty').waitFor();
    const state = await view(page);
    assert.deepEqual([state.empty, state.loading, state.addTile], ['لسه مفيش أسعار', null, false]);
    assert.match(await page.locator('.n-view .n-empty p').textContent(), /ضيف أول باقة عشان تظهر في الكاشير\./);
    assert.equal(await page.locator('.n-view input[name="q"]').count(), 0, 'no search without packages');
    await screenshot(page, 'cards-prices-empty-390');
    await page.locator('.n-view .n-empty [data-n-action="new-package"]').click();
    await sheet(page, 'سعر جديد');
  }, { width: 390, height: 844, isMobile: true, hasTouch: true });
});

test('the shell loads the bundle data through the card loader, with the partner summary for a partner', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page, 'partner');
    const since = (await session.svc.requestLog({})).at(-1).seq;
    const result = await page.evaluate(() => window._zlAppCtx.loadBundles());
    assert.deepEqual(result, { catalog: '', orders: '', partner: '' });
    const paths = (await session.svc.requestLog({ since })).map((e) => e.path).filter((p) => /bundles|partners/.test(p)).sort();
    assert.deepEqual(paths, ['/api/v1/bundles', '/api/v1/bundles/orders', '/api/v1/partners/summary']);
    const loaded = await page.evaluate(async () => {
      const { state } = await import('/js/state.js?v=112');
      return [state.bundlesLoaded, state.bundleBalance, state.bundles.length, state.partnerSummary?.cycle?.title];
    });
    assert.deepEqual(loaded, [true, 1500, 3, 'دورة الشهر الحالي']);
  });
});

test('staff never get the prices view', async () => {
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'cashier', { hash: 'cards/prices' });
    await page.waitForTimeout(600);
    assert.equal(await page.locator('.n-view [data-zl-prices], .n-pk-tools').count(), 0);
    assert.equal((await session.svc.requestLog({ method: 'PUT' })).length + (await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' })).length, 0);
  });
});

test('the hostile account: package and venue names stay text in the list and every sheet', async () => {
  // The first route opens the most service text (list, detail and price sheets); the shared
  // sweep runs every route of the page.
  const findings = await sweepHostile(session.browser, hostileRoutes.slice(0, 1), { service: session.svc });
  assert.deepEqual(findings, []);
  await session.withPage(async (page) => {
    await page.addInitScript(() => { window.__zlXss = (tag) => { (window.__hits ||= []).push(tag); }; });
    await openPrices(session.svc, page, 'hostile');
    const names = (await tickets(page)).map((t) => t.name);
    const seeded = session.svc.store.packages.filter((p) => p.owner_id === 11).map((p) => p.name);
    assert.deepEqual(names, seeded);
    assert.ok(names.every((n) => n.includes('__zlXss')));
    await page.locator('.n-view [data-n-action="package"]').first().click();
    const top = await sheet(page, seeded[0]);
    assert.equal(await top.locator('.n-btk-h span').first().textContent(), session.svc.store.accounts.find((a) => a.id === 11).venue_name);
    assert.deepEqual(await page.evaluate(() => window.__hits || []), []);
  });
});
