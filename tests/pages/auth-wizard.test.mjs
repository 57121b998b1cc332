// The first-run setup wizard in Chromium against the stand-in: the setup
// request and its guard against a second press, failures that keep what was
// typed, the copy button with the clipboard accepting and refusing, the way
// back to the start-up sequence, and the hostile owner's names.
import { test } from 'node:test';
import { pageSession } from '../support/page-session.mjs';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { reset, signIn, requestLog, injectFault, tokenFor } from '../support/service.mjs';
import { hostile } from '../../dev-service/lib/hostile.js';
import { sweepHostile } from '../support/hostile.mjs';

const STEP = (n) => `#appRoot [data-zl-wiz-step="${n}"]`;
const SHELL = '#appRoot .n-frame';
const SETUP = '[data-zl-wiz="setup"]';
const BACK = '[data-zl-wiz="back"]';
const IP = 'input[name="wiz_ip"]';

const session = pageSession();
const { withPage } = session;

async function openWizard(page, username = 'newbie') {
  await signIn(page, username);
  await page.locator(STEP(0)).waitFor();
}

async function toRouterStep(page) {
  await page.click('[data-zl-wiz="start"]');
  await page.locator(STEP(1)).waitFor();
}

const setupCalls = () => requestLog({ method: 'POST', path: '/api/v1/onboarding/setup' });
const store = async (collection) => (await (await fetch(`${session.svc.url}/__test/store?collection=${collection}`)).json())[collection];

test('the welcome step greets the owner by name and venue', async () => {
  await withPage(async (page) => {
    await openWizard(page);
    const card = page.locator('.n-auth-card');
    assert.equal((await page.locator('.n-auth-top .n-tag').innerText()).trim(), 'مرحباً بك في Zellamo');
    assert.equal((await card.locator('h2').innerText()).trim(), 'أهلاً بيك يا ليلى حسن 👋');
    assert.equal((await card.locator('.n-auth-lead').innerText()).trim(),
      'تم إنشاء حساب مكانك (كافيه جديد) بنجاح. اربط الراوتر الآن ثم اشترِ مخزون الكروت من «باقات التوليد السريع» وابدأ البيع.');
    assert.deepEqual(await card.locator('.n-row-t').allInnerTexts(),
      ['1. اربط الراوتر بسطر واحد', '2. اشترِ مخزون كروت من التوليد السريع', '3. ابدأ البيع الفردي والطباعة']);
    await toRouterStep(page);
    assert.equal((await page.locator('.n-auth-top .n-tag').innerText()).trim(), 'الخطوة 1 من 2');
    assert.equal(await page.locator(`${STEP(1)} input[name="wiz_router"]:checked`).inputValue(), 'mikrotik', 'MikroTik is preset');
  });
});

test('setting up sends one request per attempt with the chosen router and address, then shows the command', async () => {
  const cases = [
    // [what, router chosen, typed address, how the user presses twice, body sent]
    ['defaults, button double-clicked', null, '', (page) => page.dblclick(SETUP), { router_type: 'mikrotik', nas_ip: null, packages: [] }],
    ['OpenWRT with a spaced address, two submits in the same moment', 'openwrt', '  10.9.8.7 ', (page) => page.evaluate(() => {
      const form = document.querySelector('[data-zl-wiz-form]');
      form.requestSubmit();
      form.requestSubmit();
    }), { router_type: 'openwrt', nas_ip: '10.9.8.7', packages: [] }],
  ];
  for (const [what, router, address, pressTwice, body] of cases) {
    await reset();
    await withPage(async (page) => {
      await openWizard(page);
      await toRouterStep(page);
      if (router) await page.click(`label:has(input[name="wiz_router"][value="${router}"])`);
      if (address) await page.fill(IP, address);
      // A slow answer keeps the first request in flight while the second press comes.
      await injectFault('POST /onboarding/setup', { kind: 'delay', delay: 700 });
      await pressTwice(page);
      const setup = page.locator(SETUP);
      assert.equal((await setup.innerText()).trim(), 'بنجهّز…', `${what}: busy label`);
      assert.equal(await setup.isDisabled(), true, `${what}: setup button disabled while busy`);
      assert.equal(await page.locator(BACK).isDisabled(), true, `${what}: back button disabled while busy`);

      await page.locator(STEP(2)).waitFor();
      const calls = await setupCalls();
      assert.equal(calls.length, 1, `${what}: one request`);
      assert.deepEqual(calls[0].body, body, `${what}: body`);
      const toast = page.locator('#toast');
      assert.equal(await toast.getAttribute('data-kind'), 'success');
      assert.equal((await toast.innerText()).trim(), 'تم تجهيز الشبكة والراوتر بنجاح ✓');

      const command = (await page.locator('.n-cmdbox pre').innerText()).trim();
      const ext = body.router_type === 'openwrt' ? 'sh' : 'rsc';
      const script = new RegExp(`${session.svc.url.replace(/[.]/g, '\\.')}/api/v1/public/router-setup/[0-9a-f]{24}\\.${ext}`);
      assert.match(command, script, `${what}: the command fetches this router's script`);
      const scriptUrl = command.match(script)[0];
      const res = await fetch(scriptUrl);
      assert.equal(res.status, 200, `${what}: the script the command names exists`);

      const routers = (await store('routers')).filter((r) => r.owner_id === 12);
      assert.equal(routers.length, 1, `${what}: one router registered`);
      assert.equal(routers[0].router_type, body.router_type);
      if (body.nas_ip) assert.equal(routers[0].nasname, body.nas_ip);
      else assert.match(routers[0].nasname, /^10\.200\.12\.\d+$/, 'an address is assigned');
      assert.equal((await store('packages')).filter((p) => p.owner_id === 12).length, 0, `${what}: no packages made`);

      // Done: the start-up sequence now finds setup finished and opens the shell.
      await page.click('[data-zl-wiz="open"]');
      await page.locator(SHELL).waitFor();
    });
  }
});

test('a failed setup keeps the message and the typed values on the router step until the user moves on', async () => {
  await withPage(async (page) => {
    await openWizard(page);
    await toRouterStep(page);
    await page.click('label:has(input[name="wiz_router"][value="openwrt"])');
    await page.fill(IP, '999.1.1.1');
    await page.click(SETUP);
    const error = page.locator(`${STEP(1)} .n-banner.n-t-bad`);
    await error.waitFor();
    assert.equal((await error.innerText()).trim(), 'اكتب IP الراوتر صح (مثال: 192.168.88.1) أو سيبه فاضي');
    assert.equal(await page.inputValue(IP), '999.1.1.1');
    assert.equal(await page.locator('input[name="wiz_router"]:checked').inputValue(), 'openwrt');
    assert.equal((await page.locator(SETUP).innerText()).trim(), 'جهّز شبكتي الآن');
    assert.equal(await page.locator(SETUP).isEnabled(), true);

    // An answer that never completes gives the client's own text.
    await injectFault('POST /onboarding/setup', { kind: 'break-off' });
    await page.fill(IP, '10.1.1.1');
    await page.click(SETUP);
    await page.locator(`${STEP(1)} .n-banner.n-t-bad:has-text("حدث خطأ في الاتصال")`).waitFor();

    // Back to the welcome and forward again: the error is gone, the values stay.
    await page.click(BACK);
    await page.locator(STEP(0)).waitFor();
    await toRouterStep(page);
    assert.equal(await page.locator(`${STEP(1)} .n-banner`).count(), 0);
    assert.equal(await page.inputValue(IP), '10.1.1.1');
    assert.equal(await page.locator('input[name="wiz_router"]:checked').inputValue(), 'openwrt');
  });
});

test('leaving the wizard while the service still says setup is unfinished starts it again at the welcome, choices kept', async () => {
  await withPage(async (page) => {
    await openWizard(page);
    await toRouterStep(page);
    await page.click('label:has(input[name="wiz_router"][value="openwrt"])');
    await page.fill(IP, '10.4.4.4');
    // The service answers but records nothing.
    await injectFault('POST /onboarding/setup', { kind: 'status', status: 200, body: { ok: true, setup_command: 'echo zellamo' } });
    await page.click(SETUP);
    await page.locator(STEP(2)).waitFor();
    await page.click('[data-zl-wiz="open"]');
    await page.locator(STEP(0)).waitFor();
    assert.equal((await requestLog({ path: '/api/v1/me' })).length, 2, 'the start-up sequence ran again');
    await toRouterStep(page);
    assert.equal(await page.inputValue(IP), '10.4.4.4');
    assert.equal(await page.locator('input[name="wiz_router"]:checked').inputValue(), 'openwrt');
  });
});

test('the copy button reports a copy only when the clipboard took the command', async () => {
  const REFUSE = () => {
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError')) },
    });
  };
  const MISSING = () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
  };
  const cases = [
    // [what, page preparation, accepted]
    ['clipboard accepts', null, true],
    ['clipboard refuses', REFUSE, false],
    ['no clipboard at all', MISSING, false],
  ];
  for (const [what, prepare, accepted] of cases) {
    await reset();
    await withPage(async (page) => {
      if (prepare) await page.addInitScript(prepare);
      else await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.svc.url });
      await openWizard(page);
      await toRouterStep(page);
      await page.click(SETUP);
      await page.locator(STEP(2)).waitFor();
      const command = (await page.locator('.n-cmdbox pre').innerText()).trim();
      await page.click('[data-zl-wiz="copy"]');
      const toast = page.locator('#toast');
      await page.waitForFunction(() => document.getElementById('toast')?.textContent.includes('نسخ'));
      if (accepted) {
        assert.equal((await toast.innerText()).trim(), 'تم نسخ أمر الراوتر ✓', what);
        assert.equal(await toast.getAttribute('data-kind'), 'success', what);
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), command, `${what}: the clipboard holds the command`);
      } else {
        assert.equal(await toast.getAttribute('data-kind'), 'warning', what);
        assert.equal((await toast.innerText()).trim(), 'المتصفح منع النسخ التلقائي — الأمر متحدد في المربع، انسخه بنفسك', what);
        assert.equal((await page.evaluate(() => String(window.getSelection()))).trim(), command, `${what}: the command is selected for a manual copy`);
      }
    });
  }
});

test('a setup answer without a command offers nothing to copy', async () => {
  await withPage(async (page) => {
    await openWizard(page);
    await toRouterStep(page);
    await injectFault('POST /onboarding/setup', { kind: 'status', status: 200, body: { ok: true } });
    await page.click(SETUP);
    await page.locator(STEP(2)).waitFor();
    assert.equal(await page.locator('.n-cmdbox').count(), 0);
    assert.equal(await page.locator(`${STEP(2)} .n-banner.n-t-warn`).count(), 1);
    assert.equal(await page.locator('[data-zl-wiz="copy"]').isDisabled(), true);
  });
});

test('the stand-in\'s setup: owners only, addresses checked, a second run re-registers the same router', async () => {
  const setup = async (username, body) => {
    const res = await fetch(`${session.svc.url}/api/v1/onboarding/setup`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${await tokenFor(username)}` },
      body: JSON.stringify(body),
    });
    return { status: res.status, ...(await res.json()) };
  };
  const refusals = [
    // [who, body, status, code]
    ['cashier', { router_type: 'mikrotik', nas_ip: null, packages: [] }, 403, 'OWNER_ONLY'],
    ['newbie', { router_type: 'cisco', nas_ip: null, packages: [] }, 400, 'BAD_ROUTER_TYPE'],
    ['newbie', { router_type: 'mikrotik', nas_ip: '10.0.0.256', packages: [] }, 400, 'BAD_NAS_IP'],
    ['newbie', { router_type: 'mikrotik', nas_ip: '10.0.0.01', packages: [] }, 400, 'BAD_NAS_IP'],
    ['newbie', { router_type: 'mikrotik', nas_ip: '10.0.0', packages: [] }, 400, 'BAD_NAS_IP'],
    ['newbie', { router_type: 'mikrotik', nas_ip: 42, packages: [] }, 400, 'BAD_NAS_IP'],
    ['newbie', { router_type: 'mikrotik', nas_ip: '10.200.1.1', packages: [] }, 409, 'NAS_IP_TAKEN'], // the cafe's router
    ['newbie', { router_type: 'mikrotik', nas_ip: null, packages: 'all' }, 400, 'BAD_PACKAGES'],
  ];
  for (const [who, body, status, code] of refusals) {
    const answer = await setup(who, body);
    assert.equal(answer.status, status, `${who} ${JSON.stringify(body)}`);
    assert.equal(answer.code, code, `${who} ${JSON.stringify(body)}`);
    assert.match(answer.error, /[\u0600-\u06ff]/, 'an Arabic message');
  }
  const newbie = async () => (await store('accounts')).find((a) => a.username === 'newbie');
  assert.equal((await newbie()).setup_completed, false, 'refusals change nothing');

  const first = await setup('newbie', { router_type: 'mikrotik', nas_ip: null, packages: [] });
  const second = await setup('newbie', { router_type: 'openwrt', nas_ip: '10.77.0.1', packages: [] });
  assert.equal(second.router.id, first.router.id, 'the same router');
  assert.notEqual(second.setup_command, first.setup_command);
  const routers = (await store('routers')).filter((r) => r.owner_id === 12);
  assert.deepEqual(routers.map((r) => [r.nasname, r.router_type]), [['10.77.0.1', 'openwrt']]);
  assert.equal((await newbie()).setup_completed, true);
  // The first command's script is gone once the setup ran again.
  const stale = first.setup_command.match(/http:\/\/\S+\.rsc/)[0];
  assert.equal((await fetch(stale)).status, 404);
});

test('the hostile owner\'s names are shown as text on the welcome step', async () => {
  await reset({ scenario: 'hostile-unfinished' });
  const findings = await sweepHostile(session.browser, [{
    hash: '',
    act: async (page) => {
      await page.locator(STEP(0)).waitFor();
      const heading = await page.locator('.n-auth-card h2').innerText();
      assert.equal(heading.trim(), `أهلاً بيك يا ${hostile('owner_name', 1)} 👋`);
      const lead = await page.locator('.n-auth-card .n-auth-lead').innerText();
      assert.ok(lead.includes(`(${hostile('venue_name', 0)})`), lead);
      assert.equal(await page.locator('.n-auth-card img, .n-auth-card script').count(), 0);
    },
  }]);
  assert.deepEqual(findings, []);
});

test('screenshots of the wizard steps', async () => {
  for (const [width, theme] of [[390, 'light'], [390, 'dark'], [1340, 'light'], [1340, 'dark']]) {
    await reset();
    await withPage(async (page) => {
      await openWizard(page);
      await screenshot(page, `auth-wizard-welcome-${width}-${theme}`);
      await toRouterStep(page);
      await page.fill(IP, '999');
      await page.click(SETUP);
      await page.locator(`${STEP(1)} .n-banner`).waitFor();
      await screenshot(page, `auth-wizard-router-${width}-${theme}`);
      await page.fill(IP, '');
      await page.click(SETUP);
      await page.locator(STEP(2)).waitFor();
      await screenshot(page, `auth-wizard-done-${width}-${theme}`);
    }, { width, theme });
  }
});
