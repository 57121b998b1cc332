// Routes of the menu page for the hostile sweep: the catalog with hostile category and item
// names, descriptions and photo addresses, the item sheet with its options, the category
// sheet, the sort sheet, the customer's preview and the AI review.
const ready = (page) => page.locator('.n-mn [data-zl-category]').waitFor();

export const routes = [
  { hash: 'menu', act: ready },
  {
    hash: 'menu',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-mn-sec [data-n-action="item"]').first().click();
      await page.locator('.n-sheet [data-zl-options]').waitFor();
      await page.locator('.n-sheet [data-n-action="option-edit"]').first().click();
      await page.locator('.n-sheet input[name="price"]').last().waitFor();
    },
  },
  {
    hash: 'menu',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="edit-category"]').click();
      await page.locator('.n-sheet [data-n-action="delete-category"]').click();
      await page.locator('.n-dialog').waitFor();
    },
  },
  {
    hash: 'menu',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="sort-categories"]').click();
      await page.locator('.n-sheet [data-zl-sort]').waitFor();
    },
  },
  {
    hash: 'menu',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="preview"]').first().click();
      await page.locator('.n-sheet .n-mn-pv').waitFor();
    },
  },
  {
    hash: 'menu',
    prepare: (page) => page.route('**/api/v1/hotspot-studio/menu/*/ai-import', (route) => route.fulfill({
      json: { ok: true, provider: '<img src=x onerror="__zlXss(\'provider\')">', categories: [{ name: '"><svg onload=__zlXss("cat")>', items: [{ name: '<script>__zlXss("n")</script>', price: '"><b>', descr: '<img src=x onerror=__zlXss("d")>' }] }] },
    })),
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="ai-import"]').first().click();
      await page.locator('.n-sheet input[type="file"]').setInputFiles({ name: 'm.png', mimeType: 'image/png', buffer: Buffer.from([137, 80, 78, 71]) });
      await page.locator('.n-sheet [data-zl-ai="cat"]').waitFor();
    },
  },
];
