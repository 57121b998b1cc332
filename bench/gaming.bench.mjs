// The gaming console on a big evening (60 stations, 50 running) in Chromium: the one-second
// tick that rewrites the running cards in place, beside a full redraw of the grid, and the
// first draw after sign-in. Script times are held against a quarter of a 60 Hz frame.
import { best, withServiceBrowser, FRAME, QUARTER, tickInstrument, median, p95, ms } from './page-bench.mjs';
import { newPage } from '../tests/support/browser.mjs';

export const name = 'gaming';
export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    const firsts = [];
    let ticks = [];
    let redraws = [];
    for (let round = 0; round < 3; round++) {
      await svc.reset({ scenario: 'gaming-big' });
      const page = await newPage(browser);
      try {
        await page.addInitScript(tickInstrument, '[data-gm-grid]');
        await svc.signIn(page, 'gaming', { hash: 'place/live' });
        await page.locator('[data-gm-grid]').waitFor();
        firsts.push(await page.evaluate(() => window.__firstGrid));
        await page.waitForTimeout(6000);
        ticks = ticks.concat((await page.evaluate(() => window.__tickTimes)).slice(1));
        redraws = redraws.concat(await page.evaluate(() => {
          const out = [];
          for (let i = 0; i < 10; i++) {
            const t = performance.now();
            document.querySelector('[data-n-action="gm-status"][data-n-id="all"]').click();
            out.push(performance.now() - t);
          }
          return out;
        }));
      } finally {
        await page.context().close();
      }
    }
    const running = 50;
    return [
      { what: `tick, ${running} running of 60, median`, value: ms(median(ticks)), unit: 'ms', note: `${ticks.length} ticks` },
      { what: `tick, ${running} running of 60, p95`, value: ms(p95(ticks)), unit: 'ms', against: ms(QUARTER), ratio: Math.round((p95(ticks) / QUARTER) * 100) / 100, note: `a quarter of ${FRAME}` },
      { what: 'full redraw of the console, median', value: ms(median(redraws)), unit: 'ms', note: 'what the tick avoids each second' },
      { what: 'first draw after sign-in (from navigation)', value: Math.round(best(firsts)), unit: 'ms', note: 'boot, overview read and the first grid' },
    ];
  });
}
