// The coworking floor on a full day (60 spaces, all running) in Chromium: the one-second tick
// that works out 60 charges and rewrites clock and total in place, held against a quarter of
// a 60 Hz frame, and the first draw after sign-in.
import { best, withServiceBrowser, FRAME, QUARTER, tickInstrument, median, p95, ms } from './page-bench.mjs';
import { newPage } from '../tests/support/browser.mjs';

export const name = 'coworking';
export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    const firsts = [];
    let ticks = [];
    for (let round = 0; round < 3; round++) {
      await svc.reset({ scenario: 'coworking-big' });
      const page = await newPage(browser);
      try {
        await page.addInitScript(tickInstrument, '[data-cw-space]');
        await svc.signIn(page, 'coworking', { hash: 'place/list' });
        await page.locator('[data-cw-space]').first().waitFor();
        firsts.push(await page.evaluate(() => window.__firstGrid));
        await page.waitForTimeout(6000);
        ticks = ticks.concat((await page.evaluate(() => window.__tickTimes)).slice(1));
      } finally {
        await page.context().close();
      }
    }
    return [
      { what: 'tick, 60 running of 60, median', value: ms(median(ticks)), unit: 'ms', note: `${ticks.length} ticks` },
      { what: 'tick, 60 running of 60, p95', value: ms(p95(ticks)), unit: 'ms', against: ms(QUARTER), ratio: Math.round((p95(ticks) / QUARTER) * 100) / 100, note: `a quarter of ${FRAME}` },
      { what: 'first draw after sign-in (from navigation)', value: Math.round(best(firsts)), unit: 'ms', note: 'boot, overview read and the first grid' },
    ];
  });
}
