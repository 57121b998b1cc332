// Routes of the orders board for the hostile sweep: the board of every stage, the details of
// the hostile delivery order and of a hostile service request, the driver sheet with its
// saved drivers, the history and the ticket preview of each copy.
const ready = (page) => page.locator('[data-ord-live] [data-ord]').first().waitFor();
const hostileDelivery = '[data-ord-live] [data-ord][data-ord-status="preparing"] .n-ord-h';

export const routes = [
  {
    hash: 'orders/live',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="order-stage"][data-n-id="all"]').click();
      await page.locator('[data-ord-live] .n-board-col').nth(4).waitFor();
    },
  },
  {
    hash: 'orders/live',
    act: async (page) => {
      await ready(page);
      await page.locator(hostileDelivery).first().click();
      const details = page.locator('[data-ord-sheet="details"]');
      await details.locator('[data-n-action="order-driver"]').click();
      await page.locator('[data-ord-sheet="driver"] [data-n-action="ord-driver-pick"]').first().waitFor();
    },
  },
  {
    hash: 'orders/live',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-ord-services] [data-n-action="order-open"]').first().click();
      await page.locator('[data-ord-sheet="details"] .n-steps').waitFor();
    },
  },
  {
    hash: 'orders/live',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-n-action="orders-history"]').first().click();
      await page.locator('[data-ord-sheet="history"] .n-row').nth(2).waitFor();
    },
  },
  {
    hash: 'orders/live',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-ord-live] [data-ord][data-ord-status="preparing"] [data-n-action="order-print"]').first().click();
      const sheet = page.locator('[data-ord-sheet="ticket"]');
      for (const copy of ['للطيار', 'للمطبخ', 'للعميل']) {
        await sheet.locator('label', { hasText: copy }).click();
        await sheet.locator('.n-rc').waitFor();
      }
    },
  },
];
