// The real host under Xvfb, driven by WebKitWebDriver: the window, the page's
// host interface, the window commands, closing and the single instance.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { startDesktop, launchHost, isAlive, hostProcesses, waitFor, makeUserDirs, descendantPids, removeUserDirs } from '../support/desktop.mjs';

const exitOf = (child) => new Promise((resolve) => {
  if (child.exitCode !== null) resolve(child.exitCode);
  else child.once('exit', (code) => resolve(code));
});

// Closes the main window the way the window manager does (Alt+F4, the close button).
function closeFromWindowManager() {
  execFileSync('wmctrl', ['-c', 'Zellamo — مدير الشبكة والمكان']);
}

const visible = (app) => app.exec('return document.visibilityState');

describe('one running window', () => {
  let app;
  before(async () => { app = await startDesktop(); });
  after(async () => { await app?.stop(); });

  test('opens centred at 1340 × 860 and refuses to shrink below 1000 × 680', async () => {
    const inner = await app.exec('return [innerWidth, innerHeight]');
    assert.deepEqual(inner, [1340, 860]);
    const rect = await app.windowRect();
    assert.deepEqual([rect.width, rect.height], [1340, 860]);
    assert.deepEqual([rect.x, rect.y], [(1920 - 1340) / 2, (1200 - 860) / 2]);
    await app.screenshot('desktop-window');

    await app.setWindowRect({ width: 700, height: 500 }).catch(() => {});
    await waitFor(async () => (await app.exec('return innerWidth')) < 1340, { timeout: 3000, what: 'a resize' }).catch(() => {});
    const small = await app.exec('return [innerWidth, innerHeight]');
    assert.ok(small[0] >= 1000 && small[1] >= 680, `shrunk to ${small}`);
    await app.setWindowRect({ width: 1340, height: 860 }).catch(() => {});
  });

  test('the host interface exists before the page scripts and cannot be replaced', async () => {
    // desktop-bridge.js marks the root only when it found __DESKTOP_HOST__ as it ran.
    const seen = await app.exec(`
      const before = window.__DESKTOP_HOST__;
      try { window.__DESKTOP_HOST__ = {}; } catch {}
      try { delete window.__DESKTOP_HOST__; } catch {}
      return {
        bridgeActive: document.documentElement.classList.contains('zld-frameless-root'),
        same: window.__DESKTOP_HOST__ === before,
        invoke: typeof before.core.invoke, listen: typeof before.event.listen,
        enumerable: Object.keys(window).includes('__DESKTOP_HOST__'),
        webkit: typeof window.webkit,
      };`);
    assert.deepEqual(seen, { bridgeActive: true, same: true, invoke: 'function', listen: 'function', enumerable: false, webkit: 'undefined' });
  });

  test('get_desktop_info answers exactly version, os and arch', async () => {
    const info = await app.execAsync(`const done = arguments[0];
      window.__DESKTOP_HOST__.core.invoke('get_desktop_info', {}).then((v) => done({ keys: Object.keys(v), v }));`);
    assert.deepEqual(info.keys, ['version', 'os', 'arch']);
    assert.deepEqual(info.v, { version: '1.0.0', os: 'linux', arch: process.arch === 'x64' ? 'x86_64' : info.v.arch });
  });

  test('window_toggle_maximize twice answers true then false', async () => {
    assert.deepEqual(await app.invoke('window_toggle_maximize'), { ok: true, value: true });
    await waitFor(async () => (await app.invoke('window_is_maximized')).value === true, { what: 'maximised' });
    await waitFor(async () => (await app.exec('return innerWidth')) > 1340, { what: 'a wider page' });
    assert.deepEqual(await app.invoke('window_toggle_maximize'), { ok: true, value: false });
    await waitFor(async () => (await app.exec('return innerWidth')) === 1340, { what: 'the old size' });
    assert.deepEqual(await app.invoke('window_is_maximized'), { ok: true, value: false });
  });

  test('unknown commands are refused with a text; results are data, never script', async () => {
    assert.deepEqual(await app.invoke('no_such_command', {}), { ok: false, error: 'أمر غير معروف: no_such_command', type: 'string' });
    assert.deepEqual(await app.invoke('Window_Minimize'), { ok: false, error: 'أمر غير معروف: Window_Minimize', type: 'string' });
    const hostile = `</script><img src=x onerror="window.__pwned=1">"); window.__pwned = 2; //`;
    const saved = await app.invoke('save_printer_config', { config: { printer_name: hostile, paper_mm: 58 } });
    assert.equal(saved.ok, true);
    assert.equal(saved.value.printer_name, hostile);
    assert.equal(saved.value.paper_mm, 58);
    const loaded = await app.invoke('load_printer_config');
    assert.equal(loaded.value.printer_name, hostile);
    assert.equal(await app.exec('return window.__pwned === undefined'), true);
    const refused = await app.invoke('save_printer_config', { config: { network_port: 70000 } });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /network_port/);
    assert.match(refused.error, /save_printer_config/);
  });

  test('frames get no way to the host, and the main frame stays on the application', async () => {
    const framed = await app.execAsync(`const done = arguments[0];
      const f = document.createElement('iframe');
      f.srcdoc = '<p>frame</p>';
      f.onload = () => {
        const w = f.contentWindow;
        done({ host: typeof w.__DESKTOP_HOST__, webkit: typeof w.webkit });
        f.remove();
      };
      document.body.appendChild(f);`);
    assert.deepEqual(framed, { host: 'undefined', webkit: 'undefined' });

    // A page script sending the isolated channel's own message gets nothing back.
    const forged = await app.execAsync(`const done = arguments[0];
      let replies = 0;
      document.addEventListener('zl-host-reply', () => { replies++; }, true);
      window.webkit?.messageHandlers?.zlHost?.postMessage('x');
      setTimeout(() => done(replies), 300);`);
    assert.equal(forged, 0);

    const elsewhere = createServer((req, res) => res.end('<p>elsewhere</p>'));
    await new Promise((r) => elsewhere.listen(0, '127.0.0.1', r));
    try {
      for (const target of [`http://127.0.0.1:${elsewhere.address().port}/`, 'about:blank']) {
        // Started after the script has answered: a navigation begun inside the script can keep
        // WebDriver waiting for a page load that the host never lets happen.
        await app.exec('const to = arguments[0]; setTimeout(() => { location.href = to; }, 0); return true', target);
        await new Promise((r) => setTimeout(r, 800));
        // The driver's own record of the address, not a script: a script sent while the host
        // brings the application back can be lost with the document it was sent to.
        await waitFor(async () => (await app.call('GET', '/url')) === 'zellamo://app/index.html', { what: `the page to stay after ${target}` });
      }
    } finally {
      elsewhere.close();
    }
    await app.waitForPage();
    assert.equal((await app.invoke('get_desktop_info')).ok, true);
  });

  test('every served asset carries the content security policy, and it is enforced', async () => {
    const served = await app.execAsync(`const done = arguments[0];
      Promise.all(['/index.html', '/desktop-bridge.js?v=112', '/no/such/file.js'].map(async (p) => {
        const r = await fetch(p);
        return { status: r.status, type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy') };
      })).then(done, (e) => done(String(e)));`);
    const policy = served[0].csp;
    assert.match(policy, /^default-src 'self' zellamo: http:\/\/127\.0\.0\.1:8787; script-src 'self' 'unsafe-inline'; /);
    assert.match(policy, /; frame-src 'self' blob: http:\/\/127\.0\.0\.1:8787 https:$/);
    assert.deepEqual(served.map((s) => [s.status, s.type, s.csp === policy]), [
      [200, 'text/html; charset=utf-8', true],
      [200, 'text/javascript; charset=utf-8', true],
      [404, 'text/plain; charset=utf-8', true],
    ]);
    // No 'unsafe-eval' in script-src: eval must be refused by the page's policy.
    assert.equal(await app.exec(`try { eval('1'); return 'ran'; } catch (e) { return e.name; }`), 'EvalError');
    assert.equal(await app.exec('return document.characterSet'), 'UTF-8');
  });
});

describe('closing', () => {
  test('window_close hides with no settings file and the process lives on', async () => {
    const app = await startDesktop();
    try {
      assert.equal(existsSync(app.dirs.settingsFile), false);
      const pid = app.hostPid();
      assert.deepEqual(await app.invoke('window_close'), { ok: true, value: null });
      await waitFor(async () => (await visible(app)) === 'hidden', { what: 'the window to hide' });
      assert.equal(isAlive(pid), true);
      assert.equal(existsSync(app.dirs.settingsFile), false);
    } finally {
      await app.stop();
    }
  });

  test('window_close ends the process when minimize_to_tray is false', async () => {
    const app = await startDesktop();
    try {
      const pid = app.hostPid();
      const saved = await app.invoke('save_printer_config', { config: { minimize_to_tray: false } });
      assert.equal(saved.value.minimize_to_tray, false);
      assert.match(readFileSync(app.dirs.settingsFile, 'utf8'), /"minimize_to_tray": false\n}$/);
      await app.invokeNoWait('window_close');
      await waitFor(() => !isAlive(pid), { what: 'the host to end' });
    } finally {
      await app.stop();
    }
  });

  test('the window manager\'s close follows the same rule', async () => {
    const app = await startDesktop({ settings: { minimize_to_tray: true } });
    try {
      const pid = app.hostPid();
      closeFromWindowManager();
      await waitFor(async () => (await visible(app)) === 'hidden', { what: 'the window to hide' });
      assert.equal(isAlive(pid), true);
      await app.invoke('save_printer_config', { config: { minimize_to_tray: false } });
      await app.invokeNoWait('window_minimize');
      // Bring it back through a second start, then close it for real.
      const second = launchHost(app.dirs);
      assert.equal(await exitOf(second), 0);
      await waitFor(async () => (await visible(app)) === 'visible', { what: 'the window to come back' });
      closeFromWindowManager();
      await waitFor(() => !isAlive(pid), { what: 'the host to end' });
    } finally {
      await app.stop();
    }
  });
});

describe('single instance', () => {
  test('a second start leaves one process and brings the hidden window to the front', async () => {
    const app = await startDesktop();
    try {
      const pid = app.hostPid();
      await app.invoke('window_close');
      await waitFor(async () => (await visible(app)) === 'hidden', { what: 'the window to hide' });

      // Its arguments are never looked at, whatever they say.
      const second = launchHost(app.dirs, {}, ['--help', 'zellamo://app/elsewhere.html', 'https://example.invalid/']);
      const secondPid = second.pid;
      assert.equal(await exitOf(second), 0);
      assert.equal(isAlive(secondPid), false);
      assert.deepEqual(hostProcesses().filter((p) => p === pid || p === secondPid), [pid]);

      await waitFor(async () => (await visible(app)) === 'visible', { what: 'the window to show' });
      await waitFor(() => app.exec('return document.hasFocus()'), { what: 'the window to take the focus' });
      await app.screenshot('desktop-after-second-start');
    } finally {
      await app.stop();
    }
  });

  test('a second start restores a minimised window', async () => {
    const app = await startDesktop();
    try {
      await app.invoke('window_minimize');
      await waitFor(async () => (await visible(app)) === 'hidden', { what: 'the window to minimise' });
      assert.equal(await exitOf(launchHost(app.dirs)), 0);
      await waitFor(async () => (await visible(app)) === 'visible', { what: 'the window to come back' });
    } finally {
      await app.stop();
    }
  });

  test('without a display the start fails with its text and exit code 101', async () => {
    const dirs = makeUserDirs('zl-no-display-');
    try {
      const lone = launchHost(dirs, { DISPLAY: '', WAYLAND_DISPLAY: '' });
      assert.equal(await exitOf(lone), 101);
      assert.match(lone.output, /error while running Zellamo Desktop: /);
    } finally {
      await removeUserDirs(dirs);
    }
  });

  test('users do not share the running copy', async () => {
    const app = await startDesktop();
    const otherDirs = makeUserDirs('zl-other-user-');
    const other = launchHost(otherDirs);
    let helpers = [];
    try {
      // Another user's start is a program of its own: it keeps running.
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(other.exitCode, null);
      helpers = descendantPids(other.pid);
    } finally {
      other.kill('SIGTERM');
      await exitOf(other);
      await app.stop();
      await removeUserDirs(otherDirs, helpers);
    }
  });
});
