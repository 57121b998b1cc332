// The hotel and restaurant floor in Chromium against the stand-in: the dispatch by role and
// venue, network switching under a slow read, switching the venue on without losing the
// stored keys, adding places, access codes on the clipboard, writes whose answer is lost
// (sent once, reloaded, warned), the table reservations and the administrator's summary.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const WARNING = 'راجع آخر تحديث قبل ما تكرر العملية.';
const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

const session = pageSession({ pageOptions: { viewport: { width: 1340, height: 900 } } });
const svc = () => session.svc;

const floorReady = (page) => page.locator('[data-ht-room]').first().waitFor();
const waitToast = (page, text) => page.waitForFunction((t) => (document.getElementById('toast')?.textContent || '').includes(t), text);
const writes = (page, pattern) => {
  const seen = [];
  page.on('request', (r) => {
    if (r.method() !== 'GET' && pattern.test(new URL(r.url()).pathname)) seen.push({ method: r.method(), path: new URL(r.url()).pathname, body: r.postDataJSON() });
  });
  return seen;
};
const roomTile = (page, code) => page.locator('[data-ht-room]', { has: page.locator(`b:text-is("${code}")`) }).first();
const store = async (collection) => {
  const res = await fetch(`${svc().url}/__test/store?collection=${collection}`);
  return (await res.json());
};

test('dispatch: reception gets the floor, a gaming cashier the lounge, kitchen nothing; screenshots', async () => {
  for (const [width, theme] of [[1340, 'light'], [390, 'dark'], [390, 'light'], [1340, 'dark']]) {
    await session.withPage(async (page) => {
      await svc().signIn(page, 'hotel', { hash: 'place' });
      await floorReady(page);
      await page.waitForTimeout(150);
      await screenshot(page, `hotel-floor-${width}-${theme}`);
    }, { theme, viewport: { width, height: 900 } });
  }
  await session.withPage(async (page) => {
    await svc().signIn(page, 'reception', { hash: 'place' });
    await floorReady(page);
    const floors = await page.locator('[data-ht-floor]').evaluateAll((n) => n.map((x) => x.dataset.htFloor));
    assert.ok(floors.includes('الدور 12') && floors.includes('غرف تانية') && floors.includes('الدور 5'), floors.join('|'));
    // VIP1 has an order under "vip1": a code in another case still matches.
    assert.equal(await roomTile(page, 'VIP1').getAttribute('data-ht-state'), 'call');
    assert.doesNotMatch(await page.locator('main, body').first().innerText(), new RegExp(NOT_IN_BUILD));
  });
  await session.withPage(async (page) => {
    await svc().signIn(page, 'gaming-cashier', { hash: 'place/live' });
    await page.locator('[data-gm-grid]').waitFor();
  });
  await session.withPage(async (page) => {
    await svc().signIn(page, 'kitchen', { hash: 'place' });
    await page.waitForTimeout(400);
    assert.equal(await page.locator('[data-ht-page], [data-gm-page]').count(), 0);
  });
});

test('a network switch during a slow read draws only the new network; the switch clears the search', async () => {
  await session.withPage(async (page) => {
    await svc().signIn(page, 'hotel', { hash: 'place' });
    await floorReady(page);
    await page.fill('[name="ht-search"]', '204');
    await svc().injectFault('GET /hotel/:network', { kind: 'delay', delay: 1500 });
    await page.click('[data-n-action="ht-reload"]');
    await page.click('[data-n-action="ht-net"][data-n-id="32"]');
    await page.locator('[data-ht-off]').waitFor();
    await page.waitForTimeout(1800);
    assert.equal(await page.locator('[data-ht-page]').getAttribute('data-ht-nas'), '32');
    assert.equal(await page.locator('[data-ht-off]').count(), 1, 'the late answer of network 31 is not drawn');
    assert.equal(await page.locator('[data-ht-room]').count(), 0);
  });
});

test('switching the venue on keeps the stored SMS password and sends no read-only flag', async () => {
  await session.withPage(async (page) => {
    const sent = writes(page, /\/hotel\/32\/settings$/);
    await svc().signIn(page, 'hotel', { hash: 'place' });
    await floorReady(page);
    await page.click('[data-n-action="ht-net"][data-n-id="32"]');
    await page.click('[data-n-action="ht-enable"]');
    await waitToast(page, 'نظام المكان اشتغل');
    await page.locator('[data-ht-off]').waitFor({ state: 'detached' });
    assert.equal(sent.length, 1);
    assert.equal(sent[0].body.enabled, true);
    assert.equal(sent[0].body.sms_password, '');
    assert.equal(sent[0].body.sms_username, 'garden-sms');
    assert.ok(!Object.keys(sent[0].body).some((k) => /_has_/.test(k)));
    const venues = (await store('venues')).items || (await store('venues')).venues || (await store('venues'));
    const list = Array.isArray(venues) ? venues : venues.collection || [];
    const v = list.find((x) => x.network_id === 32);
    assert.equal(v.secrets.sms_password, 'garden-sms-pass');
    assert.equal(v.settings.enabled, true);
  });
});

test('add by range and by list; the preview counts what will be added', async () => {
  await session.withPage(async (page) => {
    const sent = writes(page, /rooms\/bulk$/);
    await svc().signIn(page, 'hotel', { hash: 'place' });
    await floorReady(page);
    await page.click('[data-n-action="ht-add"]');
    const sheet = page.locator('[data-ht-sheet="add"]');
    await sheet.locator('[name="spec"]').fill('101-103، 201، 601');
    assert.equal(await sheet.locator('[data-ht-preview-count]').textContent(), '5');
    await sheet.locator('[data-n-action="save"]').click();
    // 101 is there already: the service skips it.
    await waitToast(page, 'اتضاف 4 غرفة');
    await roomTile(page, '601').waitFor();
    await page.click('[data-n-action="ht-add"]');
    await sheet.locator('input[name="mode"][value="range"]').check({ force: true });
    await sheet.locator('[name="from"]').fill('10');
    await sheet.locator('[name="to"]').fill('5');
    await sheet.locator('[data-n-action="save"]').click();
    await sheet.getByText('اكتب رقم أكبر من البداية أو يساويه').waitFor();
    await sheet.locator('[name="to"]').fill('12');
    await sheet.locator('[data-n-action="save"]').click();
    await waitToast(page, 'اتضاف 3 غرفة');
    assert.deepEqual(sent.map((s) => s.body.rooms_spec), ['101-103، 201، 601', '10-12']);
  });
});

test('a code reaches the clipboard; apply-then-500 on a code, a check-out and a bulk add sends once, reloads and warns', async () => {
  await session.withPage(async (page) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    const sent = writes(page, /\/hotel\/31\//);
    await svc().signIn(page, 'hotel', { hash: 'place' });
    await floorReady(page);
    await roomTile(page, '513').click();
    await page.click('[data-ht-details] [data-n-action="ht-code"]');
    await page.locator('[data-ht-code]').waitFor();
    const code = await page.locator('.n-ht-code').textContent();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), code);

    const reads = async () => (await svc().requestLog({ path: '/api/v1/hotel/31' })).length;
    for (const [route, act] of [
      ['POST /hotel/:network/rooms/:room/manual-pass', async () => {
        await roomTile(page, '101').click();
        await page.click('[data-ht-details] [data-n-action="ht-code"]');
      }],
      ['POST /hotel/:network/rooms/:room/checkout', async () => {
        await roomTile(page, '204').click();
        await page.click('[data-ht-details] [data-n-action="ht-checkout"]');
        await page.locator('.n-dialog button', { hasText: 'سجّل الخروج' }).click();
      }],
      ['POST /hotel/:network/rooms/bulk', async () => {
        await page.click('[data-n-action="ht-add"]');
        await page.locator('[data-ht-sheet="add"] [name="spec"]').fill('701');
        await page.locator('[data-ht-sheet="add"] [data-n-action="save"]').click();
        // The add sheet shows its failure in the form.
        await page.locator('[data-ht-sheet="add"]').getByText(WARNING).waitFor();
      }],
    ]) {
      await svc().injectFault(route, { kind: 'apply-then-500' });
      const before = sent.length;
      const r0 = await reads();
      await act();
      await waitToast(page, WARNING);
      assert.equal(sent.length - before, 1, `${route} sent once`);
      assert.ok(await reads() > r0, `${route} reloaded`);
      await page.keyboard.press('Escape');
      await page.waitForTimeout(200);
    }
  });
});

test('reservations: confirm, reject, attended; an uncertain change is not repeated', async () => {
  await session.withPage(async (page) => {
    const sent = writes(page, /table-reservations/);
    await svc().signIn(page, 'restaurant', { hash: 'place/bookings' });
    await page.locator('[data-bk-row]').first().waitFor();
    assert.ok(await page.locator('.n-gantt').count() === 1, 'the calendar of the first active day');
    await screenshot(page, 'hotel-bookings-1340');
    const open = async (name) => page.locator('[data-bk-row]', { hasText: name }).click();
    await open('سامح');
    await page.locator('[data-bk-to="confirmed"]').click();
    await waitToast(page, 'الحجز اتحدّث');
    await page.locator('[data-bk-row]', { hasText: 'سامح' }).getByText('مؤكد').waitFor();
    await open('سامح');
    await page.locator('[data-bk-to="completed"]').click();
    await page.locator('[data-bk-row]', { hasText: 'سامح' }).getByText('حضر').waitFor();
    await open('ريم');
    await page.locator('[data-bk-to="completed"]').click();
    await page.locator('[data-bk-row]', { hasText: 'ريم' }).getByText('حضر').waitFor();
    assert.deepEqual(sent.map((s) => s.body.status), ['confirmed', 'completed', 'completed']);
  });
  await session.withPage(async (page) => {
    await svc().signIn(page, 'hotel', { hash: 'place/bookings' });
    await page.locator('[data-bk-row]').first().waitFor();
    await page.locator('[data-bk-row]').first().click();
    await page.locator('[data-bk-to="rejected"]').click();
    await page.locator('.n-dialog button', { hasText: 'ارفض الحجز' }).click();
    await page.locator('[data-bk-row]').first().getByText('مرفوض').waitFor();
  });
});

test('a place gone on reload closes its sheet; the admin summary passes over the id-0 entry', async () => {
  await session.withPage(async (page) => {
    await svc().signIn(page, 'hotel', { hash: 'place' });
    await floorReady(page);
    await roomTile(page, '513').click();
    await page.click('[data-ht-details] [data-n-action="ht-qr"]');
    await page.locator('[data-ht-sheet="qr"]').waitFor();
    const gone = await svc().apiAs('hotel', 'DELETE', '/hotel/31/rooms/3103');
    assert.equal(gone.status, 200);
    await page.evaluate(() => document.querySelector('[data-n-action="ht-reload"]').click());
    await page.locator('[data-ht-sheet="qr"]').waitFor({ state: 'detached' });
  });
  await session.withPage(async (page) => {
    await svc().signIn(page, 'admin', { hash: 'place' });
    await floorReady(page);
    assert.equal(await page.locator('[data-ht-page]').getAttribute('data-ht-nas'), '61');
    assert.equal(await page.evaluate(async () => (await import('/js/state.js?v=112')).state.hotelSummary?.nas), 61);
  });
});
