// The router page's link, Wi-Fi names and remote control in Chromium against the stand-in:
// registration (cancelled, failing refresh, apply-then-500), renames (byte limit, heartbeat
// then the 15 s look), switching networks, remote commands (one reboot for a double press),
// the payment save whose answer was lost, direct links when pop-ups are blocked, secrets kept
// out of storage, the address and the console, and screenshots at 390 and 1340 px.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';
import { hostile } from '../../dev-service/lib/hostile.js';

const session = pageSession();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

async function calls(path, method = 'POST', settle = 300) {
  await sleep(settle);
  return (await session.svc.requestLog()).filter((e) => e.method === method && e.path.split('?')[0] === `/api/v1${path}`);
}

async function openRouter(page, username, sub) {
  await session.svc.signIn(page, username, { hash: `router/${sub}` });
}

const toast = (page, text) => page.locator(`text=${text}`).first().waitFor();
const sheet = (page, title) => page.locator(`.n-sheet:has(h2:text-is("${title}"))`);

test('screens at 390 and 1340 px, light and dark: link, names and control', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      for (const [user, sub, marker] of [['cafe', 'link', '[data-zl-link]'], ['cafe', 'names', '[data-zl-wifi-rows]'], ['admin', 'control', '[data-zl-control-history] .n-section, [data-zl-control-history] .n-sec']]) {
        await openRouter(page, user, sub);
        await page.locator(`.n-view ${marker}`).first().waitFor();
        assert.ok(!(await page.locator('.n-view').textContent()).includes(NOT_IN_BUILD));
        await screenshot(page, `router-${sub}-${width}-${theme}`);
        if (width === 390 && sub === 'control') {
          // The connection tag sits under the detail instead of squeezing it.
          const widths = await page.$$eval('.n-view [data-zl-control-rows] .n-row-b', (rows) => rows.map((r) => r.getBoundingClientRect().width));
          assert.ok(widths.length && widths.every((w) => w > 180), `control rows are ${widths.map(Math.round)} px wide`);
        }
      }
      await openRouter(page, 'cafe', 'status');
      await page.locator('.n-view [data-zl-router-rows]').waitFor();
      await screenshot(page, `router-status-rows-${width}-${theme}`);
      if (width === 390) {
        // The tag and the telemetry button no longer squeeze the router's name.
        const title = await page.locator('.n-view [data-zl-router-rows] .n-row-t').first().boundingBox();
        assert.ok(title.width > 120, `title is ${title.width}px wide`);
      }
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('registration: a cancelled confirmation sends nothing; a failing refresh after success still opens the command sheet', async () => {
  await session.withPage(async (page) => {
    const seen = [];
    page.on('console', (m) => seen.push(m.text()));
    await openRouter(page, 'cafe', 'link');
    await page.locator('.n-view [data-zl-link]').waitFor();
    await page.locator('[data-n-action="router-setup"]').first().click();
    await page.fill('input[name="nas_ip"]', '١٠.٥.٥.٥');
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-dialog [data-n-cancel]').click();
    assert.equal((await calls('/onboarding/setup')).length, 0);
    assert.equal(await sheet(page, 'اربط راوتر').count(), 1, 'the sheet stays open');

    await session.svc.injectFault('GET /me', { kind: 'status', status: 500 });
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-dialog [data-n-confirm]').click();
    await toast(page, 'الراوتر اتسجّل على حسابك');
    const result = sheet(page, 'كود ربط الراوتر');
    await result.waitFor();
    const sent = await calls('/onboarding/setup');
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0].body, { router_type: 'mikrotik', nas_ip: '10.5.5.5', packages: [] });
    const command = await result.locator('pre').textContent();
    assert.match(command, /\/tool fetch/);
    // The secret stays in the sheet: not in storage, the address or the console.
    const kept = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href);
    assert.ok(!kept.includes(command.slice(0, 40)) && !seen.some((t) => t.includes('tool fetch')));
    await result.locator('[data-n-close]').first().click();
    await result.waitFor({ state: 'detached' });
    assert.equal(await page.locator('pre:has-text("tool fetch")').count(), 0);
  });
});

test('apply-then-500 on registration: the list is reloaded and shows the new router, with the warning', async () => {
  await session.withPage(async (page) => {
    await openRouter(page, 'cafe', 'link');
    await page.locator('.n-view [data-zl-link-rows]').waitFor();
    const before = await page.locator('.n-view [data-zl-link-rows] .n-row').count();
    await session.svc.injectFault('POST /onboarding/setup', { kind: 'apply-then-500' });
    await page.locator('[data-n-action="router-setup"]').first().click();
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-dialog [data-n-confirm]').click();
    await page.locator('.n-sheet .n-form-err:has-text("راجع قائمة الراوترات قبل ما تحاول تاني.")').waitFor();
    await page.waitForFunction((n) => document.querySelectorAll('.n-view [data-zl-link-rows] .n-row').length === n + 1, before);
  });
});

test('rename: 17 Arabic letters refused, 12 sent; after a heartbeat the 15 s look shows the new name', async () => {
  await session.withPage(async (page) => {
    await page.clock.install();
    await openRouter(page, 'cafe', 'names');
    await page.locator('.n-view [data-zl-wifi-rows]').first().waitFor();
    await page.locator('.n-view [data-n-action="wifi-rename"]').first().click();
    await page.fill('input[name="ssid"]', 'ش'.repeat(17));
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await page.locator('.n-sheet .n-err:has-text("اكتب اسم شبكة صالح")').waitFor();
    assert.equal((await calls('/my/routers/1/wifi-ssid')).length, 0);
    const name = 'ش'.repeat(12);
    await page.fill('input[name="ssid"]', name);
    await page.locator('.n-sheet [data-n-action="save"]').click();
    await toast(page, 'طلب تغيير الاسم اتبعت للراوتر');
    assert.deepEqual((await calls('/my/routers/1/wifi-ssid'))[0].body, { id: 'wlan1', ssid: name });
    await fetch(`${session.svc.url}/__test/router/heartbeat`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ router_id: 1 }) });
    await page.clock.runFor(15_000);
    await page.locator(`.n-view [data-zl-wifi-rows] .n-row-t:has-text("${name}")`).first().waitFor();
  });
});

test('switching: off asks and on does not; an apply-then-500 toggle reloads and warns', async () => {
  await session.withPage(async (page) => {
    await openRouter(page, 'cafe', 'names');
    await page.locator('.n-view [data-zl-wifi-rows]').first().waitFor();
    // Router 2 (DD-WRT) has its 5 GHz network off.
    const on = page.locator('.n-view [data-n-action="wifi-toggle"][data-n-id="wl1"]');
    await on.click();
    await toast(page, 'طلب تشغيل الشبكة اتبعت للراوتر');
    assert.equal(await page.locator('.n-dialog').count(), 0);
    assert.deepEqual((await calls('/my/routers/2/wifi-enabled'))[0].body, { id: 'wl1', enabled: true });

    await session.svc.injectFault('POST /my/routers/1/wifi-enabled', { kind: 'apply-then-500' });
    await page.locator('.n-view [data-n-action="wifi-toggle"][data-n-id="wlan1"]').click();
    await page.locator('.n-dialog:has-text("توقف شبكة 2.4GHz؟")').waitFor();
    await page.locator('.n-dialog [data-n-confirm]').click();
    await toast(page, 'راجع آخر التغييرات قبل ما تكرره.');
    const loads = (await calls('/my/routers/wifi', 'GET')).length;
    assert.ok(loads >= 2, 'the list was reloaded');
  });
});

test('remote control: a double press sends one reboot; apply-then-500 reloads the history and warns', async () => {
  await session.withPage(async (page) => {
    await openRouter(page, 'admin', 'control');
    await page.locator('.n-view [data-zl-control-history] .n-section').waitFor();
    const reboot = page.locator('.n-view [data-n-action="control-command"][data-n-id="reboot"]');
    await reboot.dblclick();
    await page.locator('.n-dialog [data-n-confirm]').click();
    await toast(page, 'الأمر اتبعت للراوتر');
    assert.equal((await calls('/admin/routers/1/command')).length, 1);

    await session.svc.injectFault('POST /admin/routers/1/command', { kind: 'apply-then-500' });
    const historyLoads = (await calls('/admin/routers/1/commands', 'GET', 0)).length;
    await page.locator('.n-view [data-n-action="control-command"][data-n-id="self_update"]').click();
    await toast(page, 'راجع آخر تحديث قبل ما تكرر العملية.');
    assert.ok((await calls('/admin/routers/1/commands', 'GET')).length > historyLoads);
  });
});

test('payment settings: submit waits for the load; an uncertain save that was stored completes', async () => {
  await session.withPage(async (page) => {
    await openRouter(page, 'admin', 'control');
    await page.locator('.n-view [data-zl-control-rows]').waitFor();
    await session.svc.injectFault('GET /admin/payment-digest-settings', { kind: 'delay', delay: 600 });
    await page.locator('[data-n-action="control-payment"]').click();
    const s = sheet(page, 'الدفع وميعاد التقرير');
    assert.equal(await s.locator('[data-n-action="save"]').isDisabled(), true);
    await s.locator('input[name="vodafone_cash"]').waitFor();
    assert.equal(await s.locator('input[name="vodafone_cash"]').inputValue(), '01000000006');
    await s.locator('input[name="vodafone_cash"]').fill('01099999999');
    await session.svc.injectFault('PUT /admin/payment-digest-settings', { kind: 'apply-then-500' });
    await s.locator('[data-n-action="save"]').click();
    await toast(page, 'إعدادات الدفع والتقرير اتحفظت');
    await s.waitFor({ state: 'detached' });
  });
});

test('direct link: a blocked pop-up copies to the clipboard, else the manual prompt; nothing in storage or the address', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.open = () => null;
      window.__prompts = [];
      window.prompt = (label, value) => {
        window.__prompts.push([label, value]);
        return null;
      };
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.reject(new Error('denied')) } });
    });
    await openRouter(page, 'admin', 'control');
    await page.locator('.n-view [data-zl-control-rows]').waitFor();
    await page.locator('.n-view [data-n-action="control-remote"]').click();
    await page.locator('.n-sheet [data-n-action="remote-make"]').click();
    await page.locator('.n-sheet pre:has-text("/__router/1/")').waitFor();
    const prompts = await page.evaluate(() => window.__prompts);
    assert.equal(prompts.length, 1);
    assert.equal(prompts[0][0], 'انسخ لينك الدخول');
    assert.match(prompts[0][1], /\/__router\/1\/\?k=/);
    const kept = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href);
    assert.ok(!kept.includes('__router'));
  });
});

test('a javascript: direct link is refused', async () => {
  await session.withPage(async (page) => {
    await openRouter(page, 'admin', 'control');
    await page.locator('.n-view [data-zl-control-rows]').waitFor();
    await session.svc.injectFault('POST /admin/routers/1/remote-link', { kind: 'status', status: 200, body: { ok: true, url: 'javascript:alert(1)' } });
    await page.locator('.n-view [data-n-action="control-remote"]').click();
    await page.locator('.n-sheet [data-n-action="remote-make"]').click();
    await page.locator('.n-sheet :text("لينك الدخول ما وصلش.")').waitFor();
  });
});

// Every hostile text carries "__zlXss"; shown as text it is harmless, as markup it leaves
// elements or handlers behind (or runs).
async function inert(page, where) {
  const found = await page.evaluate((sel) => {
    const root = document.querySelector(sel);
    const bad = [...root.querySelectorAll('img, script, svg, iframe, a, style, details, [onerror], [onload], [onclick], [onmouseover], [ontoggle]')].filter((el) => !el.closest('.n-ic, .n-btn, [data-n-icon]') && el.tagName !== 'svg').map((el) => el.outerHTML.slice(0, 80));
    const svgs = [...root.querySelectorAll('svg')].filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).map((el) => el.outerHTML.slice(0, 80));
    return { bad: bad.concat(svgs), text: root.textContent, hits: window.__zlXssHits };
  }, where);
  assert.deepEqual(found.bad, [], `${where}: no elements made from service text`);
  assert.deepEqual(found.hits, [], `${where}: nothing ran`);
  return found.text;
}

test('hostile Wi-Fi names, history entries and a typed name stay text in rows, history and the preview', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__zlXssHits = [];
      window.__zlXss = (tag) => window.__zlXssHits.push(String(tag));
    });
    await openRouter(page, 'hostile', 'names');
    await page.locator('.n-view [data-zl-wifi-rows]').first().waitFor();
    await page.locator('.n-view [data-zl-history]').first().waitFor();
    const shown = await inert(page, '.n-view [data-zl-wifi]');
    assert.ok(shown.includes(hostile('wifi_ssid', 2)), 'the network name is shown as it came');
    assert.ok(shown.includes(hostile('new_ssid', 0)), 'the history title is shown as it came');
    assert.ok(shown.includes(hostile('plain_params', 8)), 'plain-text params are shown as they are');
    assert.ok(shown.includes(hostile('output', 5)), 'the output is shown as it came');
    const preview = await page.locator('.n-view [data-zl-wifi-preview]').textContent();
    assert.ok(preview.includes(hostile('wifi_ssid', 2)));

    await page.locator('.n-view [data-n-action="wifi-rename"]').first().click();
    const typed = '<svg onload=__zlXss(1)>';
    await page.fill('.n-sheet input[name="ssid"]', typed);
    await page.waitForTimeout(100);
    assert.match(await inert(page, '.n-sheet'), /<svg onload=__zlXss\(1\)>/, 'the live preview shows the typed name as text');
  });
});

test('setup answers: none without a command, a hostile command shown unchanged as text', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__zlXssHits = [];
      window.__zlXss = (tag) => window.__zlXssHits.push(String(tag));
    });
    await openRouter(page, 'cafe', 'link');
    await page.locator('.n-view [data-zl-link]').waitFor();
    const register = async () => {
      await page.locator('[data-n-action="router-setup"]').first().click();
      await page.locator('.n-sheet [data-n-action="save"]').click();
      await page.locator('.n-dialog [data-n-confirm]').click();
      await toast(page, 'الراوتر اتسجّل على حسابك');
      const result = sheet(page, 'كود ربط الراوتر');
      await result.waitFor();
      return result;
    };

    await session.svc.injectFault('POST /onboarding/setup', { kind: 'status', status: 200, body: { ok: true, nas_ip: '10.5.5.9' } });
    let result = await register();
    await result.locator(':text("كود الربط ما وصلش. كلّم الدعم عشان يساعدك.")').waitFor();
    assert.equal(await result.locator('pre, [data-n-action="setup-copy"], [data-n-action="setup-share"]').count(), 0, 'nothing to copy or share');
    await result.locator('[data-n-close]').first().click();
    await result.waitFor({ state: 'detached' });

    const command = '/tool fetch url="https://x/</pre><img src=x onerror=__zlXss(\'cmd\')>" ; $(__zlXss "sh")';
    await session.svc.injectFault('POST /onboarding/setup', { kind: 'status', status: 200, body: { ok: true, nas_ip: '<b>10.5.5.10</b>', setup_command: command } });
    result = await register();
    assert.equal(await result.locator('pre').textContent(), command, 'the command is shown exactly as it came');
    await inert(page, '.n-sheet');
    assert.equal(await result.locator('b:text("10.5.5.10")').count(), 0, 'the subtitle is text');
  });
});
