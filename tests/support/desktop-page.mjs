// Input to the page inside the real desktop window, through WebDriver: element clicks, typing
// and a real double click, plus a few reads the bridge tests share, and a stand-in the window
// can reach with a signed-in session. Builds on desktop.mjs.
import { mkdirSync, writeFileSync, chmodSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { waitFor, ROOT } from './desktop.mjs';
import { startService } from './service.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export async function findElement(app, css) {
  const found = await waitFor(async () => {
    try { return await app.call('POST', '/element', { using: 'css selector', value: css }); } catch { return null; }
  }, { timeout: 10000, what: `element ${css}` });
  return found[ELEMENT];
}

// A page that redraws between the look-up and the press leaves a stale element, which the
// driver refuses without pressing anything: look it up again then.
export async function click(app, css) {
  for (let attempt = 0; ; attempt++) {
    const id = await findElement(app, css);
    try {
      await app.call('POST', `/element/${id}/click`, {});
      return;
    } catch (err) {
      if (attempt >= 2 || !/stale element/i.test(String(err && err.message))) throw err;
    }
  }
}

export async function type(app, css, text) {
  const id = await findElement(app, css);
  await app.call('POST', `/element/${id}/clear`, {});
  await app.call('POST', `/element/${id}/value`, { text });
}

// Two presses in a row on the element's centre: the page sees click counts 1 and 2.
export async function doubleClick(app, css) {
  const id = await findElement(app, css);
  const actions = [{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [
      { type: 'pointerMove', origin: { [ELEMENT]: id }, x: 0, y: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
    ],
  }];
  // Right after the window is shown again or resized, WebDriver can still measure it by its old
  // frame and refuse the move as out of bounds; nothing has been pressed then, so it is retried.
  for (let tries = 1; ; tries++) {
    try {
      await app.call('POST', '/actions', { actions });
      break;
    } catch (err) {
      if (!/out of bounds/.test(err.message) || tries === 20) throw err;
      await sleep(250);
    }
  }
  await app.call('DELETE', '/actions').catch(() => {});
}

// What the second press of a double press delivers (a mousedown with click count 2), sent from
// the page: the first press of a real pair would start a window move again.
export async function secondPress(app, css) {
  await app.exec(`const el = document.querySelector(arguments[0]);
    const r = el.getBoundingClientRect();
    const at = { clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 };
    el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 2, ...at }));
    el.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, cancelable: true, button: 0, detail: 2, ...at }));
    return true;`, css);
}

// The shell's wide top bar, as the bridge looks for it, standing in for a signed-in screen.
export async function addTopBar(app) {
  await app.exec(`
    document.body.insertAdjacentHTML('beforeend',
      '<div class="n-topbar" id="zlTestBar" style="position:fixed;top:0;left:0;right:0;height:56px;display:flex;align-items:center;gap:8px;padding:0 16px;z-index:2147483001;background:#fff">'
      + '<span id="zlTestGap" style="display:inline-block;width:160px;height:32px"></span>'
      + '<div class="n-bar-e"><button type="button" class="n-help-b" id="zlTestHelp">اشرحلي الصفحة</button></div></div>');
    return true;`);
  await waitFor(() => app.exec('return !!document.querySelector("#zlTestBar #zld-win-ctrls")'), { what: 'the bridge to mount its controls in the bar' });
}

export async function bridgeToast(app) {
  return app.exec(`const el = document.getElementById('zl-desk-toast');
    return el && { text: el.textContent, tone: el.dataset.tone, shown: el.classList.contains('zld-show') };`);
}

// Lets the test see what the rasterizer gets and makes: the receipt HTML it parses and the PNG
// it sends next to the ESC/POS bytes (caught as its base64 text is decoded from ASCII bytes).
export async function spyOnReceipts(app) {
  await app.exec(`
    window.__receiptHtml = [];
    window.__receiptPng = [];
    const Parser = window.DOMParser;
    window.DOMParser = class extends Parser {
      parseFromString(text, type) { window.__receiptHtml.push(String(text)); return super.parseFromString(text, type); }
    };
    const decode = TextDecoder.prototype.decode;
    TextDecoder.prototype.decode = function (...args) {
      const text = decode.apply(this, args);
      if (text.startsWith('iVBORw0KGgo')) window.__receiptPng.push(text);
      return text;
    };
    return true;`);
}

// A default program for PDF files in this user's folders that writes down what it was asked to
// open. Answers the file it writes to.
export function fakePdfOpener(dirs) {
  const script = join(dirs.root, 'open-pdf.sh');
  const log = join(dirs.root, 'opened.txt');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const apps = join(dirs.data, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'zl-test-pdf.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=PDF recorder', `Exec=${script} %f`, 'MimeType=application/pdf;', 'NoDisplay=true', '',
  ].join('\n'));
  writeFileSync(join(dirs.config, 'mimeapps.list'), '[Default Applications]\napplication/pdf=zl-test-pdf.desktop\n');
  return log;
}

// A default browser for this user's folders (web, mail and telephone addresses) that writes
// down each address it was asked to open, one a line. Answers the log's path; it is kept beside
// any other default program already set (fakePdfOpener).
export function fakeBrowser(dirs) {
  const script = join(dirs.root, 'browser.sh');
  const log = join(dirs.root, 'browsed.txt');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const apps = join(dirs.data, 'applications');
  mkdirSync(apps, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'];
  writeFileSync(join(apps, 'zl-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Browser recorder', `Exec=${script} %u`,
    `MimeType=${schemes.map((s) => `x-scheme-handler/${s}`).join(';')};`, 'NoDisplay=true', '',
  ].join('\n'));
  const list = join(dirs.config, 'mimeapps.list');
  let text = '';
  try { text = readFileSync(list, 'utf8'); } catch { /* none yet */ }
  if (!text.includes('[Default Applications]')) text += '[Default Applications]\n';
  text += schemes.map((s) => `x-scheme-handler/${s}=zl-test-browser.desktop\n`).join('');
  writeFileSync(list, text);
  return log;
}

// The addresses the recording browser was asked to open so far.
export function browsed(log) {
  try { return readFileSync(log, 'utf8').split('\n').filter(Boolean); } catch { return []; }
}

// The service origin this build's window talks to (its content policy allows no other), from
// the CMake cache; the stand-in must listen there for a signed-in window.
export function builtServiceOrigin() {
  let origin = 'http://127.0.0.1:8787';
  try {
    const m = /^ZL_SERVICE_ORIGIN:STRING=(.+)$/m.exec(readFileSync(join(ROOT, 'build', 'CMakeCache.txt'), 'utf8'));
    if (m) origin = m[1].trim().replace(/\/+$/, '');
  } catch { /* not configured yet: the default */ }
  return origin;
}

// A stand-in (tests/support/service.mjs, test surface on) on the built origin's port. Another
// desktop test file may hold that port for a while; wait for it rather than fail.
export async function startServiceForWindow({ timeout = 180_000 } = {}) {
  const port = Number(new URL(builtServiceOrigin()).port || 80);
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await startService({ port });
    } catch (err) {
      if (err.code !== 'EADDRINUSE' || Date.now() > end) throw err;
      await sleep(250);
    }
  }
}

// Signs the window in as a seed account of the stand-in (its token where the app keeps it)
// and reloads on `hash`; resolves once the shell has drawn a screen.
export async function signInWindow(app, service, username, { hash = '' } = {}) {
  const token = await service.tokenFor(username);
  await app.exec('localStorage.setItem("zl_saas_token", arguments[0]); location.hash = arguments[1]; return true;', token, hash);
  await app.call('POST', '/refresh', {});
  await app.waitForPage();
  await waitFor(() => app.exec('return document.getElementById("appRoot")?.childElementCount > 0'), { timeout: 20000, what: 'the signed-in screen' });
  return token;
}
