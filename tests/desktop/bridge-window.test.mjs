// The bridge inside the real desktop window: the frameless frame, its window buttons and drag
// zones acting on the real window (through the window manager), the tray's navigate event and
// service image addresses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, launchHost, isAlive, waitFor } from '../support/desktop.mjs';
import { click, doubleClick, secondPress, addTopBar } from '../support/desktop-page.mjs';
import { startBusProcess } from './fake-bus-process.mjs';

const TITLE = 'Zellamo — مدير الشبكة والمكان';

// The window manager's view of the host's window: maximised both ways, minimised (hidden).
// wmctrl and xprop fail with BadWindow when some window (a tooltip, a helper) goes away
// while they read it; another read a moment later is fine.
function x11(cmd, args) {
  for (let tries = 1; ; tries++) {
    try {
      return execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
    } catch (err) {
      if (tries === 5 || !/BadWindow/.test(String(err.stderr))) throw err;
      execFileSync('sleep', ['0.05']);
    }
  }
}

function wmState() {
  const pid = String(app.hostPid());
  const line = x11('wmctrl', ['-lp']).split('\n')
    .find((l) => l.split(/\s+/)[2] === pid && l.includes(TITLE));
  if (!line) throw new Error(`no window of ${pid} in the window manager's list`);
  const out = x11('xprop', ['-id', line.split(/\s+/)[0], '_NET_WM_STATE']);
  return {
    maximized: out.includes('_NET_WM_STATE_MAXIMIZED_VERT') && out.includes('_NET_WM_STATE_MAXIMIZED_HORZ'),
    minimized: out.includes('_NET_WM_STATE_HIDDEN'),
  };
}

let watcher;
let app;
before(async () => {
  watcher = await startBusProcess('tray-watcher.py');
  // Shader caches written while a stopped host's web process winds down only slow the clean-up.
  app = await startDesktop({ env: { MESA_SHADER_CACHE_DISABLE: 'true' } });
});
after(async () => {
  await app?.stop();
  await watcher?.stop();
});

const pageMaximized = () => app.exec(`return {
  body: document.body.classList.contains('zld-maximized'),
  labels: [...new Set([...document.querySelectorAll('[data-zld-win="max"]')].map((b) => b.getAttribute('aria-label')))],
}`);

async function waitForWindow(maximized) {
  await waitFor(() => wmState().maximized === maximized, { what: `the window manager to ${maximized ? 'maximise' : 'restore'} the window` });
  await waitFor(async () => (await app.windowRect()).width === (maximized ? 1920 : 1340), { what: 'the window size' });
}

test('the bridge is active in the window: frameless root, floating controls on the sign-in screen', async () => {
  const seen = await app.exec(`return {
    root: document.documentElement.classList.contains('zld-frameless-root'),
    body: document.body.classList.contains('zld-frameless'),
    desktop: Object.keys(window.__ZELLAMO_DESKTOP__).sort(),
    float: !!document.querySelector('#zld-float-chrome:not([hidden]) #zld-win-ctrls-float'),
    radius: getComputedStyle(document.body).borderTopLeftRadius,
  }`);
  assert.deepEqual(seen, {
    root: true, body: true, float: true, radius: '16px',
    desktop: ['checkForUpdates', 'getConfig', 'getInfo', 'notify', 'openOutside', 'openPdfBlob', 'openSettings', 'silentPrintHtml'],
  });
  await app.screenshot('desktop-bridge-sign-in');
});

test('the max button maximises the real window and restores it; min minimises it', async () => {
  await click(app, '#zld-win-ctrls-float [data-zld-win="max"]');
  await waitForWindow(true);
  await waitFor(async () => (await pageMaximized()).body, { what: 'the page to follow' });
  assert.deepEqual(await pageMaximized(), { body: true, labels: ['استعادة الحجم'] });

  await click(app, '#zld-win-ctrls-float [data-zld-win="max"]');
  await waitForWindow(false);
  await waitFor(async () => !(await pageMaximized()).body, { what: 'the page to follow' });
  assert.deepEqual(await pageMaximized(), { body: false, labels: ['ملء الشاشة'] });

  // As with the close button below: WebDriver's click would wait for a minimised window to
  // finish handling it, so the press comes from the page.
  await app.exec('const b = document.querySelector(arguments[0]); setTimeout(() => b.click()); return !!b;',
    '#zld-win-ctrls-float [data-zld-win="min"]');
  await waitFor(() => wmState().minimized, { what: 'the window to be minimised' });
  // A second start brings it back, as from the start menu.
  const second = launchHost(app.dirs);
  await new Promise((resolve) => second.once('exit', resolve));
  await waitFor(() => !wmState().minimized, { what: 'the window to come back' });
});

test('the tray\'s quick-sale item reaches the page as a new address hash', async () => {
  const item = `org.kde.StatusNotifierItem-${app.hostPid()}-1`;
  await watcher.waitForEvent((e) => e.registered === item, { what: 'the tray item' });
  const answer = await watcher.request({ item, do: 'click', label: 'بيع كارت سريع' });
  assert.ok(answer.ok, answer.error);
  await waitFor(async () => (await app.exec('return location.hash')) === '#sell', { what: 'the hash to change' });
});

test('an image whose address starts with /api/, added after boot, points at the service', async () => {
  const src = await app.execAsync(`const done = arguments[0];
    const img = document.createElement('img');
    img.setAttribute('src', '/api/v1/cards/12/qr.png');
    document.body.append(img);
    setTimeout(() => { done(img.getAttribute('src')); img.remove(); }, 50);`);
  assert.equal(src, 'http://127.0.0.1:8787/api/v1/cards/12/qr.png');
});

test('the close button hides the window to the tray and the program keeps running', async () => {
  const pid = app.hostPid();
  // WebDriver's own click waits for input handling that a hidden window never finishes, so
  // the button is pressed from the page after the driver has its answer.
  await app.exec('const b = document.querySelector(arguments[0]); setTimeout(() => b.click()); return !!b;',
    '#zld-win-ctrls-float [data-zld-win="close"]');
  await waitFor(async () => (await app.exec('return document.visibilityState')) === 'hidden', { what: 'the window to hide' });
  await sleep(300);
  assert.equal(isAlive(pid), true);
  const second = launchHost(app.dirs);
  await new Promise((resolve) => second.once('exit', resolve));
  await waitFor(async () => (await app.exec('return document.visibilityState')) === 'visible', { what: 'the window to come back' });
});

// Last: a press in a drag zone hands the pointer to the window manager for a move that only a
// real button release ends, and WebDriver's presses are not real ones; the window keeps working,
// but WebDriver's own screenshots wait for that move to end, and a second real pair of presses
// would race that move. So one real double press, then the second presses alone from the page.
test('a double click on the top bar toggles maximise; a double click on a bar button does not', async () => {
  await addTopBar(app);
  assert.equal(await app.exec('return document.getElementById("zld-float-chrome").hidden'), true);
  await app.screenshot('desktop-bridge-top-bar');

  await doubleClick(app, '#zlTestGap');
  await waitForWindow(true);
  await waitFor(async () => (await pageMaximized()).body, { what: 'the page to follow' });

  await secondPress(app, '#zlTestGap');
  await waitForWindow(false);

  await secondPress(app, '#zlTestHelp');
  await sleep(1500); // what the window manager would do, it has done by now
  assert.deepEqual(wmState(), { maximized: false, minimized: false });
  assert.equal((await app.windowRect()).width, 1340);
  assert.equal((await pageMaximized()).body, false);
});
