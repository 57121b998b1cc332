// Time to turn a receipt into its print job (blocks, fonts, layout, drawing, ESC/POS bytes, PNG,
// both base64 texts) in Chromium, against the time the same receipt's paper takes to come out of
// a 150 mm/s thermal printer. The goal is under 2 % of paper time for a 60-row receipt.
//
// Two figures per size: the wall-clock median inside the page, and the CPU time the renderer
// process spent per receipt (read from /proc), which stays meaningful on a busy machine.
import { readdirSync, readFileSync } from 'node:fs';
import { launchBrowser, ROOT } from '../tests/support/browser.mjs';
import { serveStatic } from '../tests/support/static-server.mjs';
import { openFixture } from '../tests/support/receipt-page.mjs';
import { sampleReceipt } from '../tests/fixtures/receipt-sample.mjs';

export const name = 'receipt';

const PAPER_MM_PER_S = 150;
const DOTS_PER_MM = 203 / 25.4;
const RUNS = 15;
const TICK_MS = 10; // USER_HZ is 100 on Linux

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// CPU milliseconds (user + system) of this process's Chromium renderers.
function rendererCpuMs() {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.set(Number(pid), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), renderer: cmd.includes('--type=renderer') });
    } catch {
      // gone meanwhile
    }
  }
  const mine = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 8; p = procs.get(p)?.ppid ?? 0, hops++) if (p === process.pid) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, p] of procs) if (p.renderer && mine(pid)) ticks += p.ticks;
  return ticks * TICK_MS;
}

export async function run() {
  const server = await serveStatic(ROOT);
  const browser = await launchBrowser();
  const rows = [];
  try {
    const page = await openFixture(browser, server.url);
    for (const count of [10, 60, 300]) {
      const html = sampleReceipt(count);
      const print = (runs) => page.evaluate(async ({ html, runs }) => {
        const config = { mode: 'network_tcp', paper_mm: 80, auto_cut: true, open_drawer: false };
        const times = [];
        let height = 0;
        for (let i = 0; i < runs; i++) {
          const t = performance.now();
          await window.__ZELLAMO_DESKTOP__.silentPrintHtml(html, config);
          times.push(performance.now() - t);
        }
        const last = window.__hostCalls.filter((c) => c.cmd === 'print_thermal_job').pop();
        const png = atob(last.args.req.png_base64.slice(0, 44));
        height = (png.charCodeAt(20) << 24) | (png.charCodeAt(21) << 16) | (png.charCodeAt(22) << 8) | png.charCodeAt(23);
        window.__hostCalls.length = 0;
        return { times, height };
      }, { html, runs });
      await print(3);
      const cpu0 = rendererCpuMs();
      const m = await print(RUNS);
      const cpuMs = (rendererCpuMs() - cpu0) / RUNS;
      const paperMs = (m.height / DOTS_PER_MM / PAPER_MM_PER_S) * 1000;
      const wall = median(m.times);
      const against = `paper ${(m.height / DOTS_PER_MM).toFixed(0)} mm at 150 mm/s = ${paperMs.toFixed(0)} ms`;
      const goal = count === 60 ? ' (goal < 2 %)' : '';
      rows.push({
        what: `${count} rows (${m.height} dots), wall clock`,
        value: wall,
        unit: 'ms',
        against,
        ratio: wall / paperMs,
        note: `${((100 * wall) / paperMs).toFixed(2)} % of paper time${goal}; median of ${RUNS}`,
      });
      rows.push({
        what: `${count} rows, renderer CPU per receipt`,
        value: cpuMs,
        unit: 'ms',
        against,
        ratio: cpuMs / paperMs,
        note: `${((100 * cpuMs) / paperMs).toFixed(2)} % of paper time${goal}; /proc ticks over ${RUNS}`,
      });
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return rows;
}
