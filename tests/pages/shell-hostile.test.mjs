// Hostile service text in the shell: the venue, owner, staff and router
// names of the hostile seed must show as text in the frame and in every
// panel, and never run or become markup.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage } from '../support/browser.mjs';
import { startService } from '../support/service.mjs';
import { sweepHostile } from '../support/hostile.mjs';
import { routes } from '../support/hostile-routes/shell.mjs';
import { hostile } from '../../dev-service/lib/hostile.js';

let browser;
let svc;
before(async () => {
  browser = await launchBrowser();
  svc = await startService();
});
after(async () => {
  await browser?.close();
  await svc?.close();
});

test('hostile texts stay text in the frame, palette, menus and sheets', async () => {
  const findings = await sweepHostile(browser, routes, { service: svc });
  assert.deepEqual(findings, []);
});

test('the hostile names are shown literally where the shell shows names', async () => {
  const page = await newPage(browser);
  try {
    await svc.signIn(page, 'hostile', { hash: 'today' });
    await page.locator('.n-frame').waitFor();
    assert.equal(await page.locator('.n-brand b').textContent(), hostile('venue_name', 0));
    await page.evaluate(() => document.querySelector('.n-mtop [data-n-shell="router"]').click());
    const sheet = page.locator('.n-sheet').last();
    await sheet.locator('.n-row').first().waitFor();
    assert.equal(await sheet.locator('.n-row .n-row-t').first().textContent(), hostile('router', 5));
    await page.keyboard.press('Escape');
    await page.locator('.n-ov').waitFor({ state: 'detached' });
    await page.locator('.n-topbar [data-n-shell="account"]').click();
    const head = page.locator('.n-acct-head');
    await head.waitFor();
    assert.equal(await head.locator('b').textContent(), hostile('venue_name', 0));
    assert.equal(await head.locator('.n-acct-id > span').first().textContent(), `${hostile('owner_name', 1)} · 01000000011`);
    assert.deepEqual(page.errors.map((e) => e.message), []);
  } finally {
    await page.context().close();
  }
});
