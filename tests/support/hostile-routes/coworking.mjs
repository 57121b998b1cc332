// Routes of the coworking floor for the hostile sweep, as the floor whose every text tries to
// inject markup: the floor, a running space's sheet, its checkout, check-in with the members,
// the members, the bookings with a booking's details, and the report's printed sheet.
const ready = (page) => page.locator('[data-cw-space]').first().waitFor();
const user = 'hostile-coworking';
const noPrint = (page) => page.addInitScript(() => {
  window.print = () => {};
  window.__zlPrinted = [];
  window.open = () => ({ document: { open() {}, write(html) { window.__zlPrinted.push(html); }, close() {} }, print() {}, close() {} });
});
const openRunning = async (page) => {
  await ready(page);
  await page.locator('[data-cw-space].n-cw-busy').first().click();
  await page.locator('[data-cw-sheet="space"]').waitFor();
};

export const routes = [
  { hash: 'place/list', username: user, prepare: noPrint, act: ready },
  { hash: 'place/list', username: user, prepare: noPrint, act: openRunning },
  {
    hash: 'place/list',
    username: user,
    prepare: noPrint,
    act: async (page) => {
      await openRunning(page);
      await page.locator('[data-cw-act="checkout"]').click();
      await page.locator('[data-cw-sheet="checkout"]').waitFor();
    },
  },
  {
    hash: 'place/list',
    username: user,
    prepare: noPrint,
    act: async (page) => {
      await ready(page);
      await page.locator('[data-cw-space].n-cw-free').first().click();
      await page.locator('[data-cw-act="checkin"]').click();
      await page.locator('[data-cw-sheet="checkin"]').waitFor();
    },
  },
  { hash: 'place/members', username: user, prepare: noPrint, act: (page) => page.locator('[data-cw-member]').first().waitFor() },
  {
    hash: 'place/bookings',
    username: user,
    prepare: noPrint,
    act: async (page) => {
      await page.locator('[data-cw-booking]').first().waitFor();
      await page.locator('[data-n-action="cw-booking"]').first().click();
      await page.locator('[data-cw-sheet="booking-details"]').waitFor();
    },
  },
  {
    hash: 'place/reports',
    username: user,
    prepare: noPrint,
    act: async (page) => {
      await page.locator('[data-n-action="cw-export"]:not([disabled])').waitFor();
      await page.locator('[data-n-action="cw-export"]').click();
      await page.locator('[data-cw-x="pdf"]').click();
      // The printed sheet is loaded in this page too, so anything that ran would be seen.
      await page.evaluate(() => {
        const frame = document.createElement('iframe');
        const html = window.__zlPrinted.join('').replace(/<script>[^<]*window\.print\(\)[^<]*<\/script>/, '');
        frame.srcdoc = `<script>window.__zlXss = (t) => parent.__zlXss(t);</script>${html}`;
        document.body.appendChild(frame);
        return new Promise((done) => {
          frame.onload = () => {
            // Gone once read: the sweep looks at this page's own markup next.
            frame.remove();
            done();
          };
        });
      });
    },
  },
];
