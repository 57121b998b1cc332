// Routes of the menu's offers and delivery sub-pages for the hostile sweep: hostile coupon
// codes, types, values and dates; zone and driver names and phones; the sheets that show them.
const offers = (page) => page.locator('.n-mn-offers').waitFor();
const delivery = (page) => page.locator('.n-mn-delivery').waitFor();

export const routes = [
  { hash: 'menu/offers', act: offers },
  {
    hash: 'menu/offers',
    act: async (page) => {
      await offers(page);
      await page.locator('.n-mn-offers [data-n-action="coupon"]').first().click();
      await page.locator('.n-sheet input[name="code"]').waitFor();
    },
  },
  { hash: 'menu/delivery', act: delivery },
  {
    hash: 'menu/delivery',
    act: async (page) => {
      await delivery(page);
      await page.locator('.n-mn-delivery [data-n-action="zone"]').nth(1).click();
      await page.locator('.n-sheet input[name="fee"]').waitFor();
    },
  },
  {
    hash: 'menu/delivery',
    act: async (page) => {
      await delivery(page);
      await page.locator('.n-mn-delivery [data-n-action="gateway"]').click();
      await page.locator('.n-sheet input[name="pay_kashier_merchant_id"]').waitFor();
    },
  },
  {
    hash: 'menu/delivery',
    act: async (page) => {
      await delivery(page);
      await page.locator('.n-mn-delivery [data-n-action="sms"]').click();
      await page.locator('.n-sheet input[name="sms_sender"]').waitFor();
    },
  },
];
