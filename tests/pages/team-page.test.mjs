// The team page in Chromium through the shell against the stand-in: both tabs with their
// screenshots, creating a cashier who then sells, duplicate and uncertain creates, one pause
// per press, a paused cashier's open till, the shared request slot, a new password, delete,
// and passwords kept out of attributes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const svc = () => session.svc;
const FORM = '#appRoot .n-full-screen form';

async function openTeam(page, sub = 'staff', username = 'cafe') {
  await svc().signIn(page, username, { hash: `team/${sub}` });
  await page.locator(sub === 'staff' ? '.n-view [data-team-list]' : '.n-view [data-team-rank]').waitFor();
}
const rowOf = (page, username) => page.locator('.n-view [data-team-row]', { hasText: `@${username}` });
const texts = (page, selector) => page.locator(selector).allTextContents();

async function fillAdd(page, { name = 'كاشير المساء', username = 'evening', password = 'secret1', role } = {}) {
  await page.locator('[data-n-action="staff-add"]').first().click();
  const form = page.locator('.n-sheet form');
  await form.locator('input[name="display_name"]').fill(name);
  await form.locator('input[name="username"]').fill(username);
  await form.locator('input[name="password"]').fill(password);
  if (role) await form.locator('label.n-choice', { hasText: role }).click();
  return form;
}
const save = (page) => page.locator('.n-sheet [data-n-action="save"]').click();

test('both tabs of the café: rows, figures, permissions, report and at most twelve shifts; screenshots', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openTeam(page, 'staff');
      assert.deepEqual(await texts(page, '.n-view [data-team-figures] .n-stat-v'), ['2', '120 ج']);
      assert.match(await rowOf(page, 'cashier').textContent(), /مينا عادل@cashier · كاشير · اليوم: 120 ج \(2 كارت\) · 30 يوم: 120 ج · آخر دخول .+مفعّل/);
      assert.match(await rowOf(page, 'night-kitchen').locator('.n-row-d').textContent(), /^@night-kitchen · مطبخ وروم سيرفس · اليوم: 0 ج \(0 كارت\) · 30 يوم: 0 ج$/);
      assert.deepEqual(await rowOf(page, 'night-kitchen').locator('[data-n-action]').allTextContents(), ['تفعيل', 'تغيير الباسورد', 'حذف']);
      assert.equal(await page.locator('.n-view [data-team-perms] button').count(), 0, 'the permission table is read-only');
      assert.equal(await page.locator('.n-view [data-team-perms] .n-perm.n-on').count(), 9);
      await screenshot(page, `team-staff-${width}-${theme}`);
      await page.evaluate(() => window._zlAppCtx.go('team', { sub: 'report' }));
      await page.locator('.n-view [data-team-rank]').waitFor();
      assert.deepEqual(await texts(page, '.n-view [data-team-rank] .n-rank-l'), ['مينا عادل (@cashier) · 7 وردية', 'صاحب المكان · 9 وردية']);
      assert.equal(await page.locator('.n-view [data-team-shifts] .n-row').count(), 12);
      await screenshot(page, `team-report-${width}-${theme}`);
      if (width === 1340 && theme === 'light') {
        await page.locator('.n-view [data-n-action="team-period"][data-n-id="7"]').click();
        await page.waitForFunction(() => document.querySelector('.n-view [data-team-figures] .n-stat-l')?.textContent === 'مبيعات الفترة (7 يوم)');
        assert.ok((await svc().requestLog({ path: '/api/v1/staff/report' })).some((e) => e.query.days === '7'));
      }
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('a new cashier is created, signs in, sells one card, and shows in the owner\'s "اليوم"', async () => {
  await session.withPage(async (page) => {
    await openTeam(page);
    await fillAdd(page, { role: 'رسبشن فندق' });
    await save(page);
    await rowOf(page, 'evening').waitFor();
    const [post] = await svc().requestLog({ method: 'POST', path: '/api/v1/staff' });
    assert.deepEqual({ ...post.body, request_id: typeof post.body.request_id }, { display_name: 'كاشير المساء', username: 'evening', password: '***', role: 'reception', request_id: 'string' });
    assert.match(await rowOf(page, 'evening').locator('.n-row-d').textContent(), /اليوم: 0 ج \(0 كارت\)/);
  });
  await session.withPage(async (page) => {
    await page.goto(svc().appUrl({}));
    await page.fill(`${FORM} input[name="username"]`, 'evening');
    await page.fill(`${FORM} input[name="password"]`, 'secret1');
    await page.click(`${FORM} button[type="submit"]`);
    await page.waitForFunction(() => !document.querySelector('#appRoot .n-full-screen form'));
    // The till's own call, with the session the page signed in with.
    const status = await page.evaluate(async () => {
      const token = localStorage.getItem('zl_saas_token');
      const me = await (await fetch(`${window.__ZELLAMO_API_BASE__}/me`, { headers: { Authorization: `Bearer ${token}` } })).json();
      const res = await fetch(`${window.__ZELLAMO_API_BASE__}/cards/issue`, { method: 'POST', headers: { Authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: JSON.stringify({ srvid: me.packages[0].srvid, quantity: 1 }) });
      return res.status;
    });
    assert.equal(status, 200);
  });
  await session.withPage(async (page) => {
    await openTeam(page);
    assert.match(await rowOf(page, 'evening').locator('.n-row-d').textContent(), /اليوم: 5 ج \(1 كارت\) · 30 يوم: 5 ج · آخر دخول/);
    assert.deepEqual(await texts(page, '.n-view [data-team-figures] .n-stat-v'), ['3', '125 ج']);
  });
});

test('a taken user name keeps the sheet with the service\'s message; both password fields ask for a new password and no attribute holds one', async () => {
  await session.withPage(async (page) => {
    await openTeam(page);
    const form = await fillAdd(page, { username: 'Cashier', password: 'typed-secret-1' });
    assert.equal(await form.locator('input[name="password"]').getAttribute('autocomplete'), 'new-password');
    await save(page);
    await page.locator('.n-sheet .n-form-err', { hasText: 'اسم الدخول ده مستخدم قبل كده' }).waitFor();
    assert.equal(await form.locator('input[name="username"]').inputValue(), 'Cashier');
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/staff' })).length, 1);
    const leaked = () => page.evaluate(() => [...document.querySelectorAll('*')].flatMap((el) => [...el.attributes].filter((a) => a.value.includes('typed-secret')).map((a) => `${el.tagName}.${a.name}`)));
    assert.deepEqual(await leaked(), []);
    await page.reload();
    await page.locator('.n-view [data-team-list]').waitFor();
    assert.equal(await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }).includes('typed-secret')), false);

    await rowOf(page, 'cashier').locator('[data-n-action="staff-password"]').click();
    const prompt = page.locator('.n-dialog');
    assert.equal(await prompt.locator('input[name="answer"]').getAttribute('autocomplete'), 'new-password');
    assert.equal(await prompt.locator('input[name="answer"]').getAttribute('type'), 'password');
    await prompt.locator('input[name="answer"]').fill('      ');
    await prompt.locator('button[type="submit"]').click();
    await prompt.locator('.n-err', { hasText: 'كلمة المرور 6 أحرف على الأقل' }).waitFor();
    await prompt.locator('input[name="answer"]').fill(' typed-secret-2 ');
    await prompt.locator('button[type="submit"]').click();
    await page.locator('.n-toast', { hasText: 'تم تحديث كلمة مرور الكاشير ✓' }).waitFor();
    const [put] = await svc().requestLog({ method: 'PUT', path: '/api/v1/staff/21' });
    assert.equal(put.body.password, '***', 'the log hides it; the service got it');
    await page.locator('.n-view [data-team-list]').waitFor();
    assert.deepEqual(await leaked(), []);
    assert.equal(await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }).includes('typed-secret')), false);
  });
  const res = await fetch(`${svc().url}/api/v1/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'cashier', password: 'typed-secret-2' }) });
  assert.equal(res.status, 200, 'the changed password works at the next sign-in, trimmed');
});

test('"إيقاف" pressed twice against a slow answer (a 500 ms wait and more) sends one PUT and the buttons stay disabled until it comes', async () => {
  await session.withPage(async (page) => {
    await openTeam(page);
    await svc().injectFault('PUT /staff/:id', { kind: 'delay', delay: 1500 });
    const pause = rowOf(page, 'cashier').locator('[data-n-action="staff-toggle"]');
    await pause.click();
    await pause.click({ force: true });
    assert.deepEqual(await rowOf(page, 'cashier').locator('[data-n-action]').evaluateAll((els) => els.map((b) => b.disabled)), [true, true, true]);
    await page.locator('.n-toast', { hasText: 'تم إيقاف الكاشير ✓' }).waitFor();
    await rowOf(page, 'cashier').locator('.n-tag', { hasText: 'موقوف' }).waitFor();
    assert.equal((await svc().requestLog({ method: 'PUT', path: '/api/v1/staff/21' })).length, 1);
    assert.deepEqual(await rowOf(page, 'cashier').locator('[data-n-action]').evaluateAll((els) => els.map((b) => b.disabled)), [false, false, false]);
  });
});

test('a cashier paused while the till is open lands on sign-in at the next call, and signing in again is refused', async () => {
  await session.withPage(async (page) => {
    await svc().signIn(page, 'cashier', { hash: 'sell' });
    await page.locator('#appRoot .n-view').first().waitFor();
    assert.equal((await svc().apiAs('cafe', 'PUT', '/staff/21', { is_active: false })).status, 200);
    // The till's next call meets the revoked session.
    await page.evaluate(() => window._zlAppCtx.go('sell'));
    await page.locator(`${FORM} input[name="username"]`).waitFor();
    await page.fill(`${FORM} input[name="username"]`, 'cashier');
    await page.fill(`${FORM} input[name="password"]`, 'zellamo123');
    await page.click(`${FORM} button[type="submit"]`);
    await page.locator(`${FORM} .n-form-err`, { hasText: 'الحساب ده موقوف' }).waitFor();
  });
});

test('switching to the report while the list is loading aborts the list; the report shows', async () => {
  await session.withPage(async (page) => {
    await svc().injectFault('GET /staff', { kind: 'delay', delay: 3000 });
    const failed = [];
    page.on('requestfailed', (r) => failed.push(new URL(r.url()).pathname));
    await svc().signIn(page, 'cafe', { hash: 'team/staff' });
    await page.locator('.n-view .n-loading').waitFor();
    await page.evaluate(() => window._zlAppCtx.go('team', { sub: 'report' }));
    await page.locator('.n-view [data-team-rank]').waitFor();
    await page.waitForFunction(() => true);
    assert.ok(failed.includes('/api/v1/staff'), failed.join(','));
    assert.equal(await page.locator('.n-view .n-error').count(), 0);
  });
});

test('delete asks with its danger confirmation, then the row is gone', async () => {
  await session.withPage(async (page) => {
    await openTeam(page);
    await rowOf(page, 'night-kitchen').locator('[data-n-action="staff-delete"]').click();
    const dialog = page.locator('.n-dialog', { hasText: 'حذف حساب كاشير' });
    assert.match(await dialog.textContent(), /هل تريد حذف حساب «مطبخ بالليل»؟ ستظل مبيعاته السابقة محفوظة في التقارير\./);
    assert.match(await dialog.locator('[data-n-confirm]').getAttribute('class'), /n-btn-bad/);
    await dialog.locator('[data-n-cancel]').click();
    assert.equal((await svc().requestLog({ method: 'DELETE' })).length, 0);
    await rowOf(page, 'night-kitchen').locator('[data-n-action="staff-delete"]').click();
    await page.locator('.n-dialog [data-n-confirm]', { hasText: 'حذف الآن' }).click();
    await page.locator('.n-toast', { hasText: 'تم حذف حساب الكاشير ✓' }).waitFor();
    await page.waitForFunction(() => !document.body.textContent.includes('@night-kitchen'));
    assert.equal((await svc().requestLog({ method: 'DELETE', path: /^\/api\/v1\/staff\// })).length, 1);
  });
});

test('an applied create answered 500 is sent once, reloads the list, warns and keeps the sheet; a dropped one makes one account', async () => {
  await session.withPage(async (page) => {
    await openTeam(page);
    await svc().injectFault('POST /staff', { kind: 'apply-then-500' });
    const form = await fillAdd(page);
    await save(page);
    await page.locator('.n-sheet .n-form-err', { hasText: 'راجع آخر تحديث قبل ما تكرر العملية.' }).waitFor();
    await rowOf(page, 'evening').waitFor();
    assert.equal(await form.locator('input[name="username"]').inputValue(), 'evening');
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/staff' })).length, 1);
    assert.ok((await svc().requestLog({ method: 'GET', path: '/api/v1/staff' })).length >= 2);
  });
  await svc().reset();
  await session.withPage(async (page) => {
    await openTeam(page);
    await svc().injectFault('POST /staff', { kind: 'apply-then-drop' });
    await fillAdd(page);
    await save(page);
    await rowOf(page, 'evening').waitFor();
    // Chromium may send the POST again by itself on a dropped connection: the repeat carries the
    // same request id and gets the first answer, never a second account or a "taken" refusal.
    const posts = await svc().requestLog({ method: 'POST', path: '/api/v1/staff' });
    assert.equal(new Set(posts.map((p) => p.body.request_id)).size, 1);
    assert.ok(posts.every((p) => p.status === 'dropped' || p.status === 200), JSON.stringify(posts.map((p) => p.status)));
    assert.equal(svc().store.accounts.filter((a) => a.username === 'evening').length, 1);
    assert.equal(await page.locator('.n-sheet .n-form-err', { hasText: 'مستخدم' }).count(), 0);
  });
});
