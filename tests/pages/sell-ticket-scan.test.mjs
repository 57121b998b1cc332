// The printed card ticket must scan: the ticket the till hands to window.print is rasterised
// by the same code the desktop bridge uses for a silent 58 mm print, the ESC/POS bytes are
// decoded back to dots, and an independent QR reader (jsQR) must find the card's login
// address in them. The browser's own print of the ticket (print media) is scanned the same way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import { screenshot } from '../support/browser.mjs';
import { base64ToBytes, decodeEscPos, rasterDots } from '../support/escpos-decode.mjs';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
function scanDots({ width, height, dots }) {
  // A white border stands in for the paper around the print.
  const pad = 16;
  const w = width + 2 * pad;
  const h = height + 2 * pad;
  const rgba = new Uint8ClampedArray(w * h * 4).fill(255);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!dots[y * width + x]) continue;
      const o = ((y + pad) * w + x + pad) * 4;
      rgba[o] = rgba[o + 1] = rgba[o + 2] = 0;
    }
  }
  return jsQR(rgba, w, h)?.data ?? null;
}

test('a sold card prints as a ticket whose silent raster and session.browser print both scan to the login address', async () => {
  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__prints = [];
      window.print = () => window.__prints.push(document.getElementById('printTicket')?.innerHTML || '');
    });
    await session.svc.signIn(page, 'cafe', { hash: 'sell' });
    await page.locator('[data-sell-issue]').waitFor();
    await page.click('[data-sell-issue]');
    await page.locator('.n-till .n-vch').waitFor();
    const cardnum = (await page.textContent('.n-till .n-vch-c')).trim();
    const html = await page.evaluate(() => window.__prints.at(-1));
    assert.ok(html.includes('owner-print-voucher'));
    const expected = `${session.svc.url}/hotspot/card.php?c=${cardnum}`;

    const job = await page.evaluate(async (ticket) => {
      const { receiptPrintJob } = await import('./js/receipt-raster.js?v=112');
      return receiptPrintJob(ticket, { paper_mm: 58 });
    }, html);
    const stream = decodeEscPos(base64ToBytes(job.escpos_base64));
    assert.ok(stream.raster, 'the job carries a raster image');
    const dots = rasterDots(stream.raster);
    assert.equal(dots.width, 384);
    assert.equal(scanDots(dots), expected);
    const png = PNG.sync.read(Buffer.from(job.png_base64, 'base64'));
    assert.equal(jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data, expected);

    // The session.browser print: the ticket alone under print media.
    await page.evaluate(() => document.body.classList.add('zl-print-ticket'));
    await page.emulateMedia({ media: 'print' });
    const shot = await page.locator('#printTicket').screenshot();
    await screenshot(page, 'sell-ticket-print');
    const img = PNG.sync.read(shot);
    assert.equal(jsQR(new Uint8ClampedArray(img.data), img.width, img.height)?.data, expected);
  });
});
