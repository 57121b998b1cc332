// The prices view's sheets in Chromium through the shell against the stand-in: a new package
// from a quick template, the venue's default speed applied or not, the selling price from the
// detail sheet, refusals that keep the sheet, and uncertain writes that are never repeated.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { openPrices, tickets, sheet, sheetGone, toastText } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const NEW = 'سعر جديد';
const SPEED = 'السرعة الافتراضية للمكان';
const PRICE = 'تحديد سعر البيع للعميل';
const formError = (top) => top.locator('.n-form-err').textContent();

async function openNewPackage(page) {
  await page.click('.n-page-actions [data-n-action="new-package"]');
  return sheet(page, NEW);
}

test('a package made from the data template with no name is sent as the template says and shows at stock 0', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    const top = await openNewPackage(page);
    assert.equal(await top.locator('[data-zl-tpl="2h"]').getAttribute('aria-pressed'), 'true');
    assert.match(await top.locator('.n-btk').textContent(), /ساعتين · من أول دخول · سرعة 10 ميجا/);
    await top.locator('[data-zl-tpl="gb"]').click();
    assert.equal(await top.locator('input[name="price"]').inputValue(), '30');
    const preview = await top.locator('.n-btk').textContent();
    assert.match(preview, /5\s*جيجا/);
    assert.match(preview, /بالجيجات · لما الكمية تخلص/);
    assert.match(await top.locator('[data-zl-summary]').textContent(), /النظام: بالجيجات/);
    await top.locator('[data-zl-adv]').click();
    assert.equal(await top.locator('[data-zl-duration]').isHidden(), true, 'a data package has no duration to type');
    assert.equal(await top.locator('[data-zl-quota]').isVisible(), true);
    await screenshot(page, 'cards-prices-new-package-1340');
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, NEW);
    await toastText(page, 'الباقة اتضافت للكاشير ✓');

    const [post] = await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' });
    const { request_id: id, ...sent } = post.body;
    assert.deepEqual(sent, { name: 'باقة بالجيجات', limit_type: 'quota', down_mbps: 10, up_mbps: 4, duration_value: 1, duration_unit: 'day', quota_mb: 5120, price: 30 });
    assert.match(id, /^pkg-.{8,}/);
    await page.waitForFunction(() => [...document.querySelectorAll('.n-view .n-pk-name')].some((n) => n.textContent === 'باقة بالجيجات'));
    const made = (await tickets(page)).filter((t) => t.name === 'باقة بالجيجات');
    assert.equal(made.length, 1);
    assert.deepEqual([made[0].stock, made[0].tone, made[0].out, made[0].price], ['خلص', 'n-t-bad', true, '30 ج']);
  });
});

test('the new-package form: a custom speed and a typed name are sent; bad entries are refused before sending', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    const top = await openNewPackage(page);
    await top.locator('input[name="price"]').fill('');
    await top.locator('button[data-n-action="save"]').click();
    assert.equal(await top.locator('.n-err').first().textContent(), 'اكتب السعر');
    await top.locator('input[name="price"]').fill('-4');
    await top.locator('button[data-n-action="save"]').click();
    assert.equal(await top.locator('.n-err').first().textContent(), 'اكتب السعر');
    await top.locator('[data-n-preset="20"]').click();
    // A duration of 0 opens the advanced panel to show where the problem is.
    await top.locator('[data-zl-adv]').click();
    await top.locator('input[name="duration_value"]').fill('0');
    await top.locator('[data-zl-adv]').click();
    await top.locator('button[data-n-action="save"]').click();
    assert.equal(await top.locator('[data-zl-adv]').getAttribute('aria-expanded'), 'true');
    assert.equal(await top.locator('[data-zl-duration] .n-err').textContent(), 'اكتب المدة');
    assert.equal((await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' })).length, 0);

    await top.locator('input[name="duration_value"]').fill('٣');
    await top.locator('.n-chip[data-n-chip="custom"]').click();
    await top.locator('input[name="down_mbps"]').fill('12');
    await top.locator('input[name="up_mbps"]').fill('5');
    await top.locator('label:has(input[name="limit_type"][value="uptime"])').click();
    await top.locator('input[name="name"]').fill('باقة الطلبة');
    assert.match(await top.locator('[data-zl-summary]').textContent(), /السرعة: 12\/5 ميجا · النظام: بساعات الاتصال/);
    assert.match(await top.locator('.n-btk').textContent(), /باقة الطلبة · وهو متصل بس · سرعة 12 ميجا/);
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, NEW);
    const [post] = await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' });
    delete post.body.request_id;
    assert.deepEqual(post.body, { name: 'باقة الطلبة', limit_type: 'uptime', down_mbps: 12, up_mbps: 5, duration_value: 3, duration_unit: 'hour', quota_mb: 0, price: 20 });
  }, { width: 390, height: 844, isMobile: true, hasTouch: true });
});

test('a refused save keeps the sheet open with the service message and sends nothing more', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    let top = await openNewPackage(page);
    await session.svc.injectFault('POST /packages', { kind: 'status', status: 400, error: 'فيه باقة بنفس الاسم', code: 'DUPLICATE' });
    await top.locator('button[data-n-action="save"]').click();
    await top.locator('.n-form-err').waitFor();
    assert.equal(await formError(top), 'فيه باقة بنفس الاسم');
    assert.equal(await top.locator('button[data-n-action="save"]').isEnabled(), true);
    assert.equal((await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' })).length, 1);

    // Nothing was typed: the sheet closes without asking to discard anything.
    await top.locator('.n-ib-close').click();
    await sheetGone(page, NEW);
    assert.equal(await page.locator('.n-dialog').count(), 0);
    await page.locator('.n-view [data-n-action="package"]').first().click();
    await sheet(page, 'ساعة واحدة');
    await page.locator('.n-sheet [data-n-action="edit-price"]').click();
    top = await sheet(page, PRICE);
    await session.svc.injectFault('PUT /packages/:srvid/price', { kind: 'status', status: 409, error: 'السعر ده أقل من تكلفة الكارت' });
    await top.locator('input[name="price"]').fill('2');
    await top.locator('button[data-n-action="save"]').click();
    await top.locator('.n-form-err').waitFor();
    assert.equal(await formError(top), 'السعر ده أقل من تكلفة الكارت');
    assert.equal((await tickets(page))[0].price, '5 ج', 'the list keeps the old price');
  });
});

test('the default speed: applied to every package, or kept for new ones only', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    assert.match(await page.locator('.n-view .n-row-t').first().textContent(), /السرعة الافتراضية للمكان: سريعة \(10 ميجا\)/);
    await page.click('.n-view [data-n-action="speed"]');
    let top = await sheet(page, SPEED);
    await top.locator('.n-ib-close').click();
    await sheetGone(page, SPEED);
    assert.equal(await page.locator('.n-dialog').count(), 0, 'an untouched sheet closes without asking');
    await page.click('.n-view [data-n-action="speed"]');
    top = await sheet(page, SPEED);
    assert.equal(await top.locator('input[name="preset"][value="fast"]').isChecked(), true);
    assert.equal(await top.locator('[data-zl-custom]').isHidden(), true);
    assert.equal(await top.locator('input[name="apply_to_existing"]').isChecked(), true);
    await top.locator('label:has(input[name="preset"][value="turbo"])').click();
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, SPEED);
    await toastText(page, 'تم تحديث السرعة لـ 25 ميجا وتطبيقها على 4 باقة ✓');
    await page.waitForFunction(() => [...document.querySelectorAll('.n-view .n-pk-sp')].every((s) => s.textContent === '25 ميجا تحميل · 10 ميجا رفع'));
    assert.match(await page.locator('.n-view .n-row-t').first().textContent(), /فائقة \(25 ميجا\)/);

    await page.click('.n-view [data-n-action="speed"]');
    top = await sheet(page, SPEED);
    await top.locator('label:has(input[name="preset"][value="custom"])').click();
    assert.equal(await top.locator('[data-zl-custom]').isVisible(), true);
    await top.locator('input[name="down_mbps"]').fill('1001');
    await top.locator('button[data-n-action="save"]').click();
    assert.equal(await top.locator('[data-zl-custom] .n-err').first().textContent(), 'اكتب سرعة تحميل بين 1 و 1000');
    await top.locator('input[name="down_mbps"]').fill('7');
    await top.locator('input[name="up_mbps"]').fill('3');
    await top.locator('.n-switch-cell').click();
    assert.equal(await top.locator('input[name="apply_to_existing"]').isChecked(), false);
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, SPEED);
    await toastText(page, 'تم حفظ السرعة الافتراضية (7 ميجا) ✓');
    await page.waitForFunction(() => /^السرعة الافتراضية للمكان: 7 ميجا$/.test(document.querySelector('.n-view .n-row-t')?.textContent || ''));
    assert.ok((await tickets(page)).every((t) => t.speed === '25 ميجا تحميل · 10 ميجا رفع'), 'existing packages keep their speed');
    const puts = await session.svc.requestLog({ method: 'PUT', path: '/api/v1/me/default-speed' });
    assert.deepEqual(puts.map((p) => p.body), [
      { preset: 'turbo', down_mbps: 25, up_mbps: 10, apply_to_existing: true },
      { preset: 'custom', down_mbps: 7, up_mbps: 3, apply_to_existing: false },
    ]);

    // A new package now takes 7 ميجا unless told otherwise.
    const sheetNew = await openNewPackage(page);
    assert.match(await sheetNew.locator('[data-zl-summary]').textContent(), /السرعة: 7\/3 ميجا/);
  });
});

test('the selling price from the detail sheet: prefilled, estimated, checked, saved into the list', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    await page.locator('.n-view [data-n-action="package"]', { hasText: 'يوم كامل' }).click();
    let top = await sheet(page, 'يوم كامل');
    assert.equal(await top.locator('.n-ph-d p').textContent(), 'من أول دخول');
    const rows = await top.locator('.n-sum').allTextContents();
    assert.deepEqual(rows, ['السعر للعميل15 ج', 'المخزون12 كارت', 'السرعة8 ميجا تحميل · 2 ميجا رفع']);
    await screenshot(page, 'cards-prices-details-1340');
    await top.locator('[data-n-action="edit-price"]').click();
    await sheetGone(page, 'يوم كامل');
    top = await sheet(page, PRICE);
    assert.equal(await top.locator('.n-ph-d p').textContent(), 'يوم كامل · كل كارت يتباع أو يتفعّل من دفعات الـ PDF هيتحسب بالسعر ده');
    assert.equal(await top.locator('input[name="price"]').inputValue(), '15');
    assert.equal(await top.locator('input[name="name"]').inputValue(), 'يوم كامل');
    assert.equal(await top.locator('[data-zl-estimate] b').textContent(), '1,500 ج');
    await top.locator('input[name="price"]').fill('100001');
    await top.locator('button[data-n-action="save"]').click();
    assert.equal(await top.locator('.n-err').textContent(), 'اكتب سعر بيع صالح (0 أو أكبر)');
    await top.locator('input[name="price"]').fill('١٧٫٥');
    assert.equal(await top.locator('[data-zl-estimate] b').textContent(), '1,750 ج');
    await top.locator('input[name="name"]').fill('يوم كامل VIP');
    await screenshot(page, 'cards-prices-sell-price-1340');
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, PRICE);
    await toastText(page, 'تم تحديث سعر البيع إلى 17.5 ج ✓');
    const edited = (await tickets(page)).find((t) => t.name === 'يوم كامل VIP');
    assert.equal(edited?.price, '17.5 ج');
    const puts = await session.svc.requestLog({ method: 'PUT', path: /^\/api\/v1\/packages\/\d+\/price$/ });
    assert.deepEqual(puts.map((p) => p.body), [{ price: 17.5, name: 'يوم كامل VIP' }]);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset?.nAction), 'package', 'focus returns to the ticket');
  }, { theme: 'dark' });
});

// Each write whose answer is lost or is a service failure after it took effect: one request,
// a reload of the packages, a warning to look before repeating, and the sheet kept open.
const WRITES = [
  {
    what: 'new package', route: 'POST /packages', path: '/api/v1/packages', title: NEW,
    open: async (page) => openNewPackage(page),
    fill: async (top) => top.locator('input[name="name"]').fill('باقة الليل'),
    applied: (list) => list.some((t) => t.name === 'باقة الليل'),
  },
  {
    what: 'selling price', route: 'PUT /packages/:srvid/price', path: /^\/api\/v1\/packages\/\d+\/price$/, title: PRICE,
    open: async (page) => {
      await page.locator('.n-view [data-n-action="package"]').first().click();
      await sheet(page, 'ساعة واحدة');
      await page.locator('.n-sheet [data-n-action="edit-price"]').click();
      return sheet(page, PRICE);
    },
    fill: async (top) => top.locator('input[name="price"]').fill('9'),
    applied: (list) => list[0].price === '9 ج',
  },
  {
    what: 'default speed', route: 'PUT /me/default-speed', path: '/api/v1/me/default-speed', title: SPEED,
    open: async (page) => {
      await page.click('.n-view [data-n-action="speed"]');
      return sheet(page, SPEED);
    },
    fill: async (top) => top.locator('label:has(input[name="preset"][value="eco"])').click(),
    applied: (list) => list.every((t) => t.speed === '5 ميجا تحميل · 2 ميجا رفع'),
  },
];

for (const kind of ['apply-then-500', 'break-off']) {
  test(`uncertain writes (${kind}): one request, the packages reloaded, a warning, never repeated`, async () => {
    for (const write of WRITES) {
      await session.svc.reset();
      await session.withPage(async (page) => {
        await openPrices(session.svc, page);
        const top = await write.open(page);
        await write.fill(top);
        await session.svc.injectFault(write.route, { kind });
        const since = (await session.svc.requestLog({})).at(-1).seq;
        await top.locator('button[data-n-action="save"]').click();
        await top.locator('.n-form-err').waitFor();
        assert.match(await formError(top), /راجع آخر تحديث قبل ما تكرر العملية/, write.what);
        const reloads = await session.svc.waitForRequests({ method: 'GET', path: '/api/v1/me', since }, 1);
        assert.ok(reloads.length >= 1, `${write.what}: the packages are reloaded`);
        await page.waitForTimeout(300);
        assert.equal((await session.svc.requestLog({ method: write.route.split(' ')[0], path: write.path })).length, 1, `${write.what}: sent once`);
        assert.equal(await top.isVisible(), true, `${write.what}: the sheet stays`);
        const list = await tickets(page);
        assert.equal(write.applied(list), kind === 'apply-then-500', `${write.what}: the list shows what the service holds`);
      });
    }
  });
}

test('a new package is made once: a repeated save after an unconfirmed one, and a session.browser re-send, carry the same request id', async () => {
  await session.withPage(async (page) => {
    await openPrices(session.svc, page);
    const before = session.svc.store.packages.length;
    let top = await openNewPackage(page);
    await top.locator('input[name="name"]').fill('باقة الفجر');
    await session.svc.injectFault('POST /packages', { kind: 'apply-then-500' });
    await top.locator('button[data-n-action="save"]').click();
    await top.locator('.n-form-err').waitFor();
    // The user saves again after the warning: the service answers the package it made.
    await top.locator('button[data-n-action="save"]').click();
    await sheetGone(page, NEW);
    await toastText(page, 'الباقة اتضافت للكاشير ✓');
    let posts = await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' });
    assert.equal(posts.length, 2);
    assert.equal(posts[0].body.request_id, posts[1].body.request_id);
    assert.equal(session.svc.store.packages.length, before + 1);

    // A connection that breaks after the write: Chromium sends the POST again by itself when
    // the connection was a reused one (the copy then finds the package); otherwise the page
    // warns, and the user's second save finds it.
    top = await openNewPackage(page);
    await top.locator('input[name="name"]').fill('باقة الضهر');
    await session.svc.injectFault('POST /packages', { kind: 'apply-then-drop' });
    await top.locator('button[data-n-action="save"]').click();
    await page.waitForFunction((title) => {
      const open = [...document.querySelectorAll('.n-ov .n-layer:not(.n-closing) .n-sheet')].find((el) => el.querySelector('h2')?.textContent === title);
      return !open || !!open.querySelector('.n-form-err');
    }, NEW);
    if (await top.isVisible()) {
      assert.match(await formError(top), /راجع آخر تحديث قبل ما تكرر العملية/);
      await top.locator('button[data-n-action="save"]').click();
    }
    await sheetGone(page, NEW);
    posts = (await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' })).slice(2);
    assert.ok(posts.length >= 1 && posts.every((p) => p.body.request_id === posts[0].body.request_id), 'every copy carries one id');
    assert.notEqual(posts[0].body.request_id, (await session.svc.requestLog({ method: 'POST', path: '/api/v1/packages' }))[0].body.request_id, 'a new package gets a new id');
    assert.equal(session.svc.store.packages.filter((p) => p.name === 'باقة الضهر').length, 1);
    await page.waitForFunction(() => [...document.querySelectorAll('.n-view [data-zl-prices] [data-n-action="package"]')]
      .filter((el) => /باقة الضهر|باقة الفجر/.test(el.textContent)).length >= 2);
    assert.equal((await tickets(page)).filter((t) => t.name === 'باقة الضهر' || t.name === 'باقة الفجر').length, 2);
  });
});
