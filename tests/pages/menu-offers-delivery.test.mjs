// The menu's offers and delivery sub-pages in Chromium through the shell against the
// stand-in: exact settings bodies on a sparse record, the first driver of a network without a
// record, list edits against a list changed meanwhile, the write lock, uncertain writes read
// again and never resent, stored keys that survive every save and never reach the page, the
// SMS test and the notify action that opens once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { sheet, sheetGone, toastText } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const MOBILE = { width: 390, height: 844, isMobile: true, hasTouch: true };
const KEYS = ['sms_password', 'pay_kashier_api_key', 'pay_kashier_secret_key', 'pay_paymob_secret_key', 'pay_paymob_hmac'];

async function openSub(page, username, sub) {
  await session.svc.signIn(page, username, { hash: `menu/${sub}` });
  await page.locator(sub === 'offers' ? '.n-mn-offers' : '.n-mn-delivery').waitFor();
}
const log = (method, path) => session.svc.requestLog({ method, path: `/api/v1${path}` });
const venue = async (network) => (await fetch(`${session.svc.url}/__test/store?collection=venues`).then((r) => r.json())).venues.find((v) => v.network_id === network);
const setSwitch = (page, name, on) => page.$eval(`.n-sheet input[name="${name}"]`, (el, v) => {
  if (el.checked !== v) el.click();
}, on);
const save = (sheetLoc) => sheetLoc.locator('button[data-n-action="save"]').click();

test('loyalty on the sparse record: a fresh read, exactly the stored fields with the loyalty ones, a closing read', async () => {
  await session.withPage(async (page) => {
    await openSub(page, 'hotel', 'offers');
    await page.locator('.n-mn-offers', { hasText: 'تجميع النقط مقفول' }).waitFor();
    const since = (await session.svc.requestLog()).at(-1).seq;
    await page.click('[data-n-action="loyalty"]');
    const s = await sheet(page, 'نقط الولاء');
    await setSwitch(page, 'loyalty_enabled', true);
    await s.locator('input[name="loyalty_point_value"]').fill('0.75');
    await save(s);
    await toastText(page, 'الإعدادات اتحفظت');
    await page.locator('.n-mn-offers', { hasText: 'والنقطة بخصم' }).waitFor();
    const calls = (await session.svc.requestLog({ since })).filter((e) => e.path.startsWith('/api/v1/hotel/31'));
    assert.deepEqual(calls.map((e) => `${e.method} ${e.path}`), ['GET /api/v1/hotel/31', 'PUT /api/v1/hotel/31/settings', 'GET /api/v1/hotel/31']);
    assert.deepEqual(calls[1].body, {
      enabled: true, hotel_code: 'WA7A', reception_phone: '01200000031',
      sms_password: '', pay_kashier_api_key: '', pay_kashier_secret_key: '', pay_paymob_secret_key: '', pay_paymob_hmac: '',
      loyalty_enabled: true, loyalty_egp_per_point: 10, loyalty_point_value: 0.75,
    });
  });
});

test('the café first driver creates its record; a zone renamed meanwhile is refused without a write', async () => {
  await session.withPage(async (page) => {
    await openSub(page, 'cafe', 'delivery');
    await page.locator('.n-mn-delivery', { hasText: 'مفيش طيارين محفوظين' }).waitFor();
    await page.click('[data-n-action="new-driver"]');
    const d = await sheet(page, 'طيار جديد');
    await d.locator('input[name="phone"]').fill('0100');
    await d.locator('input[name="name"]').fill('سيد');
    await save(d);
    await d.locator('text=اكتب رقم موبايل صحيح').waitFor();
    assert.equal((await log('PUT', '/menu-drivers/11')).length, 0);
    await d.locator('input[name="phone"]').fill('01012345678');
    await save(d);
    await toastText(page, 'قائمة الطيارين اتحفظت');
    await page.locator('.n-mn-delivery [data-n-action="driver"]', { hasText: 'سيد' }).waitFor();
    assert.deepEqual((await venue(11)).settings.delivery_drivers, [{ name: 'سيد', phone: '01012345678' }]);
    const settingsPut = await log('PUT', '/hotel/11/settings');
    assert.equal(settingsPut.length, 1);
    assert.deepEqual(settingsPut[0].body.delivery_drivers, [{ name: 'سيد', phone: '01012345678' }]);
  });
  await session.withPage(async (page) => {
    await openSub(page, 'restaurant', 'delivery');
    await page.locator('.n-mn-delivery [data-n-action="zone"]').first().click();
    const z = await sheet(page, 'مدينة نصر');
    await fetch(`${session.svc.url}/__test/venue-settings`, {
      method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'restaurant', network: 21, changes: { delivery_zones: [{ name: 'مدينة نصر ١', fee: 20, min_order: 100 }, { name: 'مصر الجديدة', fee: 30, min_order: 0 }] } }),
    });
    await z.locator('input[name="fee"]').fill('25');
    await save(z);
    await z.locator('text=القائمة اتحدّثت. اقفل وافتح التعديل من جديد.').waitFor();
    assert.equal((await log('PUT', '/hotel/21/settings')).length, 0);
  });
});

test('a held save refuses a second; uncertain writes are sent once and read again', async () => {
  await session.withPage(async (page) => {
    await openSub(page, 'restaurant', 'delivery');
    await session.svc.injectFault('PUT /hotel/21/settings', { kind: 'delay', delay: 1500 });
    await page.click('[data-n-action="hours"]');
    const h = await sheet(page, 'مواعيد العمل');
    await save(h);
    await page.waitForFunction(() => document.querySelector('.n-view')?.getAttribute('aria-busy') === 'true');
    await page.evaluate(async () => {
      const { withMenuLock } = await import('/js/pages/menu.js?v=112');
      try {
        await withMenuLock(window._zlAppCtx, 21, async () => {});
        window.__second = 'ran';
      } catch (err) {
        window.__second = err.message;
      }
    });
    assert.equal(await page.evaluate(() => window.__second), 'فيه تعديل بيتحفظ دلوقتي. استنى لحظة وجرّب تاني.');
    await sheetGone(page, 'مواعيد العمل');
    assert.equal((await log('PUT', '/hotel/21/settings')).length, 1);

    const cases = [
      ['PUT /hotel/21/settings', 'apply-then-500', 'notify', 'وقت التحضير وإشعارات العملاء', 'الحفظ مش مؤكّد. راجع الإعدادات قبل ما تحاول تاني.', '/hotel/21/settings'],
      ['PUT /menu-drivers/21', 'apply-then-500', 'new-driver', 'طيار جديد', 'راجع قائمة الطيارين قبل ما تحاول تاني.', '/menu-drivers/21'],
    ];
    for (const [route, kind, action, title, message, path] of cases) {
      const before = (await log('PUT', path)).length;
      const reads = (await log('GET', '/hotel/21')).length;
      await session.svc.injectFault(route, { kind });
      await page.click(`[data-n-action="${action}"]`);
      const s = await sheet(page, title);
      if (action === 'new-driver') {
        await s.locator('input[name="name"]').fill('حسن');
        await s.locator('input[name="phone"]').fill('01099998888');
      }
      await save(s);
      await s.locator(`text=${message}`).waitFor();
      assert.equal((await log('PUT', path)).length, before + 1, `${kind}: one write`);
      assert.ok((await log('GET', '/hotel/21')).length >= reads + 2, `${kind}: the record is read again`);
      // The untouched notifications sheet closes; the typed driver sheet stays open over the page.
      if (action === 'notify') {
        await s.locator('[data-n-close]').first().click();
        await sheetGone(page, title);
      }
    }
    await page.locator('.n-mn-delivery [data-n-action="driver"]', { hasText: 'حسن' }).waitFor();
  });
  await session.withPage(async (page) => {
    await openSub(page, 'restaurant', 'offers');
    await session.svc.injectFault('POST /menu-coupons/21', { kind: 'apply-then-500' });
    await page.click('[data-n-action="new-coupon"]');
    const c = await sheet(page, 'كود خصم جديد');
    await c.locator('input[name="code"]').fill(' ramadan ');
    await save(c);
    await c.locator('text=راجع آخر تحديث قبل ما تكرر العملية.').waitFor();
    const posted = await log('POST', '/menu-coupons/21');
    assert.equal(posted.length, 1);
    assert.equal(posted[0].body.code, 'RAMADAN');
    assert.ok((await log('GET', '/menu-coupons/21')).length >= 2, 'the list is read again');
    await page.locator('.n-mn-offers [data-n-action="coupon"]', { hasText: 'RAMADAN' }).waitFor();
  });
});

test('stored keys survive every save, a typed key replaces only itself and never comes back into the page', async () => {
  const stored = { ...(await venue(21)).secrets };
  assert.equal(Object.keys(stored).length, 5);
  await session.withPage(async (page) => {
    await openSub(page, 'restaurant', 'delivery');
    await page.click('[data-n-action="gateway"]');
    let g = await sheet(page, 'الدفع بالفيزا والمحافظ');
    assert.equal(await g.locator('input[name="pay_kashier_api_key"]').getAttribute('autocomplete'), 'new-password');
    assert.equal(await g.locator('input[name="pay_paymob_hmac"]').isDisabled(), true, 'the other provider is not sent');
    await save(g);
    await sheetGone(page, 'الدفع بالفيزا والمحافظ');
    await page.click('[data-n-action="gateway"]');
    g = await sheet(page, 'الدفع بالفيزا والمحافظ');
    await setSwitch(page, 'online_pay_enabled', false);
    await save(g);
    await page.locator('.n-mn-delivery', { hasText: 'لسه مقفول' }).waitFor();
    await page.click('[data-n-action="sms"]');
    const sms = await sheet(page, 'تأكيد رقم العميل برسالة');
    await setSwitch(page, 'sms_otp_enabled', false);
    await save(sms);
    await sheetGone(page, 'تأكيد رقم العميل برسالة');
    assert.deepEqual((await venue(21)).secrets, stored);

    await page.click('[data-n-action="gateway"]');
    g = await sheet(page, 'الدفع بالفيزا والمحافظ');
    await g.locator('input[name="pay_kashier_api_key"]').fill('kash-typed-9');
    await save(g);
    await sheetGone(page, 'الدفع بالفيزا والمحافظ');
    await page.waitForFunction(() => !document.querySelector('.n-view[aria-busy="true"]'));
    assert.deepEqual((await venue(21)).secrets, { ...stored, pay_kashier_api_key: 'kash-typed-9' });
    await page.click('[data-n-action="gateway"]');
    g = await sheet(page, 'الدفع بالفيزا والمحافظ');
    assert.equal(await g.locator('input[name="pay_kashier_api_key"]').inputValue(), '');
    assert.equal(await g.locator('input[name="pay_kashier_api_key"]').getAttribute('placeholder'), 'محفوظ. سيبه فاضي عشان يفضل زي ما هو');
    const html = await page.content();
    for (const secret of ['kash-typed-9', ...Object.values(stored)]) assert.equal(html.includes(secret), false, secret);
    const puts = await log('PUT', '/hotel/21/settings');
    for (const put of puts) for (const key of KEYS) assert.ok(key in put.body, `${key} always sent`);
  });
});

test('the SMS test sends nothing without a phone, then the form values; notify opens once', async () => {
  await session.withPage(async (page) => {
    await openSub(page, 'restaurant', 'delivery');
    await page.click('[data-n-action="sms"]');
    const s = await sheet(page, 'تأكيد رقم العميل برسالة');
    await s.locator('input[name="test_phone"]').fill('');
    await s.locator('[data-n-action="sms-test"]').click();
    await toastText(page, 'اكتب موبايل التجربة الأول');
    assert.equal(await page.evaluate(() => document.activeElement?.name), 'test_phone');
    assert.equal((await log('POST', '/hotel/21/sms-test')).length, 0);
    await s.locator('input[name="test_phone"]').fill('01011112222');
    await s.locator('input[name="sms_sender"]').fill('NewSender');
    await s.locator('[data-n-action="sms-test"]').click();
    await s.locator('[data-zl-sms-result]', { hasText: 'رسالة التجربة اتبعتت' }).waitFor();
    const [sent] = await log('POST', '/hotel/21/sms-test');
    assert.deepEqual(sent.body, { phone: '01011112222', sms_environment: 1, sms_username: 'karam-sms', sms_sender: 'NewSender' });
    await session.svc.injectFault('POST /hotel/21/sms-test', { kind: 'status', status: 502 });
    await s.locator('[data-n-action="sms-test"]').click();
    await s.locator('[data-zl-sms-result]', { hasText: 'النتيجة مش مؤكدة. راجع موبايلك قبل ما تبعت تاني.' }).waitFor();
  });
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'restaurant', { hash: 'today' });
    await page.evaluate(() => window._zlAppCtx.openMenu(21, { sub: 'delivery', menuAction: 'notify' }));
    const n = await sheet(page, 'وقت التحضير وإشعارات العملاء');
    await n.locator('[data-n-close]').first().click();
    await sheetGone(page, 'وقت التحضير وإشعارات العملاء');
    // A closing read after a save, then a return to the tab: the sheet stays closed.
    await page.click('[data-n-action="hours"]');
    await save(await sheet(page, 'مواعيد العمل'));
    await sheetGone(page, 'مواعيد العمل');
    await toastText(page, 'الإعدادات اتحفظت');
    await page.click('[data-n-tab="items"]');
    await page.locator('.n-mn [data-zl-category]').first().waitFor();
    await page.click('[data-n-tab="delivery"]');
    await page.locator('.n-mn-delivery').waitFor();
    await page.waitForTimeout(400);
    assert.equal(await page.locator('.n-sheet h2', { hasText: 'وقت التحضير وإشعارات العملاء' }).count(), 0);
  });
});

for (const [theme, view, name] of [['light', {}, '1340-light'], ['dark', {}, '1340-dark'], ['light', MOBILE, '390-light'], ['dark', MOBILE, '390-dark']]) {
  test(`looks: offers and delivery at ${name}`, async () => {
    await session.withPage(async (page) => {
      await openSub(page, 'restaurant', 'offers');
      await screenshot(page, `menu-offers-${name}`);
      await page.evaluate(() => window._zlAppCtx.go('menu', { sub: 'delivery' }));
      await page.locator('.n-mn-delivery').waitFor();
      await screenshot(page, `menu-delivery-${name}`);
    }, { theme, ...view });
  });
}
