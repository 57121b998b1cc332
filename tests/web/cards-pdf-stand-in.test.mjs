// The stand-in's card sheets over HTTP: a PDF export reserves exactly its range (read back from
// the file's text), reserved cards leave the till's stock but stay printable, cards sold at the
// till leave the printable set, a range running past the printable cards says so in its header,
// a locked batch refuses other designs, bad requests are refused, and contacts are kept per
// package.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cardList } from '../../dev-service/lib/stock.js';
import { PRINT_OWNER, BIG_SERIES, LOCKED_SERIES } from '../../dev-service/seed/45-templates.js';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();

async function call(username, method, path, body) {
  const answer = await session.svc.apiAs(username, method, path, body);
  if (answer.type.startsWith('application/pdf')) return { status: answer.status, count: answer.headers.get('x-zl-printed-count'), pdf: answer.bytes };
  return answer;
}

const pdfCodes = (pdf) => [...execFileSync('pdftotext', ['-layout', '-', '-'], { input: pdf }).toString().matchAll(/No\. (\d+)/g)].map((m) => m[1]);
const pdfPins = (pdf) => [...execFileSync('pdftotext', ['-layout', '-', '-'], { input: pdf }).toString().matchAll(/PIN (\d+)/g)].map((m) => m[1]);
const batchCards = (series) => cardList(session.svc.store).filter((c) => c.owner_id === PRINT_OWNER && c.series === series);
const orders = async () => Object.fromEntries((await call('offline', 'GET', '/bundles/orders')).data.orders.map((o) => [o.series, o]));
const counters = (o) => [o.printable_pdf, o.pdf_printed, o.available_thermal, o.thermal_dispensed];

test('exports reserve their range: the file holds those cards in order, the till cannot sell them, a reprint reserves nothing new', async () => {
  const ready = batchCards(BIG_SERIES).filter((c) => c.state === 'in_stock');
  assert.deepEqual(counters((await orders())[BIG_SERIES]), [250, 0, 250, 10]);

  const first = await call('offline', 'POST', '/card-templates/pdf', { series: BIG_SERIES, template_id: 'tpl-ticket', from: 0, count: 100 });
  assert.equal(first.status, 200);
  assert.equal(first.count, '100');
  assert.deepEqual(pdfCodes(first.pdf), ready.slice(0, 100).map((c) => c.code));
  assert.deepEqual(pdfPins(first.pdf), ready.slice(0, 100).map((c) => c.pin));
  const second = await call('offline', 'POST', '/card-templates/pdf', { series: BIG_SERIES, from: 100, count: 100 });
  assert.deepEqual(pdfCodes(second.pdf), ready.slice(100, 200).map((c) => c.code));
  assert.deepEqual(counters((await orders())[BIG_SERIES]), [250, 200, 50, 10]);

  // Printing the first range again gives the same cards and takes nothing more from the till.
  const again = await call('offline', 'POST', '/card-templates/pdf', { series: BIG_SERIES, from: 0, count: 100 });
  assert.deepEqual(pdfCodes(again.pdf), pdfCodes(first.pdf));
  assert.deepEqual(counters((await orders())[BIG_SERIES]), [250, 200, 50, 10]);

  // The till sells only what is still in its stock: the older batch first, never a printed card.
  const printed = new Set(pdfCodes(first.pdf).concat(pdfCodes(second.pdf)));
  const before = await orders();
  const srvid = before[BIG_SERIES].srvid;
  const older = Object.values(before).find((o) => o.srvid === srvid && o.series !== BIG_SERIES);
  const sellable = older.available_thermal + 50;
  for (let sold = 0; sold < sellable; sold += 20) {
    const res = await call('offline', 'POST', '/cards/issue', { srvid, quantity: Math.min(20, sellable - sold), request_id: `t-${sold}` });
    assert.equal(res.status, 200, JSON.stringify(res.data));
    for (const card of res.data.cards) assert.ok(!printed.has(card.cardnum), 'a printed card is never sold');
  }
  const empty = await call('offline', 'POST', '/cards/issue', { srvid, quantity: 1, request_id: 't-last' });
  assert.deepEqual([empty.status, empty.data.code], [409, 'NO_STOCK'], 'the 200 printed cards are not the till\'s to sell');
  const after = await orders();
  assert.deepEqual(counters(after[older.series]), [0, 0, 0, older.thermal_dispensed + older.available_thermal]);
  assert.deepEqual(counters(after[BIG_SERIES]), [200, 200, 0, 60]);

  // With 200 printable now, a range past them answers fewer cards than asked, and one that
  // starts past them is refused.
  const tail = await call('offline', 'POST', '/card-templates/pdf', { series: BIG_SERIES, from: 190, count: 50 });
  assert.equal(tail.count, '10');
  assert.equal(pdfCodes(tail.pdf).length, 10);
  const past = await call('offline', 'POST', '/card-templates/pdf', { series: BIG_SERIES, from: 200, count: 5 });
  assert.deepEqual([past.status, past.data.code], [409, 'BAD_RANGE']);
});

test('refusals: a locked batch keeps its design, unknown batches and designs, bad ranges, staff', async () => {
  const locked = await call('offline', 'POST', '/card-templates/pdf', { series: LOCKED_SERIES, template_id: 'tpl-classic' });
  assert.deepEqual([locked.status, locked.data.code, locked.data.error], [409, 'TEMPLATE_LOCKED', 'الدفعة دي مرتبطة بتصميم ثابت، اطبعها بتصميمها']);
  assert.deepEqual(counters((await orders())[LOCKED_SERIES]), [40, 0, 40, 0], 'a refusal reserves nothing');
  const own = await call('offline', 'POST', '/card-templates/pdf', { series: LOCKED_SERIES });
  assert.deepEqual([own.status, own.count], [200, '40']);

  const cases = [
    ['offline', { series: 'NOPE' }, 404, 'NO_BATCH'],
    ['offline', {}, 400, 'NO_SERIES'],
    ['offline', { series: BIG_SERIES, template_id: 'tpl-nile' }, 404, 'NO_TEMPLATE'],
    ['offline', { series: BIG_SERIES, from: -1, count: 5 }, 400, 'BAD_RANGE'],
    ['offline', { series: BIG_SERIES, from: 0, count: 0 }, 400, 'BAD_RANGE'],
    ['offline', { series: BIG_SERIES, from: 1.5, count: 5 }, 400, 'BAD_RANGE'],
    ['cafe', { series: BIG_SERIES }, 404, 'NO_BATCH'],
    ['cashier', { series: 'B0001' }, 403, 'FORBIDDEN'],
  ];
  for (const [user, body, status, code] of cases) {
    const res = await call(user, 'POST', '/card-templates/pdf', body);
    assert.deepEqual([res.status, res.data?.code], [status, code], `${user} ${JSON.stringify(body)}`);
  }
  assert.deepEqual(counters((await orders())[BIG_SERIES]), [250, 0, 250, 10]);
});

test('templates, assets and contacts belong to their venue', async () => {
  const cafe = (await call('cafe', 'GET', '/card-templates')).data.templates;
  assert.deepEqual(cafe.filter((t) => t.is_mine).map((t) => t.id), ['tpl-nile']);
  assert.ok(cafe.every((t) => !('owner_id' in t)));
  assert.ok(!(await call('offline', 'GET', '/card-templates')).data.templates.some((t) => t.id === 'tpl-nile'));
  const logo = await call('cafe', 'GET', '/card-templates/assets/asset-nile-logo');
  assert.deepEqual([logo.status, logo.type, logo.bytes.subarray(1, 4).toString()], [200, 'image/png', 'PNG']);
  assert.equal((await call('offline', 'GET', '/card-templates/assets/asset-nile-logo')).status, 404);

  const saved = await call('offline', 'PUT', '/services/contacts/129', { whatsapp_phone: '٠١١ ٢٣٤٥-٦٧٨٩', contact_name: 'يوم كامل' });
  assert.deepEqual(saved.data, { ok: true, whatsapp_phone: '01123456789', contact_name: 'يوم كامل' });
  const list = await orders();
  assert.equal(list[LOCKED_SERIES].whatsapp_phone, '01123456789', 'every batch of the package shows the contact');
  for (const [user, srvid, phone, status] of [['offline', 129, '0112', 400], ['offline', 101, '01123456789', 404], ['cashier', 101, '01123456789', 403]]) {
    assert.equal((await call(user, 'PUT', `/services/contacts/${srvid}`, { whatsapp_phone: phone })).status, status, `${user} ${srvid} ${phone}`);
  }
});
