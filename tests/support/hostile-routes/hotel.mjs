// Routes of the hotel floor and the table reservations for the hostile sweep, as the venue
// whose every text tries to inject markup: the floor with the place's details, the room's QR
// sheet (a script address as link, a drawing holding a script), its requests, and the
// reservations with a booking's details.
const ready = (page) => page.locator('[data-ht-room]').first().waitFor();

export const routes = [
  { hash: 'place', username: 'hostile-hotel', act: ready },
  {
    hash: 'place',
    username: 'hostile-hotel',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-ht-details] [data-n-action="ht-requests"]').click();
      await page.locator('[data-ht-sheet="requests"]').waitFor();
    },
  },
  {
    hash: 'place',
    username: 'hostile-hotel',
    act: async (page) => {
      await ready(page);
      await page.locator('[data-ht-details] [data-n-action="ht-checkin"], [data-ht-details] [data-n-action="ht-checkout"]').first().waitFor();
    },
  },
  {
    hash: 'place/bookings',
    username: 'hostile-hotel',
    act: async (page) => {
      await page.locator('[data-bk-row]').first().waitFor();
      await page.locator('[data-bk-row]').first().click();
      await page.locator('[data-bk-sheet]').waitFor();
    },
  },
];
