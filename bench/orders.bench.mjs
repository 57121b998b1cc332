// The orders board at a busy evening's scale: 500 orders across every stage (the stand-in's
// "many-orders" scenario), in Chromium through the real shell. Reports the board's first draw
// from the shell's snapshot and its redraw after a snapshot that moves one order on.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';

export const name = 'orders';

const RUNS = 9;

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset({ scenario: 'many-orders' });
    const page = await newPage(browser);
    await svc.signIn(page, 'restaurant', { hash: 'today' });
    await page.waitForFunction(() => (window._zlAppCtx?.getOrdersData?.()?.orders?.length || 0) >= 500);
    const m = await page.evaluate(async (runs) => {
      const { mount } = await import('/js/pages/orders.js?v=112');
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const shell = window._zlAppCtx.getOrdersData();
      // The page alone: no shell poll joins in while the figures are taken.
      const ctx = { getOrdersData: () => shell, refreshOrdersData: async () => shell, syncOrdersTab: () => {} };
      const out = { orders: shell.orders.length, first: [], firstFrame: [], move: [], moveFrame: [], cards: 0 };
      for (let i = 0; i < runs; i++) {
        const host = document.createElement('div');
        document.querySelector('#nPage').append(host);
        const stop = new AbortController();
        let t = performance.now();
        mount(host, ctx, { signal: stop.signal, shellCtx: { venue: 'rest' } });
        out.first.push(performance.now() - t);
        await frame();
        out.firstFrame.push(performance.now() - t);
        out.cards = host.querySelectorAll('[data-ord]').length;
        // The next poll: one new order has moved into preparation.
        const at = shell.orders.findIndex((o) => o.status === 'new');
        const next = { ...shell, orders: shell.orders.map((o, j) => (j === at ? { ...o, status: 'preparing' } : o)) };
        t = performance.now();
        window.dispatchEvent(new CustomEvent('zl:orders-data', { detail: next }));
        out.move.push(performance.now() - t);
        await frame();
        out.moveFrame.push(performance.now() - t);
        stop.abort();
        host.remove();
        await frame();
      }
      return out;
    }, RUNS);
    const note = `${m.orders} orders, ${m.cards} active on the board; best of ${RUNS}`;
    return [
      { what: 'board first draw from the snapshot: script', value: best(m.first), unit: 'ms', against: FRAME, ratio: best(m.first) / 16.7, note },
      { what: 'board first draw: to the next frame', value: best(m.firstFrame), unit: 'ms', note },
      { what: 'snapshot moving one order: script', value: best(m.move), unit: 'ms', against: FRAME, ratio: best(m.move) / 16.7, note },
      { what: 'snapshot moving one order: to the next frame', value: best(m.moveFrame), unit: 'ms', note },
    ];
  });
}
