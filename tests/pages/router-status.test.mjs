// The router page in Chromium through the shell against the stand-in, on the page's own clock:
// the status view with its path, routers, access points, telemetry and protection; the
// troubleshooting poll; the access-point poll; the claim refusals; backups; the parts of
// other modules that this build does not ship; and screenshots at 390 and 1340 px.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { screenshot } from '../support/browser.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

async function stillClock(page) {
  const t = Date.parse('2025-03-01T10:00:00');
  await page.clock.install({ time: t });
  await page.clock.pauseAt(t + 1000);
}

// Calls of a path so far, waiting in real time until `want` arrived and a little longer.
async function calls(path, want = 0, method = 'GET') {
  const match = (e) => e.method === method && e.path.split('?')[0] === `/api/v1${path}`;
  const deadline = Date.now() + 8000;
  let got = [];
  while (Date.now() < deadline) {
    got = (await session.svc.requestLog()).filter(match);
    if (got.length >= want) break;
    await sleep(50);
  }
  await sleep(250);
  return (await session.svc.requestLog()).filter(match);
}

async function openRouter(page, username = 'cafe', sub = 'status') {
  await session.svc.signIn(page, username, { hash: `router/${sub}` });
  if (sub === 'status') await page.locator('.n-view [data-zl-path]').waitFor();
}

const lastToast = async (page, pattern) => {
  await page.waitForFunction((src) => Array.from(document.querySelectorAll('body *')).some((n) => n.children.length === 0 && new RegExp(src).test(n.textContent || '')), pattern.source);
};

test('the status view at 390 and 1340 px, light and dark: path, routers, access points, telemetry, protection, tools', async () => {
  for (const [width, theme] of [[1340, 'light'], [1340, 'dark'], [390, 'light'], [390, 'dark']]) {
    await session.withPage(async (page) => {
      await openRouter(page);
      await page.locator('.n-view [data-zl-telemetry-data]').waitFor();
      await page.locator('.n-view [data-zl-backups]').waitFor();
      await page.locator('.n-view [data-zl-devices] table').waitFor();
      const view = await page.evaluate(() => ({
        path: Array.from(document.querySelectorAll('.n-view .n-net-b')).map((n) => n.querySelector('b + span')?.textContent ?? ''),
        tools: Array.from(document.querySelectorAll('.n-view [data-zl-tools] .n-row-t')).map((n) => n.textContent),
        firstDevice: document.querySelector('.n-view [data-zl-devices] .n-banner')?.textContent,
        resetButtons: Array.from(document.querySelectorAll('.n-view [data-zl-devices] .n-banner button')).map((b) => b.getAttribute('data-n-action')),
        header: Array.from(document.querySelectorAll('.n-page-actions [data-n-action]')).map((n) => n.getAttribute('data-n-action')),
        text: document.querySelector('.n-view').textContent,
      }));
      assert.deepEqual(view.path, ['شبكة المكان', 'متصل', 'شوف صفحة الواي فاي', '17 متصل']);
      assert.deepEqual(view.tools, width === 390 ? ['الباقات والأسعار', 'واي فاي الموظفين', 'شكل الكارت المطبوع', 'صفحة دخول الواي فاي'] : ['واي فاي الموظفين', 'شكل الكارت المطبوع']);
      assert.match(view.firstDevice, /الأكسس ZL-A001-0002 اتعمله ريسيت — كان على واي فاي النيل باسم Nile-Garden \/ Nile-Garden-5G/);
      assert.deepEqual(view.resetButtons, ['device-restore', 'device-reclaim']);
      assert.deepEqual(view.header, ['device-claim', 'status-refresh']);
      assert.ok(!view.text.includes(NOT_IN_BUILD));
      assert.ok(!view.text.includes('key=zlbk'), 'the upload script is not drawn while its section is closed');
      await screenshot(page, `router-status-${width}-${theme}`);
    }, { width, height: width === 390 ? 844 : 860, theme, ...(width === 390 ? { isMobile: true, hasTouch: true } : {}) });
  }
});

test('troubleshooting: polls every 10 s, survives a failed poll, stops once online and when closed', async () => {
  await session.svc.reset({ scenario: 'router-offline-first' });
  await session.withPage(async (page) => {
    await stillClock(page);
    await openRouter(page);
    const before = (await calls('/me', 1)).length;
    // The second router answers, so the first must be chosen to see the offline banner.
    await page.locator('.n-view [data-n-action="select-telemetry"][data-n-id="1"]').click();
    await page.locator('.n-view [data-n-action="router-fix"]').click();
    await page.clock.runFor(500);
    await page.locator('.n-sheet [data-zl-fix-status] .n-banner').waitFor();
    assert.equal((await calls('/me', before + 1)).length, before + 1, 'loaded at once');
    await session.svc.injectFault('GET /me', { kind: 'status', status: 500, times: 1 });
    await page.clock.runFor(10_000);
    await page.locator('.n-sheet [data-zl-fix-status] .n-error').waitFor();
    assert.equal((await calls('/me', before + 2)).length, before + 2);
    await page.clock.runFor(10_000);
    await page.locator('.n-sheet [data-zl-fix-status] .n-banner.n-t-warn').waitFor();
    assert.match(await page.locator('.n-sheet [data-zl-fix-status]').textContent(), /الراوتر لسه مش بيرد.*بنتأكد من الاتصال كل 10 ثواني\./);
    assert.equal((await calls('/me', before + 3)).length, before + 3, 'the poll went on after the failure');
    session.svc.store.routers.find((r) => r.id === 1).is_online = true;
    await page.clock.runFor(10_000);
    await page.locator('.n-sheet [data-zl-fix-status] .n-t-ok').waitFor();
    const online = (await calls('/me', before + 4)).length;
    await page.clock.runFor(30_000);
    assert.equal((await calls('/me')).length, online, 'no poll once online');
    assert.equal(await page.locator('.n-view [data-n-action="router-fix"]').count(), 0, 'the page took the new snapshot');

    session.svc.store.routers.find((r) => r.id === 1).is_online = false;
    await page.locator('.n-sheet [data-n-close]').first().click();
    await page.clock.runFor(1000);
    await page.locator('.n-sheet').waitFor({ state: 'detached' });
    await page.locator('.n-view [data-n-action="status-refresh"], .n-page-actions [data-n-action="status-refresh"]').first().click();
    await page.locator('.n-view [data-n-action="router-fix"]').waitFor();
    await page.locator('.n-view [data-n-action="router-fix"]').click();
    await page.clock.runFor(1000);
    const open = (await calls('/me', online + 2)).length;
    await page.locator('.n-sheet [data-n-close]').first().click();
    await page.clock.runFor(1000);
    await page.locator('.n-sheet').waitFor({ state: 'detached' });
    await page.clock.runFor(40_000);
    assert.equal((await calls('/me')).length, open, 'no poll after the sheet closed');
  });
});

test('telemetry: 24h to 24h sends nothing, 7d loads once; a new main router remounts telemetry and protection', async () => {
  await session.withPage(async (page) => {
    await openRouter(page);
    await page.locator('.n-view [data-zl-telemetry-data]').waitFor();
    const strip = await page.evaluate(() => Array.from(document.querySelectorAll('.n-view .n-cal-d')).slice(0, 5).map((d) => [d.className.replace('n-cal-d', '').trim(), d.textContent.split(' · ').pop()]));
    assert.deepEqual(strip, [['', '80%'], ['n-warn', '79%'], ['n-warn', '40%'], ['n-down', '39%'], ['n-warn', '—']]);
    const tele = () => calls('/my/routers/1/telemetry');
    const first = (await tele()).length;
    await page.locator('.n-view [data-n-action="telemetry-range"][data-n-id="24h"]').click();
    assert.equal((await tele()).length, first, 'same range, no request');
    await page.locator('.n-view [data-n-action="telemetry-range"][data-n-id="7d"]').click();
    const after = await calls('/my/routers/1/telemetry', first + 1);
    assert.equal(after.length, first + 1);
    assert.match(JSON.stringify(after.at(-1).query), /7d/);

    await page.locator('.n-view [data-n-action="select-telemetry"][data-n-id="2"]').click();
    assert.equal((await calls('/my/routers/2/telemetry', 1)).length, 1);
    assert.equal((await calls('/my/routers/2/backups', 1)).length, 1);
    await page.locator('.n-view [data-zl-telemetry-data]').waitFor();
    assert.equal(await page.locator('.n-view [data-n-action="telemetry-range"][aria-pressed="true"]').getAttribute('data-n-id'), '24h', 'the new view starts at 24h');
    // Pressing the main router again opens its telemetry sheet.
    await page.locator('.n-view [data-n-action="select-telemetry"][data-n-id="2"]').click();
    await page.locator('.n-sheet [data-zl-telemetry]').waitFor();
  });
});

test('access points: 15 s polling while linking, 60 s after, one timer; claim refusals and an uncertain claim', async () => {
  await session.svc.reset({ scenario: 'ap-linking' });
  await session.withPage(async (page) => {
    await stillClock(page);
    await openRouter(page);
    const n0 = (await calls('/my/devices', 1)).length;
    await page.clock.runFor(15_000);
    assert.equal((await calls('/my/devices', n0 + 1)).length, n0 + 1, 'every 15 s while linking');
    // A refresh in between must not leave a second timer behind.
    await page.locator('.n-page-actions [data-n-action="status-refresh"]').click();
    await calls('/my/devices', n0 + 2);
    await page.clock.runFor(15_000);
    assert.equal((await calls('/my/devices', n0 + 3)).length, n0 + 3, 'one timer after a refresh');
    for (const d of session.svc.store.apDevices) if (d.state === 'link_ready') Object.assign(d, { state: 'linked', loads_left: 0 });
    await page.clock.runFor(15_000);
    const linked = (await calls('/my/devices', n0 + 4)).length;
    await page.clock.runFor(45_000);
    assert.equal((await calls('/my/devices')).length, linked, 'nothing before 60 s');
    await page.clock.runFor(15_000);
    assert.equal((await calls('/my/devices', linked + 1)).length, linked + 1);
    await session.svc.injectFault('GET /my/devices', { kind: 'status', status: 500, times: 1 });
    await page.clock.runFor(60_000);
    await page.locator('.n-view [data-zl-devices] > .n-banner.n-t-bad').waitFor();
    await page.clock.runFor(60_000);
    assert.equal((await calls('/my/devices', linked + 3)).length, linked + 3, 'a failed load still schedules the next');
  });

  await session.withPage(async (page) => {
    await openRouter(page);
    await page.locator('.n-view [data-zl-devices] table').waitFor();
    await page.locator('.n-page-actions [data-n-action="device-claim"]').click();
    const sheet = page.locator('.n-sheet');
    await sheet.locator('input[name="ssid_2g"]').fill('Cafe');
    assert.equal(await sheet.locator('input[name="ssid_5g"]').inputValue(), 'Cafe-5G', '5G follows the 2.4 name');
    const claim = async (code) => {
      await sheet.locator('input[name="code"]').fill(code);
      await sheet.locator('[data-n-action="save"]').click();
      await sheet.locator('.n-form-err').waitFor();
      return (await sheet.locator('.n-form-err').textContent()).trim();
    };
    assert.equal(await claim('ZL-A003-0001'), 'الكود غلط أو الجهاز مربوط بمكان تاني');
    assert.equal(await claim('ZL-BUSY-0409'), 'الشبكة دي عليها راوتر شغّال بالفعل — تواصل مع الدعم لو محتاج تستبدله.');
    await session.svc.injectFault('POST /my/devices/claim', { kind: 'status', status: 400, error: 'اسم الشبكة مش مقبول' });
    assert.equal(await claim('zl-new1-0002'), 'اسم الشبكة مش مقبول');
    const loads = (await calls('/my/devices')).length;
    await session.svc.injectFault('POST /my/devices/claim', { kind: 'apply-then-500' });
    await sheet.locator('[data-n-action="save"]').click();
    await sheet.locator('.n-form-err:has-text("راجع قائمة الأجهزة قبل ما تحاول تاني.")').waitFor();
    assert.equal((await calls('/my/devices', loads + 1)).length, loads + 1, 'an unknown outcome reloads the list');
    assert.equal((await calls('/my/devices/claim', 0, 'POST')).length, 4, 'two refusals, the 400 and the unknown one, never repeated');
    assert.equal(session.svc.store.apDevices.find((d) => d.code === 'ZL-NEW1-0002').state, 'link_ready');
  });
});

test('backups: now with the agent on and off, a 3 MB file sends nothing, an uncertain delete asks to check', async () => {
  await session.withPage(async (page) => {
    await openRouter(page);
    await page.locator('.n-view [data-zl-backups]').waitFor();
    await page.locator('.n-view [data-n-action="guard-backup-now"]').click();
    await lastToast(page, /تم إرسال أمر النسخ الاحتياطي للراوتر — ستظهر النسخة خلال ثوانٍ ✓/);
    assert.equal((await calls('/my/routers/1/backup-now', 1, 'POST')).length, 1);

    const dir = mkdtempSync(join(tmpdir(), 'zl-rsc-'));
    const file = join(dir, 'big.rsc');
    writeFileSync(file, Buffer.alloc(3 * 1024 * 1024, 0x41));
    await page.locator('.n-view input[data-zl-upload]').setInputFiles(file);
    await lastToast(page, /الملف أكبر من 2 ميجابايت/);
    assert.equal((await calls('/my/routers/1/backup-now', 0, 'POST')).length, 1, 'the big file sent nothing');

    await session.svc.injectFault('DELETE /api/v1/my/routers/:id/backups/:backup', { kind: 'apply-then-500' });
    const loads = (await calls('/my/routers/1/backups')).length;
    await page.locator('.n-view [data-n-action="guard-delete"]').first().click();
    await page.locator('.n-dialog [data-n-confirm]').click();
    await lastToast(page, /راجع آخر تحديث قبل ما تكرر العملية\.$/);
    assert.equal((await calls('/my/routers/1/backups', loads + 1)).length, loads + 1);

    await page.locator('.n-view details[data-zl-secret="bk"] summary').click();
    assert.match(await page.locator('.n-view details[data-zl-secret="bk"] pre').textContent(), /key=zlbk_1/);
    await page.locator('.n-view details[data-zl-secret="bk"] summary').click();
    assert.equal(await page.locator('.n-view details[data-zl-secret="bk"] pre').count(), 0, 'closed again, gone again');
    assert.ok(!(await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + location.href)).includes('zlbk'));
  });
  await session.svc.reset();
  session.svc.store.routers.find((r) => r.id === 1).agent_online = false;
  await session.withPage(async (page) => {
    await openRouter(page);
    await page.locator('.n-view [data-zl-backups]').waitFor();
    await page.locator('.n-view [data-n-action="guard-backup-now"]').click();
    await lastToast(page, /تمت جدولة الأمر! انسخ سكريبت الرفع السريع بالأسفل/);
  });
});

test('link, names and a manager’s control draw their views; an owner’s control offers support', async () => {
  for (const [username, sub, marker] of [['cafe', 'link', '[data-zl-link]'], ['cafe', 'names', '[data-zl-wifi-rows]'], ['admin', 'control', '[data-zl-control-rows]']]) {
    await session.withPage(async (page) => {
      await openRouter(page, username, sub);
      await page.locator(`.n-view ${marker}`).first().waitFor();
      assert.ok(!(await page.locator('.n-view').textContent()).includes(NOT_IN_BUILD), sub);
    });
  }
  await session.withPage(async (page) => {
    await openRouter(page, 'cafe', 'control');
    await page.locator('.n-view .n-empty:has-text("التحكم من بعيد بيتم عن طريق الدعم")').waitFor();
    await page.locator('.n-view [data-n-action="router-support"]').click();
    await lastToast(page, new RegExp(NOT_IN_BUILD));
  });
});

test('unknown state and no count: the router is not shown online and the stats are hidden', async () => {
  await session.svc.reset({ scenario: 'router-unknown' });
  await session.withPage(async (page) => {
    await openRouter(page);
    const path = await page.evaluate(() => Array.from(document.querySelectorAll('.n-view .n-net-n')).map((n) => [n.className, n.querySelector('b + span')?.textContent]));
    assert.deepEqual(path.slice(0, 2), [['n-net-n n-idle', 'شبكة المكان'], ['n-net-n n-idle', 'الحالة مش معروفة']]);
    assert.match(await page.locator('.n-view [data-zl-router-rows]').textContent(), /الحالة مش معروفة/);
  });
  await session.svc.reset({ scenario: 'router-no-count' });
  await session.withPage(async (page) => {
    await openRouter(page);
    await page.locator('.n-view [data-zl-router-rows]').waitFor();
    assert.equal(await page.locator('.n-view [data-zl-area="overview"] .n-stats').count(), 0);
  });
});

