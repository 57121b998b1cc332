// Start-up in Chromium against the stand-in: which screen a session lands
// on, a refused session, and the two address queries the boot acts on.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { signIn, appUrl, requestLog, waitForRequests, waitForScreen, injectFault, revoke } from '../support/service.mjs';

// The sign-in form once it exists, until then the notice that stands in for it.
const LOGIN = '#appRoot input[name="username"], #appRoot [data-zl-unavailable="login"]';
const WIZARD = '#appRoot [data-zl-unavailable="wizard"], #appRoot :text("مرحباً بك في Zellamo")';

const session = pageSession();
const { withPage } = session;

const storedToken = (page) => page.evaluate(() => localStorage.getItem('zl_saas_token'));

test('boot with no token shows the sign-in entry point and asks the service nothing', async () => {
  for (const [width, theme] of [[1340, 'light'], [390, 'dark']]) {
    await withPage(async (page) => {
      await page.goto(appUrl());
      await page.locator(LOGIN).first().waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme, 'the stored theme is applied before styles');
      await screenshot(page, `boot-signed-out-${width}-${theme}`);
    }, { width, theme });
  }
  assert.deepEqual(await requestLog({ path: '/api/v1/me' }), []);
});

test('a 401 on /me drops the token and shows sign-in; other failures keep the token', async () => {
  const cases = [
    // [name, break the service before boot, token kept]
    ['401 answer', () => injectFault('GET /me', { kind: 'status', status: 401 }), false],
    ['500 answer', () => injectFault('GET /me', { kind: 'status', status: 500 }), true],
    ['ok false', () => injectFault('GET /me', { kind: 'ok-false' }), true],
    ['connection lost mid-answer', () => injectFault('GET /me', { kind: 'break-off' }), true],
  ];
  for (const [name, breakIt, kept] of cases) {
    await withPage(async (page) => {
      await breakIt();
      const token = await signIn(page, 'cafe');
      await page.locator(LOGIN).first().waitFor({ timeout: 5000 }).catch(() => assert.fail(`${name}: no sign-in screen`));
      assert.equal(await storedToken(page), kept ? token : null, name);
    });
  }
});

test('a token revoked while the app is open lands on sign-in at the next boot', async () => {
  await withPage(async (page) => {
    const token = await signIn(page, 'cafe');
    assert.equal(await page.locator(LOGIN).count(), 0, 'a good token does not see the sign-in screen');
    assert.equal(await storedToken(page), token);
    await revoke({ username: 'cafe' });
    await page.reload();
    await page.locator(LOGIN).first().waitFor();
    assert.equal(await storedToken(page), null);
  });
});

test('an owner who has not finished setup lands on the wizard', async () => {
  await withPage(async (page) => {
    await signIn(page, 'newbie');
    await page.locator(WIZARD).first().waitFor();
    assert.equal(await page.locator(LOGIN).count(), 0);
  });
});

test('kashier_topup for an owner lands on #money/wallet without the query and verifies once', async () => {
  await withPage(async (page) => {
    await signIn(page, 'cafe', { query: { kashier_topup: '57' }, hash: 'today' });
    await page.waitForFunction(() => location.hash === '#money/wallet');
    const url = new URL(page.url());
    assert.equal(url.search, '');
    assert.equal(url.pathname, '/index.html');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('zl_last_route')), 'money/wallet');
    assert.equal((await waitForRequests({ method: 'GET', path: '/api/v1/account/topup/57/verify' })).length, 1);
    await page.reload();
    await waitForScreen(page);
    await page.waitForTimeout(300);
    assert.equal((await requestLog({ path: /\/account\/topup\// })).length, 1, 'a reload does not verify again');
  });
});

test('the payment return is ignored for staff and for an unreadable id', async () => {
  const cases = [['cashier', '57'], ['cafe', '57abc'], ['cafe', '0']];
  for (const [username, id] of cases) {
    await withPage(async (page) => {
      await signIn(page, username, { query: { kashier_topup: id } });
      await page.waitForTimeout(300);
      const url = new URL(page.url());
      assert.equal(url.searchParams.get('kashier_topup'), id, `${username} ${id}: the address is left alone`);
      assert.notEqual(url.hash, '#money/wallet');
    });
  }
  assert.deepEqual(await requestLog({ path: /\/account\/topup\// }), []);
});

test('open_action for an owner leaves the address and opens its destination; staff keep it', async () => {
  await withPage(async (page) => {
    await signIn(page, 'cafe', { query: { open_action: ' orders ' }, hash: 'today' });
    // The query goes (the hash kept), then the shell acts on it: the orders page.
    await page.waitForFunction(() => location.search === '' && location.hash.startsWith('#orders'));
    assert.equal(new URL(page.url()).hash, '#orders/live');
  });
  await withPage(async (page) => {
    await signIn(page, 'kitchen', { query: { open_action: 'orders' } });
    assert.equal(new URL(page.url()).searchParams.get('open_action'), 'orders');
  });
});
