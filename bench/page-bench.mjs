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
