// The lounge's ledger, history and reports for the hostile sweep, as the lounge whose every
// account, note, movement, station and player name tries to inject markup; plus the collect
// and new-account sheets.
const noPrint = (page) => page.addInitScript(() => {
  window.print = () => {};
  window.open = () => ({ document: { open() {}, write() {}, close() {} }, print() {}, close() {} });
});
const user = { username: 'hostile-gaming', prepare: noPrint };

export const routes = [
  { hash: 'place/tabs', ...user, act: (page) => page.locator('[data-gm-moves]').waitFor() },
  {
    hash: 'place/tabs',
    ...user,
    act: async (page) => {
      await page.locator('[data-n-action="gm-tab-settle"]').first().click();
      await page.locator('[data-gm-sheet="tab-settle"]').waitFor();
    },
  },
  {
    hash: 'place/tabs',
    ...user,
    act: async (page) => {
      await page.locator('[data-gm-tabs]').waitFor();
      await page.locator('[data-n-action="gm-tab-new"]').first().click();
      await page.locator('[data-gm-sheet="tab-new"]').waitFor();
    },
  },
  {
    hash: 'place/history',
    ...user,
    act: async (page) => {
      await page.locator('[data-gm-history]').waitFor();
      await page.locator('[data-n-action="gm-h-print"]').first().click();
    },
  },
  { hash: 'place/reports', ...user, act: (page) => page.locator('[data-gm-report] .n-rank').waitFor() },
];
