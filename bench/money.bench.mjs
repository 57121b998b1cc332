// The money page at the far end of real use: 300 expenses, 200 top-up requests and 100 closed
// shifts (the stand-in's "money-scale" scenario), in Chromium through the real shell. Reports
// the first draw of the overview and of the wallet with their data (the views' markup written
// into the page and laid out), and the in-place switch between sub-pages, each against one frame.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';

export const name = 'money';

const RUNS = 9;

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset({ scenario: 'money-scale' });
    const page = await newPage(browser);
    await svc.signIn(page, 'cafe', { hash: 'money/overview' });
    await page.locator('.n-view [data-money-expenses]').waitFor();
    await page.waitForFunction(() => document.querySelectorAll('.n-view [data-money-expenses] .n-row').length >= 30);
    const m = await page.evaluate(async (runs) => {
      const views = await import('/js/pages/money/views.js?v=112');
      const { state } = await import('/js/state.js?v=112');
      const { api } = await import('/js/api.js?v=112');
      const [summary, account, shifts, ads] = await Promise.all(['/sales/summary', '/account/subscription', '/shifts/current', '/ads/earnings'].map((p) => api(p)));
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const host = document.createElement('div');
      document.querySelector('#nPage').append(host);
      const out = { overview: [], wallet: [], shifts: [], switch: [], counts: { expenses: summary.recent_expenses.length, requests: account.requests.length, shifts: shifts.history.length } };
      const draw = (key, html) => {
        const t = performance.now();
        host.innerHTML = html();
        void host.offsetHeight;
        out[key].push(performance.now() - t);
      };
      for (let i = 0; i < runs; i++) {
        draw('overview', () => views.overviewView({ summary, account, ads, appState: state }));
        await frame();
        draw('wallet', () => views.walletView({ account, appState: state }));
        await frame();
        draw('shifts', () => views.shiftsView({ shifts }));
        await frame();
        // The page's own switch: the shell's tab press, the sub handler and the redraw.
        const sub = i % 2 ? 'overview' : 'wallet';
        const t = performance.now();
        window._zlAppCtx.go('money', { sub });
        void document.querySelector('#nPageHost').offsetHeight;
        out.switch.push(performance.now() - t);
        await frame();
      }
      host.remove();
      return out;
    }, RUNS);
    const note = `${m.counts.expenses} expenses, ${m.counts.requests} requests, ${m.counts.shifts} closed shifts (30 of each list drawn); best of ${RUNS}`;
    const row = (what, xs) => ({ what, value: best(xs), unit: 'ms', against: FRAME, ratio: best(xs) / 16.7, note });
    return [
      row('overview drawn with its data (markup and layout)', m.overview),
      row('wallet drawn with its data (markup and layout)', m.wallet),
      row('shift log drawn with its data (markup and layout)', m.shifts),
      row('in-place switch between overview and wallet', m.switch),
    ];
  });
}
