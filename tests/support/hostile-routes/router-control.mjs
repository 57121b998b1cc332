// Routes of the router page's Wi-Fi names and remote control for the hostile sweep: the
// hostile owner's networks, history and rename preview, and the administrator's control view
// with the hostile router selected.
export const routes = [
  {
    hash: 'router/names',
    act: async (page) => {
      await page.locator('.n-view [data-zl-wifi-rows]').first().waitFor();
      await page.locator('.n-view [data-n-action="wifi-rename"]').first().click();
      await page.locator('.n-sheet input[name="ssid"]').waitFor();
    },
  },
  {
    hash: 'router/control',
    username: 'admin',
    act: async (page) => {
      await page.locator('.n-view [data-zl-control-rows]').waitFor();
      await page.fill('.n-view input[name="q"]', 'wlan');
      await page.fill('.n-view input[name="q"]', '');
      const hostileRow = page.locator('.n-view [data-zl-control-rows] [data-n-action="control-select"]').filter({ hasText: 'router' }).first();
      if (await hostileRow.count()) await hostileRow.click();
      await page.locator('.n-view [data-zl-control-history] .n-section').waitFor();
    },
  },
];
