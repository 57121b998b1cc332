// A card sold at the till inside the real desktop window, signed in against the stand-in, with
// the printer set to a network receipt printer (a loopback fake): the issue button sends one
// sale, the ticket reaches the printer silently, and the raster read back from the bytes it
// received scans, with readers that share no code with ours, to each sold card's login address.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import { startDesktop, waitFor, SHOTS } from '../support/desktop.mjs';
import { click, bridgeToast, startServiceForWindow, signInWindow, builtServiceOrigin } from '../support/desktop-page.mjs';
import { startFakePrinter } from '../support/fake-printer.mjs';
import { decodeEscPos, rasterDots } from '../support/escpos-decode.mjs';
import { dotsToPng, readAllWithZbar } from '../support/qr-read.mjs';

const ISSUE = { method: 'POST', path: '/api/v1/cards/issue' };
const loginUrl = (cardnum) => `${builtServiceOrigin()}/hotspot/card.php?c=${cardnum}`;

let svc;
let printer;
let app;
before(async () => {
  svc = await startServiceForWindow();
  printer = await startFakePrinter();
  app = await startDesktop({
    settings: { mode: 'network_tcp', network_host: '127.0.0.1', network_port: printer.port, paper_mm: 58, auto_cut: true, open_drawer: false },
  });
  await signInWindow(app, svc, 'cafe', { hash: 'sell' });
  await waitFor(() => app.exec('return !!document.querySelector("[data-sell-issue]") && !document.querySelector("[data-sell-page] .n-loading")'), { timeout: 20000, what: 'the till' });
});
after(async () => {
  await app?.stop();
  await printer?.close();
  await svc?.close();
});

// Sets the quantity and presses the issue button; answers a function that, once the sale is
// on the till, gives the cards sold (newest recent sales), the one the till shows and the
// issue calls the stand-in saw for this press.
async function pressIssue(quantity) {
  const since = (await svc.requestLog()).at(-1)?.seq ?? 0;
  for (let q = 1; q < quantity; q++) await click(app, '[data-n-action="qty-plus"]');
  await waitFor(async () => Number(await app.exec('return document.querySelector("[data-sell-qty]")?.textContent')) === quantity, { what: `quantity ${quantity}` });
  await click(app, '[data-sell-issue]');
  return async () => {
    const sold = await waitFor(() => app.exec(`
      const voucher = document.querySelector('.n-till .n-vch-c');
      const rows = [...document.querySelectorAll('[data-sell-recent] .n-row-t')].map((n) => n.textContent.trim());
      return voucher && rows.length >= arguments[0] ? { voucher: voucher.textContent.trim(), cards: rows.slice(0, arguments[0]) } : null;`, quantity), { what: 'the sale on the till' });
    return { ...sold, issues: await svc.requestLog({ ...ISSUE, since }) };
  };
}

// What the printer got: its commands, the raster's picture (kept with the screenshots as
// `shot`) and the codes readers find in it.
function readJob(job, shot) {
  const stream = decodeEscPos(job.bytes);
  assert.ok(stream.raster, 'the job carries a raster image');
  const dots = rasterDots(stream.raster);
  const png = dotsToPng(dots);
  if (shot) {
    mkdirSync(SHOTS, { recursive: true });
    writeFileSync(join(SHOTS, `${shot}.png`), PNG.sync.write(png));
  }
  return {
    commands: stream.commands.map((c) => c.name),
    width: dots.width,
    jsqr: jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data ?? null,
    codes: readAllWithZbar(png),
  };
}

test('one card sold in the window prints silently; its ticket scans to the card\'s login address', async () => {
  const sale = await pressIssue(1);
  const job = readJob(await printer.nextJob(), 'desktop-till-ticket');
  const { voucher, cards, issues } = await sale();
  assert.equal(issues.length, 1, 'one sale per press');
  assert.deepEqual(cards, [voucher]);
  assert.deepEqual(job.commands, ['init', 'align', 'raster', 'feed', 'cut']);
  assert.equal(job.width, 384, '58 mm paper');
  assert.equal(job.jsqr, loginUrl(voucher), 'jsQR');
  assert.deepEqual(job.codes, [loginUrl(voucher)], 'zbarimg');
});

test('two cards sold together print on one ticket that carries both cards\' codes', async () => {
  await click(app, '[data-sell-again]');
  const sale = await pressIssue(2);
  const job = readJob(await printer.nextJob(), 'desktop-till-ticket-2-cards');
  const { voucher, cards, issues } = await sale();
  assert.equal(issues.length, 1, 'one sale per press');
  assert.ok(cards.includes(voucher), 'the till shows one of the sold cards');
  assert.deepEqual(job.codes, cards.map(loginUrl).sort());
});

test('a sale made while the printer is off stands, and "اطبع تاني" prints that card once it is back', async () => {
  await click(app, '[data-sell-again]');
  const { port } = printer;
  await printer.close();
  const sale = await pressIssue(1);
  await waitFor(async () => (await bridgeToast(app))?.tone === 'err', { what: 'the print failure toast' });
  const { voucher, issues } = await sale();
  assert.equal(issues.length, 1);

  printer = await startFakePrinter({ port });
  const since = (await svc.requestLog()).at(-1).seq;
  await click(app, '[data-n-action="reprint"]');
  const job = readJob(await printer.nextJob());
  assert.deepEqual(job.codes, [loginUrl(voucher)]);
  assert.deepEqual(await svc.requestLog({ ...ISSUE, since }), [], 'the reprint sells nothing');
});
