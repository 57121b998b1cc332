// Drives the real desktop host (build/src/zellamo-desktop) through WebKitWebDriver.
// Run inside scripts/with-desktop-session (Xvfb, a window manager and a private
// D-Bus session bus). Every start gets its own temporary HOME and XDG folders,
// so settings files, the single-instance socket and web storage never leak
// between tests.
//
//   const app = await startDesktop();
//   await app.invoke('get_desktop_info');   // { ok: true, value: {...} }
//   await app.exec('return document.title');
//   await app.stop();
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync, readFileSync, readdirSync, readlinkSync, rmSync, chmodSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BINARY = process.env.ZL_DESKTOP_BINARY || join(ROOT, 'build', 'src', 'zellamo-desktop');
export const SHOTS = join(ROOT, 'test-output', 'screenshots');
export const START_URL = 'zellamo://app/index.html';
export const IDENTIFIER = 'com.zellamo.desktop';
const DRIVER = process.env.ZL_WEBDRIVER || '/usr/bin/WebKitWebDriver';

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Temporary HOME and XDG folders of one desktop user.
export function makeUserDirs(prefix = 'zl-desktop-') {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const dirs = {
    root,
    home: join(root, 'home'),
    config: join(root, 'config'),
    data: join(root, 'data'),
    cache: join(root, 'cache'),
    runtime: join(root, 'runtime'),
    downloads: join(root, 'home', 'Downloads'),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${dirs.downloads}"\n`);
  dirs.settings = join(dirs.config, IDENTIFIER); // where desktop-printer.json lives
  dirs.settingsFile = join(dirs.settings, 'desktop-printer.json');
  return dirs;
}

// Removes a test user's folders once the processes that wrote into them (the host and
// WebKit's helpers, given as pids) have ended.
export async function removeUserDirs(dirs, pids = []) {
  await waitFor(() => pids.every((p) => !isAlive(p)), { timeout: 5000, what: 'the host and its helpers to end' }).catch(() => {});
  rmSync(dirs.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

export function userEnv(dirs, extra = {}) {
  return {
    ...process.env,
    HOME: dirs.home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    // A web process that is still winding down would otherwise go on writing shader caches
    // into a user folder the test is removing.
    MESA_SHADER_CACHE_DISABLE: 'true',
    ...extra,
  };
}

// Processes whose parent is `pid`, from /proc.
export function childPids(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch { /* gone */ }
  }
  return out;
}

export function descendantPids(pid) {
  const all = [];
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    for (const c of childPids(p)) { all.push(c); queue.push(c); }
  }
  return all;
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function exePath(pid) {
  try { return readlinkSync(`/proc/${pid}/exe`); } catch { return ''; }
}

export function hostProcesses(binary = BINARY) {
  const real = (() => { try { return readlinkSync(binary); } catch { return binary; } })();
  return readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number)
    .filter((pid) => { const exe = exePath(pid); return (exe === binary || exe === real) && isAlive(pid); });
}

export async function waitFor(check, { timeout = 10000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what}`);
}

class WebDriverError extends Error {}

async function request(base, method, path, body) {
  // The driver answers within its script timeout (30 s); a request that hangs is a failure.
  const res = await fetch(base + path, {
    signal: AbortSignal.timeout(90_000),
    method,
    headers: body ? { 'content-type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const data = await res.json().catch(() => ({}));
  if (!res.ok) {
    const v = data.value || {};
    throw new WebDriverError(`${method} ${path}: ${v.error || res.status} ${v.message || ''}`.trim());
  }
  return data.value;
}

// Starts the host under WebKitWebDriver with a fresh user. Options:
//   dirs      reuse a user's folders (makeUserDirs) instead of fresh ones
//   settings  an object written as desktop-printer.json before the start
//   env       extra environment for the host
//   waitForPage  wait until index.html has loaded (default true)
export async function startDesktop({ dirs = makeUserDirs(), settings, env = {}, waitForPage = true } = {}) {
  if (!existsSync(BINARY)) throw new Error(`${BINARY} is missing: run bash scripts/build`);
  if (settings !== undefined) {
    mkdirSync(dirs.settings, { recursive: true });
    writeFileSync(dirs.settingsFile, typeof settings === 'string' ? settings : JSON.stringify(settings, null, 2));
  }
  const port = await freePort();
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=local'], {
    env: userEnv(dirs, env),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const log = [];
  driver.stdout.on('data', (d) => log.push(String(d)));
  driver.stderr.on('data', (d) => log.push(String(d)));
  const base = `http://127.0.0.1:${port}`;
  await waitFor(async () => {
    try { return (await request(base, 'GET', '/status')).ready; } catch { return false; }
  }, { timeout: 10000, what: 'WebKitWebDriver' });

  const startedAt = Date.now();
  const created = await request(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] },
        timeouts: { script: 30000, pageLoad: 30000, implicit: 0 },
      },
    },
  });
  const session = created.sessionId;
  const s = (path) => `/session/${session}${path}`;

  const app = {
    dirs,
    driver,
    log,
    startedAt,
    session,
    base,
    hostPid: () => childPids(driver.pid).find((p) => exePath(p) === BINARY || exePath(p).endsWith('/zellamo-desktop')),
    call: (method, path, body) => request(base, method, s(path), body),
    async exec(script, ...args) {
      return request(base, 'POST', s('/execute/sync'), { script, args });
    },
    async execAsync(script, ...args) {
      return request(base, 'POST', s('/execute/async'), { script, args });
    },
    // Sends a command through the page's host interface; never throws for a refusal.
    async invoke(cmd, args) {
      return app.execAsync(`
        const done = arguments[arguments.length - 1];
        window.__DESKTOP_HOST__.core.invoke(arguments[0], arguments[1]).then(
          (value) => done({ ok: true, value: value === undefined ? null : value }),
          (error) => done({ ok: false, error: String(error), type: typeof error }));`, cmd, args);
    },
    // Sends a command without waiting for its answer (for commands that end the program).
    // The driver may report an error when the program ends before it answers.
    async invokeNoWait(cmd, args) {
      await app.exec('setTimeout(() => window.__DESKTOP_HOST__.core.invoke(arguments[0], arguments[1]).catch(() => {})); return true;', cmd, args)
        .catch(() => {});
    },
    windowRect: () => request(base, 'GET', s('/window/rect')),
    setWindowRect: (rect) => request(base, 'POST', s('/window/rect'), rect),
    async screenshot(name) {
      const png = await request(base, 'GET', s('/screenshot'));
      mkdirSync(SHOTS, { recursive: true });
      writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(png, 'base64'));
    },
    async waitForPage() {
      return waitFor(async () => {
        try {
          return await app.exec('return location.href.startsWith(arguments[0]) && document.readyState === "complete"', START_URL);
        } catch { return false; }
      }, { timeout: 20000, what: 'the page to load' });
    },
    async stop() {
      const pid = app.hostPid();
      const webkitHelpers = pid ? descendantPids(pid) : [];
      await Promise.race([request(base, 'DELETE', s('')).catch(() => {}), sleep(3000)]);
      if (pid && isAlive(pid)) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
      if (driver.exitCode === null) {
        driver.kill('SIGTERM');
        await Promise.race([new Promise((r) => driver.once('exit', r)), sleep(3000)]);
      }
      if (pid) await waitFor(() => !isAlive(pid), { timeout: 5000, what: 'the host to end' }).catch(() => {
        try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
      });
      await removeUserDirs(dirs, [...webkitHelpers, ...(pid ? descendantPids(pid) : [])]);
    },
  };
  if (waitForPage) await app.waitForPage();
  return app;
}

// Starts the binary directly (no driver), e.g. as a second instance.
export function launchHost(dirs, env = {}, args = []) {
  const child = spawn(BINARY, args, { env: userEnv(dirs, env), stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  return child;
}
