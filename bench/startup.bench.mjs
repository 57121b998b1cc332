// Start-up of the desktop host against Debian's Chromium in app mode on the same page:
// the time from launching the program to the page's first contentful paint, and the
// memory of the whole program once the page has settled (proportional set size of the
// main process and every helper process it started: WebKit's web and network
// processes, or Chromium's renderers, GPU and utility processes).
//
// Both load the same entry document with the same stand-in service behind it; the host
// from its embedded assets, Chromium over loopback HTTP from the stand-in. Both draw into
// the same virtual display. The host is launched by WebKitWebDriver, which adds the
// driver's own launch work to the host's figure.
//
// The desktop needs a display: outside a desktop session this bench runs itself again
// under scripts/with-desktop-session and reads the rows back.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { desktopBench } from './desktop-session.mjs';
import { setTimeout as sleep } from 'node:timers/promises';

export const name = 'startup';

const HERE = fileURLToPath(import.meta.url);
const RUNS = 3;
const SETTLE_MS = 3000;
const SERVICE_PORT = 8787; // the build's service origin (the stand-in)
const CHROMIUM = process.env.ZL_CHROMIUM || '/usr/bin/chromium';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function pssKiB(pid) {
  try {
    const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

async function treePssMiB(pid, descendantPids) {
  const pids = [pid, ...descendantPids(pid)];
  return { mib: pids.reduce((sum, p) => sum + pssKiB(p), 0) / 1024, processes: pids.length };
}

const answers = (port) => new Promise((resolve) => {
  const socket = createConnection({ host: '127.0.0.1', port }, () => { socket.destroy(); resolve(true); });
  socket.on('error', () => resolve(false));
});

// The page's own record of its first contentful paint, as wall-clock time.
const PAINT_SCRIPT = `
  const fcp = performance.getEntriesByName('first-contentful-paint')[0];
  return fcp ? performance.timeOrigin + fcp.startTime : null;`;

async function measureHost({ startDesktop, descendantPids, waitFor }) {
  const app = await startDesktop({ env: { MESA_SHADER_CACHE_DISABLE: 'true' }, waitForPage: false });
  try {
    await app.waitForPage();
    const painted = await waitFor(() => app.exec(PAINT_SCRIPT), { timeout: 20000, what: 'a first contentful paint' });
    await sleep(SETTLE_MS);
    const memory = await treePssMiB(app.hostPid(), descendantPids);
    return { paintMs: painted - app.startedAt, ...memory };
  } finally {
    await app.stop();
  }
}

async function measureChromium({ descendantPids, waitFor, isAlive }, url) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'zl-bench-chromium-'));
  const startedAt = Date.now();
  const child = spawn(CHROMIUM, [
    `--app=${url}`, `--user-data-dir=${profile}`, '--remote-debugging-port=0', '--window-size=1340,860',
    '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--no-pings',
    '--disable-domain-reliability', '--disable-client-side-phishing-detection', '--disable-dev-shm-usage',
    '--password-store=basic', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ], { stdio: 'ignore' });
  let browser;
  let helpers = [];
  try {
    const port = await waitFor(() => {
      try { return Number(readFileSync(join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0]) || false; } catch { return false; }
    }, { timeout: 20000, what: 'Chromium to listen' });
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(url.split('index.html')[0])), { timeout: 20000, what: 'the app window' });
    const painted = await waitFor(() => page.evaluate(`(() => {${PAINT_SCRIPT}})()`), { timeout: 20000, what: 'a first contentful paint' });
    await sleep(SETTLE_MS);
    helpers = descendantPids(child.pid);
    const memory = await treePssMiB(child.pid, descendantPids);
    return { paintMs: painted - startedAt, ...memory };
  } finally {
    await browser?.close().catch(() => {});
    child.kill('SIGTERM');
    await Promise.race([new Promise((r) => child.once('exit', r)), sleep(3000)]);
    await waitFor(() => helpers.every((p) => !isAlive(p)), { timeout: 5000, what: 'Chromium to end' }).catch(() => {});
    try { rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch { /* a leftover temp folder */ }
  }
}

async function measure() {
  const support = await import('../tests/support/desktop.mjs');
  let service;
  if (!(await answers(SERVICE_PORT))) {
    const { startService } = await import('../dev-service/service.js');
    service = await startService({ port: SERVICE_PORT, test: false });
  }
  const url = `http://127.0.0.1:${SERVICE_PORT}/index.html`;
  try {
    const host = [];
    const browser = [];
    await measureHost(support); // warm the disk cache for both programs' first runs alike
    await measureChromium(support, url);
    for (let i = 0; i < RUNS; i++) {
      host.push(await measureHost(support));
      browser.push(await measureChromium(support, url));
    }
    const hostPaint = median(host.map((r) => r.paintMs));
    const browserPaint = median(browser.map((r) => r.paintMs));
    const hostMem = median(host.map((r) => r.mib));
    const browserMem = median(browser.map((r) => r.mib));
    const note = `median of ${RUNS}${service ? '' : '; service already running on 8787'}`;
    return [
      { what: 'launch → first contentful paint, desktop host', value: hostPaint, unit: 'ms', against: `chromium --app ${browserPaint.toFixed(0)} ms`, ratio: hostPaint / browserPaint, note: `${note}; host launched by WebKitWebDriver` },
      { what: 'launch → first contentful paint, chromium --app', value: browserPaint, unit: 'ms', note },
      { what: `memory (PSS), desktop host with its WebKit helpers, ${median(host.map((r) => r.processes))} processes`, value: hostMem, unit: 'MiB', against: `chromium --app ${browserMem.toFixed(0)} MiB`, ratio: hostMem / browserMem, note: `${SETTLE_MS / 1000} s after the paint` },
      { what: `memory (PSS), chromium --app, ${median(browser.map((r) => r.processes))} processes`, value: browserMem, unit: 'MiB', note },
    ];
  } finally {
    await service?.close();
  }
}

export const run = desktopBench(HERE, measure, { timeout: 600_000 });
