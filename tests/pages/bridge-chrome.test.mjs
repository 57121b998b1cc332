// The bridge's window chrome in Chromium with a fake host and the shell's real style sheets:
// boot, the floating strip and the top bar's pill and controls (re-mounted after the shell
// redraws, moved between the wide and the narrow bar), window buttons, drag zones with
// double-click maximise, and the image-address watcher.
import test from 'node:test';
import assert from 'node:assert/strict';
import { newPage, ROOT, screenshot } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openBridge, hostCalls, clearCalls, waitForCalls, BRIDGE_FIXTURE } from '../support/bridge-page.mjs';

const session = staticSession(ROOT);

// The shell's frame as shell2.js draws it, with a few plain spots to press on.
const SHELL = `
  <div class="n-frame" dir="rtl">
    <aside class="n-side" aria-label="التنقل"><div class="n-side-in">
      <div class="zl-t-side-top" style="height:30px">Zellamo</div>
      <button type="button" class="n-brand"><span class="n-brand-mark">Z</span></button>
      <nav class="n-nav"><div class="n-nav-g"><button type="button" class="n-nav-b">اليوم</button></div></nav>
      <div class="zl-t-side-low" style="height:200px">مساحة</div>
    </div></aside>
    <header class="n-mtop"><div class="n-mtop-t"><b>Zellamo</b></div><div class="n-mtop-e"><button type="button" data-n-shell="help">؟</button></div></header>
    <main class="n-paper" id="nPaper">
      <div class="n-topbar">
        <button type="button" class="n-find"><span>عايز تعمل إيه؟</span></button>
        <span class="zl-t-gap" style="display:inline-block;width:80px;height:24px"></span>
        <label class="zl-t-label">تسمية</label><span class="zl-t-role" role="button">زر</span>
        <div class="n-bar-e"><button type="button" class="n-btn n-help-b">اشرحلي الصفحة</button><button type="button" class="n-acct-b">الحساب</button></div>
      </div>
      <section class="n-page"><div style="height:1400px">الصفحة</div></section>
    </main>
  </div>`;

async function drawShell(page) {
  await page.evaluate((html) => {
    const root = document.getElementById('appRoot');
    root.className = 'app-shell is-pos';
    root.innerHTML = html;
  }, SHELL);
  await page.waitForFunction(() => document.querySelector('.n-topbar #zld-win-ctrls'));
}

// Where the bridge's pieces sit.
function chrome(page) {
  return page.evaluate(() => {
    const where = (el) => (el ? (el.closest('.n-topbar') ? 'topbar' : el.closest('.n-mtop') ? 'mtop' : el.closest('#zld-float-chrome') ? 'float' : 'elsewhere') : null);
    const float = document.getElementById('zld-float-chrome');
    const pill = document.getElementById('zld-bar-pill');
    return {
      float: float ? (float.hidden ? 'hidden' : 'shown') : null,
      pill: where(pill),
      pillBeforeHelp: !!pill && pill.nextElementSibling?.matches('.n-help-b, [data-n-shell="help"]'),
      pillText: pill?.textContent ?? null,
      controls: where(document.getElementById('zld-win-ctrls')),
      sepThenControlsLast: !!document.getElementById('zld-win-ctrls') && document.getElementById('zld-win-ctrls').parentElement.lastElementChild.id === 'zld-win-ctrls'
        && document.getElementById('zld-win-ctrls').previousElementSibling?.id === 'zld-win-sep',
      groups: document.querySelectorAll('.zld-win-ctrls').length,
      pills: document.querySelectorAll('.zld-bar-btn').length,
    };
  });
}

test('boot: frameless root, styles once, floating controls before the shell, then the pill and controls in its top bar', async () => {
  const page = await openBridge(session.browser, session.server.url, { config: { mode: 'network_tcp' } });
  const calls = (await hostCalls(page)).map((c) => c.cmd);
  assert.deepEqual(calls.slice(0, 3), ['window_is_maximized', 'get_desktop_info', 'load_printer_config']);
  const boot = await page.evaluate(() => ({
    root: document.documentElement.classList.contains('zld-frameless-root'),
    body: document.body.className,
    styles: document.querySelectorAll('#zld-styles').length,
    htmlBg: getComputedStyle(document.documentElement).backgroundColor,
    radius: getComputedStyle(document.body).borderTopLeftRadius,
    group: (() => {
      const g = document.getElementById('zld-win-ctrls-float');
      return g && { role: g.getAttribute('role'), label: g.getAttribute('aria-label'), buttons: [...g.querySelectorAll('.zld-wbtn')].map((b) => [b.dataset.zldWin, b.title, b.getAttribute('aria-label')]) };
    })(),
    drag: !!document.querySelector('#zld-float-chrome > .zld-float-drag'),
  }));
  assert.deepEqual(boot, {
    root: true, body: 'zld-frameless', styles: 1, htmlBg: 'rgba(0, 0, 0, 0)', radius: '16px', drag: true,
    group: { role: 'group', label: 'التحكم بالنافذة', buttons: [['min', 'تصغير', 'تصغير'], ['max', 'ملء الشاشة', 'ملء الشاشة'], ['close', 'إغلاق', 'إغلاق']] },
  });
  assert.deepEqual(await chrome(page), { float: 'shown', pill: null, pillBeforeHelp: false, pillText: null, controls: null, sepThenControlsLast: false, groups: 1, pills: 0 });

  await drawShell(page);
  const wide = { float: 'hidden', pill: 'topbar', pillBeforeHelp: true, pillText: 'الطابعة الصامتة مفعّلة', controls: 'topbar', sepThenControlsLast: true, groups: 2, pills: 1 };
  assert.deepEqual(await chrome(page), wide);
  await screenshot(page, 'bridge-chrome-topbar');

  // Inside the rounded frame the shell's paper scrolls, the bar with the controls stays put.
  const scrolled = await page.evaluate(() => {
    const paper = document.getElementById('nPaper');
    paper.scrollTop = 600;
    return {
      documentScrolls: document.scrollingElement.scrollHeight > innerHeight || document.body.scrollHeight > document.body.clientHeight,
      paper: paper.scrollTop,
      barTop: Math.round(document.getElementById('zld-win-ctrls').getBoundingClientRect().top),
    };
  });
  assert.equal(scrolled.documentScrolls, false);
  assert.equal(scrolled.paper, 600);
  assert.ok(scrolled.barTop >= 0 && scrolled.barTop < 40, `the controls stay in view (top ${scrolled.barTop})`);

  // The shell redraws its bar: everything comes back once, and the page then stays still.
  await page.evaluate((html) => {
    const fresh = document.createElement('template');
    fresh.innerHTML = html;
    document.querySelector('.n-topbar').replaceWith(fresh.content.querySelector('.n-topbar'));
  }, SHELL);
  await page.waitForFunction(() => document.querySelector('.n-topbar #zld-win-ctrls') && document.querySelector('.n-topbar #zld-bar-pill'));
  assert.deepEqual(await chrome(page), wide);
  const churn = await page.evaluate(() => new Promise((resolve) => {
    let seen = 0;
    const obs = new MutationObserver((records) => { seen += records.length; });
    obs.observe(document.body, { childList: true, subtree: true, attributes: true });
    let frames = 0;
    const tick = () => (++frames < 6 ? requestAnimationFrame(tick) : (obs.disconnect(), resolve(seen)));
    requestAnimationFrame(tick);
  }));
  assert.equal(churn, 0, 'mounting settles: no change feeds the next one');

  // Below 1024 px the shell shows its narrow bar instead.
  await page.setViewportSize({ width: 1000, height: 800 });
  await page.waitForFunction(() => document.querySelector('.n-mtop #zld-win-ctrls'));
  assert.deepEqual(await chrome(page), { ...wide, pill: 'mtop', controls: 'mtop' });
  await page.setViewportSize({ width: 1340, height: 860 });
  await page.waitForFunction(() => document.querySelector('.n-topbar #zld-win-ctrls'));

  // Sign-out: no bar, the floating strip returns; a full-screen sheet header gets its own set.
  await page.evaluate(() => {
    document.getElementById('appRoot').innerHTML = '<div class="n-ui n-full-screen"><h1>تسجيل الدخول</h1></div>';
    document.body.insertAdjacentHTML('beforeend', '<div class="n-panel-full"><div class="n-ph-d"><h2>مصمم الكروت</h2></div></div>');
  });
  await page.waitForFunction(() => !document.getElementById('zld-float-chrome').hidden && document.querySelector('.n-panel-full .zld-win-ctrls'));
  const header = await page.$eval('.n-panel-full > .n-ph-d', (h) => ({ cls: h.className, kids: [...h.children].map((n) => n.className) }));
  assert.deepEqual(header, { cls: 'n-ph-d zld-nosel', kids: ['', 'zld-win-sep', 'zld-win-ctrls'] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('window buttons act through the host, keep their clicks, and every max button follows the state', async () => {
  const page = await openBridge(session.browser, session.server.url, {
    answers: { window_toggle_maximize: [{ ok: true }, { err: 'no window' }, { ok: false }] },
  });
  await drawShell(page);
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<div class="n-panel-full"><div class="n-ph-d"><h2>مصمم</h2></div></div>'));
  await page.waitForFunction(() => document.querySelector('.n-panel-full .zld-win-ctrls'));
  await page.evaluate(() => { window.__pageClicks = 0; document.addEventListener('click', () => { window.__pageClicks++; }); });
  await clearCalls(page);
  const maxState = () => page.evaluate(() => ({
    maximized: document.body.classList.contains('zld-maximized'),
    labels: [...new Set([...document.querySelectorAll('[data-zld-win="max"]')].map((b) => `${b.title}|${b.getAttribute('aria-label')}`))],
    buttons: document.querySelectorAll('[data-zld-win="max"]').length,
    radius: getComputedStyle(document.body).borderTopLeftRadius,
  }));

  await page.click('#zld-win-ctrls [data-zld-win="min"]');
  await page.click('#zld-win-ctrls [data-zld-win="max"]');
  await waitForCalls(page, 'window_toggle_maximize');
  await page.waitForFunction(() => document.body.classList.contains('zld-maximized'));
  assert.deepEqual(await maxState(), { maximized: true, labels: ['استعادة الحجم|استعادة الحجم'], buttons: 3, radius: '0px' });

  await page.click('.n-panel-full [data-zld-win="max"]'); // refused by the host: nothing changes
  await waitForCalls(page, 'window_toggle_maximize', 2);
  assert.deepEqual((await maxState()).maximized, true);
  await page.click('#zld-win-ctrls [data-zld-win="max"]');
  await page.waitForFunction(() => !document.body.classList.contains('zld-maximized'));
  assert.deepEqual(await maxState(), { maximized: false, labels: ['ملء الشاشة|ملء الشاشة'], buttons: 3, radius: '16px' });

  await page.click('#zld-win-ctrls [data-zld-win="close"]');
  await waitForCalls(page, 'window_close');
  assert.deepEqual((await hostCalls(page)).map((c) => c.cmd).filter((c) => c.startsWith('window_')), ['window_minimize', 'window_toggle_maximize', 'window_toggle_maximize', 'window_toggle_maximize', 'window_close']);
  assert.equal(await page.evaluate(() => window.__pageClicks), 0, 'the page never sees a window button\'s click');
  await page.context().close();
});

test('drag zones: a press on the page\'s title areas moves the window, a double press maximises, controls keep their clicks', async () => {
  const page = await openBridge(session.browser, session.server.url);
  await drawShell(page);
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<div class="n-panel-full" style="position:fixed;bottom:0;left:0;width:400px"><div class="n-ph-d"><h2>مصمم الكروت</h2></div></div>'));
  await page.waitForFunction(() => document.querySelector('.n-panel-full .zld-win-ctrls'));

  const cases = [
    { on: '.zl-t-gap', drags: 1 },
    { on: '.n-topbar', at: 'edge', drags: 1 },
    { on: '.n-panel-full .n-ph-d h2', drags: 1 },
    { on: '.zl-t-side-top', drags: 1 },
    { on: '.zl-t-side-low', drags: 0 },
    { on: '.n-help-b', drags: 0 },
    { on: '.n-find span', drags: 0 },
    { on: '.zl-t-label', drags: 0 },
    { on: '.zl-t-role', drags: 0 },
    { on: '.n-nav-b', drags: 0 },
    { on: '.n-page', drags: 0 },
    { on: '.zl-t-gap', button: 'right', drags: 0 },
    { on: '.zl-t-gap', double: true, drags: 1, toggles: 1 },
    { on: '.n-panel-full .n-ph-d h2', double: true, drags: 1, toggles: 1 },
    { on: '.n-help-b', double: true, drags: 0, toggles: 0 },
    { on: '.n-acct-b', double: true, drags: 0, toggles: 0 },
    { on: '#zld-bar-pill', drags: 0 }, // last: it opens the settings dialog over the page
  ];
  for (const c of cases) {
    await page.evaluate(() => { document.getElementById('zl-desk-scrim')?.remove(); });
    await clearCalls(page);
    const box = await page.locator(c.on).first().boundingBox();
    const x = c.at === 'edge' ? box.x + box.width - 3 : box.x + box.width / 2;
    const y = c.at === 'edge' ? box.y + box.height - 3 : box.y + Math.min(box.height / 2, 10);
    if (c.double) await page.mouse.dblclick(x, y);
    else await page.mouse.click(x, y, { button: c.button || 'left' });
    await page.waitForTimeout(60);
    const calls = await hostCalls(page, 'window_start_dragging', 'window_toggle_maximize');
    const got = { drags: calls.filter((k) => k.cmd === 'window_start_dragging').length, toggles: calls.filter((k) => k.cmd === 'window_toggle_maximize').length };
    assert.deepEqual(got, { drags: c.drags, toggles: c.toggles || 0 }, JSON.stringify(c));
  }
  await page.context().close();
});

test('the maximised state is asked again 160 ms after the last resize', async () => {
  const page = await openBridge(session.browser, session.server.url, { answers: { window_is_maximized: [{ ok: false }, { ok: true }] } }, { clock: true });
  await clearCalls(page);
  await page.evaluate(() => { window.__resizes = 0; addEventListener('resize', () => { window.__resizes += 1; }); });
  // The browser delivers a resize event when it next draws, not when the size is set: each one
  // must have reached the page before the clock moves, or the wait is measured from too late.
  for (const [i, width] of [1200, 1250, 1300].entries()) {
    await page.setViewportSize({ width, height: 800 });
    await page.waitForFunction((n) => window.__resizes >= n, i + 1, { polling: 20 });
    await page.clock.runFor(100);
  }
  assert.deepEqual(await hostCalls(page, 'window_is_maximized'), [], 'still resizing');
  await page.clock.runFor(100);
  await waitForCalls(page, 'window_is_maximized');
  await page.waitForFunction(() => document.body.classList.contains('zld-maximized'), null, { polling: 20 });
  assert.equal(await page.$eval('[data-zld-win="max"]', (b) => b.title), 'استعادة الحجم');
  await page.context().close();
});

test('service images added or changed after boot point at the service; others are left alone', async () => {
  const cases = [
    { name: 'the entry document\'s origin', globals: { __ZELLAMO_ORIGIN__: 'http://127.0.0.1:8799' }, origin: 'http://127.0.0.1:8799' },
    { name: 'the built-in origin when none is set', globals: {}, origin: 'http://127.0.0.1:8787' },
  ];
  for (const c of cases) {
    const page = await openBridge(session.browser, session.server.url, { globals: c.globals });
    const srcs = await page.evaluate(async () => {
      const root = document.getElementById('appRoot');
      root.insertAdjacentHTML('beforeend', '<img id="a" src="/api/v1/cards/7/qr.png">'
        + '<div id="wrap"><p><img id="b" src="/api/v1/menu/items/3/photo?size=2"></p><img id="c" src="img/logo.png"></div>'
        + '<img id="d" src="api/v1/x.png"><img id="e" src="https://cdn.example.test/api/x.png"><img id="f" src="/apiv1/x.png">');
      const late = document.getElementById('c');
      const x = document.createElement('img');
      x.id = 'g';
      root.append(x);
      await new Promise((r) => setTimeout(r, 0));
      late.setAttribute('src', '/api/v1/venue/logo.png');
      x.src = '/api/v1/rooms/2.png';
      await new Promise((r) => setTimeout(r, 0));
      return Object.fromEntries([...root.querySelectorAll('img')].map((i) => [i.id, i.getAttribute('src')]));
    });
    assert.deepEqual(srcs, {
      a: `${c.origin}/api/v1/cards/7/qr.png`,
      b: `${c.origin}/api/v1/menu/items/3/photo?size=2`,
      c: `${c.origin}/api/v1/venue/logo.png`,
      d: 'api/v1/x.png',
      e: 'https://cdn.example.test/api/x.png',
      f: '/apiv1/x.png',
      g: `${c.origin}/api/v1/rooms/2.png`,
    }, c.name);
    await page.context().close();
  }
});

test('images already in the page when the watcher starts keep their address', async () => {
  const page = await newPage(session.browser);
  // Runs before the bridge's own start-up handler, so the image exists before its watcher.
  await page.addInitScript(() => {
    window.__hostSetup = {};
    document.addEventListener('DOMContentLoaded', () => {
      document.body.insertAdjacentHTML('afterbegin', '<img id="early" src="/api/v1/early.png">');
    });
  });
  await page.goto(session.server.url + BRIDGE_FIXTURE);
  await page.waitForFunction(() => window.__hostCalls.some((c) => c.cmd === 'load_printer_config'));
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<img id="later" src="/api/v1/later.png">'));
  await page.waitForFunction(() => document.getElementById('later').getAttribute('src').startsWith('http'));
  assert.equal(await page.$eval('#early', (i) => i.getAttribute('src')), '/api/v1/early.png');
  await page.context().close();
});
