// Helpers of the cards page tests: open the prices view through the real shell against the
// stand-in, read what the list shows, and wait for sheets and toasts.

// Signs in and opens cards/prices; resolves once the list (or its empty state) is drawn
// and the first load has settled.
export async function openPrices(svc, page, username = 'cafe') {
  await svc.signIn(page, username, { hash: 'cards/prices' });
  await page.locator('.n-view [data-zl-prices], .n-view .n-empty').first().waitFor();
  await page.waitForFunction(() => !document.querySelector('.n-view .n-loading'));
}

export const tickets = (page) => page.$$eval('.n-view [data-zl-prices] [data-n-action="package"]', (els) => els.map((el) => ({
  id: el.dataset.nId,
  name: el.querySelector('.n-pk-name')?.textContent ?? '',
  value: el.querySelector('.n-tk-v')?.textContent ?? '',
  speed: el.querySelector('.n-pk-sp')?.textContent ?? '',
  price: el.querySelector('.n-tk-p')?.textContent ?? '',
  stock: el.querySelector('.n-tag')?.textContent ?? '',
  tone: [...(el.querySelector('.n-tag')?.classList || [])].find((c) => c.startsWith('n-t-')) || '',
  low: el.classList.contains('n-low'),
  out: el.classList.contains('n-out'),
  disabled: el.disabled,
})));

export const chipCounts = (page) => page.$$eval('.n-view [data-n-chip]', (els) => Object.fromEntries(els.map((el) => [
  el.dataset.nChip, { count: Number(el.querySelector('.n-count')?.textContent ?? NaN), pressed: el.getAttribute('aria-pressed') === 'true' },
])));

// The top sheet once its entrance has settled.
export async function sheet(page, title) {
  const top = page.locator('.n-ov .n-layer:not(.n-closing) .n-sheet', { has: page.locator('h2', { hasText: title }) });
  await top.waitFor();
  await page.waitForFunction((t) => {
    const el = [...document.querySelectorAll('.n-ov .n-sheet')].find((s) => s.querySelector('h2')?.textContent === t);
    return el && /translate3d\(0(px)?, ?0(px)?/.test(el.style.transform || 'translate3d(0,0,0)');
  }, title);
  return top;
}

export async function sheetGone(page, title) {
  await page.waitForFunction((t) => ![...document.querySelectorAll('.n-ov .n-layer:not(.n-closing) .n-sheet h2')].some((h) => h.textContent === t), title);
}

export async function toastText(page, text) {
  await page.waitForFunction((t) => {
    const box = document.getElementById('toast');
    return box && !box.hidden && box.textContent.includes(t);
  }, text);
  return page.locator('#toast').textContent();
}
