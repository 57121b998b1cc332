// Routes of the cards page for the hostile sweep: the prices list, a package's detail sheet
// and its selling-price sheet, and the new-package sheet whose preview shows the venue name.
const ready = (page) => page.locator('.n-view [data-zl-prices]').waitFor();

export const routes = [
  {
    hash: 'cards/prices',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-n-action="package"]').first().click();
      await page.locator('.n-sheet [data-n-action="edit-price"]').click();
      await page.locator('.n-sheet input[name="name"]').waitFor();
    },
  },
  {
    hash: 'cards/prices',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="new-package"]').first().click();
      await page.locator('.n-sheet [data-zl-tpl="gb"]').click();
      await page.locator('.n-sheet [data-zl-adv]').click();
    },
  },
  {
    hash: 'cards/prices',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-n-action="speed"]').click();
      await page.locator('.n-sheet input[name="preset"]').first().waitFor({ state: 'attached' });
    },
  },
];
