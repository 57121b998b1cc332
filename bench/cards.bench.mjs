// The prices view at the far end of real use: a venue with 300 packages (the stand-in's
// "many-packages" scenario), in Chromium through the real shell. Reports the first draw with
// data (the view mounted over packages already known) and the heaviest updates: every one of
// 300 shown tickets changing at once, a search keystroke over all of them, and the frequent
// redraw on the shell's figures when nothing in the list changed.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';

export const name = 'cards';

const RUNS = 9;

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset({ scenario: 'many-packages' });
    const page = await newPage(browser);
    await svc.signIn(page, 'catalog', { hash: 'cards/prices' });
    await page.locator('.n-view [data-zl-prices]').waitFor();
    const m = await page.evaluate(async (runs) => {
      const { managePage } = await import('/js/pages/manage.js?v=112');
      const { mountPrices } = await import('/js/pages/cards/prices.js?v=112');
      const { state } = await import('/js/state.js?v=112');
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = { packages: state.packages.length, first: [], firstFrame: [], redraw: [], redrawFrame: [], same: [], search: [], searchFrame: [] };
      for (let i = 0; i < runs; i++) {
        const host = document.createElement('div');
        document.querySelector('#nPage').append(host);
        const stop = new AbortController();
        let t = performance.now();
        const view = managePage(host, { signal: stop.signal });
        mountPrices(view, window._zlAppCtx, () => {});
        out.first.push(performance.now() - t);
        await frame();
        out.firstFrame.push(performance.now() - t);

        while (host.querySelector('[data-n-action="more"]')) host.querySelector('[data-n-action="more"]').click();
        await frame();
        // Every package changes speed at once, as when the default speed is applied to all.
        for (const p of state.packages) p.down_mbps = 11 + (i % 2);
        t = performance.now();
        window.dispatchEvent(new Event('zl:stats-updated'));
        out.redraw.push(performance.now() - t);
        await frame();
        out.redrawFrame.push(performance.now() - t);
        t = performance.now();
        window.dispatchEvent(new Event('zl:stats-updated'));
        out.same.push(performance.now() - t);

        const q = host.querySelector('input[name="q"]');
        q.value = i % 2 ? 'ساعة' : 'جيجا';
        t = performance.now();
        q.dispatchEvent(new Event('input', { bubbles: true }));
        out.search.push(performance.now() - t);
        await frame();
        out.searchFrame.push(performance.now() - t);
        out.shown = host.querySelectorAll('[data-n-action="package"]').length;

        stop.abort();
        host.remove();
        await frame();
      }
      return out;
    }, RUNS);
    const note = `${m.packages} packages; best of ${RUNS}`;
    return [
      { what: 'first draw with data (25 tickets): script', value: best(m.first), unit: 'ms', against: FRAME, ratio: best(m.first) / 16.7, note },
      { what: 'first draw with data: to the next frame', value: best(m.firstFrame), unit: 'ms', note },
      { what: 'all 300 tickets changed: script', value: best(m.redraw), unit: 'ms', against: FRAME, ratio: best(m.redraw) / 16.7, note },
      { what: 'all 300 tickets changed: to the next frame', value: best(m.redrawFrame), unit: 'ms', note },
      { what: 'figures redraw, nothing changed (300 shown)', value: best(m.same), unit: 'ms', against: FRAME, ratio: best(m.same) / 16.7, note },
      { what: 'search keystroke over 300: script', value: best(m.search), unit: 'ms', against: FRAME, ratio: best(m.search) / 16.7, note: `${note}; ${m.shown} left shown` },
      { what: 'search keystroke over 300: to the next frame', value: best(m.searchFrame), unit: 'ms', note },
    ];
  });
}
