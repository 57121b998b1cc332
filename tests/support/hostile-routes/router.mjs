// Routes of the router page for the hostile sweep: the status view with the hostile router,
// access points and backups, the information and telemetry sheets, the re-claim sheet
// prefilled from a hostile device, and the opened upload-script section.
const ready = (page) => page.locator('.n-view [data-zl-path]').waitFor();

export const routes = [
  {
    hash: 'router/status',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-zl-backups]').waitFor();
      await page.locator('.n-view details[data-zl-secret="bk"] summary').click();
      await page.locator('.n-view [data-zl-devices] [data-n-action="device-reclaim"]').first().click();
      await page.locator('.n-sheet input[name="code"]').waitFor();
    },
  },
  {
    hash: 'router/status',
    act: async (page) => {
      await ready(page);
      await page.locator('.n-view [data-n-action="router-info"]').click();
      await page.locator('.n-sheet [data-n-action="router-telemetry"]').first().click();
      await page.locator('.n-sheet [data-zl-telemetry-data]').waitFor();
    },
  },
];
