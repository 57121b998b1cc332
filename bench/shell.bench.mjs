// The shell in Chromium against the stand-in: time from navigation start to
// the first frame that shows the frame with data (navigation, order badge
// from the first poll, page mounted), and the median time of a sub-tab
// switch (in place and remounting) and of a page switch, each to the next
// painted frame. Probe pages stand in for the real ones, so the figures are
// the shell's own cost.
import { launchBrowser, newPage } from '../tests/support/browser.mjs';
import { startService } from '../tests/support/service.mjs';
import { makeShellRoot } from '../tests/support/shell-fixture.mjs';

export const name = 'shell';

const ROUNDS = 21;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// Runs in the page: clicks `selector` and resolves with the milliseconds
// until the frame after `done` holds.
function timedClick([selector, doneSelector]) {
  return new Promise((resolve) => {
    const t0 = performance.now();
    const check = () => {
      if (!document.querySelector(doneSelector)) return false;
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - t0)));
      return true;
    };
    const observer = new MutationObserver(check);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    document.querySelector(selector).click();
    check();
  });
}

// Installed before the app loads: notes when the frame first holds data.
function watchFirstData() {
  window.__zlFirstData = new Promise((resolve) => {
    const ready = () => document.querySelector('.n-side [data-n-go="orders"] .n-nav-badge') && document.querySelector('.n-probe');
    const observer = new MutationObserver(() => {
      if (!ready()) return;
      observer.disconnect();
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
    });
    document.addEventListener('DOMContentLoaded', () => observer.observe(document.body, { subtree: true, childList: true }));
  });
}

export async function run() {
  const fixture = makeShellRoot();
  const svc = await startService({ root: fixture.root });
  const browser = await launchBrowser();
  try {
    const firsts = [];
    for (let i = 0; i < 5; i++) {
      await svc.reset();
      const page = await newPage(browser, { width: 1340 });
      await page.addInitScript(watchFirstData);
      await svc.signIn(page, 'restaurant', { hash: 'today', wait: false });
      firsts.push(await page.evaluate(() => window.__zlFirstData));
      await page.context().close();
    }

    const page = await newPage(browser, { width: 1340 });
    await svc.signIn(page, 'restaurant', { hash: 'cards/stock' });
    await page.locator('.n-probe[data-probe="cards"]').waitFor();
    const inPlace = [];
    for (let i = 0; i < ROUNDS; i++) {
      const sub = i % 2 ? 'stock' : 'prices';
      inPlace.push(await page.evaluate(timedClick, [`#nPageHead [data-n-tab="${sub}"]`, `.n-probe[data-probe="cards"][data-sub="${sub}"]`]));
    }

    await page.locator('.n-side [data-n-go="router"]').click();
    await page.locator('.n-probe[data-probe="router"]').waitFor();
    const remount = [];
    for (let i = 0; i < ROUNDS; i++) {
      const sub = i % 2 ? 'status' : 'names';
      remount.push(await page.evaluate(timedClick, [`#nPageHead [data-n-tab="${sub}"]`, `.n-probe[data-probe="router"][data-sub="${sub}"]`]));
    }

    const pages = [];
    for (let i = 0; i < ROUNDS; i++) {
      const id = ['today', 'money', 'orders'][i % 3];
      pages.push(await page.evaluate(timedClick, [`.n-side [data-n-go="${id}"]`, `.n-probe[data-probe="${id}"]`]));
    }
    await page.context().close();

    return [
      { what: 'navigation start to first frame with data', value: median(firsts), unit: 'ms', note: 'median of 5, restaurant owner, order badge and page shown' },
      { what: 'sub-tab switch in place', value: median(inPlace), unit: 'ms', note: `median of ${ROUNDS}, to the next painted frame` },
      { what: 'sub-tab switch with remount', value: median(remount), unit: 'ms', note: `median of ${ROUNDS}` },
      { what: 'page switch', value: median(pages), unit: 'ms', note: `median of ${ROUNDS}, side navigation` },
    ];
  } finally {
    await browser.close();
    await svc.close();
    fixture.remove();
  }
}
