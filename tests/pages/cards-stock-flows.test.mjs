// The ready-cards view and its generation sheets in Chromium through the shell against the
// stand-in: buying a bundle batch (balance, stock and batch list follow), the page's quote
// against the service's charge for every seed bundle, coupons, the service's refusal of a
// balance spent elsewhere, uncertain generations that are never repeated by themselves and a
// second submit that finds the first batch, one request per double click, package generation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { sheet, sheetGone, toastText } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const PREPARE = 'جهّز كروت';
const UNCERTAIN = 'نتيجة التجهيز مش مؤكدة. راجع الدفعات والرصيد قبل ما تغيّر البيانات أو تعيد الطلب.';
const GENERATE = '/api/v1/bundles/generate';

const owner = (username) => session.svc.store.accounts.find((a) => a.username === username);
const srvidOf = (username, name) => session.svc.store.packages.find((p) => p.owner_id === owner(username).id && p.name === name).srvid;
const ordersOf = (username) => session.svc.store.bundleOrders.filter((o) => o.owner_id === owner(username).id);
const money = (text) => Number(String(text).replace(/[^\d.-]/g, ''));

async function openStock(page, username = 'cafe') {
  await session.svc.signIn(page, username, { hash: 'cards' });
  await page.locator('.n-view [data-zl-bundles], .n-view .n-shelf').first().waitFor();
  await page.waitForFunction(() => !document.querySelector('.n-view .n-loading'));
}

const viewFacts = (page) => page.evaluate(() => ({
  balance: document.querySelector('.n-view [data-zl-wallet] .n-sum b')?.textContent ?? null,
  shelf: [...document.querySelectorAll('.n-view .n-shelf-i')].map((el) => [el.querySelector('b').textContent, el.querySelector('.n-shelf-d').textContent, el.getAttribute('aria-label')]),
  bundles: [...document.querySelectorAll('.n-view [data-zl-bundles] .n-tk')].map((el) => [el.querySelector('.n-bt-name').textContent, el.querySelector('.n-tk-p').textContent, el.querySelector('.n-tag').textContent]),
  batches: [...document.querySelectorAll('.n-view [data-zl-batches] .n-row-t')].map((el) => el.textContent),
  bars: document.querySelector('.n-view .n-bars')?.getAttribute('aria-label') ?? null,
}));

async function bundleSheet(page, id) {
  await page.locator(`.n-view [data-n-action="stock-bundle"][data-n-id="${id}"]`).click();
  return sheet(page, PREPARE);
}

async function setTarget(top, srvid) {
  await top.locator('select[name="srvid"]').evaluate((select, value) => {
    select.value = String(value);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }, srvid);
}

const footerTotal = (top) => top.locator('[data-zl-total] .n-sumfoot b').textContent();
const submit = (top) => top.locator('button[data-n-action="save"]').click();
const formError = (top) => top.locator('.n-form-err').textContent();

// The detail sheet of a new batch opens over the page once the bundle sheet has gone.
async function generated(page, count) {
  const qty = count.toLocaleString('en-US');
  await sheetGone(page, PREPARE);
  const text = await toastText(page, `${qty} كارت جاهزين`);
  await sheet(page, `${qty} كارت جاهزين`);
  await page.keyboard.press('Escape');
  await sheetGone(page, `${qty} كارت جاهزين`);
  return text;
}

test('the view at 390 and 1340 px, light and dark: shelf, catalogue with balance, batches and the sales week', async () => {
  for (const [width, theme] of [[1340, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openStock(page);
      const v = await viewFacts(page);
      assert.equal(v.balance, '250 ج');
      assert.deepEqual(v.shelf, [
        ['ساعة واحدة', '120 · كارت جاهز', 'ساعة واحدة، 120 كارت جاهز'],
        ['يوم كامل', '12 · قرب يخلص', 'يوم كامل، 12 كارت جاهز'],
        ['أسبوع', '45 · كارت جاهز', 'أسبوع، 45 كارت جاهز'],
        ['باقة 5 جيجا', '0 · خلص', 'باقة 5 جيجا، 0 كارت جاهز'],
      ]);
      assert.deepEqual(v.bundles, [
        ['كروت ساعة — 1000 كارت', '300 ج', 'خصم لحد 10%'],
        ['كروت يوم — 500 كارت', '450 ج', 'خصم لحد 7%'],
        ['كروت بيانات 5 جيجا', '400 ج', 'تجهيز'],
      ]);
      assert.equal(v.batches.length, 3);
      assert.match(v.bars, /^عدد الكروت المباعة في الكاشير آخر أسبوع: .+ 45، .+ 28$/);
      await screenshot(page, `cards-stock-${width}-${theme}`);
    }, { width, theme });
  }
});

test('buying a bundle batch: the request, the batch, the new balance and the stock', async () => {
  await session.withPage(async (page) => {
    await openStock(page);
    const top = await bundleSheet(page, 1);
    assert.equal(await top.locator('input[name="qty"]').inputValue(), '1000');
    assert.equal(await top.locator('[data-zl-quote]').textContent(), 'قيمة الكروت بسعر الكاشير5,000 جرصيدك بعد الخصم-50 ج');
    assert.match(await top.locator('.n-pv-pane .n-banner').textContent(), /الرصيد والآجل مش كفاية\./);
    assert.equal(await top.locator('button[data-n-action="save"]').isDisabled(), true, 'not enough balance and no earlier request');
    await top.locator('[data-n-preset="100"]').click();
    await top.locator('input[name="qty"]').fill('150');
    assert.equal(await footerTotal(top), '45 ج');
    assert.equal(await top.locator('button[data-n-action="save"]').isDisabled(), false);
    await screenshot(page, 'cards-stock-bundle-sheet-1340');
    await submit(top);
    const toast = await generated(page, 150);
    const [post] = await session.svc.requestLog({ method: 'POST', path: GENERATE });
    const { request_id: id, ...body } = post.body;
    assert.deepEqual(body, { bundle_id: 1, srvid: srvidOf('cafe', 'ساعة واحدة'), qty: 150, quota_mb: 0 });
    assert.match(id, /^app_[0-9a-z]+_[0-9a-z]{10}$/);
    const made = ordersOf('cafe').at(-1);
    assert.equal(toast.trim(), `150 كارت جاهزين · مجموعة ${made.series}`);
    await page.waitForFunction(() => document.querySelector('.n-view [data-zl-wallet] .n-sum b')?.textContent === '205 ج');
    const v = await viewFacts(page);
    assert.equal(v.shelf[0][1], '270 · كارت جاهز');
    assert.equal(v.batches[0], '150 كارت «كروت ساعة — 1000 كارت»');
    assert.equal(owner('cafe').balance, 205);
  });
});

test('the quote in the sheet is what the service charges, for every seed bundle, with and without a coupon', async () => {
  await session.withPage(async (page) => {
    await openStock(page, 'reseller');
    assert.deepEqual((await viewFacts(page)).bundles.map((b) => b[1]), ['270 ج', '0 ج', '360 ج']);
    assert.match(await page.locator('.n-view [data-zl-wallet]').textContent(), /حد الآجل100 ج/);
    const cases = [
      // bundle, package, quantity, quota (when editable), coupon
      [1, 'ساعة واحدة', 100, null, null],
      [1, 'يوم كامل', 150, null, null],
      [2, 'أسبوع', 1000, null, null],
      [3, 'ساعة واحدة', 10, 5420, null],
      [3, 'أسبوع', 20, 5420, 'nile10'],
      [1, 'ساعة واحدة', 200, null, 'SAVE25'],
    ];
    for (const [bundle, name, qty, quota, coupon] of cases) {
      const top = await bundleSheet(page, bundle);
      await setTarget(top, srvidOf('reseller', name));
      await top.locator('input[name="qty"]').fill(String(qty));
      if (quota !== null) await top.locator('input[name="quota_mb"]').fill(String(quota));
      if (coupon) {
        const full = await footerTotal(top);
        await top.locator('input[name="coupon_code"]').fill(coupon);
        await top.locator('[data-zl-coupon]').click();
        await page.waitForFunction(() => /الخصم اتطبّق/.test(document.querySelector('[data-zl-coupon-status]')?.textContent || ''));
        assert.ok(money(await footerTotal(top)) < money(full), `${coupon} lowers the total`);
      }
      const shown = money(await footerTotal(top));
      const count = ordersOf('reseller').length;
      await submit(top);
      await generated(page, qty);
      assert.equal(ordersOf('reseller').length, count + 1);
      assert.equal(ordersOf('reseller').at(-1).total_price, shown, `bundle ${bundle} into ${name}, ${qty} cards${coupon ? ` with ${coupon}` : ''}`);
    }
    // 300 − (27 + 32.4 + 0 + 36.6 + 65.88 + 29)
    assert.equal(owner('reseller').balance, 109.12);
  });
});

test('a coupon is dropped when the form changes and then not sent; a bad code shows the service text', async () => {
  await session.withPage(async (page) => {
    await openStock(page);
    const top = await bundleSheet(page, 1);
    await top.locator('input[name="qty"]').fill('150');
    const status = top.locator('[data-zl-coupon-status]');
    await top.locator('[data-zl-coupon]').click();
    assert.equal(await status.textContent(), 'اكتب كود الخصم الأول');
    await top.locator('input[name="coupon_code"]').fill('٥OLD5'.slice(1));
    await top.locator('[data-zl-coupon]').click();
    await page.waitForFunction(() => document.querySelector('[data-zl-coupon-status]')?.textContent === 'الكود ده انتهى');
    await top.locator('input[name="coupon_code"]').fill('nile10');
    await top.locator('[data-zl-coupon]').click();
    await page.waitForFunction(() => document.querySelector('[data-zl-coupon-status]')?.textContent === 'الخصم اتطبّق: 4.5 ج');
    assert.equal(await footerTotal(top), '40.5 ج');
    assert.match(await top.locator('[data-zl-quote]').textContent(), /رصيدك بعد الخصم209.5 ج/);
    await top.locator('input[name="qty"]').fill('200');
    assert.equal(await status.textContent(), '');
    assert.equal(await footerTotal(top), '60 ج', 'the full price again');
    const [check] = await session.svc.requestLog({ method: 'POST', path: '/api/v1/coupons/validate', since: 0 }).then((l) => l.filter((e) => e.body.code === 'NILE10'));
    assert.deepEqual(check.body, { code: 'NILE10', scope: 'bundles', amount: 45 });
    // The code still typed but no longer applied: the service charges the price shown.
    await submit(top);
    await generated(page, 200);
    const [post] = await session.svc.requestLog({ method: 'POST', path: GENERATE });
    assert.equal('coupon_code' in post.body, false, 'a code not applied to these figures is not sent');
    assert.equal(ordersOf('cafe').at(-1).total_price, 60);
  });
});

test('a balance spent elsewhere: the service refuses, the sheet shows its text, nothing is charged', async () => {
  await session.withPage(async (page) => {
    await openStock(page);
    const top = await bundleSheet(page, 1);
    await top.locator('input[name="qty"]').fill('500');
    assert.equal(await footerTotal(top), '150 ج');
    // Another device of the same venue buys first.
    const token = await session.svc.tokenFor('cafe');
    const other = await fetch(`${session.svc.url}${GENERATE}`, {
      method: 'POST',
      headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
      body: JSON.stringify({ bundle_id: 1, srvid: srvidOf('cafe', 'ساعة واحدة'), qty: 700, quota_mb: 0 }),
    });
    assert.equal(other.status, 200);
    const count = ordersOf('cafe').length;
    await submit(top);
    await top.locator('.n-form-err').waitFor();
    assert.equal(await formError(top), 'الرصيد والآجل مش كفاية للدفعة دي');
    assert.equal(owner('cafe').balance, 40);
    assert.equal(ordersOf('cafe').length, count);
    // The refusal is not remembered: the form can change and go again with a new id.
    await top.locator('input[name="qty"]').fill('100');
    await submit(top);
    await generated(page, 100);
    const ids = (await session.svc.requestLog({ method: 'POST', path: GENERATE })).map((e) => e.body.request_id).filter(Boolean);
    assert.equal(new Set(ids).size, 2);
    assert.equal(owner('cafe').balance, 10);
  });
});

test('apply-then-500: reload, warn, and the second submit with the same id finds the batch and charges nothing', async () => {
  await session.withPage(async (page) => {
    await openStock(page);
    const top = await bundleSheet(page, 1);
    await top.locator('input[name="qty"]').fill('100');
    await session.svc.injectFault(`POST ${GENERATE}`, { kind: 'apply-then-500' });
    const mark = (await session.svc.requestLog()).at(-1).seq;
    await submit(top);
    await top.locator('.n-form-err').waitFor();
    assert.equal(await formError(top), UNCERTAIN);
    const after = (await session.svc.requestLog({ since: mark })).map((e) => `${e.method} ${e.path}`);
    assert.deepEqual(after.filter((e) => e.startsWith('POST')), [`POST ${GENERATE}`], 'never repeated by itself');
    assert.ok(after.includes('GET /api/v1/bundles') && after.includes('GET /api/v1/me'), 'the affected data is reloaded');
    assert.equal(owner('cafe').balance, 220, 'the first request did take effect');
    await page.waitForFunction(() => document.querySelector('.n-view [data-zl-wallet] .n-sum b')?.textContent === '220 ج');
    const count = ordersOf('cafe').length;

    await submit(top);
    await generated(page, 100);
    const posts = await session.svc.requestLog({ method: 'POST', path: GENERATE });
    assert.equal(posts.length, 2);
    assert.equal(posts[0].body.request_id, posts[1].body.request_id);
    assert.equal(owner('cafe').balance, 220, 'no second charge');
    assert.equal(ordersOf('cafe').length, count, 'no second batch');
  });
});

test('a dropped answer on package generation: warn, then the same id finds the batch', async () => {
  await session.withPage(async (page) => {
    await openStock(page, 'hotel');
    assert.match(await page.locator('.n-view').textContent(), /البيع الفوري وطباعة الكروت PDF من غير أي رسوم/);
    const srvid = srvidOf('hotel', 'يوم كامل');
    await page.locator(`.n-view [data-n-action="stock-package"][data-n-id="${srvid}"]`).click();
    const title = 'تجهيز كروت «يوم كامل»';
    const top = await sheet(page, title);
    assert.equal(await top.locator('button[data-n-action="save"]').textContent(), 'ولّد الكروت الآن');
    await top.locator('[data-n-preset="250"]').click();
    assert.match(await top.locator('[data-zl-pkg-quote]').textContent(), /عدد الكروت250 كارت/);
    const path = `/api/v1/packages/${srvid}/generate`;
    // Chromium itself sends a POST again when its connection drops before any answer (the same
    // body, so the same request id); every attempt loses its answer until the page gives up.
    await session.svc.injectFault(`POST ${path}`, { kind: 'apply-then-drop', times: 20 });
    await submit(top);
    await top.locator('.n-form-err').waitFor();
    assert.equal(await formError(top), UNCERTAIN);
    await session.svc.clearFaults();
    const count = ordersOf('hotel').length;
    await submit(top);
    await sheetGone(page, title);
    const made = ordersOf('hotel').at(-1);
    await toastText(page, `الدفعة جاهزة (${made.series})`);
    await sheet(page, '250 كارت جاهزين');
    const posts = await session.svc.requestLog({ method: 'POST', path });
    assert.ok(posts.length >= 2);
    assert.equal(new Set(posts.map((p) => p.body.request_id)).size, 1);
    assert.match(posts[0].body.request_id, /^zl-pkg-\d+-[0-9a-z]{6}$/);
    assert.equal(ordersOf('hotel').length, count, 'one batch for the two requests');
  });
});

test('a double click sends one request; a package of a bundle account opens the bundle sheet for it', async () => {
  await session.withPage(async (page) => {
    await openStock(page);
    const srvid = srvidOf('cafe', 'يوم كامل');
    await page.locator(`.n-view [data-n-action="stock-package"][data-n-id="${srvid}"]`).click();
    const top = await sheet(page, PREPARE);
    assert.equal(await top.locator('select[name="srvid"]').inputValue(), String(srvid), 'the pressed package is the target');
    await top.locator('input[name="qty"]').fill('100');
    await top.locator('button[data-n-action="save"]').dblclick();
    await generated(page, 100);
    assert.equal((await session.svc.requestLog({ method: 'POST', path: GENERATE })).length, 1);
    assert.equal(owner('cafe').balance, 220);
  });
});

test('a partner: settled in the partnership, the selling price follows the payable amount until typed', async () => {
  await session.withPage(async (page) => {
    await openStock(page, 'partner');
    assert.equal((await viewFacts(page)).balance, null, 'no balance for an exempt account');
    const top = await bundleSheet(page, 1);
    assert.match(await top.locator('[data-zl-quote]').textContent(), /الحسابفي تصفية الشراكة/);
    const sold = top.locator('input[name="sold_price"]');
    assert.equal(await sold.inputValue(), '300');
    await top.locator('[data-n-preset="2000"]').click();
    assert.equal(await sold.inputValue(), '570', 'follows the tier price');
    await top.locator('[data-n-preset="100"]').click();
    await submit(top);
    await generated(page, 100);
    let [post] = await session.svc.requestLog({ method: 'POST', path: GENERATE });
    assert.equal('sold_price' in post.body, false, 'an untyped selling price is not sent');

    const again = await bundleSheet(page, 1);
    await again.locator('[data-n-preset="100"]').click();
    await again.locator('input[name="sold_price"]').fill('45');
    await again.locator('[data-n-preset="1000"]').click();
    assert.equal(await again.locator('input[name="sold_price"]').inputValue(), '45', 'a typed price stays');
    await submit(again);
    await generated(page, 1000);
    [, post] = await session.svc.requestLog({ method: 'POST', path: GENERATE });
    assert.equal(post.body.sold_price, 45);
    assert.deepEqual([ordersOf('partner').at(-1).sold_price, owner('partner').balance], [45, 1500]);
  });
});

test('the credit limit: balance 10 and credit 50 allow 60 and block 75 before anything is sent', async () => {
  await session.withPage(async (page) => {
    await openStock(page, 'norouters');
    assert.match(await page.locator('.n-view [data-zl-wallet]').textContent(), /رصيد التجهيز10 ج.*حد الآجل50 ج/);
    const top = await bundleSheet(page, 1);
    const save = top.locator('button[data-n-action="save"]');
    await top.locator('input[name="qty"]').fill('250');
    assert.equal(await footerTotal(top), '75 ج');
    assert.equal(await save.isDisabled(), true);
    assert.match(await top.locator('.n-pv-pane').textContent(), /رصيدك بعد الخصم-65 ج.*حد الآجل50 ج.*الرصيد والآجل مش كفاية\./);
    await top.locator('input[name="qty"]').fill('200');
    assert.equal(await save.isDisabled(), false);
    assert.equal(await top.locator('.n-pv-pane .n-banner').count(), 0);
    await submit(top);
    await generated(page, 200);
    assert.equal(owner('norouters').balance, -50);
    assert.equal((await session.svc.requestLog({ method: 'POST', path: GENERATE })).length, 1);
  });
});

test('every state of the view: an empty shelf with its button, a failed source with retry beside the others', async () => {
  session.svc.store.packages = session.svc.store.packages.filter((p) => p.owner_id !== owner('norouters').id);
  await session.svc.injectFault('GET /sales/summary', { kind: 'status', status: 503, error: 'الخدمة مشغولة، جرّب كمان شوية' });
  await session.withPage(async (page) => {
    await openStock(page, 'norouters');
    const text = () => page.locator('.n-view').textContent();
    assert.equal(await page.locator('.n-view .n-error h3').textContent(), 'الخدمة مشغولة، جرّب كمان شوية');
    assert.match(await text(), /مفيش باقات في الكاشير.*ضيف سعر جديد وبعدها جهّز كروت\./);
    assert.match(await text(), /كروت ساعة — 1000 كارت/, 'the catalogue stays');
    assert.equal(await page.locator('.n-view .n-bars').count(), 0);
    await screenshot(page, 'cards-stock-states-390');
    await page.locator('.n-view [data-n-action="stock-retry"]').click();
    await page.waitForFunction(() => !document.querySelector('.n-view .n-error'));
    assert.match(await text(), /لسه مفيش مبيعات في الكاشير/, 'no till sales for this account yet');
    await page.locator('.n-view .n-empty [data-n-action="stock-new-package"]').click();
    await sheet(page, 'سعر جديد');
  }, { width: 390, height: 844, isMobile: true, hasTouch: true });
});
