// The batch sheets in Chromium through the shell against the stand-in: a 250-card batch exported
// in two ranges and read back from the PDFs' text, the cached file handed over again without a
// new reservation, a file holding fewer cards than asked, refused and uncertain exports, a batch
// locked to its design, the batch detail with its WhatsApp contact, the picker, and hostile
// templates drawn as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { screenshot } from '../support/browser.mjs';
import { sheet, toastText } from '../support/cards-page.mjs';
import { cardList } from '../../dev-service/lib/stock.js';
import { PRINT_OWNER, BIG_SERIES, LOCKED_SERIES } from '../../dev-service/seed/45-templates.js';
import { pageSession } from '../support/page-session.mjs';

const session = pageSession();
const PDF_SHEET = 'اطبع الكروت';
const EXPORTS = { method: 'POST', path: '/api/v1/card-templates/pdf' };
const printable = (series) => cardList(session.svc.store).filter((c) => c.owner_id === PRINT_OWNER && c.series === series && (c.state === 'in_stock' || c.state === 'printed'));

// Signs in and runs one of the sheet openers of the PDF module with the shell's context.
async function openWith(page, username, opener, ...args) {
  await session.svc.signIn(page, username, { hash: 'cards/prices' });
  await page.evaluate(async ([name, rest]) => {
    const mod = await import('./js/pages/cards/pdf.js?v=112');
    const orders = (await (await fetch(`${window.__ZELLAMO_API_BASE__}/bundles/orders`, { headers: { authorization: `Bearer ${localStorage.getItem('zl_saas_token')}` } })).json()).orders;
    const batch = rest.series ? orders.find((o) => o.series === rest.series) : null;
    if (name === 'openBatchListSheet') mod.openBatchListSheet(window._zlAppCtx);
    else if (name === 'openBatchDetailSheet') mod.openBatchDetailSheet(batch, rest.bundle || null, window._zlAppCtx, { generated: !!rest.generated });
    else mod[name](batch, window._zlAppCtx);
  }, [opener, args[0] || {}]);
}

async function openPdfSheet(page, username, series) {
  await openWith(page, username, 'openBatchPdfSheet', { series });
  const top = await sheet(page, PDF_SHEET);
  await page.waitForFunction(() => !document.querySelector('.n-sheet [data-zl-pdf] .n-loading'));
  return top;
}

async function download(page, top, action = 'pdf-download') {
  const [file] = await Promise.all([page.waitForEvent('download'), top.locator(`[data-n-action="${action}"]`).click()]);
  const bytes = readFileSync(await file.path());
  const codes = [...execFileSync('pdftotext', ['-layout', '-', '-'], { input: bytes }).toString().matchAll(/No\. (\d+)/g)].map((m) => m[1]);
  return { name: file.suggestedFilename(), codes };
}

const lastCount = (top) => top.locator('[data-zl-last-count] b').textContent();

test('a 250-card batch in two ranges: the right cards in order, named by their start; the same range again reserves nothing', async () => {
  await session.withPage(async (page) => {
    const cards = printable(BIG_SERIES).map((c) => c.code);
    const top = await openPdfSheet(page, 'offline', BIG_SERIES);
    assert.equal(await top.locator('[data-zl-printable] b').textContent(), '250 كارت');
    assert.match(await top.locator('.n-banner').first().textContent(), /هنطبع الكروت المتاحة بس\. 10 كارت خرجوا قبل كده من المخزون\./);
    assert.deepEqual(await top.locator('.n-tpl-tile b').allTextContents(), ['كلاسيك · افتراضي', 'تذكرة', 'رول حراري', 'كارت شحن · افتراضي', 'تصميم الدفعة · تصميمي']);
    assert.equal(await top.locator('.n-tpl-tile[aria-pressed="true"] b').textContent(), 'كلاسيك · افتراضي', 'the default is chosen');
    assert.equal(await top.locator('figcaption').textContent(), 'A4 · 10 كارت في الورقة');
    await top.locator('[data-n-id="tpl-ticket"]').click();
    assert.equal(await top.locator('figcaption').textContent(), 'A4 · 21 كارت في الورقة');
    assert.equal(await top.locator('.n-paper-cell').count(), 21);

    await top.locator('[data-n-action="pdf-range"]').click();
    assert.equal(await top.locator('input[name="range_start"]').inputValue(), '1');
    assert.equal(await top.locator('input[name="range_length"]').inputValue(), '100');
    await screenshot(page, 'cards-pdf-export-1340');
    const first = await download(page, top);
    assert.equal(first.name, 'zellamo-cards-P0250-1.pdf');
    assert.deepEqual(first.codes, cards.slice(0, 100));
    await toastText(page, 'ملف الـPDF نزل');
    assert.equal(await lastCount(top), '100 كارت');

    const second = await download(page, top, 'pdf-next');
    assert.equal(second.name, 'zellamo-cards-P0250-101.pdf');
    assert.deepEqual(second.codes, cards.slice(100, 200));
    assert.equal(await top.locator('input[name="range_start"]').inputValue(), '101');
    assert.equal(await top.locator('[data-n-action="pdf-next"]').count(), 1, 'cards 201 to 250 are still to come');

    // Pressing download again for the same design and range hands over the cached file.
    const again = await download(page, top);
    assert.deepEqual(again.codes, second.codes);
    const sent = (await session.svc.requestLog(EXPORTS)).map((e) => e.body);
    assert.deepEqual(sent, [
      { series: BIG_SERIES, template_id: 'tpl-ticket', from: 0, count: 100 },
      { series: BIG_SERIES, template_id: 'tpl-ticket', from: 100, count: 100 },
    ]);
    const states = cardList(session.svc.store).filter((c) => c.series === BIG_SERIES).reduce((m, c) => ({ ...m, [c.state]: (m[c.state] || 0) + 1 }), {});
    assert.deepEqual(states, { in_stock: 50, printed: 200, sold: 10 });
  });
});

test('a file with fewer cards than asked is reported and the next part starts after it', async () => {
  await session.withPage(async (page) => {
    const top = await openPdfSheet(page, 'offline', BIG_SERIES);
    // Ten of the batch's cards are sold at the till while the sheet is open.
    const ready = cardList(session.svc.store).filter((c) => c.owner_id === PRINT_OWNER && c.series === BIG_SERIES && c.state === 'in_stock');
    for (const card of ready.slice(0, 10)) card.state = 'sold';
    await top.locator('[data-n-action="pdf-range"]').click();
    await top.locator('input[name="range_start"]').fill('231');
    await top.locator('input[name="range_length"]').fill('20');
    const file = await download(page, top);
    assert.equal(file.name, 'zellamo-cards-P0250-231.pdf');
    assert.deepEqual(file.codes, ready.slice(240).map((c) => c.code), 'the last ten printable cards');
    assert.equal(await lastCount(top), '10 كارت');
    assert.equal(await top.locator('[data-zl-warning]').textContent(), 'الملف فيه 10 كارت بس من 20 طلبتهم، الباقي مبقاش متاح للطباعة.');
    await page.waitForFunction(() => document.querySelector('[data-zl-printable] b')?.textContent === '240 كارت');
    assert.equal(await top.locator('[data-n-action="pdf-next"]').count(), 0, 'next start 240 is the end of the printable cards');
  });
});

test('refused, uncertain and out-of-range exports show their message and never repeat by themselves', async () => {
  await session.withPage(async (page) => {
    const top = await openPdfSheet(page, 'offline', BIG_SERIES);
    await top.locator('[data-n-action="pdf-range"]').click();
    await top.locator('input[name="range_start"]').fill('240');
    await top.locator('input[name="range_length"]').fill('20');
    await top.locator('[data-n-action="pdf-download"]').click();
    assert.equal(await top.locator('[data-zl-export-error] h3').textContent(), 'اختار بداية وعدد جوه الكروت المتاحة للطباعة.');
    assert.equal((await session.svc.requestLog(EXPORTS)).length, 0);
    await top.locator('[data-n-action="pdf-range"]').click();

    const cases = [
      [{ kind: 'status', status: 409, error: 'رصيدك مش كفاية لطباعة الدفعة', code: 'NO_BALANCE' }, 'رصيدك مش كفاية لطباعة الدفعة'],
      [{ kind: 'apply-then-500' }, 'نتيجة تجهيز الملف مش مؤكدة. راجع الكروت المتاحة وجرب التنزيل تاني.'],
      [{ kind: 'break-off' }, 'نتيجة تجهيز الملف مش مؤكدة. راجع الكروت المتاحة وجرب التنزيل تاني.'],
    ];
    for (const [fault, message] of cases) {
      await session.svc.injectFault('POST /card-templates/pdf', fault);
      const since = (await session.svc.requestLog({})).at(-1).seq;
      await top.locator('[data-n-action="pdf-download"]').click();
      await top.locator('[data-zl-export-error] h3', { hasText: message }).waitFor();
      assert.equal((await session.svc.requestLog({ ...EXPORTS, since })).length, 1, `${fault.kind}: one request`);
      assert.equal(await top.locator('[data-zl-last-count]').count(), 0, 'nothing cached from a failure');
    }
    // After an uncertain answer the user looks and repeats: the retry sends a new request.
    const file = await download(page, top, 'pdf-retry-export');
    assert.equal(file.codes.length, 250);
    assert.equal(await top.locator('[data-zl-export-error]').count(), 0);
  });
});

test('a locked batch offers only its design and sends no template id', async () => {
  await session.withPage(async (page) => {
    const top = await openPdfSheet(page, 'offline', LOCKED_SERIES);
    assert.equal(await top.locator('[data-zl-locked]').textContent(), 'الدفعة دي مرتبطة بتصميم ثابت.');
    assert.deepEqual(await top.locator('.n-tpl-tile b').allTextContents(), ['تصميم الدفعة · تصميمي']);
    assert.equal(await top.locator('.n-tpl-tile').isDisabled(), true);
    assert.equal(await top.locator('[data-n-action="pdf-design"]').count(), 0);
    assert.match(await top.locator('.n-banner').first().textContent(), /الكروت اللي بتنزّلها PDF بتتحجز من المخزون/);
    const file = await download(page, top);
    assert.equal(file.name, 'zellamo-cards-L0040.pdf');
    assert.equal(file.codes.length, 40);
    assert.deepEqual((await session.svc.requestLog(EXPORTS)).map((e) => e.body), [{ series: LOCKED_SERIES }]);
  });
});

test('batch detail: facts and tiles; a new WhatsApp number typed in Arabic digits is saved and the message sent', async () => {
  await session.withPage(async (page) => {
    const opened = [];
    await page.context().route('https://wa.me/**', (route) => {
      opened.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'text/html', body: '<title>wa</title>' });
    });
    await openWith(page, 'offline', 'openBatchDetailSheet', { series: 'B0029' });
    const top = await sheet(page, '15 كارت «كروت يوم — 500 كارت»');
    const facts = Object.fromEntries(await top.locator('[data-zl-facts] .n-sum').evaluateAll((rows) => rows.map((r) => [r.querySelector('span').textContent, r.querySelector('b').textContent])));
    assert.deepEqual(Object.keys(facts), ['تكلفة التجهيز', 'متاح PDF', 'متاح في مخزون الكاشير', 'خرج من مخزون الكاشير', 'تاريخ التجهيز']);
    assert.deepEqual([facts['متاح PDF'], facts['خرج من مخزون الكاشير']], ['12 كارت', '3 كارت']);
    assert.deepEqual(await top.locator('.n-cmd b').allTextContents(), ['اطبع PDF', 'اربط واتساب وابعت', 'بيع من الكاشير']);

    await top.locator('[data-n-action="batch-contact"]').click();
    const form = await sheet(page, 'ابعت الدفعة على واتساب');
    const phone = form.locator('input[name="whatsapp_phone"]');
    await phone.fill('٠١٠١٢٣');
    await form.locator('button[data-n-action="save"]').click();
    assert.equal(await form.locator('.n-err').first().textContent(), 'اكتب رقم واتساب صحيح');
    await phone.fill('٠١٠١٢٣٤٥٦٧٨');
    assert.match(await form.locator('[data-zl-msg]').textContent(), /المجموعة: B0029/);
    const [popup] = await Promise.all([page.waitForEvent('popup'), form.locator('button[data-n-action="save"]').click()]);
    await toastText(page, 'رقم الكافيه اتحفظ');
    const [put] = await session.svc.requestLog({ method: 'PUT', path: '/api/v1/services/contacts/129' });
    assert.deepEqual(put.body, { whatsapp_phone: '01012345678', contact_name: 'يوم كامل' });
    await popup.waitForURL(/^https:\/\/wa\.me\//);
    const url = new URL(popup.url());
    assert.equal(url.pathname, '/01012345678');
    assert.equal(url.searchParams.get('text').split('\n')[3], 'المجموعة: B0029');
    assert.equal(await popup.evaluate(() => window.opener), null, 'the WhatsApp window has no opener');
    // The detail now sends at once.
    await top.locator('.n-cmd b', { hasText: 'واتساب الكافيه' }).waitFor();
    await screenshot(page, 'cards-pdf-detail-1340');
  });
});

test('just generated: the ticket on its stage and the print tile; the picker lists printable batches; phones at 390 px in dark', async () => {
  await session.withPage(async (page) => {
    await openWith(page, 'offline', 'openBatchDetailSheet', { series: BIG_SERIES, generated: true, bundle: { name: 'x', duration_val: 1, duration_unit: 'hour' } });
    const top = await sheet(page, '260 كارت جاهزين');
    assert.equal(await top.locator('.n-bd-stage .n-mtk').count(), 1);
    assert.equal(await top.locator('.n-meter').count(), 0);
    assert.deepEqual(await top.locator('.n-cmd b').allTextContents(), ['PDF للطباعة', 'واتساب الكافيه', 'بيع من الكاشير']);
    assert.equal(await top.locator('[data-n-action="batch-contact"] .n-btn-l').textContent(), 'عدّل رقم واتساب');
    await screenshot(page, 'cards-pdf-generated-390-dark');
    await top.locator('[data-n-action="batch-pdf"]').click();
    const pdf = await sheet(page, PDF_SHEET);
    await pdf.locator('.n-tpl-tile').first().waitFor();
    await screenshot(page, 'cards-pdf-export-390-dark');
  }, { theme: 'dark', width: 390, height: 844 });

  await session.withPage(async (page) => {
    await openWith(page, 'offline', 'openBatchListSheet');
    const top = await sheet(page, 'اطبع مجموعة');
    await top.locator('[data-n-action="batch-open"]').first().waitFor();
    const rows = await top.locator('[data-n-action="batch-open"]').evaluateAll((els) => els.map((el) => el.querySelector('.n-row-d').textContent));
    assert.deepEqual(rows.sort(), ['مجموعة B0028 · 120 كارت متاح', 'مجموعة B0029 · 12 كارت متاح', 'مجموعة B0030 · 45 كارت متاح', 'مجموعة L0040 · 40 كارت متاح', 'مجموعة P0250 · 250 كارت متاح']);
    await top.locator('[data-n-action="batch-open"]', { hasText: LOCKED_SERIES }).click();
    await sheet(page, PDF_SHEET);
  });
});

test('the picker: empty and failed loads; templates from a hostile venue draw as text with checked styles', async () => {
  await session.withPage(async (page) => {
    for (const c of cardList(session.svc.store)) if (c.owner_id === PRINT_OWNER && c.state === 'in_stock') c.state = 'sold';
    await openWith(page, 'offline', 'openBatchListSheet');
    const top = await sheet(page, 'اطبع مجموعة');
    await top.locator('.n-empty h3', { hasText: 'مفيش دفعات متاحة للطباعة' }).waitFor();
  });
  await session.svc.reset();
  await session.withPage(async (page) => {
    await session.svc.signIn(page, 'offline', { hash: 'cards/prices' });
    await session.svc.injectFault('GET /bundles/orders', { kind: 'status', status: 500, error: 'السيرفر مشغول' });
    await page.evaluate(() => import('./js/pages/cards/pdf.js?v=112').then((m) => m.openBatchListSheet(window._zlAppCtx)));
    const top = await sheet(page, 'اطبع مجموعة');
    await top.locator('.n-error h3', { hasText: 'السيرفر مشغول' }).waitFor();
    await top.locator('[data-n-action="batches-retry"]').click();
    await top.locator('[data-n-action="batch-open"]').first().waitFor();
  });

  await session.withPage(async (page) => {
    await page.addInitScript(() => {
      window.__zlXssHits = [];
      window.__zlXss = (tag) => window.__zlXssHits.push(tag);
    });
    const series = session.svc.store.bundleOrders.find((o) => o.owner_id === 11).series;
    const top = await openPdfSheet(page, 'hostile', series);
    await top.locator('.n-tpl-tile').first().waitFor();
    await top.locator('.n-tpl-tile', { hasText: 'template' }).click();
    await top.locator('.n-pdf-paper').waitFor();
    const found = await page.evaluate(() => ({
      hits: window.__zlXssHits,
      injected: document.querySelectorAll('.n-sheet script, .n-sheet img[onerror], .n-sheet svg[onload], .n-sheet iframe, .n-sheet details').length,
      styles: [...document.querySelectorAll('.n-sheet [style]')].map((el) => el.getAttribute('style')).filter((s) => /url\(|javascript|expression|position:\s*fixed/i.test(s)),
      requested: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('/card-templates/assets/')),
    }));
    found.requested = [...new Set(found.requested)].sort();
    // The odd asset ids stay inside one path segment; "..", "." and empty ids are never asked for.
    assert.deepEqual(found, {
      hits: [], injected: 0, styles: [],
      requested: [`${session.svc.url}/api/v1/card-templates/assets/..%2F..%2F..%2Fme`, `${session.svc.url}/api/v1/card-templates/assets/a%2F..%2F..%2Fx%3Fy%23z`],
    });
  });
});

test('with the desktop bridge: the PDF goes to openPdfBlob for Downloads, a failed save is shown, and WhatsApp opens only after the number is saved', async () => {
  await session.withPage(async (page) => {
    await page.context().route('https://wa.me/**', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '' }));
    // A stand-in of the bridge that records what it is given; the first save fails as the
    // host would, the next ones succeed. Outside addresses handed to it and window.open calls are
    // recorded apart: on the desktop the first kind is the way out.
    await page.addInitScript(() => {
      window.__saves = [];
      window.__opens = [];
      window.__outside = [];
      const open = window.open.bind(window);
      window.open = (...args) => {
        window.__opens.push(args.map((a) => (a === undefined ? null : String(a))));
        return open(...args);
      };
      window.__ZELLAMO_DESKTOP__ = {
        async openPdfBlob(blob, name, opts) {
          window.__saves.push({ name, size: blob.size, type: blob.type, opts });
          if (window.__saves.length === 1) throw 'تعذر تجهيز مجلد الحفظ: Permission denied';
          return `/home/u/Downloads/${name}`;
        },
        async openOutside(url) {
          window.__outside.push(String(url));
          return true;
        },
      };
    });
    const top = await openPdfSheet(page, 'offline', LOCKED_SERIES);
    await top.locator('[data-n-action="pdf-download"]').click();
    await top.locator('[data-zl-export-error] h3', { hasText: 'تعذر تجهيز مجلد الحفظ: Permission denied' }).waitFor();
    await top.locator('[data-n-action="pdf-retry-export"]').click();
    await toastText(page, 'ملف الـPDF نزل');
    await top.locator('[data-n-action="pdf-share"]').click();
    await page.waitForFunction(() => window.__outside.length === 1);
    const seen = await page.evaluate(() => ({ saves: window.__saves, opens: window.__opens, outside: window.__outside }));
    assert.equal((await session.svc.requestLog(EXPORTS)).length, 1, 'one reservation for the failed save, the retry and the share');
    assert.deepEqual(seen.saves.map((s) => s.name), ['zellamo-cards-L0040.pdf', 'zellamo-cards-L0040.pdf', 'zellamo-cards-L0040.pdf']);
    assert.ok(seen.saves.every((s) => s.opts.saveToDownloads === true && s.size > 1000));
    const share = new URL(seen.outside[0]);
    assert.deepEqual([share.origin, share.pathname], ['https://wa.me', '/']);
    assert.deepEqual(seen.opens, [], 'the share goes through the host, not a window of the page');
    assert.equal(share.searchParams.get('text'), 'مجموعة كروت Zellamo رقم L0040 (40 كارت) — تم تجهيز ملف PDF: zellamo-cards-L0040.pdf');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.n-ov .n-layer:not(.n-closing) .n-sheet'));

    // The contact sheet pre-opens no empty window here (the bridge would swallow it).
    await page.evaluate(async () => {
      const mod = await import('./js/pages/cards/pdf.js?v=112');
      window.__opens.length = 0;
      window.__outside.length = 0;
      mod.openBatchContactSheet({ series: 'B0029', srvid: 129, srvname: 'يوم كامل', qty: 15, total_price: 12 }, window._zlAppCtx);
    });
    const form = await sheet(page, 'ابعت الدفعة على واتساب');
    await form.locator('input[name="whatsapp_phone"]').fill('01012345678');
    await form.locator('button[data-n-action="save"]').click();
    await toastText(page, 'رقم الكافيه اتحفظ');
    await page.waitForFunction(() => window.__outside.length > 0);
    const sent = await page.evaluate(() => ({ opens: window.__opens, outside: window.__outside }));
    assert.deepEqual(sent.opens, [], 'no empty window first');
    assert.equal(sent.outside.length, 1);
    assert.match(sent.outside[0], /^https:\/\/wa\.me\/01012345678\?text=/);
  });
});

test('template preview: fixed-width text sits at the edge its alignment names, as right-to-left text does', async () => {
  await session.withPage(async (page) => {
    await page.goto(`${session.svc.url}/__test/blank`);
    await page.addStyleTag({ url: `${session.svc.url}/app.css?v=46` });
    const edges = await page.evaluate(async () => {
      const { templatePreview } = await import('/js/pages/cards/template.js?v=112');
      const out = {};
      for (const font of ['mono', 'sans']) {
        for (const align of ['left', 'right', 'center']) {
          const host = document.createElement('div');
          host.style.width = '400px';
          host.innerHTML = templatePreview({ w: 100, h: 50, els: [{ t: 'text', x: 10, y: 10, w: 80, h: 10, text: font === 'mono' ? '1234' : 'كارت', font, align, fs: 10 }] }, 'x');
          document.body.append(host);
          const el = host.querySelector('.n-tpv-tx');
          const range = document.createRange();
          range.selectNodeContents(el);
          const text = range.getBoundingClientRect();
          const box = el.getBoundingClientRect();
          out[`${font}-${align}`] = { left: Math.round(text.left - box.left), right: Math.round(box.right - text.right), dir: getComputedStyle(el).direction };
          host.remove();
        }
      }
      return out;
    });
    for (const font of ['mono', 'sans']) {
      assert.equal(edges[`${font}-left`].left, 0, `${font} left`);
      assert.equal(edges[`${font}-right`].right, 0, `${font} right`);
      const centre = edges[`${font}-center`];
      assert.ok(Math.abs(centre.left - centre.right) <= 1, `${font} centred: ${JSON.stringify(centre)}`);
    }
    assert.deepEqual([edges['mono-left'].dir, edges['sans-left'].dir], ['ltr', 'rtl']);
  });
});

test('template images: one request per asset for every preview of it, painted as it arrives, freed with the sheet', async () => {
  await session.withPage(async (page) => {
    const top = await openPdfSheet(page, 'cafe', 'B0001');
    await top.locator('[data-n-id="tpl-nile"]').click();
    await page.waitForFunction(() => document.querySelectorAll('.n-sheet .n-paper-cell .n-tpv-logo.n-tpv-loaded').length === 8);
    const url = await top.locator('.n-paper-cell .n-tpv-logo').first().evaluate((el) => el.style.backgroundImage.slice(5, -2));
    assert.match(url, /^blob:/);
    const asked = (await session.svc.requestLog({ method: 'GET' })).filter((e) => e.path.startsWith('/api/v1/card-templates/assets/')).map((e) => e.path).sort();
    assert.deepEqual(asked, ['/api/v1/card-templates/assets/asset-nile-bg', '/api/v1/card-templates/assets/asset-nile-logo']);
    assert.equal(await page.evaluate((u) => fetch(u).then(() => 'live', () => 'gone'), url), 'live');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.n-ov .n-layer:not(.n-closing) .n-sheet'));
    assert.equal(await page.evaluate((u) => fetch(u).then(() => 'live', () => 'gone'), url), 'gone');
  });
});
