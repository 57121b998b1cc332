// The tray as a tray host sees it: the StatusNotifierItem registers with the
// watcher on the session bus, shows the brand icon, tooltip and menu, and its
// menu choices and clicks move the real window and reach the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { descendantPids, isAlive, launchHost, makeUserDirs, removeUserDirs, startDesktop, waitFor } from '../support/desktop.mjs';
import { startBusProcess, startPrivateBus } from './fake-bus-process.mjs';

const TITLE = 'Zellamo — مدير الشبكة والمكان';
const MENU = ['فتح لوحة Zellamo', 'بيع كارت سريع', '-', 'إعدادات الطابعة الحرارية', 'التحقق من التحديثات', '-', 'إخفاء في الخلفية', 'إنهاء التطبيق'];

// The tray host's name is this file's alone: it runs on a bus of its own.
let bus;
let watcher;
// One window serves the first four tests, in order (the last of them restarts
// it); the quit test starts its own program.
let app;
let item;
before(async () => {
  bus = await startPrivateBus();
  watcher = await startBusProcess('tray-watcher.py', { bus });
  app = await startDesktop({ env: hostEnv() });
  item = await trayItemOf(app.hostPid());
});
after(async () => {
  await app?.stop();
  await watcher?.stop();
  await bus?.stop();
});

const hostEnv = () => bus.env;

async function trayItemOf(pid) {
  const name = `org.kde.StatusNotifierItem-${pid}-1`;
  await watcher.waitForEvent((e) => e.registered === name, { what: `the tray item of ${pid} to register` });
  return name;
}

async function ask(item, what, extra = {}) {
  const answer = await watcher.request({ item, do: what, ...extra });
  assert.ok(answer.ok, `${what}: ${answer.error}`);
  return answer.value;
}

const visibility = (app) => app.exec('return document.visibilityState');

async function listenToTrayEvents(app) {
  await app.exec(`
    window.__trayEvents = [];
    for (const name of ['zl-desktop:navigate', 'zl-desktop:open-printer', 'zl-desktop:check-update'])
      window.__DESKTOP_HOST__.event.listen(name, (event) => window.__trayEvents.push({ name, payload: event.payload }));
    return true;`);
}

test('the tray item registers with the tray host and shows the icon, tooltip and menu', async () => {
  const props = await ask(item, 'props');
  assert.equal(props.Id, 'zellamo-tray');
  assert.equal(props.Title, TITLE);
  assert.equal(props.ToolTip[2], TITLE);
  assert.equal(props.Status, 'Active');
  assert.equal(props.ItemIsMenu, false, 'a left click must reach Activate, not open the menu');
  // The brand mark as one 44 x 44 ARGB image (4 bytes a pixel).
  assert.deepEqual(props.IconPixmap, [[44, 44, 44 * 44 * 4]]);
  const layout = await ask(item, 'layout');
  assert.deepEqual(layout.map((e) => (e.type === 'separator' ? '-' : e.label)), MENU);
  assert.ok(layout.every((e) => e.visible));
});

test('a menu choice shows the hidden window, then the page gets its event', async () => {
  await listenToTrayEvents(app);

  await ask(item, 'click', { label: 'إخفاء في الخلفية' });
  await waitFor(async () => (await visibility(app)) === 'hidden', { what: 'the window to hide' });

  await ask(item, 'click', { label: 'بيع كارت سريع' });
  await waitFor(async () => (await visibility(app)) === 'visible', { what: 'the window to show' });
  const events = await waitFor(async () => {
    const seen = await app.exec('return window.__trayEvents');
    return seen.length ? seen : null;
  }, { what: 'the navigate event' });
  assert.deepEqual(events, [{ name: 'zl-desktop:navigate', payload: 'sell' }]);

  await ask(item, 'click', { label: 'إعدادات الطابعة الحرارية' });
  await ask(item, 'click', { label: 'التحقق من التحديثات' });
  const all = await waitFor(async () => {
    const seen = await app.exec('return window.__trayEvents');
    return seen.length === 3 ? seen : null;
  }, { what: 'the printer and update events' });
  assert.deepEqual(all.slice(1), [
    { name: 'zl-desktop:open-printer', payload: null },
    { name: 'zl-desktop:check-update', payload: null },
  ]);
});

test('a left click hides the window in front and shows it again; other clicks do nothing', async () => {
  // Other test files' windows share the display and may hold the focus: bring
  // ours to the front first, as the rule hides only a window that is in front.
  await ask(item, 'click', { label: 'فتح لوحة Zellamo' });
  await waitFor(() => app.exec('return document.visibilityState === "visible" && document.hasFocus()'), {
    what: 'the window in front',
  });

  await ask(item, 'activate');
  await waitFor(async () => (await visibility(app)) === 'hidden', { what: 'a left click to hide the window' });

  // Middle and right clicks leave the hidden window alone.
  await ask(item, 'secondary');
  await ask(item, 'context');
  await sleep(300); // their actions, had they any, run from the host's main loop
  assert.equal(await visibility(app), 'hidden');

  await ask(item, 'activate');
  await waitFor(async () => (await visibility(app)) === 'visible', { what: 'a left click to show the window' });
});

test('process_restart re-executes the program, which comes up again with its tray', async () => {
  const pid = app.hostPid();
  const before = watcher.events.filter((e) => e.registered === item).map((e) => e.sender);
  // The answer never comes: the page is gone with the old program image.
  await app.invokeNoWait('process_restart', {}).catch(() => {});
  const again = await watcher.waitForEvent((e) => e.registered === item && !before.includes(e.sender), {
    what: 'the restarted program to register its tray item',
  });
  assert.ok(again);
  // Same process, new program image: it did not hand over to a stale instance and end.
  assert.ok(isAlive(pid));
});

test('quit ends the program with code 0 even when closing only hides to the tray', async () => {
  const dirs = makeUserDirs();
  mkdirSync(dirs.settings, { recursive: true });
  writeFileSync(dirs.settingsFile, JSON.stringify({ mode: 'disabled', minimize_to_tray: true }));
  const host = launchHost(dirs, hostEnv());
  const exited = new Promise((resolve) => host.once('exit', (code, signal) => resolve({ code, signal })));
  let helpers = [];
  try {
    const item = await trayItemOf(host.pid);
    helpers = descendantPids(host.pid);
    await ask(item, 'click', { label: 'إنهاء التطبيق' });
    const result = await Promise.race([exited, new Promise((r) => setTimeout(() => r('still running'), 10000))]);
    assert.deepEqual(result, { code: 0, signal: null });
  } finally {
    if (host.exitCode === null && host.signalCode === null) host.kill('SIGKILL');
    await removeUserDirs(dirs, helpers);
  }
});
