// Launches Debian's Chromium through playwright-core for page tests: its headless shell, the
// same Blink and V8 as the browser without the browser's windows and tab strip, which makes a
// fresh context and page load about twice as cheap on a 2-core machine. ZL_CHROMIUM picks
// another binary (e.g. /usr/bin/chromium for the full browser).
// The flags keep Chromium off the network: this machine answers nothing but loopback.
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DIST = join(ROOT, 'dist');
export const SHOTS = join(ROOT, 'test-output', 'screenshots');

const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-dev-shm-usage', '--font-render-hinting=none',
];

export async function launchBrowser(options = {}) {
  return chromium.launch({
    executablePath: process.env.ZL_CHROMIUM || '/usr/lib/chromium/chromium-headless-shell',
    headless: true,
    args: FLAGS,
    ...options,
  });
}

// A fresh context per test keeps storage, cookies and permissions apart.
export async function newPage(browser, { width = 1340, height = 860, colorScheme = 'light', ...rest } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme, locale: 'ar-EG', ...rest });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  page.errors = errors;
  return page;
}

// Screenshots are kept under test-output/ for a reviewer; they are not committed.
export async function screenshot(page, name) {
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: false });
}
