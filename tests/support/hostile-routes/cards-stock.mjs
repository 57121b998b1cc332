// Routes of the ready-cards view for the hostile sweep: the view with its shelf, catalogue and
// batches (package, bundle and venue names), the bundle sheet of the hostile bundle with its
// preview, and the bundle sheet a package opens.
const ready = (page) => page.locator('.n-view [data-zl-bundles]').waitFor();

export const routes = [
  {
    hash: 'cards',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-n-action="stock-bundle"][data-n-id="99"]').click();
      await page.locator('.n-sheet input[name="qty"]').waitFor();
      await page.locator('.n-sheet input[name="coupon_code"]').fill('<img src=x onerror=__zlXss(1)>');
      await page.locator('.n-sheet [data-zl-coupon]').click();
      await page.waitForFunction(() => /الكود/.test(document.querySelector('[data-zl-coupon-status]')?.textContent || ''));
    },
  },
  {
    hash: 'cards',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-n-action="stock-package"]').first().click();
      await page.locator('.n-sheet input[name="qty"]').waitFor();
    },
  },
];
