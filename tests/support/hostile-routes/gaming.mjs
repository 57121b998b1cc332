// Routes of the gaming lounge for the hostile sweep, as the lounge whose every text tries to
// inject markup: the console, the station menu, the control sheet on each tab, the start and
// checkout sheets with the credit accounts, and the receipt bar after a checkout.
const ready = (page) => page.locator('[data-gm-grid]').waitFor();
const noPrint = (page) => page.addInitScript(() => {
  window.print = () => {};
  window.open = () => ({ document: { open() {}, write() {}, close() {} }, print() {}, close() {} });
});
const first = (page) => page.locator('[data-gm-station]').first();

export const routes = [
  { hash: 'place/live', username: 'hostile-gaming', prepare: noPrint, act: ready },
  {
    hash: 'place/live',
    username: 'hostile-gaming',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await first(page).locator('[data-n-action="gm-menu"]').click();
      await page.locator('.n-menu').waitFor();
    },
  },
  ...['control', 'canteen', 'transfer'].map((tab) => ({
    hash: 'place/live',
    username: 'hostile-gaming',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await first(page).locator('[data-n-action="gm-open"]').click();
      const sheet = page.locator('[data-gm-sheet="control"]');
      await sheet.waitFor();
      if (tab !== 'control') await sheet.locator(`[data-n-tab="${tab}"]`).click();
    },
  })),
  {
    hash: 'place/live',
    username: 'hostile-gaming',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="gm-start"]').first().click();
      await page.locator('[data-gm-sheet="start"]').waitFor();
    },
  },
  {
    hash: 'place/live',
    username: 'hostile-gaming',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await first(page).locator('[data-n-action="gm-q-checkout"]').click();
      const sheet = page.locator('[data-gm-sheet="checkout"]');
      await sheet.waitFor();
      await sheet.locator('.n-choice').getByText('آجل (دفتر)', { exact: true }).click();
      await sheet.locator('[data-gm-confirm]').click();
      await page.locator('[data-gm-last]').waitFor();
    },
  },
];
