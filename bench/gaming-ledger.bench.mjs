// The lounge's credit ledger with 500 accounts and 200 movements in Chromium: drawing the
// ledger into the page (markup, DOM and layout), beside the same redraw after a collection
// (one balance lower, one movement more). Held against two 60 Hz frames.
import { best, withServiceBrowser } from './page-bench.mjs';
import { newPage } from '../tests/support/browser.mjs';

export const name = 'gaming-ledger';
const TWO_FRAMES = 33.4;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => Math.round(v * 1000) / 1000;

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset({ scenario: 'gaming-ledger-big' });
    const data = (await svc.apiAs('gaming', 'GET', '/gaming/tabs')).data;
    const page = await newPage(browser);
    try {
      await svc.signIn(page, 'gaming', { hash: 'place/tabs' });
      await page.locator('[data-gm-tabs]').waitFor();
      const times = await page.evaluate(async (ledger) => {
        const m = await import('/js/pages/place/gaming-ledger.js?v=112');
        const host = document.querySelector('[data-gm-page="tabs"]');
        const markup = [];
        const draw = (d) => {
          const t = performance.now();
          const html = m.tabsView(d);
          markup.push(performance.now() - t);
          host.innerHTML = html;
          void host.offsetHeight;
          return performance.now() - t;
        };
        const after = structuredClone(ledger);
        const owing = after.tabs.find((t) => t.balance > 0);
        owing.balance = Math.round((owing.balance - 5) * 100) / 100;
        after.recent_tx.unshift({ customer_name: owing.customer_name, tx_type: 'payment', amount: 5, payment_method: 'cash', note: '', created_at: '2026-03-10 20:00:00' });
        const first = [];
        const collected = [];
        for (let i = 0; i < 15; i++) {
          first.push(draw(ledger));
          collected.push(draw(after));
        }
        return { first, collected, markup, rows: host.querySelectorAll('[data-gm-tab]').length, moves: host.querySelectorAll('[data-gm-moves] .n-row').length };
      }, data);
      if (times.rows !== 500 || times.moves < 200) throw new Error(`ledger drew ${times.rows} accounts and ${times.moves} movements`);
      return [
        { what: 'ledger of 500 accounts and 200 movements drawn, median', value: ms(median(times.first)), unit: 'ms', against: TWO_FRAMES, ratio: Math.round((median(times.first) / TWO_FRAMES) * 100) / 100, note: `best ${ms(best(times.first))} ms; two frames of 16.7 ms` },
        { what: 'of which the markup, median', value: ms(median(times.markup)), unit: 'ms', note: 'the rest is DOM and layout' },
        { what: 'the same redraw after a collection, median', value: ms(median(times.collected)), unit: 'ms', against: TWO_FRAMES, ratio: Math.round((median(times.collected) / TWO_FRAMES) * 100) / 100, note: 'one balance lower, one movement more' },
      ];
    } finally {
      await page.context().close();
    }
  });
}
