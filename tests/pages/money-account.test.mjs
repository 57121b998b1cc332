// The account sheet in Chromium against the stand-in: a manual top-up (focus on the faulty field,
// the receipt uploaded at once and refused by type, the amount kept), the bonus check dropping an
// older answer, one POST for a double submit, the online top-up (a window without an opener, the
// saved route, verify unpaid then paid; a blocked window navigates, the desktop shows a link),
// paying on the stand-in's page and coming back, a forged return, uncertain writes and script
// addresses that open nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

// Every toast the page shows, in order (the toast box is reused, so a later one replaces it).
const recordToasts = (page) => page.addInitScript(() => {
  window.__toasts = [];
  new MutationObserver(() => {
    const t = document.querySelector('#toast .n-toast-t')?.textContent;
    if (t && window.__toasts.at(-1) !== t) window.__toasts.push(t);
  }).observe(document, { subtree: true, childList: true, characterData: true });
});
const session = pageSession({ prepare: recordToasts });
const svc = () => session.svc;

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' + '1f15c4890000000d49444154789c6360f8cf00000301010018dd8db00000000049454e44ae426082', 'hex');
const hook = async (path, body) => {
  const res = await fetch(`${svc().url}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal(res.status, 200, path);
  return res.json();
};
const balanceOf = async (username) => (await svc().apiAs(username, 'GET', '/account/subscription')).data.balance;
const waitToast = (page, re) => page.waitForFunction((src) => window.__toasts.some((t) => new RegExp(src).test(t)), re.source);
const toasts = (page) => page.evaluate(() => window.__toasts.slice());

async function openSheet(page, username = 'cafe') {
  await svc().signIn(page, username, { hash: 'money/wallet' });
  await page.locator('.n-view [data-money-view="wallet"] [data-n-action="wallet-topup"]').click();
  const sheet = page.locator('[data-account-sheet]');
  await sheet.locator('[data-acc-form]').waitFor();
  return sheet;
}

test('manual top-up: faulty fields focused, a refused picture not sent, the receipt uploaded at once, one POST for a double submit, the amount kept', async () => {
  await session.withPage(async (page) => {
    const sheet = await openSheet(page);
    assert.equal(await sheet.locator('[data-acc-balance]').textContent(), '250');
    await sheet.locator('[data-acc-submit]').click();
    await sheet.locator('.n-err', { hasText: 'اكتب المبلغ اللي هتشحنه' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.name), 'amount');

    await sheet.locator('[data-n-preset="300"]').click();
    assert.equal(await sheet.locator('[data-acc-submit]').textContent(), 'ابعت طلب شحن 300 ج');
    assert.match(await sheet.locator('[data-acc-step="3"] h3').textContent(), /^3\. حوّل 300 ج على$/);
    await sheet.locator('[data-acc-submit]').click();
    await sheet.locator('.n-err', { hasText: 'اكتب الرقم اللي حوّلت منه أو رقم العملية' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.name), 'reference');

    // A picture of a refused type never reaches the service.
    await sheet.locator('input[name="receipt"]').setInputFiles({ name: 'receipt.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
    await sheet.locator('.n-err', { hasText: 'اختار صورة من النوع المطلوب' }).waitFor();
    await sheet.locator('input[name="receipt"]').setInputFiles({ name: 'receipt.png', mimeType: 'image/png', buffer: PNG });
    await sheet.locator('[data-acc-receipt] img').waitFor();
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/account/receipt' })).length, 1);
    const src = await sheet.locator('[data-acc-receipt] img').getAttribute('src');
    assert.match(src, /^http:\/\/127\.0\.0\.1:\d+\/files\/receipts\/[0-9a-f]{36}$/);
    assert.equal((await fetch(src)).headers.get('content-type'), 'image/png');

    await sheet.locator('input[name="reference"]').fill('01098765432');
    await sheet.locator('input[name="coupon"]').fill('bonus50');
    assert.equal(await sheet.locator('input[name="coupon"]').inputValue(), 'BONUS50');
    await sheet.locator('[data-acc-submit]').dblclick();
    await waitToast(page, /^طلب الشحن اتبعت للمراجعة ✓$/);
    const posts = await svc().requestLog({ method: 'POST', path: '/api/v1/account/topup' });
    assert.equal(posts.length, 1);
    assert.equal(posts[0].body.amount, 300);
    assert.equal(posts[0].body.coupon_code, 'BONUS50');
    assert.match(posts[0].body.receipt_url, /\/files\/receipts\//);

    // The requests tab, with the new request on top.
    await sheet.locator('[data-acc-requests]').waitFor();
    assert.equal(await sheet.locator('[data-n-tab="history"]').getAttribute('aria-selected'), 'true');
    assert.match(await sheet.locator('[data-n-tab="history"]').textContent(), /الطلبات \(2\)/);
    assert.match(await sheet.locator('[data-acc-requests] .n-row').first().textContent(), /300 ج · فودافون كاش.*01098765432.*الإيصال.*قيد المراجعة/);
    await screenshot(page, 'money-account-history-1340-light');
    await sheet.locator('[data-n-tab="topup"]').click();
    assert.equal(await sheet.locator('input[name="amount"]').inputValue(), '300');
    assert.equal(await sheet.locator('input[name="reference"]').inputValue(), '');
    assert.equal(await sheet.locator('input[name="coupon"]').inputValue(), '');

    // Approved by the service with the bonus: the balance grows once.
    const { id } = (await svc().apiAs('cafe', 'GET', '/account/subscription')).data.requests[0];
    await hook('/__test/account/review', { id, status: 'approved' });
    await hook('/__test/account/review', { id, status: 'approved' });
    assert.equal(await balanceOf('cafe'), 600);
  });
});

test('bonus code: checked after the amount is there, and a delayed older answer never shows', async () => {
  await session.withPage(async (page) => {
    const sheet = await openSheet(page);
    await sheet.locator('input[name="coupon"]').fill('SAVE25');
    await page.waitForTimeout(600);
    assert.equal((await svc().requestLog({ path: '/api/v1/coupons/validate' })).length, 0, 'no amount yet: not asked');
    await svc().injectFault('POST /coupons/validate', { kind: 'delay', delay: 1500 });
    await sheet.locator('[data-n-preset="500"]').click();
    await svc().waitForRequests({ path: '/api/v1/coupons/validate' }, 1);
    await sheet.locator('input[name="coupon"]').fill('BONUS50');
    await sheet.locator('[data-acc-bonus] .n-banner', { hasText: 'الكوبون BONUS50: هتاخد بونص إضافي +50' }).waitFor();
    await svc().waitForRequests({ path: '/api/v1/coupons/validate' }, 2);
    await page.waitForTimeout(1700);
    assert.equal(await sheet.locator('[data-acc-bonus]').textContent(), 'الكوبون BONUS50: هتاخد بونص إضافي +50');
    const sent = await svc().requestLog({ path: '/api/v1/coupons/validate' });
    assert.deepEqual(sent.map((e) => [e.body.code, e.body.scope, e.body.amount]), [['SAVE25', 'topup', 500], ['BONUS50', 'topup', 500]]);
    await sheet.locator('input[name="coupon"]').fill('');
    assert.equal(await sheet.locator('[data-acc-bonus]').textContent(), '');
  });
});

test('online top-up: 9.99 refused, a window without opener, the wallet route saved, verify unpaid then paid', async () => {
  await session.withPage(async (page) => {
    const sheet = await openSheet(page);
    await sheet.locator('label.n-choice', { hasText: 'فيزا / ميزة' }).click();
    assert.match(await sheet.locator('[data-acc-step="3"]').textContent(), /هتدفع في صفحة دفع آمنة \(وضع الاختبار\) — الرصيد بيتضاف/);
    await sheet.locator('input[name="amount"]').fill('9.99');
    await sheet.locator('[data-acc-submit]').click();
    await sheet.locator('.n-err', { hasText: 'اكتب مبلغ صحيح (أقل حاجة 10 ج)' }).waitFor();
    assert.equal((await svc().requestLog({ path: '/api/v1/account/topup/kashier' })).length, 0);

    await sheet.locator('input[name="amount"]').fill('١٠');
    const [popup] = await Promise.all([page.waitForEvent('popup'), sheet.locator('[data-acc-submit]').click()]);
    await popup.waitForLoadState();
    assert.equal(await popup.evaluate(() => window.opener), null);
    await waitToast(page, /^صفحة الدفع اتفتحت/);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('zl_last_route')), 'money/wallet');
    const [post] = await svc().requestLog({ path: '/api/v1/account/topup/kashier' });
    assert.equal(post.body.amount, 10);
    assert.equal('coupon_code' in post.body, false, 'an empty code is never sent');

    await sheet.locator('[data-acc-verify-btn]').click();
    await waitToast(page, /^الدفع لسه ما اتأكدش/);
    assert.equal(await balanceOf('cafe'), 250);

    // Paid on the payment page (outside the application), then verified from the sheet.
    const payUrl = new URL(popup.url());
    await popup.close();
    const paid = await fetch(`${svc().url}${payUrl.pathname}/pay${payUrl.search}`, { method: 'POST', redirect: 'manual' });
    assert.equal(paid.status, 303);
    await sheet.locator('[data-acc-verify-btn]').click();
    await waitToast(page, /^الدفع اتأكد والرصيد اتضاف ✓ \(الرصيد: 260 ج\)$/);
    await page.waitForFunction(() => document.querySelector('[data-acc-balance]')?.textContent === '260');
    assert.equal(await sheet.locator('[data-acc-verify-btn]').count(), 0);
    assert.equal(await page.evaluate(() => window._zlAppCtx && document.querySelector('[data-acc-balance]').textContent), '260');
    assert.equal(await balanceOf('cafe'), 260);
  });
});

test('blocked window: the page goes to the payment page; paying there comes back, verifies once and credits once', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.open = () => null;
    });
    const sheet = await openSheet(page);
    await sheet.locator('label.n-choice', { hasText: 'فيزا / ميزة' }).click();
    await sheet.locator('input[name="amount"]').fill('50');
    await sheet.locator('[data-acc-submit]').click();
    await page.waitForURL(/\/pay\/kashier\//);
    await page.locator('[data-pay="pay"]').click();
    await page.waitForURL(/#money\/wallet$/);
    await waitToast(page, /^تم تأكيد الدفع عبر كاشير وشحن الرصيد \(300 ج\.م\) ✓$/);
    const again = page.locator('[data-account-sheet]');
    await again.locator('[data-acc-requests]').waitFor();
    assert.equal(await again.locator('[data-n-tab="history"]').getAttribute('aria-selected'), 'true');
    assert.equal(new URL(page.url()).search, '');
    await page.reload();
    await page.locator('.n-view [data-money-view="wallet"]').waitFor();
    await page.waitForTimeout(300);
    assert.equal((await svc().requestLog({ path: /\/account\/topup\/\d+\/verify$/ })).length, 1);
    assert.equal(await balanceOf('cafe'), 300);
  });
});

test('a forged return: status and amount in the address are ignored; the unpaid verify warns and the balance stays', async () => {
  const { id } = (await svc().apiAs('cafe', 'POST', '/account/topup/kashier', { amount: 20 })).data;
  await session.withPage(async (page) => {
    await svc().signIn(page, 'cafe', { query: { kashier_topup: String(id), status: 'paid', paid: 'true', amount: '5000' } });
    await waitToast(page, /^لم يكتمل الدفع بعد/);
    const sheet = page.locator('[data-account-sheet]');
    await sheet.locator('[data-acc-form]').waitFor();
    assert.equal(await sheet.locator('[data-n-tab="topup"]').getAttribute('aria-selected'), 'true');
    assert.equal(await balanceOf('cafe'), 250);
  });
  // Another account's payment is not found.
  const other = await fetch(`${svc().url}/api/v1/account/topup/${id}/verify`, { headers: { authorization: `Bearer ${await svc().tokenFor('hotel')}` } });
  assert.equal(other.status, 404);
});

test('inside the desktop host the payment page is a link, and no window is asked for', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__ZELLAMO_DESKTOP__ = { notify() {}, getInfo: () => Promise.resolve({}), getConfig: () => Promise.resolve({}) };
      window.__opened = 0;
      window.open = () => {
        window.__opened += 1;
        return null;
      };
    });
    const sheet = await openSheet(page);
    await sheet.locator('label.n-choice', { hasText: 'فيزا / ميزة' }).click();
    await sheet.locator('input[name="amount"]').fill('25');
    await sheet.locator('[data-acc-submit]').click();
    const link = sheet.locator('[data-acc-link] a');
    await link.waitFor();
    assert.match(await link.getAttribute('href'), /^http:\/\/127\.0\.0\.1:\d+\/pay\/kashier\/\d+\?t=[0-9a-f]+$/);
    assert.equal(await link.getAttribute('target'), '_blank');
    assert.equal(await page.evaluate(() => window.__opened), 0);
    assert.ok(!(await toasts(page)).some((t) => t.startsWith('صفحة الدفع اتفتحت')));
    assert.ok(page.url().includes('#money/wallet'));
  });
});

test('uncertain writes: an applied top-up answered 500 and an online one whose answer breaks off are sent once, reload and warn; no payment page opens', async () => {
  await session.withPage(async (page) => {
    const sheet = await openSheet(page);
    await svc().injectFault('POST /account/topup', { kind: 'apply-then-500' });
    await sheet.locator('input[name="amount"]').fill('150');
    await sheet.locator('input[name="reference"]').fill('REF-1');
    await sheet.locator('[data-acc-submit]').click();
    await waitToast(page, /راجع آخر تحديث قبل ما تكرر العملية\.$/);
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/account/topup' })).length, 1);
    assert.equal(await sheet.locator('input[name="reference"]').inputValue(), 'REF-1', 'the form stays as it was');

    // The connection goes once the answer has begun (Chromium itself sends a POST again when a
    // reused connection closes with no answer at all, which would hide what the page does).
    await svc().injectFault('POST /account/topup/kashier', { kind: 'break-off' });
    page.on('popup', () => assert.fail('no payment page after an uncertain start'));
    await sheet.locator('label.n-choice', { hasText: 'فيزا / ميزة' }).click();
    await sheet.locator('[data-acc-submit]').click();
    await page.waitForFunction(() => window.__toasts.filter((t) => t.endsWith('راجع آخر تحديث قبل ما تكرر العملية.')).length === 2);
    assert.equal((await svc().requestLog({ method: 'POST', path: '/api/v1/account/topup/kashier' })).length, 1);
    assert.equal(await sheet.locator('[data-acc-verify-btn]').count(), 0);
  });
});

test('script addresses open nothing: a payment page and receipts with javascript: addresses', async () => {
  await hook('/__test/account/session-url', { url: 'javascript:window.__hit=1' });
  await session.withPage(async (page) => {
    let popups = 0;
    page.on('popup', () => {
      popups += 1;
    });
    const sheet = await openSheet(page);
    await sheet.locator('label.n-choice', { hasText: 'فيزا / ميزة' }).click();
    await sheet.locator('input[name="amount"]').fill('30');
    await sheet.locator('[data-acc-submit]').click();
    await waitToast(page, /^تعذر فتح صفحة الدفع$/);
    assert.equal(popups, 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.equal(await sheet.locator('[data-acc-verify-btn]').count(), 0);
    assert.equal(await sheet.locator('[data-acc-link] a').count(), 0);
  });
  await session.withPage(async (page) => {
    await svc().signIn(page, 'hostile', { hash: 'money/wallet' });
    await page.locator('.n-view [data-money-requests]').waitFor();
    assert.equal(await page.locator('.n-view [data-money-requests] a').count(), 0, 'no receipt link for a script address');
  });
});
