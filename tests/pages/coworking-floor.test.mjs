// The coworking floor in Chromium against the stand-in, the page's and the service's clocks in
// step: the floor at both widths and themes, check-in with its Wi-Fi code, the tick on the
// grid and in an open sheet, the autumn night's checkout preview equal to the bill with one
// receipt pop-up, writes whose answer is lost (one request, reload, warning), a booked start
// retried after a failed state change, a space gone on reload, and the report's exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const T0 = Date.parse('2026-03-10T18:00:00+02:00');
const AUTUMN = Date.parse('2026-10-29T23:30:00+03:00');
const WARNING = 'راجع آخر تحديث قبل ما تكرر العملية.';

function recordPrints() {
  window.__prints = [];
  window.__printClosed = 0;
  window.open = (url, target, features) => {
    const entry = { features: String(features || ''), html: '' };
    window.__prints.push(entry);
    return { opener: window, document: { open() {}, write(html) { entry.html += html; }, close() {} }, print() {}, close() { window.__printClosed += 1; } };
  };
}

const session = pageSession({ prepare: (page) => page.addInitScript(recordPrints) });
const svc = () => session.svc;

// `paused`: the page's clock stands still and moves only when a test moves it (sheets need a
// short run to slide in); else it runs on from the service's time.
async function openFloor(page, { at = T0, hash = 'place/list', before, paused = true } = {}) {
  await svc().reset({ clock: at });
  if (before) await before();
  await page.clock.install({ time: at });
  if (paused) await page.clock.pauseAt(at + 500);
  await svc().signIn(page, 'coworking', { hash });
  await page.locator('.n-cw').waitFor();
}
// Lets a sheet or dialog opened on a paused clock finish sliding in.
const settle = (page) => page.clock.runFor(120);
const spaceCard = (page, name) => page.locator('[data-cw-space]', { hasText: name });
const sheet = (page, kind) => page.locator(`[data-cw-sheet="${kind}"]`);
const toastText = (page) => page.evaluate(() => document.getElementById('toast')?.textContent || '');
const waitToast = (page, pattern) => page.waitForFunction((src) => new RegExp(src).test(document.getElementById('toast')?.textContent || ''), pattern.source);
const writes = (page, pattern) => {
  const seen = [];
  page.on('request', (r) => {
    if (r.method() !== 'GET' && pattern.test(new URL(r.url()).pathname)) seen.push(`${r.method()} ${new URL(r.url()).pathname}`);
  });
  return seen;
};
const spaceByName = (name) => svc().store.cowork.spaces.find((s) => s.name === name && !s.deleted);

test('the floor at 390 and 1340 px, light and dark', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openFloor(page, { paused: width === 1340 });
      await page.locator('[data-cw-space]').first().waitFor();
      const v = await page.evaluate(() => ({
        figures: [...document.querySelectorAll('.n-cw > .n-stats .n-stat-v')].map((n) => n.textContent),
        states: Object.fromEntries([...document.querySelectorAll('[data-cw-space]')].map((n) => [n.querySelector('b').textContent, n.querySelector('[data-cw-state]').textContent])),
        unavailable: document.body.innerText.includes('الجزء ده مش موجود في النسخة دي لسه'),
      }));
      assert.deepEqual(v.figures, ['2 / 5', '0 ج', '1', '1']);
      assert.deepEqual(v.states, { 'مكتب مشترك 1': 'مشغول', 'مكتب مشترك 2': 'فاضي', 'مكتب خاص أ': 'حجز أو طلب حساب', 'قاعة النيل': 'حجز أو طلب حساب', 'قاعة الهرم': 'فاضي' });
      assert.equal(v.unavailable, false);
      await screenshot(page, `coworking-list-${width}-${theme}`);
      if (width === 390) {
        await spaceCard(page, 'مكتب مشترك 1').click();
        await sheet(page, 'space').waitFor();
        await screenshot(page, `coworking-space-${width}-${theme}`);
      }
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('check-in shows the Wi-Fi code; the floor and an open sheet tick in place', async () => {
  await session.withPage(async (page) => {
    await openFloor(page);
    await spaceCard(page, 'مكتب مشترك 2').click();
    await settle(page);
    await sheet(page, 'space').locator('[data-cw-act="checkin"]').click();
    await settle(page);
    const form = sheet(page, 'checkin');
    await form.locator('[name="guest_name"]').fill('سلمى');
    await form.locator('[name="guest_phone"]').fill('٠١٠١٢٣٤٥٦٧٨');
    await form.locator('[data-n-action="save"]').click();
    await waitToast(page, /الجلسة بدأت · كود الواي فاي: ZW\d+/);
    const running = spaceByName('مكتب مشترك 2').active_session;
    assert.equal(running.guest_phone, '01012345678');
    // The open space sheet now shows the session, and both it and the card run.
    const clock = sheet(page, 'space').locator('[data-cw-live="clock"]');
    await clock.waitFor();
    const card = spaceCard(page, 'مكتب مشترك 2').locator('[data-cw-live="clock"]');
    await page.evaluate(() => { document.querySelector('[data-cw-sheet="space"] [data-cw-live="clock"]').__mark = true; });
    await svc().setClock({ advance: 61_000 });
    await page.clock.runFor(61_000);
    // The tick's phase against the arrival is not fixed: its last run was 60 or 61 s in.
    const shown = await clock.textContent();
    assert.match(shown, /^00:01:0[01]$/);
    assert.equal(await card.textContent(), shown);
    assert.equal(await page.evaluate(() => document.querySelector('[data-cw-sheet="space"] [data-cw-live="clock"]').__mark), true, 'written in place');
    assert.equal(await sheet(page, 'space').locator('[data-cw-live="time"]').textContent(), '7.5 ج');
  });
});

test('on the autumn night the checkout preview is the bill; one receipt pop-up of 360 × 600', async () => {
  await session.withPage(async (page) => {
    await openFloor(page, {
      at: AUTUMN,
      before: async () => {
        const r = await svc().apiAs('coworking', 'POST', '/coworking/sessions/check-in', { space_id: spaceByName('مكتب مشترك 2').id, guest_name: '<b>ضيف</b>', guest_phone: '', membership_id: 0, discount_pct: 0 });
        assert.equal(r.status, 200);
      },
    });
    // Two real hours: the clocks go back at midnight, so the wall shows 00:30.
    await svc().setClock({ advance: 7_200_000 });
    await page.clock.fastForward(7_200_000);
    const card = spaceCard(page, 'مكتب مشترك 2');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-cw-space] [data-cw-live="clock"]')].some((n) => n.textContent.startsWith('02:00:0')));
    await card.click();
    await settle(page);
    await sheet(page, 'space').locator('[data-cw-act="checkout"]').click();
    await settle(page);
    const co = sheet(page, 'checkout');
    assert.equal(await co.locator('[data-cw-live="total"]').textContent(), '60 ج');
    await co.locator('[name="tender"]').fill('100');
    assert.match(await co.locator('[data-cw-change]').textContent(), /رجّع للعميل\s*40 ج/);
    await co.locator('[name="tender"]').fill('50');
    assert.equal(await co.locator('[data-cw-change]').count(), 0, 'no change below the total');
    await co.locator('[data-n-action="save"]').click();
    await settle(page);
    await page.locator('[data-n-confirm]').click();
    await waitToast(page, /الجلسة خلصت · الإجمالي 60 ج/);
    const prints = await page.evaluate(() => window.__prints);
    assert.equal(prints.length, 1);
    assert.equal(prints[0].features, 'width=360,height=600');
    assert.match(prints[0].html, /60\.00 ج\.م/);
    assert.match(prints[0].html, /&lt;b&gt;ضيف&lt;\/b&gt;/);
    const closed = svc().store.cowork.closed.at(-1);
    assert.deepEqual([closed.sec, closed.total_p], [7200, 6000]);
    // The last receipt reprints from a click on the floor.
    await page.keyboard.press('Escape');
    await page.clock.runFor(600);
    assert.equal(await page.locator('[data-cw-sheet]').count(), 0);
    await page.locator('[data-cw-last] [data-n-action="cw-reprint"]').click();
    assert.equal(await page.evaluate(() => window.__prints.length), 2);
  });
});

test('a check-in or check-out whose answer is lost is sent once, reloads and warns', async () => {
  const cases = [
    {
      route: 'POST /coworking/sessions/check-in', pattern: /check-in$/,
      act: async (page) => {
        await spaceCard(page, 'قاعة الهرم').click();
        await sheet(page, 'space').locator('[data-cw-act="checkin"]').click();
        await sheet(page, 'checkin').locator('[name="guest_name"]').fill('رامي');
        await sheet(page, 'checkin').locator('[data-n-action="save"]').click();
      },
      done: () => Boolean(spaceByName('قاعة الهرم').active_session),
    },
    {
      route: 'POST /coworking/sessions/:id/check-out', pattern: /check-out$/,
      act: async (page) => {
        await spaceCard(page, 'مكتب مشترك 1').click();
        await sheet(page, 'space').locator('[data-cw-act="checkout"]').click();
        await sheet(page, 'checkout').locator('[data-n-action="save"]').click();
        await page.locator('[data-n-confirm]').click();
      },
      done: () => !spaceByName('مكتب مشترك 1').active_session,
    },
  ];
  for (const c of cases) {
    await session.withPage(async (page) => {
      await openFloor(page, { paused: false });
      const sent = writes(page, c.pattern);
      const reads = (await svc().requestLog({ path: '/api/v1/coworking/overview' })).length;
      await svc().injectFault(c.route, { kind: 'apply-then-500' });
      await c.act(page);
      await waitToast(page, new RegExp(WARNING.replace(/[.]/g, '\\.'))).catch(async () => assert.fail(`${c.route}: toast "${await toastText(page)}"`));
      await page.waitForTimeout(300);
      assert.equal(sent.length, 1, c.route);
      assert.ok(c.done(), 'the write went through');
      assert.ok((await svc().requestLog({ path: '/api/v1/coworking/overview' })).length > reads, 'reloaded');
      await page.waitForFunction(() => !document.querySelector('[data-cw-sheet="checkin"], [data-cw-sheet="checkout"]'), null, { timeout: 5000 });
      if (c.pattern.test('check-out')) assert.equal(await page.evaluate(() => window.__printClosed), 1, 'the receipt window closed');
    });
  }
});

test('a booked start whose state change fails checks in once when retried', async () => {
  await session.withPage(async (page) => {
    await openFloor(page, { hash: 'place/bookings', paused: false });
    const sent = writes(page, /\/coworking\/(sessions\/check-in|bookings\/\d+)$/);
    await page.locator('[data-cw-booking]', { hasText: 'شركة ندى' }).locator('[data-n-action="cw-booking"]').click();
    const details = sheet(page, 'booking-details');
    await svc().injectFault('PUT /coworking/bookings/:id', { status: 409 });
    await details.locator('[data-cw-b="start"]').click();
    await details.locator('.n-banner').waitFor();
    await details.locator('[data-cw-b="start"]:not([disabled])').click();
    await waitToast(page, /الجلسة بدأت وكود الواي فاي اتجهّز/);
    await sheet(page, 'space').waitFor();
    assert.equal(await sheet(page, 'space').getAttribute('data-cw-space-id'), String(spaceByName('قاعة النيل').id));
    assert.deepEqual(sent.map((s) => s.replace(/\d+$/, 'N')), ['POST /api/v1/coworking/sessions/check-in', 'PUT /api/v1/coworking/bookings/N', 'PUT /api/v1/coworking/bookings/N']);
    assert.equal(svc().store.cowork.bookings.find((b) => b.customer_name === 'شركة ندى').status, 'checked_in');
  });
});

test('a space gone on reload closes its sheet', async () => {
  await session.withPage(async (page) => {
    await openFloor(page, { paused: false });
    await spaceCard(page, 'قاعة الهرم').click();
    await sheet(page, 'space').waitFor();
    assert.equal((await svc().apiAs('coworking', 'DELETE', `/coworking/spaces/${spaceByName('قاعة الهرم').id}`)).status, 200);
    await page.evaluate(() => document.querySelector('[data-n-action="cw-reload"]').click());
    await page.waitForFunction(() => !document.querySelector('[data-cw-sheet="space"]'));
    assert.equal(await spaceCard(page, 'قاعة الهرم').count(), 0);
  });
});

test('the report saves its CSV bytes and opens a 760 × 900 print pop-up', async () => {
  await session.withPage(async (page) => {
    await openFloor(page, { hash: 'place/reports', paused: false });
    await page.locator('.n-cw', { hasText: 'الدخل جه منين' }).waitFor();
    await page.locator('[data-n-action="cw-export"]').click();
    const [download] = await Promise.all([page.waitForEvent('download'), sheet(page, 'export').locator('[data-cw-x="csv"]').click()]);
    assert.equal(download.suggestedFilename(), 'coworking-report-30d.csv');
    const bytes = await readFile(await download.path());
    assert.deepEqual(bytes, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('"التاريخ","عدد الجلسات","الإيراد (ج.م)"\r\n"2026-03-05","1","200.00"\r\n"2026-03-08","1","60.00"\r\n"2026-03-09","1","45.00"', 'utf8')]));
    await page.locator('[data-n-action="cw-export"]').click();
    await sheet(page, 'export').locator('[data-cw-x="pdf"]').click();
    const prints = await page.evaluate(() => window.__prints);
    assert.equal(prints.length, 1);
    assert.equal(prints[0].features, 'width=760,height=900');
    assert.match(prints[0].html, /تقرير مساحات العمل — مساحة فكرة/);
    await page.locator('[data-n-action="cw-days"][data-n-id="7"]').click();
    await page.locator('.n-cw', { hasText: '2026-03-09 · 1 جلسة' }).waitFor();
    const asked = await svc().requestLog({ route: '/api/v1/coworking/analytics' });
    assert.deepEqual(asked.map((r) => r.query.days), ['30', '7']);
  });
});
