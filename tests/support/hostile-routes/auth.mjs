// Routes of the sign-in view and the setup wizard for the hostile sweep.
// Both views stand in place of the shell, so the hostile owner is brought to
// them by rewriting the service's answers in the browser: /me reporting
// setup unfinished (the welcome step shows the owner's and venue's names),
// and /me refusing the session with a sign-in that fails with a hostile
// message (the banner and the form's error line show it).
import { HOSTILE } from '../../../dev-service/lib/hostile.js';

const unfinishedSetup = (page) =>
  page.route('**/api/v1/me', async (route) => {
    const response = await route.fetch();
    const json = await response.json();
    if (json.manager) json.manager.setup_completed = false;
    await route.fulfill({ response, json });
  });

const refusedSignIn = async (page) => {
  await page.route('**/api/v1/me', (route) => route.fulfill({ status: 401, json: { ok: false, error: HOSTILE[1], code: 'BAD_TOKEN' } }));
  await page.route('**/api/v1/auth/login', (route) => route.fulfill({ status: 401, json: { ok: false, error: HOSTILE[0], code: 'BAD_CREDENTIALS' } }));
};

export const routes = [
  {
    hash: '',
    prepare: unfinishedSetup,
    act: async (page) => {
      await page.locator('[data-zl-wiz-step="0"]').waitFor();
      await page.click('[data-zl-wiz="start"]');
      await page.locator('[data-zl-wiz-step="1"]').waitFor();
      await page.click('[data-zl-wiz="back"]');
      await page.locator('[data-zl-wiz-step="0"]').waitFor();
    },
  },
  {
    hash: '',
    prepare: refusedSignIn,
    act: async (page) => {
      await page.locator('.n-full-screen input[name="username"]').waitFor();
      await page.fill('.n-full-screen input[name="username"]', 'hostile');
      await page.fill('.n-full-screen input[name="password"]', 'x');
      await page.click('.n-full-screen button[type="submit"]');
      await page.locator('[data-zl-auth-error] .n-banner').waitFor();
    },
  },
];
