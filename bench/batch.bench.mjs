// The ready-cards view at the far end of real use: the cyber café with 300 packages on the
// shelf (the stand-in's "many-packages" scenario) and its batches, in Chromium through the
// real shell. Reports the first draw with data, the redraw when every package's stock changed
// at once, and a keystroke in the bundle sheet's quantity (live quote, preview and footer);
// plus the bundle quote itself in Node.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';
import { quoteBatch } from '../dist/js/pages/cards/batch.js';

export const name = 'batch';

const RUNS = 7;

function quoteRate() {
  const bundle = { id: 1, base_qty: 1000, base_price: 300.5, quota_mb: 1024, extra_100mb_price: 1.25, overrides: { 7: 250 }, tiers: [{ min_qty: 500, discount_pct: 5 }, { min_qty: 2000, discount_pct: 12.5 }] };
  const account = { role: 'reseller', tier_discount_pct: 7.5, mgr_overrides: {} };
  const n = 200_000;
  let sink = 0;
  const t = performance.now();
  for (let i = 0; i < n; i++) sink += quoteBatch(bundle, 10 + (i % 5000), 1024 + (i % 300), i % 2 ? 7 : 8, account).total;
  const ms = performance.now() - t;
  return { perQuote: (ms * 1000) / n, sink };
}

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset({ scenario: 'many-packages' });
    const page = await newPage(browser);
    await svc.signIn(page, 'catalog', { hash: 'cards' });
    await page.locator('.n-view .n-shelf').waitFor();
    await page.waitForFunction(() => !document.querySelector('.n-view .n-loading'));
    const m = await page.evaluate(async (runs) => {
      const { managePage } = await import('/js/pages/manage.js?v=112');
      const { mountStock } = await import('/js/pages/cards/stock.js?v=112');
      const { openBundleSheet } = await import('/js/pages/cards/batch.js?v=112');
      const { state } = await import('/js/state.js?v=112');
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = { packages: state.packages.length, batches: state.bundleOrders.length, first: [], firstFrame: [], redraw: [], redrawFrame: [], key: [], keyFrame: [] };
      for (let i = 0; i < runs; i++) {
        const host = document.createElement('div');
        document.querySelector('#nPage').append(host);
        const stop = new AbortController();
        let t = performance.now();
        const view = managePage(host, { signal: stop.signal });
        mountStock(view, window._zlAppCtx);
        out.first.push(performance.now() - t);
        await frame();
        out.firstFrame.push(performance.now() - t);
        for (const p of state.packages) p.stock = (Number(p.stock) || 0) + 1;
        t = performance.now();
        window.dispatchEvent(new Event('zl:bundles-updated'));
        out.redraw.push(performance.now() - t);
        await frame();
        out.redrawFrame.push(performance.now() - t);
        stop.abort();
        host.remove();

        const sheet = openBundleSheet(state.bundles[0], window._zlAppCtx, {});
        await frame();
        const qty = sheet.form.elements.namedItem('qty');
        qty.value = String(200 + i * 50);
        t = performance.now();
        qty.dispatchEvent(new Event('input', { bubbles: true }));
        out.key.push(performance.now() - t);
        await frame();
        out.keyFrame.push(performance.now() - t);
        sheet.close({ force: true });
        await sheet.closed;
      }
      return out;
    }, RUNS);
    const note = `${m.packages} packages, ${m.batches} batches; best of ${RUNS}`;
    const q = quoteRate();
    return [
      { what: 'ready cards first draw with data: script', value: best(m.first), unit: 'ms', against: FRAME, ratio: best(m.first) / 16.7, note },
      { what: 'ready cards first draw: to the next frame', value: best(m.firstFrame), unit: 'ms', note },
      { what: 'every stock changed: redraw script', value: best(m.redraw), unit: 'ms', against: FRAME, ratio: best(m.redraw) / 16.7, note },
      { what: 'every stock changed: to the next frame', value: best(m.redrawFrame), unit: 'ms', note },
      { what: 'bundle sheet quantity keystroke: script', value: best(m.key), unit: 'ms', against: FRAME, ratio: best(m.key) / 16.7, note: `${m.packages} target packages` },
      { what: 'bundle sheet quantity keystroke: to the next frame', value: best(m.keyFrame), unit: 'ms' },
      { what: 'bundle quote (Node)', value: q.perQuote, unit: 'µs', note: '200,000 quotes' },
    ];
  });
}
