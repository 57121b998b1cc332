// The menu page in Chromium through the shell against the stand-in: which network shows,
// the new-item path through the category sheet, the exact item body with options and a
// photo, uncertain and refused writes, the write lock across mounts, the brand save against
// edits made elsewhere, late answers of another network, and photo refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { sheet, sheetGone, toastText } from '../support/cards-page.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const BUSY = 'فيه تعديل بيتحفظ دلوقتي. استنى لحظة وجرّب تاني.';
const MOBILE = { width: 390, height: 844, isMobile: true, hasTouch: true };

async function openMenu(page, username = 'cafe', hash = 'menu') {
  await session.svc.signIn(page, username, { hash });
  await page.locator('.n-mn [data-zl-category], .n-mn .n-empty, .n-mn .n-err-state, .n-view .n-empty').first().waitFor();
}

const shownNetwork = (page) => page.$eval('select[name="menu-network"]', (s) => s.value).catch(() => null);
const categoryNames = (page) => page.$$eval('.n-mn-catlist .n-catg span:first-child', (els) => els.map((e) => e.textContent));
const itemNames = (page) => page.$$eval('.n-mn-sec .n-menu-t b', (els) => els.map((e) => e.textContent));
const pickNetwork = (page, id) => page.$eval('select[name="menu-network"]', (s, v) => {
  s.value = v;
  s.dispatchEvent(new Event('change', { bubbles: true }));
}, String(id));
const posts = (path) => session.svc.requestLog({ method: 'POST', path: `/api/v1/hotspot-studio${path}` });
const gets = (path) => session.svc.requestLog({ method: 'GET', path: `/api/v1/hotspot-studio${path}` });

test('the network shown: from the route, else the last one shown, else the first; only id 0 is no network', async () => {
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'hotel', { hash: 'menu' });
    await page.locator('.n-mn [data-zl-category]').waitFor();
    assert.equal(await shownNetwork(page), '31', 'the first network');
    assert.deepEqual(await categoryNames(page), ['الفطار', 'روم سيرفس']);
    await pickNetwork(page, 32);
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    await page.evaluate(() => window._zlAppCtx.go('today'));
    await page.locator('[data-page="today"]').waitFor();
    await page.evaluate(() => window._zlAppCtx.go('menu'));
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    assert.equal(await shownNetwork(page), '32', 'the last one shown in this session');
    await page.evaluate(() => window._zlAppCtx.openMenu(31));
    await page.locator('.n-mn [data-zl-category]').waitFor();
    assert.equal(await shownNetwork(page), '31', 'the one the route names');
  });
  await session.withPage(async (page) => {
    await page.route('**/api/v1/hotspot-studio/networks', (route) => route.fulfill({ json: { ok: true, networks: [{ id: 0, name: 'الافتراضي لكل الشبكات' }], is_admin: true } }));
    await session.svc.signIn(page, 'admin', { hash: 'menu' });
    await page.locator('.n-mn .n-empty', { hasText: 'مفيش شبكة مرتبطة بالمكان' }).waitFor();
    assert.equal((await gets('/brand/0')).length, 0);
  });
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'admin', { hash: 'menu' });
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    assert.equal(await page.locator('select[name="menu-network"]').count(), 0, 'the default brand is not a network to pick');
    assert.deepEqual((await gets('/brand/61')).length, 1);
  });
});

test('staff see only the owner text and nothing is requested', async () => {
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'cashier', { hash: 'sell' });
    // The shell offers staff no menu; a mount that happens anyway shows only the owner text.
    await page.evaluate(async () => {
      const box = document.createElement('div');
      box.id = 'staff-mount';
      document.body.appendChild(box);
      const mod = await import('/js/pages/menu.js?v=112');
      mod.mount(box, window._zlAppCtx, { sub: 'items', shellCtx: { isStaff: true } });
    });
    await page.locator('#staff-mount .n-empty', { hasText: 'المنيو متاح لصاحب المكان' }).waitFor();
    assert.equal((await gets('/networks')).length, 0);
  });
});

test('a new item on an empty network goes through the category sheet; sizes, add-ons and a photo are sent exactly', async () => {
  await session.withPage(async (page) => {
    await openMenu(page, 'hotel');
    await pickNetwork(page, 32);
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    await page.click('[data-n-action="new-item"]');
    const cat = await sheet(page, 'قسم جديد');
    await cat.locator('button[data-n-action="save"]').click();
    assert.equal(await cat.locator('.n-err').textContent(), 'اكتب اسم القسم');
    await cat.locator('input[name="name"]').fill('مشروبات');
    await cat.locator('button[data-n-action="save"]').click();
    const item = await sheet(page, 'صنف جديد');
    assert.deepEqual((await posts('/menu/32/categories')).map((r) => r.body), [{ name: 'مشروبات' }]);

    await item.locator('input[type="file"]').setInputFiles({ name: 'tea.png', mimeType: 'image/png', buffer: await page.evaluate(() => fetch('/img/mark-32.png').then((r) => r.arrayBuffer()).then((b) => Array.from(new Uint8Array(b)))).then((a) => Buffer.from(a)) });
    await toastText(page, 'الصورة اترفعت');
    await item.locator('[data-zl-photo-state="ready"] img').waitFor();

    await item.locator('[data-n-action="option-add"][data-n-kind="sizes"]').click();
    let opt = await sheet(page, 'حجم جديد');
    await opt.locator('input[name="name"]').fill('كبير');
    await opt.locator('input[name="price"]').fill('');
    await opt.locator('button[data-n-action="save"]').click();
    assert.equal(await opt.locator('.n-err').textContent(), 'اكتب سعر صحيح، ولو من غير زيادة اكتب صفر');
    await opt.locator('input[name="price"]').fill('٥');
    await opt.locator('button[data-n-action="save"]').click();
    await sheetGone(page, 'حجم جديد');
    await item.locator('[data-n-action="option-add"][data-n-kind="addons"]').click();
    opt = await sheet(page, 'إضافة جديدة');
    await opt.locator('input[name="name"]').fill('نعناع');
    await opt.locator('input[name="price"]').fill('0');
    await opt.locator('button[data-n-action="save"]').click();
    await sheetGone(page, 'إضافة جديدة');

    await item.locator('button[data-n-action="save"]').click();
    assert.equal(await item.locator('.n-err').first().textContent(), 'اكتب اسم الصنف');
    await item.locator('input[name="name"]').fill('  شاي أخضر ');
    await item.locator('textarea[name="descr"]').fill(' بالنعناع ');
    await item.locator('input[name="price"]').fill('12.5');
    assert.match(await item.locator('.n-pv-pane').textContent(), /شاي أخضر[\s\S]*12\.5 ج/);
    await screenshot(page, 'menu-item-sheet-1340');
    await item.locator('button[data-n-action="save"]').click();
    await sheetGone(page, 'صنف جديد');
    await toastText(page, 'تعديلات المنيو اتحفظت');
    const [sent] = await posts('/menu/32/items');
    const stored = (await (await fetch(`${session.svc.url}/__test/menu?network=32`)).json()).menu.categories[0];
    assert.equal((await posts('/upload/32')).length, 1);
    assert.deepEqual(sent.body, {
      id: 0, cat_id: stored.id, name: 'شاي أخضر', price: 12.5, descr: 'بالنعناع', image_id: stored.items[0].image.id, available: true,
      options: { sizes: [{ name: 'كبير', price: 5 }], addons: [{ name: 'نعناع', price: 0 }] },
    });
    assert.equal(await page.locator('.n-mn-sec img.n-mi-img').getAttribute('src'), `${session.svc.url}/media/${stored.items[0].image.id}`);
    assert.deepEqual(await itemNames(page), ['شاي أخضر']);
  });
});

test('a new item whose save applies then fails: one POST, the catalog read again, the warning in the sheet', async () => {
  await session.withPage(async (page) => {
    await openMenu(page);
    await page.click('.n-page-actions [data-n-action="new-item"]');
    const item = await sheet(page, 'صنف جديد');
    await item.locator('input[name="name"]').fill('قهوة مظبوط');
    await item.locator('input[name="price"]').fill('30');
    const reads = (await gets('/brand/11')).length;
    await session.svc.injectFault('POST /hotspot-studio/menu/:network/items', { kind: 'apply-then-500' });
    await item.locator('button[data-n-action="save"]').click();
    await item.locator('.n-form-err').waitFor();
    assert.match(await item.locator('.n-form-err').textContent(), /راجع آخر تحديث قبل ما تكرر العملية\.$/);
    assert.equal((await posts('/menu/11/items')).length, 1);
    assert.equal((await gets('/brand/11')).length, reads + 1, 'the catalog is read again');
    await page.waitForFunction(() => [...document.querySelectorAll('.n-mn-sec .n-menu-t b')].some((b) => b.textContent === 'قهوة مظبوط'));
  });
});

test('two quick availability presses send one write; another mount on the same network is refused by the lock', async () => {
  await session.withPage(async (page) => {
    await openMenu(page);
    await session.svc.injectFault('POST /hotspot-studio/menu/:network/items', { kind: 'delay', delay: 2500 });
    const sw = page.locator('.n-mn-sec [data-n-action="toggle-item"]').first();
    await sw.click();
    await sw.click({ force: true });
    // A second mount of the page in the same signed-in session.
    await page.evaluate(async () => {
      const box = document.createElement('div');
      box.id = 'second-mount';
      document.body.appendChild(box);
      const mod = await import('/js/pages/menu.js?v=112');
      mod.mount(box, window._zlAppCtx, { sub: 'items' });
    });
    await page.locator('#second-mount [data-n-action="toggle-item"]').first().waitFor();
    await page.locator('#second-mount [data-n-action="toggle-item"]').nth(1).dispatchEvent('click');
    await toastText(page, BUSY);
    await page.waitForFunction(() => document.querySelector('.n-mn-sec [data-n-action="toggle-item"]').getAttribute('aria-checked') === 'false');
    const sent = await posts('/menu/11/items');
    assert.equal(sent.length, 1);
    assert.equal(sent[0].body.available, false);
    assert.equal('options' in sent[0].body, false, 'the switch sends no options');
  });
});

test('a failed reorder keeps the order and says so', async () => {
  await session.withPage(async (page) => {
    await openMenu(page);
    await page.click('[data-n-action="sort-categories"]');
    const top = await sheet(page, 'رتّب الأقسام');
    await session.svc.injectFault('POST /hotspot-studio/menu/:network/reorder', { kind: 'status', status: 409, error: 'x' });
    await top.locator('[data-n-action="move"][data-n-id="0"][data-n-to="1"]').click();
    await toastText(page, 'الترتيب ما اتحفظش');
    await page.waitForFunction(() => !document.querySelector('[data-zl-sort] button[disabled]:not([data-n-to="-1"]):not([data-n-to="3"])'));
    assert.deepEqual(await top.locator('.n-mn-sort-r b').allTextContents(), ['مشروبات سخنة', 'مشروبات ساقعة', 'حلويات']);
    await top.locator('[data-n-action="move"][data-n-id="0"][data-n-to="1"]').click();
    await page.waitForFunction(() => document.querySelector('.n-mn-sort-r b').textContent === 'مشروبات ساقعة');
    assert.deepEqual((await posts('/menu/11/reorder')).at(-1).body, { type: 'cats', ids: [2, 1, 3] });
  });
});

test('the portal switch reads the brand again and keeps a promo text changed meanwhile', async () => {
  await session.withPage(async (page) => {
    await openMenu(page);
    await fetch(`${session.svc.url}/__test/menu/brand`, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username: 'cafe', changes: { promo_text: 'عرض اتغير من صفحة الدخول' } }),
    });
    await page.click('[data-n-action="toggle-portal"]');
    await toastText(page, 'إعدادات المنيو اتحفظت');
    const log = (await session.svc.requestLog({})).filter((r) => r.path === '/api/v1/hotspot-studio/brand/11');
    assert.deepEqual(log.slice(-2).map((r) => r.method), ['GET', 'PUT']);
    const put = log.at(-1).body;
    assert.equal(put.menu_enabled, true);
    assert.equal(put.promo_text, 'عرض اتغير من صفحة الدخول');
    assert.equal(put.menu_slug, 'nile-cafe');
    assert.equal(await page.getAttribute('[data-n-action="toggle-portal"]', 'aria-checked'), 'true');
  });
});

test('switching network during a slow read or an AI commit draws only the network shown', async () => {
  await session.withPage(async (page) => {
    await openMenu(page, 'hotel');
    await session.svc.injectFault('GET /hotspot-studio/brand/31', { kind: 'delay', delay: 800 });
    await pickNetwork(page, 32);
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    await pickNetwork(page, 31);
    await pickNetwork(page, 32);
    await page.waitForTimeout(1000);
    assert.equal(await shownNetwork(page), '32');
    assert.equal(await page.locator('.n-mn [data-zl-category]').count(), 0, 'the late answer of 31 is dropped');

    await pickNetwork(page, 31);
    await page.locator('.n-mn [data-zl-category]').waitFor();
    await page.click('[data-n-action="ai-import"]');
    const ai = await sheet(page, 'استيراد منيو من صورة (AI)');
    await ai.locator('input[type="file"]').setInputFiles({ name: 'menu.jpg', mimeType: 'image/jpeg', buffer: Buffer.from([0xff, 0xd8, 0xff, 0xd9]) });
    await ai.locator('.n-banner', { hasText: 'تم استخراج 5 صنف عبر Gemini — راجع وعدّل قبل الحفظ' }).waitFor();
    assert.equal(await ai.locator('[data-zl-ai="cat"]').first().inputValue(), 'عام');
    assert.equal((await posts('/menu/31/ai-import'))[0].body.mime_type, 'image/jpeg');
    await session.svc.injectFault('POST /hotspot-studio/menu/:network/ai-import-commit', { kind: 'delay', delay: 700 });
    await ai.locator('[data-n-action="ai-commit"]').click();
    // Leaving the sheet open, the owner moves to the other network while the commit runs.
    await page.evaluate(() => window._zlAppCtx.openMenu(32));
    await page.locator('.n-mn .n-empty', { hasText: 'لسه مفيش أقسام في المنيو' }).waitFor();
    await page.waitForTimeout(900);
    assert.equal(await page.locator('.n-mn [data-zl-category]').count(), 0, "31's catalog does not land on 32's page");
    assert.equal((await posts('/menu/31/ai-import-commit')).length, 1);
  });
});

test('a photo of another type or of 2 MiB and one byte is refused before any upload', async () => {
  await session.withPage(async (page) => {
    await openMenu(page);
    await page.click('.n-page-actions [data-n-action="new-item"]');
    const item = await sheet(page, 'صنف جديد');
    const refused = 'اختار صورة PNG أو JPG أو WebP لحد 2 ميجا';
    await item.locator('input[type="file"]').setInputFiles({ name: 'a.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
    assert.equal(await item.locator('.n-upload').locator('xpath=..').locator('.n-err').textContent(), refused);
    await item.locator('input[type="file"]').setInputFiles({ name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(2 * 1024 * 1024 + 1) });
    assert.equal(await item.locator('.n-upload').locator('xpath=..').locator('.n-err').textContent(), refused);
    assert.equal((await posts('/upload/11')).length, 0);
    await item.locator('input[type="file"]').setInputFiles({ name: 'ok.png', mimeType: 'image/png', buffer: Buffer.alloc(2 * 1024 * 1024) });
    await page.waitForFunction(() => document.querySelector('[data-zl-photo-state]'));
    await page.locator('[data-zl-photo-state="failed"], [data-zl-photo-state="ready"]').waitFor();
    assert.equal((await posts('/upload/11')).length, 1, 'exactly 2 MiB goes up');
  });
});

for (const [theme, view, name] of [['light', {}, '1340-light'], ['dark', {}, '1340-dark'], ['light', MOBILE, '390-light'], ['dark', MOBILE, '390-dark']]) {
  test(`looks: the items view and the preview at ${name}`, async () => {
    await session.withPage(async (page) => {
      await openMenu(page);
      await page.locator('.n-mn-sec img.n-mi-img').first().waitFor();
      await page.waitForFunction(() => [...document.querySelectorAll('.n-mn-sec img.n-mi-img')].every((i) => i.complete && i.naturalWidth > 0));
      await screenshot(page, `menu-items-${name}`);
      await page.click('[data-n-action="preview"]');
      const pv = await sheet(page, 'المنيو زي ما العميل بيشوفه');
      assert.equal(await pv.locator('a', { hasText: 'افتح المنيو' }).getAttribute('href'), 'https://nile-cafe.wifi.zellamo.test/');
      await screenshot(page, `menu-preview-${name}`);
    }, { theme, ...view });
  });
}
