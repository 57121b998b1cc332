import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage, screenshot } from '../support/browser.mjs';
import { startService } from '../support/service.mjs';
import { PUBLIC_CARD_CODES as CODES } from '../../dev-service/seed/40-public-cards.js';

const ROUTE = '/api/v1/public/card-status';
const CLOCK = Date.parse('2025-03-10T12:00:00Z');
let service;
let browser;

before(async () => {
  service = await startService();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await service?.close();
});

const reset = () => service.reset({ clock: CLOCK });
const lookups = () => service.requestLog({ path: ROUTE });
const failNext = (spec) => service.injectFault(`GET ${ROUTE}`, spec);

// Every request the page makes is recorded, so a test can show that nothing
// left the stand-in's origin (no web font, no third-party script).
async function openPage(query = '', { width = 390 } = {}) {
  const page = await newPage(browser, { width, height: 844 });
  page.requests = [];
  page.on('request', (r) => page.requests.push(r.url()));
  await page.goto(`${service.url}/check/${query}`);
  return page;
}

async function check(page, code) {
  await page.fill('#ckCode', code);
  await page.click('#ckBtn');
  await page.waitForFunction(() => !document.querySelector('#ckBtn').disabled
    && (!document.querySelector('#ckResult').hidden || !document.querySelector('#ckError').hidden));
}

async function shown(page) {
  return page.evaluate(() => {
    const box = document.querySelector('#ckResult');
    const err = document.querySelector('#ckError');
    const fill = box.querySelector('.ck-fill');
    return {
      error: err.hidden ? null : err.textContent,
      result: !box.hidden,
      pkg: box.querySelector('.ck-pkg')?.textContent ?? null,
      badge: box.querySelector('.ck-badge')?.textContent ?? null,
      positive: box.querySelector('.ck-badge')?.classList.contains('ck-pos') ?? null,
      bar: fill ? fill.style.width : null,
      cells: Object.fromEntries([...box.querySelectorAll('.ck-cell')].map((c) => [c.querySelector('.ck-k').textContent, c.querySelector('.ck-v').textContent])),
      button: { disabled: document.querySelector('#ckBtn').disabled, label: document.querySelector('#ckBtn').textContent },
    };
  });
}

test('the code in the address is checked without a click', async () => {
  await reset();
  const page = await openPage(`?code=${encodeURIComponent(`  ${CODES.online} `)}`);
  await page.waitForSelector('#ckResult:not([hidden])');
  assert.equal(await page.inputValue('#ckCode'), CODES.online);
  const s = await shown(page);
  assert.equal(s.badge, 'متصل الآن ✓');
  assert.equal(s.pkg, 'باقة 5 جيجا');
  assert.deepEqual((await lookups()).map((e) => e.query.code), [CODES.online]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('codes shorter than 3 characters are refused without a request', async () => {
  await reset();
  const page = await openPage('?code=ab');
  await page.waitForSelector('#ckError:not([hidden])');
  assert.equal(await page.textContent('#ckError'), 'اكتب كود كارت صحيحاً');
  for (const code of ['x', '  ab  ', ' 7\t']) {
    await check(page, code);
    const s = await shown(page);
    assert.equal(s.error, 'اكتب كود كارت صحيحاً', JSON.stringify(code));
    assert.equal(s.result, false);
  }
  assert.equal((await lookups()).length, 0);
  await page.context().close();
});

test('each card state shows its badge, bar and cells', async () => {
  await reset();
  const cases = [
    {
      name: 'active-online', code: CODES.online, badge: 'متصل الآن ✓', positive: true, bar: '30%',
      cells: { 'الرصيد المتبقي': '1.50 GB / 5.00 GB', 'المستخدم': '3.50 GB', 'الوقت المتبقي': '1 يوم 1 ساعة', 'ينتهي في': '2025-03-11 15:01', 'الجهاز المتصل بالكارت': '💻 لابتوب أحمد (A4:5E:60:C2:19:7B)' },
    },
    {
      name: 'active-offline', code: CODES.offline, badge: 'يعمل وساري ✓', positive: true, bar: '80%',
      cells: { 'الرصيد المتبقي': '824 MB / 1.00 GB', 'المستخدم': '200 MB', 'الوقت المتبقي': '1 ساعة 1 د', 'الجهاز المتصل بالكارت': '📱 جهاز متصل (3C:22:FB:08:41:D0)' },
    },
    {
      name: 'unused', code: CODES.unused, badge: 'جديد لم يُستخدم ✓', positive: true, bar: '100%',
      cells: { 'الرصيد المتبقي': '5.00 GB / 5.00 GB', 'المستخدم': '0 MB', 'الوقت المتبقي': 'حسب الباقة', 'ينتهي في': 'عند الاستخدام' },
    },
    { name: 'revoked', code: CODES.revoked, badge: 'كارت موقوف / ملغي ✕', positive: false, bar: '82%', cells: { 'المستخدم': '900 MB' } },
    {
      name: 'expired', code: CODES.expired, badge: 'منتهي الصلاحية ✕', positive: false, bar: '22%',
      cells: { 'الوقت المتبقي': 'منتهي', 'الجهاز المتصل بالكارت': '📱 Galaxy A54' },
    },
    {
      name: 'unlimited', code: CODES.unlimited, badge: 'متصل الآن ✓', positive: true, bar: null,
      cells: { 'الرصيد المتبقي': 'غير محدود', 'المستخدم': '20.00 GB', 'الوقت المتبقي': '12 يوم', 'الجهاز المتصل بالكارت': '📱 iPhone' },
    },
    { name: 'other-status', code: CODES.other, badge: 'منتهي الصلاحية ✕', positive: false, bar: '100%', cells: { 'الوقت المتبقي': 'غير محدود' } },
  ];
  const page = await openPage();
  for (const c of cases) {
    await check(page, c.code);
    const s = await shown(page);
    assert.equal(s.error, null, c.name);
    assert.equal(s.badge, c.badge, c.name);
    assert.equal(s.positive, c.positive, c.name);
    assert.equal(s.bar, c.bar, `${c.name} bar`);
    for (const [label, value] of Object.entries(c.cells)) assert.equal(s.cells[label], value, `${c.name}: ${label}`);
    if (!('الجهاز المتصل بالكارت' in c.cells)) assert.equal(s.cells['الجهاز المتصل بالكارت'], undefined, `${c.name} has no device cell`);
    await screenshot(page, `check-390-${c.name}`);
  }

  await check(page, 'NO-SUCH-CARD');
  const s = await shown(page);
  assert.equal(s.error, 'لم يتم العثور على كارت بهذا الكود');
  assert.equal(s.result, false);
  await screenshot(page, 'check-390-unknown');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a failed check shows why and gives the button back', async () => {
  await reset();
  const page = await openPage();
  const cases = [
    { fault: { kind: 'drop' }, error: 'تعذر الاتصال بالسيرفر' },
    { fault: { kind: 'non-json', status: 502 }, error: 'تعذر الاتصال بالسيرفر' },
    { fault: { kind: 'ok-false', error: 'الخدمة مشغولة، جرّب بعد شوية' }, error: 'الخدمة مشغولة، جرّب بعد شوية' },
    { fault: { kind: 'status', status: 500, body: { ok: false } }, error: 'تعذر الفحص' },
    { fault: { kind: 'status', status: 429, error: '<b>كتير</b>' }, error: '<b>كتير</b>' },
  ];
  for (const c of cases) {
    await failNext(c.fault);
    await check(page, CODES.online);
    const s = await shown(page);
    assert.equal(s.error, c.error, c.fault.kind);
    assert.equal(s.result, false);
    assert.deepEqual(s.button, { disabled: false, label: 'فحص الكارت الآن' });
  }
  await screenshot(page, 'check-390-failed');

  // While the answer is on its way the button is busy, and pressing Enter again sends nothing more.
  await failNext({ kind: 'delay', delay: 400 });
  const before = (await lookups()).length;
  await page.fill('#ckCode', CODES.unused);
  await page.click('#ckBtn');
  await page.waitForFunction(() => document.querySelector('#ckBtn').disabled);
  assert.equal(await page.textContent('#ckBtn'), 'جاري الفحص...');
  await page.press('#ckCode', 'Enter');
  await page.waitForSelector('#ckResult:not([hidden])');
  assert.equal((await shown(page)).badge, 'جديد لم يُستخدم ✓');
  assert.equal((await lookups()).length - before, 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the hostile card shows its markup as text and runs none of it', async () => {
  await reset();
  const page = await newPage(browser, { width: 390, height: 844 });
  const fired = [];
  await page.exposeFunction('__zlXssSeen', (tag) => fired.push(tag));
  await page.addInitScript(() => { window.__zlXss = (tag) => window.__zlXssSeen(String(tag)); });
  await page.goto(`${service.url}/check/?code=${CODES.hostile}`);
  await page.waitForSelector('#ckResult:not([hidden])');
  // Give any injected handler (onerror, onload, ontoggle) its chance, and hover and click everything.
  for (const el of await page.$$('#ckResult *')) {
    await el.hover({ timeout: 500 }).catch(() => {});
    await el.click({ timeout: 500 }).catch(() => {});
  }
  await page.waitForTimeout(200);
  const s = await shown(page);
  assert.match(s.pkg, /^srvname<img src=x onerror=/);
  assert.equal(s.badge, 'منتهي الصلاحية ✕');
  assert.match(s.cells['ينتهي في'], /^expires_at<a href="javascript:/);
  assert.match(s.cells['الجهاز المتصل بالكارت'], /device_label<details open ontoggle=.*\(device_mac<style>/);
  const injected = await page.$$eval('#ckResult img, #ckResult script, #ckResult svg, #ckResult iframe, #ckResult a, #ckResult details, #ckResult style, #ckResult textarea', (n) => n.length);
  assert.equal(injected, 0);
  const live = await page.evaluate(() => [...document.querySelectorAll('*')].flatMap((el) => [...el.attributes]
    .filter((a) => a.name.startsWith('on') || /^\s*javascript:/i.test(a.value) || a.value.includes('__zlXss'))
    .map((a) => `${el.tagName}[${a.name}]`)));
  assert.deepEqual(live, []);
  assert.deepEqual(fired, []);
  assert.deepEqual(page.errors, []);
  await screenshot(page, 'check-390-hostile');
  await page.context().close();
});

test('the page asks nothing of any other origin and reads without its web font', async () => {
  await reset();
  const page = await openPage(`?code=${CODES.offline}`, { width: 1340 });
  await page.waitForSelector('#ckResult:not([hidden])');
  const foreign = page.requests.filter((u) => !u.startsWith(service.url + '/'));
  assert.deepEqual(foreign, []);
  const font = await page.evaluate(() => ({
    family: getComputedStyle(document.body).fontFamily,
    cairo: document.fonts.check('16px Cairo'),
    width: document.querySelector('.ck-card').getBoundingClientRect().width,
  }));
  assert.match(font.family, /^Cairo, .*sans-serif$/);
  assert.ok(font.width > 300, 'the card is laid out with the fallback fonts');
  await screenshot(page, 'check-1340-offline');
  await page.context().close();

  const dark = await newPage(browser, { width: 390, height: 844, colorScheme: 'dark' });
  await dark.goto(`${service.url}/check/?code=${CODES.online}`);
  await dark.waitForSelector('#ckResult:not([hidden])');
  await screenshot(dark, 'check-390-dark-active-online');
  await dark.context().close();
});

test('the stand-in lookup is public, forgiving of spacing, and lets time run out', async () => {
  await reset();
  const ask = async (code, headers = {}) => {
    const res = await fetch(`${service.url}${ROUTE}?code=${encodeURIComponent(code)}`, { headers });
    return { status: res.status, body: await res.json() };
  };
  const a = await ask(` ${CODES.offline.slice(0, 4)}-${CODES.offline.slice(4)} `, { authorization: 'Bearer not-a-token' });
  assert.equal(a.status, 200);
  assert.deepEqual([a.body.found, a.body.status, a.body.remaining_time_sec, a.body.remaining_mb], [true, 'active', 3660, 823.6]);
  assert.deepEqual((await ask('NO-SUCH-CARD')).body, { ok: true, found: false });
  const short = await ask('ab');
  assert.deepEqual([short.status, short.body.ok, short.body.error], [400, false, 'اكتب كود كارت صحيحاً']);

  await service.setClock({ advance: 3661 * 1000 });
  const later = (await ask(CODES.offline)).body;
  assert.deepEqual([later.status, later.remaining_time_sec, later.is_online], ['expired', 0, false]);
  assert.equal((await ask(CODES.online)).body.remaining_time_sec, 90061 - 3661);
});
