// The team page for the hostile sweep: the staff list (hostile names, user names, roles and
// last logins), the report (hostile sellers and notes), the add sheet and the password prompt.
const ready = (sub) => (page) => page.locator(`.n-view [data-team-view="${sub}"] ${sub === 'staff' ? '[data-team-list]' : '[data-team-rank]'}`).waitFor();

export const routes = [
  { hash: 'team/staff', act: ready('staff') },
  { hash: 'team/report', act: ready('report') },
  {
    hash: 'team/staff',
    act: async (page) => {
      await ready('staff')(page);
      await page.locator('[data-n-action="staff-add"]').first().click();
      await page.locator('.n-sheet input[name="password"]').waitFor();
    },
  },
  {
    hash: 'team/staff',
    act: async (page) => {
      await ready('staff')(page);
      await page.locator('.n-view [data-n-action="staff-password"]').first().click();
      await page.locator('.n-dialog input[name="answer"]').waitFor();
    },
  },
];
