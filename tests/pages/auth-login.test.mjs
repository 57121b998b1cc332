// The sign-in view in Chromium against the stand-in: what is sent, what a
// refusal shows and keeps, where a success lands, and where the
// registration link leads in a browser and inside the desktop host.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { reset, appUrl, requestLog, injectFault } from '../support/service.mjs';
import { registerLink, loginBody } from '../../dist/js/pages/auth.js';

const FORM = '#appRoot .n-full-screen form';
const SHELL = '#appRoot .n-frame';
const WIZARD = '#appRoot [data-zl-wiz-step="0"]';

const session = pageSession();
const { withPage } = session;

async function openSignIn(page) {
  await page.goto(appUrl());
  await page.locator(`${FORM} input[name="username"]`).waitFor();
}

// The bodies Chromium really sent to /auth/login (the stand-in's log masks passwords).
function captureLogins(page) {
  const bodies = [];
  page.on('request', (req) => {
    if (req.method() === 'POST' && new URL(req.url()).pathname === '/api/v1/auth/login') bodies.push(req.postDataJSON());
  });
  return bodies;
}

async function submit(page, username, password) {
  await page.fill(`${FORM} input[name="username"]`, username);
  await page.fill(`${FORM} input[name="password"]`, password);
  await page.click(`${FORM} button[type="submit"]`);
}

const storedToken = (page) => page.evaluate(() => localStorage.getItem('zl_saas_token'));

test('a refused sign-in shows the message in the banner and on the form, keeps the values, and a retry gets in', async () => {
  const cases = [
    // [what, prepare the service, typed user, typed password, message shown]
    ['wrong password (401 from the service)', null, '  cafe ', ' zellamo123 ', 'اسم المستخدم أو كلمة المرور غلط'],
    ['service refusal with its own text', () => injectFault('POST /auth/login', { kind: 'status', status: 503, error: 'الخدمة في صيانة دلوقتي' }), 'cafe', 'zellamo123', 'الخدمة في صيانة دلوقتي'],
    ['an answer without a token', () => injectFault('POST /auth/login', { kind: 'status', status: 200, body: { ok: true } }), 'cafe', 'zellamo123', 'تعذر تسجيل الدخول'],
    ['connection lost mid-answer', () => injectFault('POST /auth/login', { kind: 'break-off' }), 'cafe', 'zellamo123', 'حدث خطأ في الاتصال'],
  ];
  for (const [what, prepare, user, password, message] of cases) {
    await reset();
    await withPage(async (page) => {
      const sent = captureLogins(page);
      await openSignIn(page);
      if (prepare) await prepare();
      await submit(page, user, password);
      const slot = page.locator('[data-zl-auth-error]');
      await slot.locator('.n-banner.n-t-bad').waitFor({ timeout: 5000 }).catch(() => assert.fail(`${what}: no banner`));
      assert.equal((await slot.innerText()).trim(), message, `${what}: banner`);
      assert.equal((await page.locator(`${FORM} .n-form-err`).innerText()).trim(), message, `${what}: form line`);
      assert.equal(await page.inputValue(`${FORM} input[name="username"]`), user, `${what}: user name kept as typed`);
      assert.equal(await page.inputValue(`${FORM} input[name="password"]`), password, `${what}: password kept`);
      const button = page.locator(`${FORM} button[type="submit"]`);
      assert.equal(await button.isEnabled(), true, `${what}: button usable again`);
      assert.equal((await button.innerText()).trim(), 'تسجيل الدخول ←');
      assert.equal(await storedToken(page), null, `${what}: no token stored`);
      assert.deepEqual(sent[0], { username: user.trim(), password }, `${what}: user name trimmed, password exactly as typed`);
      // A refused sign-in is an ordinary failure: no boot, no session handling.
      assert.deepEqual(await requestLog({ path: '/api/v1/me' }), [], `${what}: nothing else asked`);

      // The same form, corrected: the banner goes and the shell comes.
      await submit(page, 'cafe', 'zellamo123');
      await page.locator(SHELL).waitFor();
      assert.match(await storedToken(page), /^zlt_/);
      assert.equal(sent.length, 2, `${what}: one request per press`);
    });
  }
});

test('a good sign-in stores the token and lands where the account belongs', async () => {
  const cases = [
    ['cafe', SHELL],
    ['01000000001', SHELL], // the same owner by phone
    ['newbie', WIZARD],
    ['cashier', SHELL],
  ];
  for (const [login, lands] of cases) {
    await withPage(async (page) => {
      await openSignIn(page);
      const since = (await requestLog({})).at(-1)?.seq || 0;
      await submit(page, login, 'zellamo123');
      await page.locator(lands).waitFor();
      const token = await storedToken(page);
      assert.match(token, /^zlt_/, login);
      const me = await requestLog({ path: '/api/v1/me', since });
      assert.equal(me.length, 1, `${login}: the boot ran once after the sign-in`);
      assert.equal(await page.locator('.n-full-screen form').count(), 0, `${login}: the sign-in view is gone`);
    });
  }
});

test('while the account loads after a sign-in the form stays busy and is never sent by the browser itself', async () => {
  await withPage(async (page) => {
    const sent = captureLogins(page);
    await openSignIn(page);
    await injectFault('GET /me', { kind: 'delay', delay: 4000 });
    await submit(page, 'cafe', 'zellamo123');
    await page.waitForFunction(() => localStorage.getItem('zl_saas_token'));
    const button = page.locator(`${FORM} button[type="submit"]`);
    assert.equal((await button.innerText()).trim(), 'بنفتح حسابك…');
    assert.equal(await button.isDisabled(), true);
    // A press that gets through anyway (Enter, a script) is held back too.
    await page.evaluate(() => document.querySelector('.n-full-screen form').requestSubmit());
    await page.locator(SHELL).waitFor();
    assert.equal(new URL(page.url()).search, '', 'no password in the address');
    assert.equal(sent.length, 1);
  });
});

test('empty or blank fields are refused on the page and nothing is sent', async () => {
  await withPage(async (page) => {
    await openSignIn(page);
    await page.click(`${FORM} button[type="submit"]`);
    const errors = page.locator(`${FORM} .n-err`);
    await errors.first().waitFor();
    assert.deepEqual(await errors.allInnerTexts(), ['املا الخانة دي', 'املا الخانة دي']);
    assert.equal(await page.evaluate(() => document.activeElement?.name), 'username');

    await submit(page, '   ', 'zellamo123');
    await errors.first().waitFor();
    assert.deepEqual(await errors.allInnerTexts(), ['املا الخانة دي']);
    assert.equal(await page.locator('[data-zl-auth-error]').isHidden(), true);
  });
  assert.deepEqual(await requestLog({ path: '/api/v1/auth/login' }), []);
});

test('the registration link stays relative on the web and opens the service page outside the desktop window', async () => {
  await withPage(async (page) => {
    await openSignIn(page);
    const link = page.locator('a[data-zl-register]');
    assert.equal((await link.innerText()).trim(), 'سجّل مكانك مجاناً');
    assert.equal(await link.getAttribute('href'), '../register/');
    assert.equal(await link.getAttribute('target'), null);
  });
  await withPage(async (page) => {
    // What the desktop bridge leaves behind when it runs inside the host.
    await page.addInitScript(() => {
      window.__ZELLAMO_DESKTOP__ = {};
    });
    await openSignIn(page);
    const link = page.locator('a[data-zl-register]');
    assert.equal(await link.getAttribute('href'), `${session.svc.url}/register/`);
    const before = page.url();
    const [popup] = await Promise.all([page.waitForEvent('popup'), link.click()]);
    assert.equal(popup.url(), `${session.svc.url}/register/`);
    assert.equal(page.url(), before, 'the app window stays on the app');
    assert.equal(await popup.evaluate(() => window.opener), null, 'the opened page gets no handle on the app');
  });
});

test('registerLink and loginBody over the places the app runs in', () => {
  const cases = [
    // [where, window, expected link]
    ['web page', { location: { protocol: 'https:' } }, { href: '../register/', external: false }],
    ['web page on plain http', { location: { protocol: 'http:' } }, { href: '../register/', external: false }],
    ['desktop asset scheme', { location: { protocol: 'zellamo:' }, __ZELLAMO_ORIGIN__: 'https://zellamo.example' }, { href: 'https://zellamo.example/register/', external: true }],
    ['desktop host object on http', { location: { protocol: 'http:' }, __DESKTOP_HOST__: {}, __ZELLAMO_ORIGIN__: 'http://127.0.0.1:9000/' }, { href: 'http://127.0.0.1:9000/register/', external: true }],
    ['origin with a path keeps only the origin', { location: { protocol: 'zellamo:' }, __ZELLAMO_ORIGIN__: 'https://zellamo.example/app/' }, { href: 'https://zellamo.example/register/', external: true }],
    ['a script address is no origin', { location: { protocol: 'zellamo:' }, __ZELLAMO_ORIGIN__: 'javascript:alert(1)' }, { href: 'http://127.0.0.1:8787/register/', external: true }],
  ];
  for (const [where, win, expected] of cases) assert.deepEqual(registerLink(win), expected, where);

  assert.deepEqual(loginBody({ username: '  0101 ', password: ' p a ss ' }), { username: '0101', password: ' p a ss ' });
  assert.deepEqual(loginBody({}), { username: '', password: '' });
});

test('screenshots of the sign-in view', async () => {
  for (const [width, theme] of [[390, 'light'], [390, 'dark'], [1340, 'light'], [1340, 'dark']]) {
    await withPage(async (page) => {
      await openSignIn(page);
      await page.evaluate(() => document.activeElement?.blur());
      const logo = page.locator(`.n-auth-logo img:visible`);
      assert.equal(await logo.count(), 1, 'one logo for the theme');
      assert.equal(await logo.getAttribute('src'), theme === 'dark' ? 'img/logo-dark.png' : 'img/logo.png');
      assert.ok(await logo.evaluate((img) => img.complete && img.naturalWidth > 0), 'the logo loads');
      await screenshot(page, `auth-login-${width}-${theme}`);
      await submit(page, 'cafe', 'wrong');
      await page.locator('[data-zl-auth-error] .n-banner').waitFor();
      await screenshot(page, `auth-login-refused-${width}-${theme}`);
    }, { width, theme });
  }
});
