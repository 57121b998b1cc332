// Start-up of the desktop host against Debian's Chromium in app mode on the same page,
// both started plainly, as a user starts them (no WebDriver, no DevTools client):
//   - launch → the page's own first contentful paint. The host reports it when built with
//     its paint probe (ZL_PAINT_PROBE, on in every build but Release) and started with
//     ZL_REPORT_FIRST_PAINT=1: it prints "first-contentful-paint <epoch ms>". Chromium's page
//     is served through a small front that adds the same observer to the entry document and
//     takes the figure back by a beacon; every other request goes to the stand-in unchanged.
//   - memory of the whole program 8 s after launch (or 2 s after the paint if that is later): the proportional set size of the main
//     process and every helper it started (WebKit's web and network processes, or Chromium's
//     renderer, GPU, utility and zygote processes), each split into anonymous and file-backed.
//
// The host is measured as it starts by default (its rendering chosen for the display) and,
// for comparison, with GL compositing forced on (ZELLAMO_RENDERING=gpu), the way it drew
// before the choice existed.
//
// The desktop needs a display: outside a desktop session this bench runs itself again
// under scripts/with-desktop-session and reads the rows back.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { createConnection } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopBench } from './desktop-session.mjs';

export const name = 'startup';

const HERE = fileURLToPath(import.meta.url);
const RUNS = Number(process.env.ZL_BENCH_RUNS) || 5;
const MEASURE_AT_MS = 8000; // after launch
const AFTER_PAINT_MS = 2000;
const SERVICE_PORT = 8787; // the build's service origin (the stand-in)
const CHROMIUM = process.env.ZL_CHROMIUM || '/usr/bin/chromium';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const MiB = (kib) => kib / 1024;

// PSS of one process, split as the kernel accounts it.
export function pssOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] || 0);
    return { pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File'), shmem: field('Pss_Shmem') };
  } catch {
    return { pss: 0, anon: 0, file: 0, shmem: 0 };
  }
}

// A short name for a process of either program: its executable, and Chromium's --type.
function kindOf(pid) {
  try {
    // Chromium rewrites its command line into one space-separated text.
    const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
    const exe = readlinkSync(`/proc/${pid}/exe`).split('/').pop();
    const type = /--type=(\S+)/.exec(args)?.[1];
    const sub = /--utility-sub-type=(\S+)/.exec(args)?.[1];
    return type ? `${exe} ${type}${sub ? ` (${sub.split('.').pop()})` : ''}` : exe;
  } catch {
    return `pid ${pid}`;
  }
}

// Every process of the program, by kind (a kind that runs twice is added up).
function treeMemory(pid, descendantPids) {
  const byKind = new Map();
  const pids = [pid, ...descendantPids(pid)];
  for (const p of pids) {
    const m = pssOf(p);
    const kind = kindOf(p);
    const sum = byKind.get(kind) || { pss: 0, anon: 0, file: 0, shmem: 0, count: 0 };
    for (const k of ['pss', 'anon', 'file', 'shmem']) sum[k] += m[k];
    sum.count += 1;
    byKind.set(kind, sum);
  }
  const total = [...byKind.values()].reduce((t, m) => t + m.pss, 0);
  return { total, processes: pids.length, byKind };
}

const answers = (port) => new Promise((resolve) => {
  const socket = createConnection({ host: '127.0.0.1', port }, () => { socket.destroy(); resolve(true); });
  socket.on('error', () => resolve(false));
});

// 8 s after launch, and at least a little after the paint on a slow, shared machine.
async function settle(startedAt) {
  const left = Math.max(startedAt + MEASURE_AT_MS - Date.now(), AFTER_PAINT_MS);
  if (left > 0) await sleep(left);
}

async function endProcess(child, pids, isAlive, waitFor) {
  if (child.exitCode === null) child.kill('SIGTERM');
  await Promise.race([new Promise((r) => child.once('exit', r)), sleep(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  await waitFor(() => pids.every((p) => !isAlive(p)), { timeout: 5000, what: 'the program to end' }).catch(() => {});
}

async function measureHost(support, env = {}) {
  const { makeUserDirs, removeUserDirs, launchHost, descendantPids, isAlive, waitFor } = support;
  const dirs = makeUserDirs('zl-bench-host-');
  const startedAt = Date.now();
  const child = launchHost(dirs, { ZL_REPORT_FIRST_PAINT: '1', ...env });
  let helpers = [];
  try {
    const painted = await waitFor(() => {
      if (child.exitCode !== null) throw new Error(`the host ended early: ${child.output.slice(-300)}`);
      const m = /^first-contentful-paint (\d+(?:\.\d+)?)$/m.exec(child.output);
      return m ? Number(m[1]) : false;
    }, { timeout: 20000, what: 'the host to report its first contentful paint (built without ZL_PAINT_PROBE?)' });
    await settle(startedAt);
    helpers = descendantPids(child.pid);
    return { paintMs: painted - startedAt, ...treeMemory(child.pid, descendantPids) };
  } finally {
    await endProcess(child, [child.pid, ...helpers], isAlive, waitFor);
    await removeUserDirs(dirs, helpers);
  }
}

// Reports the page's first contentful paint to the front that served it.
const PAINT_OBSERVER = `<script>new PerformanceObserver((list) => {
  for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') navigator.sendBeacon('/__bench/paint', String(performance.timeOrigin + e.startTime));
}).observe({ type: 'paint', buffered: true });</script>`;

// The stand-in's pages with the observer in the entry document; the page globals point at
// the front (the stand-in names the origin from the Host header), so the API goes through it.
async function startFront(servicePort) {
  const paints = [];
  const agent = new (await import('node:http')).Agent({ keepAlive: true });
  const server = createServer((req, res) => {
    if (req.method === 'POST' && req.url === '/__bench/paint') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => { paints.push(Number(body)); res.writeHead(204); res.end(); });
      return;
    }
    const entry = /^\/(index\.html)?(\?|$)/.test(req.url);
    const upstream = httpRequest({ host: '127.0.0.1', port: servicePort, method: req.method, path: req.url, headers: req.headers, agent }, (up) => {
      if (!entry || up.statusCode !== 200) {
        res.writeHead(up.statusCode, up.headers);
        up.pipe(res);
        return;
      }
      const chunks = [];
      up.on('data', (d) => chunks.push(d));
      up.on('end', () => {
        const html = Buffer.from(Buffer.concat(chunks).toString('utf8').replace('<head>', `<head>${PAINT_OBSERVER}`));
        res.writeHead(200, { ...up.headers, 'content-length': html.length });
        res.end(html);
      });
    });
    upstream.on('error', () => { res.writeHead(502); res.end(); });
    req.pipe(upstream);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/index.html`,
    paints,
    close: () => new Promise((resolve) => { agent.destroy(); server.closeAllConnections?.(); server.close(resolve); }),
  };
}

async function measureChromium({ descendantPids, waitFor, isAlive }, front) {
  const profile = mkdtempSync(join(tmpdir(), 'zl-bench-chromium-'));
  front.paints.length = 0;
  const startedAt = Date.now();
  const child = spawn(CHROMIUM, [
    `--app=${front.url}`, `--user-data-dir=${profile}`, '--window-size=1340,860',
    '--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--no-pings',
    '--disable-domain-reliability', '--disable-client-side-phishing-detection', '--disable-dev-shm-usage',
    '--password-store=basic', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ], { stdio: 'ignore' });
  let helpers = [];
  try {
    const painted = await waitFor(() => front.paints[0] || false, { timeout: 20000, what: 'Chromium to report its first contentful paint' });
    await settle(startedAt);
    helpers = descendantPids(child.pid);
    return { paintMs: painted - startedAt, ...treeMemory(child.pid, descendantPids) };
  } finally {
    await endProcess(child, [child.pid, ...helpers], isAlive, waitFor);
    try { rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch { /* a leftover temp folder */ }
  }
}

// Median per process kind over the runs, as rows.
function processRows(label, runs) {
  const kinds = [...new Set(runs.flatMap((r) => [...r.byKind.keys()]))];
  return kinds.map((kind) => {
    const of = (k) => median(runs.map((r) => r.byKind.get(kind)?.[k] || 0));
    const count = median(runs.map((r) => r.byKind.get(kind)?.count || 0));
    return {
      what: `  ${label}: ${kind}${count > 1 ? ` ×${count}` : ''}`,
      value: MiB(of('pss')),
      unit: 'MiB',
      note: `anon ${MiB(of('anon')).toFixed(0)} + file ${MiB(of('file')).toFixed(0)} + shmem ${MiB(of('shmem')).toFixed(0)} MiB`,
    };
  });
}

async function measure() {
  const support = await import('../tests/support/desktop.mjs');
  let service;
  if (!(await answers(SERVICE_PORT))) {
    const { startService } = await import('../dev-service/service.js');
    service = await startService({ port: SERVICE_PORT, test: false });
  }
  const front = await startFront(SERVICE_PORT);
  try {
    const host = [];
    const composited = [];
    const browser = [];
    await measureHost(support); // warm the disk cache for both programs' first runs alike
    await measureChromium(support, front);
    for (let i = 0; i < RUNS; i++) {
      host.push(await measureHost(support));
      composited.push(await measureHost(support, { ZELLAMO_RENDERING: 'gpu' }));
      browser.push(await measureChromium(support, front));
    }
    const paint = (rs) => median(rs.map((r) => r.paintMs));
    const mem = (rs) => MiB(median(rs.map((r) => r.total)));
    const count = (rs) => median(rs.map((r) => r.processes));
    const note = `median of ${RUNS}, plain starts${service ? '' : '; service already running on 8787'}`;
    return [
      { what: 'launch → first contentful paint, desktop host', value: paint(host), unit: 'ms', against: `chromium --app ${paint(browser).toFixed(0)} ms`, ratio: paint(host) / paint(browser), note },
      { what: 'launch → first contentful paint, host with GL compositing', value: paint(composited), unit: 'ms', against: `chromium --app ${paint(browser).toFixed(0)} ms`, ratio: paint(composited) / paint(browser), note: 'ZELLAMO_RENDERING=gpu' },
      { what: 'launch → first contentful paint, chromium --app', value: paint(browser), unit: 'ms', note },
      { what: `memory (PSS), desktop host with its WebKit helpers, ${count(host)} processes`, value: mem(host), unit: 'MiB', against: `chromium --app ${mem(browser).toFixed(0)} MiB`, ratio: mem(host) / mem(browser), note: `${MEASURE_AT_MS / 1000} s after launch` },
      ...processRows('host', host),
      { what: `memory (PSS), host with GL compositing, ${count(composited)} processes`, value: mem(composited), unit: 'MiB', against: `chromium --app ${mem(browser).toFixed(0)} MiB`, ratio: mem(composited) / mem(browser), note: 'ZELLAMO_RENDERING=gpu' },
      ...processRows('composited host', composited),
      { what: `memory (PSS), chromium --app, ${count(browser)} processes`, value: mem(browser), unit: 'MiB', note: `${MEASURE_AT_MS / 1000} s after launch` },
      ...processRows('chromium', browser),
    ];
  } finally {
    await front.close();
    await service?.close();
  }
}

export const run = desktopBench(HERE, measure, { timeout: 900_000 });
