// The shell's frame, palette, menus and sheets for the hostile sweep: each
// route opens one panel and leaves it open, so its markup is what the sweep
// inspects.
const click = (selector) => async (page) => {
  await page.locator('.n-frame').waitFor();
  // Some triggers live in the part of the frame hidden at this width.
  await page.evaluate((s) => document.querySelector(s).click(), selector);
  await page.locator('.n-ov .n-layer').last().waitFor();
  await page.waitForTimeout(350);
};

export const routes = [
  { hash: 'today', act: click('.n-topbar [data-n-shell="find"]') },
  { hash: 'today', act: click('.n-topbar [data-n-shell="account"]') },
  { hash: 'router/names', act: click('.n-topbar [data-n-shell="help"]') },
  { hash: 'devices', act: click('.n-mtop [data-n-shell="router"]') },
  { hash: 'cards', act: click('.n-dock [data-n-shell="more"]') },
  { hash: '', username: 'hostile-staff', act: click('.n-topbar [data-n-shell="account"]') },
  { hash: 'orders', username: 'hostile-staff', act: click('.n-dock [data-n-shell="more"]') },
];
