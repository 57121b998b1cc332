// Routes of the till for the hostile sweep: the till after a sale (voucher, banner and the
// printed ticket), the history sheet, a card's detail sheet and the shift close sheet.
const ready = (page) => page.locator('[data-sell-page]').waitFor();
const noPrint = (page) => page.addInitScript(() => { window.print = () => {}; window.open = () => null; });

export const routes = [
  {
    hash: 'sell',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      const issue = page.locator('[data-sell-issue]');
      if (await issue.count() && await issue.isEnabled()) {
        await issue.click();
        await page.locator('.n-till .n-vch, .n-till [data-sell-error], .n-sheet').first().waitFor();
      }
    },
  },
  {
    hash: 'sell',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="history"]').first().click();
      await page.locator('[data-sell-sheet="history"] [data-n-action="open-history"]').first().click();
      await page.locator('.n-sheet [data-sell-wa]').waitFor();
    },
  },
  {
    hash: 'sell',
    username: 'hostile-staff',
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="shift-close"]').click();
      await page.locator('[data-sell-sheet="shift"]').waitFor();
    },
  },
];
