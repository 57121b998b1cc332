// Page-test helpers for the desktop bridge: the fixture page with a recording fake host
// (tests/fixtures/bridge-host.html), the commands it received and the bridge's toast.
import { newPage } from './browser.mjs';

export const BRIDGE_FIXTURE = '/tests/fixtures/bridge-host.html';

// `setup` reaches the fake host before any page script: { noHost, config, answers, globals }.
// With `clock`, the page's timers and animation frames stand still until the test moves them
// (page.clock.runFor), so the automatic update check and clean-ups happen on cue.
export const CLOCK_START = new Date('2025-03-01T10:00:00Z');
export async function openBridge(browser, baseUrl, setup = {}, { clock = false, ...pageOptions } = {}) {
  const page = await newPage(browser, pageOptions);
  if (clock) {
    await page.clock.install({ time: CLOCK_START });
    await page.clock.pauseAt(new Date(CLOCK_START.getTime() + 1000));
  }
  await page.addInitScript((s) => { window.__hostSetup = s; Object.assign(window, s.globals || {}); }, setup);
  await page.goto(baseUrl + BRIDGE_FIXTURE);
  if (!setup.noHost) {
    await page.waitForFunction(() => window.__hostCalls.some((c) => c.cmd === 'load_printer_config'), null, { polling: 20 });
    await settle(page); // the boot answers have been taken
  }
  return page;
}

// Commands the host received, optionally only those named.
export async function hostCalls(page, ...names) {
  const calls = await page.evaluate(() => window.__hostCalls);
  return names.length ? calls.filter((c) => names.includes(c.cmd)) : calls;
}

export async function clearCalls(page) {
  await page.evaluate(() => { window.__hostCalls.length = 0; window.__nativePrints.length = 0; });
}

export async function bridgeToast(page) {
  return page.evaluate(() => {
    const el = document.getElementById('zl-desk-toast');
    return el && { text: el.textContent, tone: el.dataset.tone, shown: el.classList.contains('zld-show') };
  });
}

// Waits until the host has received `count` calls of `cmd` and answers them.
export async function waitForCalls(page, cmd, count = 1) {
  await page.waitForFunction(({ cmd, count }) => window.__hostCalls.filter((c) => c.cmd === cmd).length >= count, { cmd, count });
  return hostCalls(page, cmd);
}

// Lets pending promise reactions and a few real event-loop turns run (no fake clock involved).
export async function settle(page, turns = 3) {
  for (let i = 0; i < turns; i++) await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
}
