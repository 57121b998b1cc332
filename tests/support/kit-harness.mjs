// Opens the UI kit's harness page (tests/fixtures/kit.html) in Chromium, served from the
// repository root so that it loads the kit from /dist exactly as the application does.
import { launchBrowser, newPage, ROOT } from './browser.mjs';
import { serveStatic } from './static-server.mjs';

export async function kitSession({ routes = {} } = {}) {
  const server = await serveStatic(ROOT, { routes });
  const browser = await launchBrowser();
  return {
    server,
    browser,
    async open({ width = 1340, height = 860, theme = 'light', reducedMotion = 'reduce', permissions } = {}) {
      const page = await newPage(browser, { width, height, colorScheme: theme, reducedMotion, permissions });
      await page.goto(`${server.url}/tests/fixtures/kit.html`);
      await page.waitForFunction(() => window.kitReady === true);
      if (theme === 'dark') await page.evaluate(() => window.kit.setTheme('dark'));
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Overlay layers currently open (closing ones are inert and marked).
export const openLayers = (page) => page.evaluate(() => document.querySelectorAll('.n-layer:not(.n-closing)').length);
