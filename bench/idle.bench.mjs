// What the desktop host costs while nobody touches it, and how smoothly it draws a sheet:
//   - signed in (the shell polling the service every 5 s), the CPU time of the whole program
//     (host and WebKit's helpers) over 60 idle seconds and its wake-ups (context switches of
//     every thread), then the same over 30 s with the window hidden to the tray, and whether
//     the hidden page still ran animation frames;
//   - frame times while a sheet springs open and closes, painted in software and with GL
//     compositing (ZELLAMO_RENDERING=software and gpu: a driven window would composite by default).
// The window is driven by WebKitWebDriver (the sign-in and the sheet), which stays attached
// but idle while the figures are taken; the driver's own process is not counted.
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopBench } from './desktop-session.mjs';

export const name = 'idle';

const HERE = fileURLToPath(import.meta.url);
const IDLE_MS = 60_000;
const HIDDEN_MS = 30_000;
const SHEET_ROUNDS = 4;
const TICKS_PER_SECOND = 100; // USER_HZ on Linux

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { utime: Number(fields[11]), stime: Number(fields[12]) };
}

// Context switches per thread ("pid/tid" → count).
function switches(pid, into) {
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
      into.set(`${pid}/${tid}`, Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(status)?.[1] || 0)
        + Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(status)?.[1] || 0));
    } catch { /* the thread ended */ }
  }
  return into;
}

// CPU seconds and wake-ups of the program's processes over `ms`. A thread that starts or ends
// in between counts from zero or until its last reading.
async function idleCost(pids, ms) {
  const take = () => {
    const threads = new Map();
    let cpu = 0;
    for (const p of pids) {
      try { const s = stat(p); cpu += s.utime + s.stime; switches(p, threads); } catch { /* ended */ }
    }
    return { cpu, threads };
  };
  const before = take();
  await sleep(ms);
  const after = take();
  let wakes = 0;
  for (const [key, count] of after.threads) wakes += count - (before.threads.get(key) || 0);
  const cpu = (after.cpu - before.cpu) / TICKS_PER_SECOND;
  return { cpuPercent: (cpu / (ms / 1000)) * 100, cpuSeconds: cpu, wakesPerSecond: wakes / (ms / 1000) };
}

// Opens and closes a sheet SHEET_ROUNDS times, recording the interval between animation frames.
const SHEET_SCRIPT = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const { openSheet } = await import('./js/ui2/sheets.js?v=112');
    const gaps = [];
    let last = 0, on = true;
    const tick = (t) => { if (last) gaps.push(t - last); last = t; if (on) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    for (let i = 0; i < ${SHEET_ROUNDS}; i++) {
      const sheet = openSheet({ title: 'تجربة', body: '<p>' + 'سطر '.repeat(200) + '</p>' });
      await wait(450);
      sheet.close({ force: true });
      await wait(450);
    }
    on = false;
    done(gaps);
  })().catch((e) => done({ error: String(e) }));`;

function frameFigures(gaps) {
  if (gaps.length === 0) throw new Error('no animation frame ran while the sheet moved');
  const sorted = [...gaps].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { p50: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1], frames: sorted.length };
}

async function sheetFrames(support, { startServiceForWindow, signInWindow }, service, env) {
  const app = await support.startDesktop({ env });
  try {
    await signInWindow(app, service, 'cafe', { hash: 'today' });
    await sleep(2000);
    const gaps = await app.execAsync(SHEET_SCRIPT);
    if (!Array.isArray(gaps)) throw new Error(`the sheet run failed: ${gaps?.error}`);
    return frameFigures(gaps);
  } finally {
    await app.stop();
  }
}

async function measure() {
  const support = await import('../tests/support/desktop.mjs');
  const pageSupport = await import('../tests/support/desktop-page.mjs');
  const service = await pageSupport.startServiceForWindow();
  const rows = [];
  try {
    // A driven window would composite by default; the figures are for what a user's start draws here.
    const app = await support.startDesktop({ settings: { mode: 'disabled', minimize_to_tray: true }, env: { ZELLAMO_RENDERING: process.env.ZELLAMO_RENDERING || 'software' } });
    try {
      await pageSupport.signInWindow(app, service, 'cafe', { hash: 'today' });
      await sleep(5000); // the first screen's loads and the first polls
      const host = app.hostPid();
      const pids = [host, ...support.descendantPids(host)];
      const polls = async () => (await service.requestLog({})).length;
      const before = await polls();
      const shown = await idleCost(pids, IDLE_MS);
      const requests = (await polls()) - before;
      rows.push({ what: 'idle CPU, signed in, window shown', value: shown.cpuPercent, unit: '% of a core', note: `${shown.cpuSeconds.toFixed(2)} CPU s over ${IDLE_MS / 1000} s; ${pids.length} processes; ${requests} service requests` });
      rows.push({ what: 'idle wake-ups, window shown', value: shown.wakesPerSecond, unit: '/s', note: 'context switches of every thread' });

      await app.exec('window.__zlFrames = 0; const count = () => { window.__zlFrames++; requestAnimationFrame(count); }; requestAnimationFrame(count); return true;');
      await sleep(500);
      await app.invoke('window_close'); // hides to the tray with this user's settings
      await sleep(1000);
      const framesBefore = await app.exec('return window.__zlFrames');
      const hidden = await idleCost(pids, HIDDEN_MS);
      const framesAfter = await app.exec('return window.__zlFrames');
      rows.push({ what: 'idle CPU, window hidden to the tray', value: hidden.cpuPercent, unit: '% of a core', note: `${hidden.cpuSeconds.toFixed(2)} CPU s over ${HIDDEN_MS / 1000} s` });
      rows.push({ what: 'idle wake-ups, window hidden', value: hidden.wakesPerSecond, unit: '/s', note: `${framesAfter - framesBefore} animation frames ran while hidden` });
    } finally {
      await app.stop();
    }

    for (const [label, env] of [['software painting (ZELLAMO_RENDERING=software)', { ZELLAMO_RENDERING: 'software' }], ['GL compositing (ZELLAMO_RENDERING=gpu)', { ZELLAMO_RENDERING: 'gpu' }]]) {
      try {
        const f = await sheetFrames(support, pageSupport, service, env);
        rows.push({ what: `sheet open/close frame time p50, ${label}`, value: f.p50, unit: 'ms', note: `p95 ${f.p95.toFixed(1)} ms, longest ${f.max.toFixed(1)} ms, ${f.frames} frames, ${SHEET_ROUNDS} rounds` });
      } catch (err) {
        rows.push({ what: `sheet open/close frame time, ${label}`, value: 'failed', unit: '', note: String(err.message).slice(0, 160) });
      }
    }
  } finally {
    await service.close();
  }
  return rows;
}

export const run = desktopBench(HERE, measure, { timeout: 600_000 });
