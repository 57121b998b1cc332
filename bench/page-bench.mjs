// What the page benches share: one stand-in and one Chromium for a bench's run, closed whatever
// happens, and the frame budget their script times are held against.
import { launchBrowser } from '../tests/support/browser.mjs';
import { startService } from '../tests/support/service.mjs';

export const FRAME = 'one frame at 60 Hz = 16.7 ms';
// The least disturbed of several runs: other work on the machine only ever adds time.
export const best = (xs) => Math.min(...xs);

export async function withServiceBrowser(fn, serviceOptions = {}) {
  const svc = await startService(serviceOptions);
  let browser;
  try {
    browser = await launchBrowser();
    return await fn({ svc, browser });
  } finally {
    await browser?.close();
    await svc.close();
  }
}

// A live page's one-second tick against a quarter of a frame: an init script that times every
// one-second handler the page starts and notes when `selector` first appears (milliseconds
// since navigation), and the figures read from its samples.
export const QUARTER = 16.7 / 4;
export function tickInstrument(selector) {
  window.__tickTimes = [];
  const plain = window.setInterval;
  window.setInterval = (fn, ms, ...rest) => plain(ms === 1000 && typeof fn === 'function' ? () => {
    const t = performance.now();
    fn();
    window.__tickTimes.push(performance.now() - t);
  } : fn, ms, ...rest);
  new MutationObserver((_, obs) => {
    if (document.querySelector(selector)) {
      window.__firstGrid = performance.now();
      obs.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
}
export const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const p95 = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
export const ms = (v) => Math.round(v * 1000) / 1000;
