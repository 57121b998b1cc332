// The PDF export sheet at the far end of real use, in Chromium through the real shell against
// the stand-in: the 250-card batch with every template of the venue plus a dense one (10 × 30
// cards on the paper, 300 card previews). Reports the first draw with data (the sheet opened
// until its template tiles are drawn, the template list fetched over loopback), choosing the
// dense template (its paper preview drawn), and the redraw on a batch update with nothing
// changed.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';
import { PRINT_OWNER, BIG_SERIES } from '../dev-service/seed/45-templates.js';

export const name = 'cards-pdf';

const RUNS = 7;

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    await svc.reset();
    const base = svc.store.cardTemplates.find((t) => t.id === 'tpl-classic');
    svc.store.cardTemplates.push({ ...structuredClone(base), id: 'tpl-dense', owner_id: PRINT_OWNER, name: 'كثيف', def: false, sheet: { ...base.sheet, cols: 10, rows: 30 } });
    const page = await newPage(browser);
    await svc.signIn(page, 'offline', { hash: 'cards/prices' });
    await page.locator('.n-view').waitFor();
    const m = await page.evaluate(async ([runs, series]) => {
      const mod = await import('/js/pages/cards/pdf.js?v=112');
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const until = async (test) => { while (!test()) await new Promise((r) => setTimeout(r, 1)); };
      const out = { first: [], dense: [], denseFrame: [], same: [], templates: 0 };
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        const sheet = mod.openBatchPdfSheet({ series, qty: 260, printable_pdf: 250 }, window._zlAppCtx);
        await until(() => sheet.element.querySelector('.n-tpl-tile'));
        out.first.push(performance.now() - t);
        out.templates = sheet.element.querySelectorAll('.n-tpl-tile').length;
        t = performance.now();
        sheet.element.querySelector('[data-n-id="tpl-dense"]').click();
        out.dense.push(performance.now() - t);
        await frame();
        out.denseFrame.push(performance.now() - t);
        out.cells = sheet.element.querySelectorAll('.n-paper-cell').length;
        t = performance.now();
        window.dispatchEvent(new CustomEvent('zl:bundles-updated'));
        out.same.push(performance.now() - t);
        sheet.close({ force: true });
        await sheet.closed;
        await frame();
      }
      return out;
    }, [RUNS, BIG_SERIES]);
    const note = `${m.templates} templates, ${m.cells} cards on the dense paper; best of ${RUNS}`;
    return [
      { what: 'PDF sheet: open to template tiles drawn (list over loopback)', value: best(m.first), unit: 'ms', note },
      { what: 'dense template chosen (300 previews): script', value: best(m.dense), unit: 'ms', against: FRAME, ratio: best(m.dense) / 16.7, note },
      { what: 'dense template chosen: to the next frame', value: best(m.denseFrame), unit: 'ms', note },
      { what: 'batch update redraw, nothing changed (300 previews)', value: best(m.same), unit: 'ms', against: FRAME, ratio: best(m.same) / 16.7, note },
    ];
  });
}
