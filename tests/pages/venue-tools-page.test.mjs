// The venue toolkit inside a real page in Chromium, through the real API client: loaders that
// drop late answers and keep data under an error, guarded writes that are never repeated,
// one write per key, and sheets that leave with their page without a stray history step.
import test, { before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, screenshot } from '../support/browser.mjs';
import { startHarness, openHarness, toastOf } from '../support/venue-tools-page.mjs';

let browser;
let harness;

before(async () => {
  harness = await startHarness();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await harness?.close();
});

beforeEach(() => harness.fake.reset());

const listState = (page) => page.evaluate(() => ({
  rows: document.querySelectorAll('[data-zl-list] [data-n-action="item"]').length,
  tag: document.querySelector('[data-zl-list]')?.dataset.tag ?? null,
  error: document.querySelector('#host .n-error h3')?.textContent ?? null,
  retry: !!document.querySelector('#host .n-error [data-n-action="retry"]'),
  loading: !!document.querySelector('#host .n-loading'),
}));

test('a second load aborts the first; the first one\'s late answer never replaces the data', async () => {
  const page = await openHarness(browser, harness);
  let release;
  harness.fake.gets.push({ hold: new Promise((r) => (release = r)), tag: 'old' }, { tag: 'new' });
  await page.evaluate(() => {
    window.itemPage = window.vt.mountItems();
    window.itemPage.items.load();
  });
  await harness.fake.until(() => harness.fake.log.length === 1);
  assert.equal((await listState(page)).loading, true);
  await page.evaluate(() => window.itemPage.items.load());
  await page.waitForSelector('[data-zl-list][data-tag="new"]', { state: 'attached' });
  await harness.fake.until(() => harness.fake.log[0].closed);
  release();
  // Time for the released answer to reach the page if it still could.
  await page.waitForTimeout(200);
  const state = await listState(page);
  assert.equal(state.tag, 'new');
  assert.equal(state.rows, 2);
  assert.equal(harness.fake.count('GET'), 2);
  const draws = await page.evaluate(() => window.itemPage.draws);
  assert.deepEqual(draws, [{ pending: true, error: '', tag: null }, { pending: true, error: '', tag: null }, { pending: false, error: '', tag: 'new' }]);
  assert.deepEqual(page.errors, []);
});

test('a failed reload shows the error state above the last good data; retry recovers', async () => {
  const page = await openHarness(browser, harness, { width: 390, height: 780 });
  await page.evaluate(() => {
    window.itemPage = window.vt.mountItems();
    return window.itemPage.items.load();
  });
  harness.fake.gets.push({ status: 503, error: 'الخدمة مشغولة، جرّب كمان شوية' });
  await page.evaluate(() => window.itemPage.items.load());
  let state = await listState(page);
  assert.equal(state.error, 'الخدمة مشغولة، جرّب كمان شوية');
  assert.equal(state.retry, true);
  assert.equal(state.rows, 2, 'the last good data stays on screen');
  assert.equal(state.loading, false);
  await screenshot(page, 'venue-tools-error-over-data-390');

  harness.fake.gets.push({ tag: 'after-retry' });
  await page.click('#host [data-n-action="retry"]');
  await page.waitForSelector('[data-zl-list][data-tag="after-retry"]');
  state = await listState(page);
  assert.equal(state.error, null);
  assert.deepEqual(page.errors, []);
});

for (const kind of ['apply-then-500', 'apply-then-break-off']) {
  test(`a write answered by ${kind} is marked uncertain, reloads, and is never sent again`, async () => {
    const page = await openHarness(browser, harness);
    await page.evaluate(() => {
      window.itemPage = window.vt.mountItems();
      return window.itemPage.items.load();
    });
    harness.fake.posts.push({ kind });
    await page.click('#add');
    const expected = `${kind === 'apply-then-500' ? 'حصلت مشكلة في السيرفر' : 'حدث خطأ في الاتصال'} راجع آخر تحديث قبل ما تكرر العملية.`;
    await page.waitForFunction((text) => document.querySelector('[data-n-mutation-error]')?.textContent === text, expected);
    // Time for any automatic repeat to show up on the wire.
    await page.waitForTimeout(400);
    assert.equal(harness.fake.count('POST'), 1);
    assert.deepEqual(harness.fake.log.map((e) => e.method), ['GET', 'POST', 'GET'], 'one reload after the write');
    const state = await listState(page);
    assert.equal(state.rows, 3, 'the reload shows the write that did happen');
    assert.deepEqual(await toastOf(page), { text: expected, kind: 'error' });
    const banner = await page.evaluate(() => document.querySelector('[data-n-mutation-error] .n-banner').className);
    assert.match(banner, /n-t-bad/);
    assert.equal(await page.isEnabled('#add'), true);
    assert.deepEqual(page.errors, []);
  });
}

test('one write per key at a time; other keys run; a refused confirmation sends nothing', async () => {
  const page = await openHarness(browser, harness);
  await page.evaluate(() => {
    window.itemPage = window.vt.mountItems();
    return window.itemPage.items.load();
  });
  harness.fake.posts.push({ delay: 300 }, { delay: 300 });
  await page.evaluate(() => {
    document.getElementById('add').click();
    document.getElementById('add2').click();
    document.getElementById('add').click();
    document.getElementById('other').click();
  });
  assert.deepEqual(await page.evaluate(() => ['add', 'add2', 'other'].map((id) => document.getElementById(id).disabled)), [true, false, true]);
  await page.waitForFunction(() => document.querySelectorAll('[data-zl-list] [data-n-action="item"]').length === 4);
  await page.waitForFunction(() => !document.getElementById('add').disabled);
  assert.equal(harness.fake.count('POST'), 2, 'the key "add" sent once, "other" once');
  assert.deepEqual(await toastOf(page), { text: 'اتضاف', kind: 'success' });
  assert.equal(await page.textContent('[data-n-mutation-error]'), '');

  // A confirmation holds the key; refusing it ends the run with nothing sent.
  await page.click('#remove');
  await page.waitForSelector('.n-dialog [data-n-cancel]');
  assert.equal(await page.evaluate(() => document.getElementById('remove').disabled), true);
  await page.click('.n-dialog [data-n-cancel]');
  await page.waitForFunction(() => !document.getElementById('remove').disabled);
  assert.equal(harness.fake.count('POST'), 2);

  await page.click('#remove');
  await page.click('.n-dialog [data-n-confirm]');
  await page.waitForFunction(() => document.querySelectorAll('[data-zl-list] [data-n-action="item"]').length === 5);
  assert.equal(harness.fake.count('POST'), 3);
  assert.deepEqual(page.errors, []);
});

test('sheets tied to the page close when it is left, without stepping history back', async () => {
  const page = await openHarness(browser, harness);
  const out = await page.evaluate(async () => {
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const p = window.vt.mountItems();
    const s = window.vt.openItemSheet(p.page.scope);
    await wait(50);
    document.getElementById('ready').click();
    document.getElementById('locked').click();
    const lengthWithSheet = history.length;
    // What the shell does on a route change: a new entry carrying the old state, then the
    // page's clean-up.
    history.pushState(history.state, '', '#orders/live');
    p.leave();
    await s.sheet.closed;
    // Any history step of the close would have landed well within this.
    await wait(400);
    return {
      clicks: s.clicks,
      reasons: s.reasons,
      grew: history.length - lengthWithSheet,
      hash: location.hash,
      open: document.querySelectorAll('.n-ov .n-layer:not(.n-closing)').length,
    };
  });
  assert.deepEqual(out.clicks, [['ready', '5']], 'disabled actions are ignored');
  assert.equal(out.hash, '#orders/live', 'still on the new route');
  assert.equal(out.grew, 1);
  assert.deepEqual(out.reasons, ['navigation']);
  assert.equal(out.open, 0);
  await page.waitForFunction(() => !document.querySelector('.n-ov .n-layer'));

  // A sheet that closed by itself is untied: leaving later closes nothing twice.
  const again = await page.evaluate(async () => {
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    const p = window.vt.mountItems();
    const s = window.vt.openItemSheet(p.page.scope);
    await wait(50);
    document.querySelector('.n-ft [data-n-close]').click();
    await s.sheet.closed;
    await wait(250);
    const hash = location.hash;
    p.leave();
    await wait(250);
    return { reasons: s.reasons, hashBefore: hash, hashAfter: location.hash };
  });
  assert.deepEqual(again.reasons, ['close']);
  assert.equal(again.hashAfter, again.hashBefore);

  // Leaving a page that is already gone closes a sheet tied to it at once.
  const late = await page.evaluate(async () => {
    const p = window.vt.mountItems();
    p.leave();
    const s = window.vt.openItemSheet(p.page.scope);
    await s.sheet.closed;
    return s.reasons;
  });
  assert.deepEqual(late, ['navigation']);
  assert.deepEqual(page.errors, []);
});
