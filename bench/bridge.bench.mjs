// Time from window.print() on a filled 58 mm ticket to the last byte at a network printer,
// inside the real desktop window: the bridge's hook, the rasterizer, the ESC/POS bytes, the
// command bridge, the host's TCP delivery. The printer is a loopback fake; the figure is set
// against the time the same ticket's paper takes to come out of a 150 mm/s thermal printer.
//
// The desktop needs a display: outside a desktop session this bench runs itself again under
// scripts/with-desktop-session and reads the rows back.
import { fileURLToPath } from 'node:url';
import { desktopBench } from './desktop-session.mjs';

export const name = 'bridge';

const HERE = fileURLToPath(import.meta.url);
const RUNS = 12;
const PAPER_MM_PER_S = 150;
const DOTS_PER_MM = 203 / 25.4;

const TICKET = '<div class="n-r-c"><h2>كافيه النيل</h2><div>باقة ساعة — 1 جيجا</div><div class="n-r-st">4821 7730 1299</div>'
  + '<div>الرقم السري: 5531</div><div>10 ج.م</div></div>';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure() {
  const { startDesktop, waitFor } = await import('../tests/support/desktop.mjs');
  const { startFakePrinter } = await import('../tests/support/fake-printer.mjs');
  const { decodeEscPos } = await import('../tests/support/escpos-decode.mjs');
  const printer = await startFakePrinter();
  const app = await startDesktop({
    env: { MESA_SHADER_CACHE_DISABLE: 'true' },
    settings: { mode: 'network_tcp', network_host: '127.0.0.1', network_port: printer.port, paper_mm: 58 },
  });
  try {
    await waitFor(() => app.exec('return window.__ZELLAMO_DESKTOP__.getConfig().mode === "network_tcp"'), { what: 'the stored settings' });
    const printOnce = async () => {
      const startedAt = await app.exec(`
        document.getElementById('printTicket').innerHTML = arguments[0];
        const t = Date.now();
        window.print();
        return t;`, TICKET);
      const job = await printer.nextJob();
      return { ms: job.lastByteWall - startedAt, bytes: job.bytes };
    };
    await printOnce(); // the first print loads the rasterizer and the fonts
    await printOnce();
    const times = [];
    let bytes;
    for (let i = 0; i < RUNS; i++) {
      const r = await printOnce();
      times.push(r.ms);
      bytes = r.bytes;
    }
    const height = decodeEscPos(bytes).raster.height;
    const paperMs = (height / DOTS_PER_MM / PAPER_MM_PER_S) * 1000;
    const med = median(times);
    const against = `paper ${(height / DOTS_PER_MM).toFixed(0)} mm at 150 mm/s = ${paperMs.toFixed(0)} ms`;
    return [
      { what: `ticket 58 mm (${height} dots), window.print() → last byte, median`, value: med, unit: 'ms', against, ratio: med / paperMs, note: `median of ${RUNS}; ${bytes.length} bytes over loopback TCP` },
      { what: 'ticket 58 mm, slowest of the runs', value: Math.max(...times), unit: 'ms', against, ratio: Math.max(...times) / paperMs, note: `fastest ${Math.min(...times)} ms` },
    ];
  } finally {
    await app.stop();
    await printer.close();
  }
}

export const run = desktopBench(HERE, measure);
