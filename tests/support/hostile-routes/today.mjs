// The dashboard for the hostile sweep: greeting, router name, package names on
// the shelf and in the tasks, sellers in the latest sales, and the router
// status sheet opened from the path.
const ready = async (page) => {
  await page.locator('.n-view .n-today').waitFor();
  await page.locator('.n-view [data-today-recent] .n-tl-i').first().waitFor();
};

export const routes = [
  { hash: 'today', act: ready },
  {
    hash: 'today',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view .n-net [data-n-shell="router"]').first().click();
      await page.locator('.n-ov .n-sheet').waitFor();
    },
  },
];
