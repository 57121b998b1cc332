// The set-up most page test files share: one Chromium and one stand-in for the whole file,
// the stand-in back to its seed before each test, and a fresh browser context per test
// that must end without a script error on the page.
//   const session = pageSession({ shellRoot: true });
//   test('…', () => session.withPage(async (page) => { await session.svc.signIn(page, 'cafe'); … }));
import { before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage } from './browser.mjs';
import { startService, reset } from './service.mjs';
import { makeShellRoot } from './shell-fixture.mjs';
import { serveStatic } from './static-server.mjs';

// shellRoot: serve the shell fixture's root (makeShellRoot) instead of dist/.
// pageOptions: defaults for newPage; prepare(page): runs on each new page before the test.
export function pageSession({ shellRoot = false, pageOptions = {}, prepare } = {}) {
  const session = { browser: null, svc: null };
  let fixture = null;
  before(async () => {
    if (shellRoot) fixture = makeShellRoot();
    session.browser = await launchBrowser();
    session.svc = await startService(fixture ? { root: fixture.root } : {});
  });
  after(async () => {
    await session.browser?.close();
    await session.svc?.close();
    fixture?.remove();
  });
  beforeEach(() => reset());

  // `theme` ('light' or 'dark') sets both the browser's colour scheme and the application's
  // stored theme before the first script.
  session.withPage = async (fn, { theme, ...options } = {}) => {
    const page = await newPage(session.browser, { ...pageOptions, ...(theme ? { colorScheme: theme } : {}), ...options });
    try {
      if (theme) await page.addInitScript((t) => localStorage.setItem('zll-app-theme', t), theme);
      if (prepare) await prepare(page);
      await fn(page);
      assert.deepEqual(page.errors.map((e) => e.message), [], 'no script errors on the page');
    } finally {
      await page.context().close();
    }
  };
  return session;
}

// For files that talk to the stand-in over HTTP only: one stand-in for the file, back to its
// seed before each test.
export function serviceSession(options = {}) {
  const session = { svc: null };
  before(async () => {
    session.svc = await startService(options);
  });
  after(() => session.svc?.close());
  beforeEach(() => session.svc.reset());
  return session;
}

// For pages that need no service: one Chromium and one static server of `root` for the file.
export function staticSession(root) {
  const session = { browser: null, server: null };
  before(async () => {
    session.server = await serveStatic(root);
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}
