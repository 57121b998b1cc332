// Routes in Chromium against the stand-in, with probe pages: deep links and
// old names, the remembered route, Back and Forward over the push/replace
// rules, in-place sub-tabs, a refusing guard, pages that fail to load, the
// palette keys, and per-account memory across a change of account.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { appUrl, revoke } from '../support/service.mjs';

const session = pageSession({ shellRoot: true });
const { withPage } = session;

const hash = (page) => page.evaluate(() => location.hash);
const pageLog = (page) => page.evaluate(() => window.__zlPageLog || []);
const mounts = async (page) => (await pageLog(page)).filter((e) => e.event === 'mount').map((e) => (e.sub ? `${e.id}/${e.sub}` : e.id));
const probe = (page, id) => page.locator(`.n-probe[data-probe="${id}"]`).waitFor();
const waitHash = (page, h) => page.waitForFunction((want) => location.hash === want, h);
const nav = (page, id) => page.locator(`.n-side [data-n-go="${id}"]`).click();
const tab = (page, sub) => page.locator(`#nPageHead [data-n-tab="${sub}"]`).click();

test('deep links with old names are rewritten; an empty hash restores the last route of the tab', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'net/online' });
    await probe(page, 'devices');
    assert.equal(await hash(page), '#devices/now');
    await nav(page, 'cards');
    await probe(page, 'cards');
    assert.equal(await hash(page), '#cards/stock');
    await tab(page, 'prices');
    await waitHash(page, '#cards/prices');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('zl_last_route')), 'cards/prices');

    await page.goto(appUrl());
    await probe(page, 'cards');
    assert.equal(await hash(page), '#cards/prices');
    assert.deepEqual(await mounts(page), ['cards/prices']);

    // Keys in the sub-tab bar, right to left: ArrowLeft is the next tab; moving selects and wraps.
    await page.locator('#nPageHead [data-n-tab="prices"]').focus();
    for (const [key, sub] of [['ArrowLeft', 'design'], ['End', 'store'], ['ArrowLeft', 'stock'], ['ArrowRight', 'store'], ['Home', 'stock']]) {
      await page.keyboard.press(key);
      await waitHash(page, `#cards/${sub}`);
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.nTab), sub, key);
      assert.equal(await page.locator(`#nPageHead [data-n-tab="${sub}"]`).getAttribute('aria-selected'), 'true');
    }

    // Letter case and "/" after "#" from the address bar.
    await page.evaluate(() => { location.hash = '#/ROUTER/Names'; });
    await probe(page, 'router');
    await waitHash(page, '#router/names');
  });
});

test('Back and Forward follow the push and replace rules', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'today' });
    await probe(page, 'today');
    const start = await page.evaluate(() => history.length);
    await nav(page, 'router'); // page change to router: pushed
    await waitHash(page, '#router/status');
    await tab(page, 'names'); // router sub-tab: pushed
    await waitHash(page, '#router/names');
    await nav(page, 'cards'); // leaving router: pushed
    await waitHash(page, '#cards/stock');
    await tab(page, 'prices'); // cards sub-tab: replaced, switched in place
    await waitHash(page, '#cards/prices');
    await nav(page, 'money'); // neither portal nor router: replaced
    await waitHash(page, '#money/overview');
    await probe(page, 'money'); // mounted before Back, which would otherwise cut its load short
    assert.equal(await page.evaluate(() => history.length), start + 3);

    const log = await pageLog(page);
    assert.deepEqual(log.filter((e) => e.id === 'cards').map((e) => e.event), ['mount', 'sub', 'abort', 'cleanup'], 'cards switched sub in place, then left');

    // Each step waits for its page to mount: a step taken while the last one is still loading
    // would abort that mount and leave it out of the log.
    for (const [go, route] of [['goBack', 'router/names'], ['goBack', 'router/status'], ['goBack', 'today'], ['goForward', 'router/status']]) {
      const before = (await mounts(page)).length;
      await page[go]();
      await waitHash(page, `#${route}`);
      await page.waitForFunction(([n, want]) => {
        const m = (window.__zlPageLog || []).filter((e) => e.event === 'mount');
        const last = m.at(-1);
        return m.length > n && (last.sub ? `${last.id}/${last.sub}` : last.id) === want;
      }, [before, route]);
    }
    assert.deepEqual(await mounts(page), ['today', 'router/status', 'router/names', 'cards/stock', 'money/overview', 'router/names', 'router/status', 'today', 'router/status']);
    assert.equal(await page.locator('#nPageHead [data-n-tab="status"]').getAttribute('aria-selected'), 'true');
  });
});

test('a page guard that refuses keeps the page and its hash, for clicks and for the address bar', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'hotspot/promo' });
    await probe(page, 'portal');
    assert.equal(await hash(page), '#portal/offers');
    await page.evaluate(() => { window.__zlGuardAnswer = () => Promise.resolve(false); });

    await nav(page, 'today');
    await page.waitForTimeout(150);
    assert.equal(await hash(page), '#portal/offers');
    assert.equal(await page.locator('.n-side .n-nav-b.n-on').getAttribute('data-n-go'), 'portal');

    await page.evaluate(() => { location.hash = '#money'; });
    await page.waitForTimeout(150);
    await waitHash(page, '#portal/offers');
    assert.ok(!(await pageLog(page)).some((e) => e.id === 'portal' && e.event === 'cleanup'), 'the portal page was never left');

    // Sub-tabs of the same page need no permission.
    await tab(page, 'look');
    await waitHash(page, '#portal/look');

    // While an answer is pending, other page changes are ignored.
    await page.evaluate(() => {
      window.__zlGuardAnswer = () => new Promise((resolve) => { window.__zlGuardResolve = resolve; });
    });
    await nav(page, 'today');
    await nav(page, 'money');
    await page.evaluate(() => window.__zlGuardResolve(true));
    await probe(page, 'today');
    await waitHash(page, '#today');
    assert.ok(!(await mounts(page)).some((m) => m.startsWith('money')));
  });
});

test('links inside a page, params, and what a page is handed', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'restaurant', { hash: 'cards' });
    await probe(page, 'cards');
    await page.locator('.n-probe [data-n-go="router/names"]').click();
    await probe(page, 'router');
    assert.equal(await hash(page), '#router/names');

    await page.evaluate(() => window._zlAppCtx.openMenu(21, { menuAction: 'add-item' }));
    await probe(page, 'menu');
    const menuMount = (await pageLog(page)).filter((e) => e.id === 'menu').at(-1);
    assert.deepEqual(menuMount, { id: 'menu', event: 'mount', sub: 'items', params: { nasId: 21, menuAction: 'add-item' }, actions: true, sameCtx: true });

    await page.evaluate(() => window._zlAppCtx.openPanel('store_owner'));
    await waitHash(page, '#cards/store');
    await page.evaluate(() => window._zlAppCtx.go('money', { moneySubTab: 'wallet' }));
    await waitHash(page, '#money/wallet');
    await page.evaluate(() => window._zlAppCtx.go('sell'));
    await probe(page, 'sell');
    assert.equal(await page.locator('#nPageHead header').count(), 0, 'pages without sub-tabs draw their own header');
    assert.equal((await pageLog(page)).filter((e) => e.id === 'sell').at(-1).actions, false);
  });
});

test('a page that throws, fails to load or does not exist leaves the shell usable', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'team' });
    const msg = page.locator('#nPageHost .n-page-msg');
    await msg.waitFor();
    assert.equal(await msg.getAttribute('data-zl-page-state'), 'failed');
    assert.equal((await msg.textContent()).trim(), 'الصفحة وقعت وهي بتفتح');

    await nav(page, 'customers');
    await page.locator('#nPageHost .n-page-msg[data-zl-page-state="failed"]').waitFor();
    assert.equal((await page.locator('#nPageHost .n-page-msg').textContent()).trim(), 'تعذر تحميل الصفحة');

    await nav(page, 'settings');
    await page.locator('#nPageHost .n-page-msg[data-zl-page-state="unavailable"]').waitFor();
    assert.equal((await page.locator('#nPageHost .n-page-msg').textContent()).trim(), 'الصفحة دي مش متاحة حالياً');
    assert.equal(await page.title(), 'الإعدادات · Zellamo');

    await nav(page, 'today');
    await probe(page, 'today');
  });
});

test('the palette opens with "/" and Ctrl+K, but not while typing in a field', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'cafe', { hash: 'today' });
    await probe(page, 'today');
    const palette = page.locator('.n-palette');

    await page.locator('.n-probe input').click();
    await page.keyboard.type('a/b');
    assert.equal(await page.locator('.n-probe input').inputValue(), 'a/b');
    await page.keyboard.press('Control+k');
    assert.equal(await palette.count(), 0);

    await page.locator('.n-probe h2').click();
    await page.keyboard.press('/');
    await palette.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-n-menu-search')), true);
    assert.equal(await page.locator('.n-palette [data-n-menu-search]').inputValue(), '', 'the "/" itself is not typed into the search');
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });

    await page.keyboard.press('Control+k');
    await palette.waitFor();
  });
});

test('a new account in the same tab sees nothing of the previous one', async () => {
  await withPage(async (page) => {
    await session.svc.signIn(page, 'restaurant', { hash: 'place/bookings' });
    await probe(page, 'place');
    await page.locator('.n-side [data-n-go="orders"] .n-nav-badge', { hasText: '4' }).waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('zl_last_route')), 'place/bookings');
    // The restaurant's venue summary marks its place page as switched on.
    await page.waitForFunction(async () => (await import('/js/state.js?v=112')).state.hotelSummary?.enabled === true);
    await page.evaluate(() => { window.__zlBoot = window._zlAppCtx.bootSession; });

    // The session ends with a 401, as when the owner revokes it elsewhere.
    await revoke({ username: 'restaurant' });
    await page.evaluate(() => window._zlAppCtx.loadOnline());
    await page.locator('.n-frame').waitFor({ state: 'detached' });

    // Signing in as a café owner: the login screen sets the token and boots.
    const token = await session.svc.tokenFor('cafe');
    await page.evaluate(async (t) => {
      history.replaceState(null, '', location.pathname);
      (await import('/js/state.js?v=112')).setToken(t);
      await window.__zlBoot();
    }, token);
    await page.locator('.n-brand', { hasText: 'كافيه النيل' }).waitFor();
    await probe(page, 'today');
    assert.equal(await page.locator('.n-side [data-n-go="place"]').count(), 0, 'no place page carried over from the restaurant');
    await page.locator('.n-side [data-n-go="orders"] .n-nav-badge', { hasText: '2' }).waitFor();
    const carried = await page.evaluate(async () => {
      const { state } = await import('/js/state.js?v=112');
      return { summary: state.hotelSummary ?? null, recent: state.recent.map((r) => String(r.cardnum).slice(0, 1)) };
    });
    assert.equal(carried.summary, null);
    assert.ok(carried.recent.length > 0 && carried.recent.every((c) => c === '1'), 'recent sales are the café\'s own');
  });
});
