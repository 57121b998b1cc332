// Page-test helpers for silent receipt printing: the fixture page with a recording fake host,
// one print through the bridge, and both encodings of the job read back.
import { PNG } from 'pngjs';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { newPage, SHOTS } from './browser.mjs';
import { base64ToBytes, decodeEscPos, rasterDots } from './escpos-decode.mjs';

export const FIXTURE = '/tests/fixtures/receipt-host.html';

// `setup` reaches the fake host before any page script: { noHost, config, answers }; its
// `globals` become page globals (as the entry document's __ZELLAMO_ORIGIN__).
export async function openFixture(browser, baseUrl, setup = {}) {
  const page = await newPage(browser);
  await page.addInitScript((s) => { window.__hostSetup = s; Object.assign(window, s.globals || {}); }, setup);
  await page.goto(baseUrl + FIXTURE);
  if (!setup.noHost) {
    await page.waitForFunction(() => window.__hostCalls.some((c) => c.cmd === 'load_printer_config'));
  }
  return page;
}

// Prints through window.__ZELLAMO_DESKTOP__.silentPrintHtml and answers what happened:
// { value } or { error }, plus the print_thermal_job requests the host received.
export async function printReceipt(page, html, overrideCfg) {
  return page.evaluate(async ({ html, overrideCfg }) => {
    const before = window.__hostCalls.length;
    const out = {};
    try {
      out.value = await window.__ZELLAMO_DESKTOP__.silentPrintHtml(html, overrideCfg);
    } catch (err) {
      out.error = err;
      out.errorType = typeof err;
    }
    out.jobs = window.__hostCalls.slice(before).filter((c) => c.cmd === 'print_thermal_job').map((c) => c.args);
    return out;
  }, { html, overrideCfg });
}

// Both encodings of one request read back: the ESC/POS commands, the raster as dots and the
// PNG's pixels.
export function readJob(args) {
  const { req } = args;
  const stream = decodeEscPos(base64ToBytes(req.escpos_base64));
  const png = PNG.sync.read(Buffer.from(req.png_base64, 'base64'));
  return { req, stream, dots: rasterDots(stream.raster), png };
}

// Dots a PNG gives under the printer's rule (luminance below 175 is black).
export function pngDots(png) {
  const dots = new Uint8Array(png.width * png.height);
  for (let i = 0; i < dots.length; i++) {
    const p = i * 4;
    dots[i] = 299 * png.data[p] + 587 * png.data[p + 1] + 114 * png.data[p + 2] < 175000 ? 1 : 0;
  }
  return { width: png.width, height: png.height, dots };
}

// Keeps a printed receipt for a reviewer under test-output/screenshots.
export function keepPng(req, name) {
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(req.png_base64, 'base64'));
}

// Runs a function of the rasterizer module inside the page.
export async function inRasterizer(page, fn, arg) {
  return page.evaluate(async ({ src, arg }) => {
    const mod = await import('/dist/js/receipt-raster.js?v=112');
    return new Function('mod', 'arg', `return (${src})(mod, arg);`)(mod, arg);
  }, { src: fn.toString(), arg });
}
