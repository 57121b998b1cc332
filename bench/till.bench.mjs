// A card sale at the till inside the real desktop window, from the press of the issue button
// (a click on it, timed in the page) to the ticket's last byte at a network receipt printer:
// the till's POST /cards/issue to the stand-in over loopback, the page drawing the sold card
// and filling the ticket, the bridge's print hook, the rasterizer, the command bridge and the
// host's TCP delivery to a loopback fake printer. The figure is set against the time the same
// ticket's paper takes to come out of a 150 mm/s thermal printer. A second row splits the
// sale at the till's call of window.print().
//
// The desktop needs a display: outside a desktop session this bench runs itself again under
// scripts/with-desktop-session and reads the rows back.
import { fileURLToPath } from 'node:url';
import { desktopBench } from './desktop-session.mjs';

export const name = 'till';

const HERE = fileURLToPath(import.meta.url);
const RUNS = 9;
const PAPER_MM_PER_S = 150;
const DOTS_PER_MM = 203 / 25.4;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure() {
  const { startDesktop, waitFor } = await import('../tests/support/desktop.mjs');
  const { startServiceForWindow, signInWindow } = await import('../tests/support/desktop-page.mjs');
  const { startFakePrinter } = await import('../tests/support/fake-printer.mjs');
  const { decodeEscPos } = await import('../tests/support/escpos-decode.mjs');
  const svc = await startServiceForWindow({ timeout: 10_000 }).catch((err) => {
    throw new Error(`the stand-in could not take the window's service port (is make run or make serve running?): ${err.message}`);
  });
  const printer = await startFakePrinter();
  let app;
  try {
    app = await startDesktop({
      env: { MESA_SHADER_CACHE_DISABLE: 'true' },
      settings: { mode: 'network_tcp', network_host: '127.0.0.1', network_port: printer.port, paper_mm: 58 },
    });
    await signInWindow(app, svc, 'cafe', { hash: 'sell' });
    const ready = 'return !!document.querySelector("[data-sell-issue]:not([disabled])") && !document.querySelector("[data-sell-page] .n-loading")';
    await waitFor(() => app.exec(ready), { timeout: 20000, what: 'the till' });
    // The till's own call of window.print(), timed on the way to the bridge's hook.
    await app.exec(`
      const hook = window.print;
      window.print = function () { window.__zlPrintAt = Date.now(); return hook.apply(this, arguments); };
      return true;`);

    const sellOnce = async () => {
      const pressedAt = await app.exec(`
        window.__zlPrintAt = 0;
        const t = Date.now();
        document.querySelector('[data-sell-issue]').click();
        return t;`);
      const job = await printer.nextJob();
      const printAt = await app.exec('return window.__zlPrintAt');
      if (!printAt) throw new Error('the ticket reached the printer without the till calling window.print()');
      // Back to an empty till once the sale's refresh has settled, for the next press.
      await waitFor(() => app.exec('return !!document.querySelector("[data-sell-again]")'), { what: 'the sold card' });
      await app.exec('document.querySelector("[data-sell-again]").click(); return true;');
      await waitFor(() => app.exec(ready), { what: 'an empty till' });
      return { ms: job.lastByteWall - pressedAt, printMs: job.lastByteWall - printAt, issueMs: printAt - pressedAt, bytes: job.bytes };
    };
    await sellOnce(); // the first sale loads the rasterizer and the fonts
    await sellOnce();
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await sellOnce());

    const { bytes } = runs.at(-1);
    const height = decodeEscPos(bytes).raster.height;
    const paperMs = (height / DOTS_PER_MM / PAPER_MM_PER_S) * 1000;
    const med = median(runs.map((r) => r.ms));
    const medPrint = median(runs.map((r) => r.printMs));
    const against = `paper ${(height / DOTS_PER_MM).toFixed(0)} mm at 150 mm/s = ${paperMs.toFixed(0)} ms`;
    const times = runs.map((r) => r.ms);
    return [
      { what: `card sale: issue button → ticket's last byte (58 mm, ${height} dots), median`, value: med, unit: 'ms', against, ratio: med / paperMs, note: `median of ${RUNS}; fastest ${Math.min(...times)} ms, slowest ${Math.max(...times)} ms; ${bytes.length} bytes over loopback TCP` },
      { what: 'card sale: of which the till\'s window.print() → last byte, median', value: medPrint, unit: 'ms', note: `press → window.print() (the issue call to the stand-in and the till's redraw) median ${median(runs.map((r) => r.issueMs))} ms` },
    ];
  } finally {
    await app?.stop();
    await printer.close();
    await svc.close();
  }
}

export const run = desktopBench(HERE, measure);
