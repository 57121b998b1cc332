// The device beacon on the stand-in's hotspot login page: one report per
// submission with the right JSON, nothing for a too-short code, and the login
// itself goes on.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage } from '../support/browser.mjs';
import { startService, reset, waitForRequests } from '../support/service.mjs';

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
beforeEach(() => reset());

test('each submission posts one device report; a short code posts none; the script guards a second load', async () => {
  const page = await newPage(browser);
  try {
    await page.goto(`${svc.url}/hotspot/login.html`);
    await page.evaluate(() => { document.querySelector('form').addEventListener('submit', (e) => e.preventDefault()); });
    // A second copy of the script must not double the reports.
    await page.addScriptTag({ url: '/js/device-beacon.js?v=112' });
    await page.fill('input[name="username"]', 'A');
    await page.click('button[type="submit"]');
    await page.fill('input[name="username"]', '  AB1234  ');
    await page.click('button[type="submit"]');
    await waitForRequests({ path: '/api/v1/public/device-log' }, 1);
    await page.click('button[type="submit"]');
    await waitForRequests({ path: '/api/v1/public/device-log' }, 2);
    await new Promise((r) => setTimeout(r, 400));
    const log = svc.store.deviceLog || [];
    assert.equal(log.length, 2, 'one report per submission, none for a one-letter code');
    const ua = await page.evaluate(() => navigator.userAgent);
    for (const entry of log) {
      const { at, ...rest } = entry;
      assert.deepEqual(Object.keys(rest).sort(), ['mac', 'model', 'platform', 'platform_version', 'ua', 'username']);
      assert.equal(rest.username, 'AB1234');
      assert.equal(rest.mac, 'AA:BB:CC:DD:EE:01');
      assert.equal(rest.ua, ua.slice(0, 300));
    }
    assert.deepEqual(page.errors.map((e) => e.message), []);
  } finally {
    await page.context().close();
  }
});
