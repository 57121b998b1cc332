// The till in Chromium through the shell against the stand-in: selling 1 and 5 cards (stock,
// recent sales, figures, the ticket and the print call), the no-stock sheet, a short issue,
// writes whose outcome is unknown, the 1–6 keys, a station sale and a cashier's own figures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const ISSUE = { method: 'POST', path: '/api/v1/cards/issue' };

// Counts print calls and keeps the ticket markup at each call; the real print never runs.
async function openTill(page, username = 'cafe', { autoPrint } = {}) {
  await page.addInitScript((auto) => {
    window.__prints = [];
    window.print = () => window.__prints.push(document.getElementById('printTicket')?.innerHTML || '');
    if (auto !== undefined) localStorage.setItem('zl_auto_print', auto);
    window.__opened = [];
    window.open = (url) => { window.__opened.push(String(url)); return null; };
  }, autoPrint);
  await session.svc.signIn(page, username, { hash: 'sell' });
  await page.locator('[data-sell-page]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-sell-page] .n-loading').length === 0);
}

const till = (page) => page.evaluate(() => {
  const q = (s) => document.querySelector(s);
  return {
    title: q('.n-till h2')?.textContent ?? null,
    subtitle: q('.n-till-h p')?.textContent ?? null,
    qty: q('[data-sell-qty]')?.textContent ?? null,
    issue: q('[data-sell-issue]')?.textContent.trim() ?? null,
    voucher: q('.n-till .n-vch-c')?.textContent ?? null,
    banner: q('.n-till .n-banner.n-t-ok')?.textContent.trim() ?? null,
    error: q('.n-till [data-sell-error]')?.textContent.trim() ?? null,
    hint: q('.n-till .n-sell-hint')?.textContent ?? null,
    figures: [...document.querySelectorAll('[data-sell-page] .n-stat')].map((s) => [s.querySelector('.n-stat-l').textContent, s.querySelector('.n-stat-v').textContent]),
    recent: [...document.querySelectorAll('[data-sell-recent] .n-row-t')].map((n) => n.textContent),
    tickets: [...document.querySelectorAll('[data-n-action="pick"]')].map((b) => ({ srvid: b.dataset.srvid, stock: b.querySelector('.n-tk-s')?.textContent, on: b.getAttribute('aria-pressed') === 'true' })),
    prints: window.__prints.length,
    ticket: window.__prints.at(-1) ?? '',
  };
});

async function meOf(username) {
  const token = await session.svc.tokenFor(username);
  return (await fetch(`${session.svc.url}/api/v1/me`, { headers: { authorization: `Bearer ${token}` } })).json();
}

for (const qty of [1, 5]) {
  test(`selling ${qty} card(s): stock falls, the sale shows, the ticket prints once with auto-print on`, async () => {
    await session.withPage(async (page) => {
      await openTill(page);
      const before = await till(page);
      const pkg = before.tickets.find((t) => t.on);
      const stockBefore = (await meOf('cafe')).packages.find((p) => String(p.srvid) === pkg.srvid).stock;
      if (qty === 5) await page.click('[data-n-action="qty"][data-qty="5"]');
      assert.equal((await till(page)).issue, qty === 1 ? 'اطبع الكارت' : 'اطبع 5 كروت');
      await page.click('[data-sell-issue]');
      await page.locator('.n-till .n-vch').waitFor();
      await page.waitForFunction(() => document.querySelectorAll('[data-sell-recent] .n-row').length > 0);
      const after = await till(page);
      const log = await session.svc.requestLog(ISSUE);
      assert.equal(log.length, 1);
      const stockAfter = (await meOf('cafe')).packages.find((p) => String(p.srvid) === pkg.srvid).stock;
      assert.equal(stockAfter, stockBefore - qty);
      assert.equal(after.tickets.find((t) => t.srvid === pkg.srvid).stock, `باقي ${stockAfter}`.replace(/باقي (\d{2,})/, (m, n) => (Number(n) >= 20 ? `متاح ${n}` : m)));
      assert.equal(after.prints, 1);
      const vouchers = (after.ticket.match(/owner-print-voucher/g) || []).length;
      assert.equal(vouchers, qty);
      assert.match(after.ticket, /n-r-st/);
      assert.match(after.ticket, /<svg/);
      const printed = [...after.ticket.matchAll(/class="n-r-st"[^>]*>([^<]*)</g)].map((m) => m[1]);
      assert.equal(printed.length, qty);
      assert.equal(printed[0], after.voucher);
      assert.ok(printed.includes(after.recent[0]), `${after.recent[0]} in ${printed}`);
      assert.ok(after.banner.startsWith(qty === 1 ? 'اتباع كارت بـ' : 'اتباع 5 كروت بـ'), after.banner);
      if (qty === 5) assert.equal(after.hint, 'الكارت ده ومعاه 4 كروت تانية في الطباعة');
      const salesBefore = before.figures.find((f) => f[0] === 'كارت اتباع')[1];
      const salesAfter = after.figures.find((f) => f[0] === 'كارت اتباع')[1];
      assert.equal(Number(salesAfter) - Number(salesBefore), qty);
      if (qty === 5) {
        await screenshot(page, 'sell-after-5-1340');
        await page.setViewportSize({ width: 390, height: 900 });
        await screenshot(page, 'sell-after-5-390');
      }
    }, { viewport: { width: 1340, height: 900 } });
  });
}

test('auto-print off: the sale shows but nothing prints until "اطبع تاني"', async () => {
  await session.withPage(async (page) => {
    await openTill(page, 'cafe', { autoPrint: '0' });
    await page.click('[data-sell-issue]');
    await page.locator('.n-till .n-vch').waitFor();
    assert.equal((await till(page)).prints, 0);
    await page.click('[data-n-action="reprint"]');
    assert.equal((await till(page)).prints, 1);
  });
});

test('NO_STOCK opens the no-stock sheet; a short issue shows the error and still prints what came back', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    await session.svc.injectFault('POST /cards/issue', { kind: 'status', status: 409, code: 'NO_STOCK', error: 'مفيش كروت في المخزون للباقة دي' });
    await page.click('[data-sell-issue]');
    const sheet = page.locator('[data-sell-sheet="no-stock"]');
    await sheet.waitFor();
    assert.match(await sheet.textContent(), /مفيش كروت في المخزون للباقة دي/);
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });

    await fetch(`${session.svc.url}/__test/till/short`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ by: 1 }) });
    await page.click('[data-n-action="qty"][data-qty="5"]');
    await page.click('[data-sell-issue]');
    await page.locator('.n-till .n-vch').waitFor();
    const t = await till(page);
    assert.match(t.error, /تعذّر تأكيد الإصدار بالكامل.*العدد اللي رجع أقل من المطلوب/);
    assert.equal(t.prints, 1);
    assert.equal((t.ticket.match(/owner-print-voucher/g) || []).length, 4);
  });
});

test('a failed issue that still carries cards shows, records and prints them', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    const cards = [{ sale_id: 99901, srvname: 'ساعة واحدة', cardnum: '30009901', password: '1111', price: 5 }];
    await session.svc.injectFault('POST /cards/issue', { kind: 'status', status: 409, body: { ok: false, error: 'المخزون كفّى 1 كارت بس', code: 'NO_STOCK', cards } });
    await page.click('[data-n-action="qty"][data-qty="5"]');
    await page.click('[data-sell-issue]');
    await page.locator('.n-till .n-vch').waitFor();
    const t = await till(page);
    assert.equal(t.voucher, '30009901');
    assert.equal(t.prints, 1);
    assert.match(t.error, /المخزون كفّى 1 كارت بس/);
    assert.equal(await page.locator('[data-sell-sheet="no-stock"]').count(), 0);
  });
});

test('apply-then-500 on issue, swap and shift close: each write is sent once and the data is read again', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    await session.svc.injectFault('POST /cards/issue', { kind: 'apply-then-500' });
    await page.click('[data-sell-issue]');
    await page.locator('.n-till [data-sell-error]').waitFor();
    await page.waitForTimeout(300);
    assert.equal((await session.svc.requestLog(ISSUE)).length, 1);
    await page.waitForFunction(() => document.querySelectorAll('[data-sell-recent] .n-row').length > 0);

    // swap from the detail sheet of the newest sale
    await page.click('[data-sell-recent] .n-row');
    await page.click('[data-sell-swap]');
    await session.svc.injectFault('POST /cards/void-swap', { kind: 'apply-then-500' });
    await page.click('[data-n-confirm]');
    await page.waitForFunction(() => /راجعها قبل ما تكرر/.test(document.getElementById('toast')?.textContent || ''));
    await page.waitForTimeout(300);
    assert.equal((await session.svc.requestLog({ method: 'POST', path: '/api/v1/cards/void-swap' })).length, 1);
    const since = (await session.svc.requestLog({})).at(-1)?.seq || 0;
    void since;

    // shift close
    await page.click('[data-n-action="shift-close"]');
    const form = page.locator('[data-sell-sheet="shift"]');
    await form.waitFor();
    await session.svc.injectFault('POST /shifts/close', { kind: 'apply-then-500' });
    await form.locator('button[type="submit"]').click();
    await page.click('[data-n-confirm]');
    await page.waitForFunction(() => /راجعها قبل ما تكرر/.test(document.getElementById('toast')?.textContent || ''));
    await page.waitForFunction(() => document.querySelectorAll('[data-sell-sheet="shift"]').length === 1);
    await page.waitForTimeout(300);
    assert.equal((await session.svc.requestLog({ method: 'POST', path: '/api/v1/shifts/close' })).length, 1);
    assert.ok((await session.svc.requestLog({ method: 'GET', path: '/api/v1/shifts/current' })).length >= 2);
  });
});

test('keys 1–6 pick a ticket, but not while typing in a field or with a sheet open', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    const pressed = async () => (await till(page)).tickets.findIndex((t) => t.on);
    assert.equal(await pressed(), 0);
    await page.keyboard.press('2');
    assert.equal(await pressed(), 1);
    await page.click('[data-n-action="history"]');
    await page.locator('[data-sell-sheet="history"] input[name="q"]').waitFor();
    await page.keyboard.press('3');
    assert.equal(await pressed(), 1);
    const search = page.locator('[data-sell-sheet="history"] input[name="q"]');
    await search.fill('');
    await search.focus();
    await page.keyboard.press('3');
    assert.equal(await search.inputValue(), '3');
    assert.equal(await pressed(), 1);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.n-sheet'));
    await page.evaluate(() => {
      const field = document.createElement('input');
      field.id = 'probe';
      document.querySelector('[data-sell-page]').append(field);
      field.focus();
    });
    await page.keyboard.press('3');
    assert.equal(await pressed(), 1);
    await page.evaluate(() => document.getElementById('probe').blur());
    await page.keyboard.press('3');
    assert.equal(await pressed(), 2);
  });
});

test('a gaming venue charges the cards to the chosen running session', async () => {
  await session.withPage(async (page) => {
    await openTill(page, 'gaming');
    await page.click('[data-sell-issue]');
    const sheet = page.locator('[data-sell-sheet="station"]');
    await sheet.waitFor();
    await page.click('[data-sell-mode="station"]');
    await page.locator('[data-sell-station="1"]').waitFor();
    await page.click('[data-sell-station="1"]');
    assert.equal((await sheet.locator('[data-sell-confirm]').textContent()).trim(), 'اطبع وأضف على حساب جهاز 2');
    await page.click('[data-sell-confirm]');
    await page.locator('.n-till .n-vch').waitFor();
    const items = await session.svc.waitForRequests({ method: 'POST', route: '/api/v1/gaming/sessions/:id/items' }, 1);
    assert.equal(items.length, 1);
    assert.equal(items[0].path, '/api/v1/gaming/sessions/901/items');
    await page.waitForFunction(() => document.querySelector('.n-till .n-banner.n-t-ok')?.textContent.includes('وإضافته على حساب جهاز 2'));
  });
});

test('a cashier sees "مبيعاتي اليوم" and only their own sales', async () => {
  await session.withPage(async (page) => {
    await openTill(page, 'cashier');
    const t = await till(page);
    assert.deepEqual(t.figures.map((f) => f[0]), ['مبيعاتي اليوم', 'كروتي اليوم']);
    const token = await session.svc.tokenFor('cashier');
    const mine = (await (await fetch(`${session.svc.url}/api/v1/cards/recent`, { headers: { authorization: `Bearer ${token}` } })).json()).items;
    const owner = (await (await fetch(`${session.svc.url}/api/v1/cards/recent`, { headers: { authorization: `Bearer ${await session.svc.tokenFor('cafe')}` } })).json()).items;
    assert.ok(mine.length > 0 && mine.length < owner.length);
    assert.ok(mine.every((r) => r.staff_name === 'مينا عادل'));
    assert.equal(t.figures[1][1], String(mine.length));
    assert.deepEqual(t.recent, mine.slice(0, 4).map((r) => r.cardnum));
  });
});

test('leaving the page while the issue call runs still prints the cards, even with auto-print off', async () => {
  await session.withPage(async (page) => {
    await openTill(page, 'cafe', { autoPrint: '0' });
    await session.svc.injectFault('POST /cards/issue', { kind: 'delay', delay: 800 });
    await page.click('[data-sell-issue]');
    await page.evaluate(() => { location.hash = '#today'; });
    await page.waitForFunction(() => !document.querySelector('[data-sell-page]'));
    await page.waitForFunction(() => window.__prints.length === 1, null, { timeout: 5000 });
    assert.match(await page.evaluate(() => window.__prints[0]), /owner-print-voucher/);
  });
});

test('a dropped answer after the issue applied: one sale, the warning, and the sale shows after the reload', async () => {
  await session.withPage(async (page) => {
    await openTill(page);
    const token = await session.svc.tokenFor('cafe');
    const recent = async () => (await (await fetch(`${session.svc.url}/api/v1/cards/recent`, { headers: { authorization: `Bearer ${token}` } })).json()).items;
    const before = (await recent()).length;
    await session.svc.injectFault('POST /cards/issue', { kind: 'apply-then-drop' });
    await page.click('[data-sell-issue]');
    // Chromium may resend a POST whose reused connection dropped before any answer; the
    // request id makes that copy the same sale. Either way one sale exists and none repeats.
    await page.locator('.n-till [data-sell-error], .n-till .n-vch').first().waitFor();
    await session.svc.waitForRequests({ method: 'GET', path: '/api/v1/me' }, 2);
    await page.waitForTimeout(300);
    const posts = await session.svc.requestLog(ISSUE);
    if (posts.length === 2) assert.deepEqual(posts[1].notes, ['repeated request: first answer']);
    else {
      assert.equal(posts.length, 1);
      assert.match(await page.textContent('.n-till [data-sell-error]'), /راجع آخر الكروت قبل البيع تاني/);
    }
    const after = await recent();
    assert.equal(after.length, before + 1);
    await page.waitForFunction((n) => document.querySelector('[data-sell-recent] .n-row-t')?.textContent === n, after[0].cardnum);
  });
});
