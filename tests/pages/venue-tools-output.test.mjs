// What the venue toolkit hands to the world outside the page, in Chromium: print pop-ups in a
// browser and on the desktop (where the bridge answers a stand-in window), blocked pop-ups,
// CSV downloads byte for byte, and copy and share with their fallbacks.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { launchBrowser } from '../support/browser.mjs';
import { startHarness, openHarness, toastOf } from '../support/venue-tools-page.mjs';

let browser;
let harness;

before(async () => {
  harness = await startHarness();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await harness?.close();
});

// A receipt page that prints itself on load, as the venue pages write them; its print is
// counted instead of opening a dialog.
const RECEIPT = `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>فاتورة جلسة #5</title>
<script>window.__prints = 0; window.print = function () { window.__prints++; }; window.__opener = String(window.opener);
window.addEventListener('load', function () { print(); });</script></head><body><h2>فاتورة جلسة #5</h2></body></html>`;

test('in a browser the pop-up is cut from its opener, written once and prints itself once', async () => {
  const page = await openHarness(browser, harness);
  const [popup, result] = await Promise.all([
    page.waitForEvent('popup'),
    page.evaluate((html) => window.vt.shared.printPopup(html, 'width=360,height=640'), RECEIPT),
  ]);
  assert.equal(result, true);
  await popup.waitForFunction(() => document.readyState === 'complete' && window.__prints > 0);
  await popup.waitForTimeout(100);
  const seen = await popup.evaluate(() => ({ prints: window.__prints, opener: window.__opener, heading: document.querySelector('h2').textContent }));
  assert.deepEqual(seen, { prints: 1, opener: 'null', heading: 'فاتورة جلسة #5' });
  assert.deepEqual(page.errors, []);
});

test('on the desktop every print pop-up prints exactly once, receipt or A4', async () => {
  const page = await openHarness(browser, harness);
  const jobs = await page.evaluate((html) => {
    // What the bridge answers for an empty pop-up: a frozen stand-in window collecting text;
    // close() prints a receipt (width=360), print() prints either kind, once per buffer.
    window.__ZELLAMO_DESKTOP__ = Object.freeze({ getInfo: () => ({}) });
    const done = [];
    window.open = (url, target, features) => {
      const silent = /width=360/.test(features);
      let buffer = '';
      let printed = false;
      const flush = (how) => {
        if (printed || !buffer.trim()) return;
        printed = true;
        done.push({ how, silent, features, html: buffer });
      };
      const doc = { open() { buffer = ''; printed = false; }, write(chunk) { buffer += chunk; }, writeln(chunk) { buffer += `${chunk}\n`; }, close() { if (silent) flush('close'); } };
      return Object.freeze({ document: doc, print() { flush('print'); }, focus() {}, close() {} });
    };
    const results = [
      window.vt.shared.printPopup(html, 'width=360,height=640'),
      window.vt.shared.printPopup('<h1>QR الطاولات</h1>', 'width=960,height=760'),
    ];
    return { results, done };
  }, RECEIPT);
  assert.deepEqual(jobs.results, [true, true]);
  assert.deepEqual(jobs.done.map((j) => [j.how, j.silent, j.features]), [
    ['close', true, 'width=360,height=640'],
    ['print', false, 'width=960,height=760'],
  ]);
  assert.equal(jobs.done[0].html, RECEIPT);
  assert.deepEqual(page.errors, []);
});

test('a blocked pop-up prints nothing and says so, in the caller\'s words when given', async () => {
  const page = await openHarness(browser, harness);
  const cases = [
    [() => null, undefined, 'اسمح بفتح نافذة الطباعة من المتصفح وجرب تاني'],
    [() => null, 'اسمح بالنوافذ المنبثقة للطباعة', 'اسمح بالنوافذ المنبثقة للطباعة'],
    ['throw', undefined, 'اسمح بفتح نافذة الطباعة من المتصفح وجرب تاني'],
  ];
  for (const [open, blocked, text] of cases) {
    const result = await page.evaluate(([kind, words]) => {
      window.open = kind === 'throw' ? () => { throw new Error('blocked'); } : () => null;
      return window.vt.shared.printPopup('<p>x</p>', 'width=720,height=700', words);
    }, [open === 'throw' ? 'throw' : 'null', blocked]);
    assert.equal(result, false);
    assert.deepEqual(await toastOf(page), { text, kind: 'warning' });
  }
  assert.deepEqual(page.errors, []);
});

test('saveCsv downloads the exact bytes under the file name, then lets the address go', async () => {
  const page = await openHarness(browser, harness);
  await page.evaluate(() => {
    window.__urls = { made: [], revoked: [], types: [] };
    const make = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      const url = make(blob);
      window.__urls.made.push(url);
      window.__urls.types.push(blob.type);
      return url;
    };
    URL.revokeObjectURL = (url) => {
      window.__urls.revoked.push(url);
      revoke(url);
    };
  });
  const rows = [
    ['الرقم', 'الاسم', 'إجمالي الإنفاق'],
    ['+201012345678', '=HYPERLINK("http://evil.example","اضغط")', -150.5],
    ['01098765432', 'منى "الشيف"', 0],
  ];
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate((r) => window.vt.shared.saveCsv('zellamo-customers.csv', r), rows),
  ]);
  assert.equal(download.suggestedFilename(), 'zellamo-customers.csv');
  const bytes = await readFile(await download.path());
  const expected = Buffer.concat([
    Buffer.from([0xef, 0xbb, 0xbf]),
    Buffer.from('"الرقم","الاسم","إجمالي الإنفاق"\r\n"\'+201012345678","\'=HYPERLINK(""http://evil.example"",""اضغط"")","-150.5"\r\n"01098765432","منى ""الشيف""","0"', 'utf8'),
  ]);
  assert.deepEqual(bytes, expected);
  assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0, 'the temporary link is gone');

  // An export with its own MIME type keeps it.
  const [second] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => window.vt.shared.saveCsv('zellamo-menu-orders-2024-05-06.csv', [['رقم الطلب'], [5]], { type: 'text/csv;charset=utf-8;' })),
  ]);
  assert.deepEqual(await readFile(await second.path()), Buffer.from('\uFEFF"رقم الطلب"\r\n"5"', 'utf8'));
  await page.waitForFunction(() => window.__urls.revoked.length === 2, null, { timeout: 5000 });
  const urls = await page.evaluate(() => window.__urls);
  assert.deepEqual(urls.revoked, urls.made);
  assert.deepEqual(urls.types, ['text/csv;charset=utf-8', 'text/csv;charset=utf-8;']);
  assert.deepEqual(page.errors, []);
});

test('openOutside: a press opens the address cut from its opener and answers true; blocked or refused answers false and says why', async () => {
  const page = await openHarness(browser, harness);
  await page.context().route('https://wa.me/**', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<title>wa</title>' }));
  // A real press on a button of the page, as a till's "ابعت واتساب" is.
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'zlOut';
    b.textContent = 'ابعت';
    b.onclick = () => { window.__out = window.vt.tools.openOutside('https://wa.me/201012345678?text=%D9%83'); };
    document.body.append(b);
  });
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#zlOut')]);
  assert.equal(await page.evaluate(() => window.__out), true, 'an opened window is reported as opened');
  await popup.waitForURL(/^https:\/\/wa\.me\//);
  assert.equal(await popup.evaluate(() => window.opener), null, 'the opened page cannot reach back');
  await popup.close();

  const cases = [
    // [what the page asks, how window.open behaves, answer, toast, window.open called]
    ['https://wa.me/2010', 'null', false, 'اللينك ما اتفتحش. اسمح للبرنامج يفتح نوافذ جديدة وجرّب تاني.', true],
    ['https://wa.me/2010', 'throw', false, 'اللينك ما اتفتحش. اسمح للبرنامج يفتح نوافذ جديدة وجرّب تاني.', true],
    ['javascript:alert(1)', 'null', false, 'ده مش لينك ينفع يتفتح.', false],
    ['data:text/html,<p>x', 'null', false, 'ده مش لينك ينفع يتفتح.', false],
    ['tel:+201012345678', 'window', true, null, true],
    ['mailto:owner@cafe.example', 'window', true, null, true],
  ];
  for (const [url, kind, answer, text, called] of cases) {
    const seen = await page.evaluate(async ([u, k]) => {
      document.getElementById('toast')?.setAttribute('hidden', '');
      const calls = [];
      window.open = (...args) => {
        calls.push(args);
        if (k === 'throw') throw new Error('blocked');
        return k === 'window' ? { opener: window } : null;
      };
      const result = await window.vt.tools.openOutside(u);
      return { result, calls };
    }, [url, kind]);
    assert.equal(seen.result, answer, url);
    assert.equal(seen.calls.length, called ? 1 : 0, url);
    if (called) assert.deepEqual(seen.calls[0], [url, '_blank'], 'no "noopener": it would hide whether the window opened');
    assert.deepEqual(await toastOf(page), text === null ? null : { text, kind: 'warning' }, url);
  }

  // On the desktop the host decides; its reason for a refusal is what the user reads.
  const desktop = await page.evaluate(async () => {
    const asked = [];
    window.open = () => { throw new Error('not on the desktop'); };
    window.__ZELLAMO_DESKTOP__ = {
      openOutside: (url) => {
        asked.push(url);
        return asked.length === 1 ? Promise.resolve(true) : Promise.reject('اللينك ما اتفتحش لأن البرنامج ما لقاش ضغطة منك قبلها. دوس على الزرار تاني');
      },
    };
    try {
      const first = await window.vt.tools.openOutside('https://pay.example/p/1');
      const second = await window.vt.tools.openOutside('https://pay.example/p/2');
      return { first, second, asked };
    } finally {
      delete window.__ZELLAMO_DESKTOP__;
    }
  });
  assert.deepEqual(desktop, { first: true, second: false, asked: ['https://pay.example/p/1', 'https://pay.example/p/2'] });
  assert.deepEqual(await toastOf(page), { text: 'اللينك ما اتفتحش لأن البرنامج ما لقاش ضغطة منك قبلها. دوس على الزرار تاني', kind: 'warning' });
  assert.deepEqual(page.errors, []);
});

test('copy and share: toasts, the clipboard, and the share sheet\'s fallbacks', async () => {
  const page = await openHarness(browser, harness);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(harness.url).origin });
  const clip = () => page.evaluate(() => navigator.clipboard.readText());
  const copyLink = (value) => page.evaluate((v) => window.vt.tools.copyVenueLink(v), value);
  const share = (url) => page.evaluate((u) => window.vt.tools.shareVenueLink(u, 'كافيه النيل'), url);
  const copyPlace = (...args) => page.evaluate((a) => window.vt.shared.copyPlace(...a), args);

  assert.equal(await copyLink('https://menu.example/cafe'), true);
  assert.equal(await clip(), 'https://menu.example/cafe');
  assert.deepEqual(await toastOf(page), { text: 'اللينك اتنسخ', kind: 'success' });

  assert.equal(await copyLink(''), false);
  assert.deepEqual(await toastOf(page), { text: 'النسخ ما تمّش. اختار اللينك وانسخه من الشاشة.', kind: 'warning' });

  // The user closing the share sheet: no copy, no message.
  await page.evaluate(() => {
    document.getElementById('toast').hidden = true;
    window.__shares = [];
    Object.defineProperty(navigator, 'share', {
      configurable: true,
      value: (data) => {
        window.__shares.push(data);
        return Promise.reject(new DOMException('closed', window.__shareFailure || 'AbortError'));
      },
    });
  });
  assert.equal(await share('https://menu.example/a'), false);
  assert.equal(await toastOf(page), null);
  // Any other failure of the share sheet copies instead.
  await page.evaluate(() => { window.__shareFailure = 'NotAllowedError'; });
  assert.equal(await share('https://menu.example/b'), true);
  assert.equal(await clip(), 'https://menu.example/b');
  assert.deepEqual(await page.evaluate(() => window.__shares), [
    { title: 'كافيه النيل', url: 'https://menu.example/a' },
    { title: 'كافيه النيل', url: 'https://menu.example/b' },
  ]);

  assert.equal(await copyPlace('T-12', 'الكود اتنسخ'), true);
  assert.deepEqual([await clip(), await toastOf(page)], ['T-12', { text: 'الكود اتنسخ', kind: 'success' }]);
  await page.evaluate(() => Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.reject(new Error('denied')) } }));
  assert.equal(await copyPlace('T-12'), false);
  assert.deepEqual(await toastOf(page), { text: 'اختار النص الظاهر وانسخه من الشاشة', kind: 'info' });
  assert.equal(await copyLink('https://menu.example/c'), false);
  assert.deepEqual(await toastOf(page), { text: 'النسخ ما تمّش. اختار اللينك وانسخه من الشاشة.', kind: 'warning' });
  assert.deepEqual(page.errors, []);
});
