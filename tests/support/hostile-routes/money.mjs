// The money page for the hostile sweep: the four views, and the account sheet on both of its
// tabs (payment rows, notes and the requests with script addresses for their receipts).
const view = (sub) => async (page) => {
  await page.locator(`.n-view [data-money-view="${sub}"]`).waitFor();
  await page.waitForFunction(() => !document.querySelector('.n-view .n-loading'));
};

const sheet = (tab) => async (page) => {
  await view('wallet')(page);
  await page.locator('.n-view [data-n-action="wallet-topup"]').first().click();
  const box = page.locator('[data-account-sheet]');
  await box.locator('[data-acc-form]').waitFor();
  if (tab === 'history') {
    await box.locator('[data-n-tab="history"]').click();
    await box.locator('[data-acc-requests]').waitFor();
  } else {
    for (const method of ['إنستا باي', 'تحويل بنكي', 'فيزا / ميزة', 'فودافون كاش']) {
      await box.locator('label.n-choice', { hasText: method }).click();
    }
  }
};

export const routes = [
  { hash: 'money/overview', act: view('overview') },
  { hash: 'money/shifts', act: view('shifts') },
  { hash: 'money/wallet', act: view('wallet') },
  { hash: 'money/store', act: view('store') },
  { hash: 'money/wallet', act: sheet('topup') },
  { hash: 'money/wallet', act: sheet('history') },
];
