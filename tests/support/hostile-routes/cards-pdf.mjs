// Routes of the batch sheets for the hostile sweep: the hostile venue's batch picker, the PDF
// sheet with its hostile template chosen (tiles and paper preview), and the batch detail with
// the WhatsApp contact sheet, whose message preview carries the hostile package name.
const open = (page, run) => page.evaluate(async (what) => {
  const mod = await import('./js/pages/cards/pdf.js?v=112');
  const res = await fetch(`${window.__ZELLAMO_API_BASE__}/bundles/orders`, { headers: { authorization: `Bearer ${localStorage.getItem('zl_saas_token')}` } });
  const batch = (await res.json()).orders[0];
  if (what === 'list') mod.openBatchListSheet(window._zlAppCtx);
  else if (what === 'pdf') mod.openBatchPdfSheet(batch, window._zlAppCtx);
  else mod.openBatchDetailSheet(batch, null, window._zlAppCtx);
}, run);

export const routes = [
  {
    hash: 'cards/prices',
    act: async (page) => {
      await open(page, 'list');
      await page.locator('.n-sheet [data-n-action="batch-open"]').first().click();
      await page.locator('.n-sheet .n-tpl-tile').last().click();
      await page.locator('.n-sheet .n-pdf-paper').waitFor();
    },
  },
  {
    hash: 'cards/prices',
    act: async (page) => {
      await open(page, 'detail');
      await page.locator('.n-sheet [data-n-action="batch-contact"]').first().click();
      await page.locator('.n-sheet input[name="whatsapp_phone"]').fill('01012345678');
    },
  },
];
