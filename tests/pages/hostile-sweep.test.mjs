// Every route listed under tests/support/hostile-routes/, visited signed in
// as the hostile seed accounts: no injected script may run and no markup
// from service data may reach the DOM.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.mjs';
import { startService } from '../support/service.mjs';
import { collectHostileRoutes, sweepHostile } from '../support/hostile.mjs';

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

// A boot module that puts service text into innerHTML, as a careless page would.
const CARELESS_BOOT = `
  const token = localStorage.getItem('zl_saas_token');
  const res = await fetch(window.__ZELLAMO_API_BASE__ + '/me', { headers: { Authorization: 'Bearer ' + token } });
  const { manager } = await res.json();
  document.getElementById('appRoot').innerHTML = '<h1>' + manager.venue_name + '</h1><p>' + manager.owner_name + '</p>';
`;

test('the sweep reports markup and script that came from service text', async () => {
  const findings = await sweepHostile(browser, [{
    hash: '',
    prepare: (page) => page.route('**/js/main.js*', (route) => route.fulfill({ contentType: 'text/javascript', body: CARELESS_BOOT })),
  }]);
  assert.ok(findings.some((f) => /injected script ran \(img\)/.test(f)), findings.join('\n'));
  assert.ok(findings.some((f) => /img has onerror=/.test(f)), findings.join('\n'));
  assert.ok(findings.some((f) => /script element made from service text/.test(f)), findings.join('\n'));
});

test('no listed route turns hostile service text into markup', async () => {
  const routes = await collectHostileRoutes();
  assert.ok(routes.length > 0);
  const findings = await sweepHostile(browser, routes);
  assert.deepEqual(findings, []);
});
