// The venue toolkit's harness page and a fake service for it, on one loopback origin.
// The fake answers /api/v1/items in the service's envelope; each test queues how the next
// reads and writes behave (held until released, delay, refusal, apply-then-500, apply-then-break-off) and reads the log.
import { serveStatic } from './static-server.mjs';
import { ROOT, newPage } from './browser.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function send(res, status, body) {
  if (res.destroyed || res.writableEnded) return;
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', 'cache-control': 'no-store' });
  res.end(JSON.stringify(body));
}

function readBody(req) {
  return new Promise((resolve) => {
    let text = '';
    req.on('data', (c) => (text += c));
    req.on('end', () => resolve(text));
    req.on('error', () => resolve(text));
  });
}

export function fakeItems() {
  const fake = {
    items: [],
    nextId: 1,
    log: [],
    gets: [],
    posts: [],
    reset() {
      fake.items = [{ id: 1, name: 'شاي' }, { id: 2, name: 'قهوة' }];
      fake.nextId = 3;
      fake.log = [];
      fake.gets = [];
      fake.posts = [];
    },
    async handle(req, res) {
      const entry = { method: req.method, closed: false };
      fake.log.push(entry);
      // Closed before the answer was complete: the page gave the request up.
      res.on('close', () => {
        if (!res.writableFinished) entry.closed = true;
      });
      const text = await readBody(req);
      if (req.method === 'GET') {
        const spec = fake.gets.shift() || {};
        if (spec.hold) await spec.hold;
        if (spec.delay) await sleep(spec.delay);
        if (spec.status) return send(res, spec.status, { ok: false, error: spec.error });
        return send(res, 200, { ok: true, tag: spec.tag || 'fresh', items: fake.items });
      }
      const spec = fake.posts.shift() || {};
      if (spec.delay) await sleep(spec.delay);
      let name = '';
      try {
        name = JSON.parse(text).name;
      } catch {
        name = '';
      }
      const item = { id: fake.nextId++, name };
      fake.items.push(item);
      if (spec.kind === 'apply-then-500') return send(res, 500, { ok: false, error: 'حصلت مشكلة في السيرفر' });
      if (spec.kind === 'apply-then-break-off') {
        // The answer starts, then the connection goes. (A connection closed with no answer at
        // all makes Chromium itself send the request again on a reused connection, POST too.)
        res.writeHead(200, { 'content-type': 'application/json; charset=utf-8', 'content-length': '4096' });
        res.write('{"ok":true,');
        return setTimeout(() => res.socket?.destroy(), 5);
      }
      return send(res, 200, { ok: true, item });
    },
    count: (method) => fake.log.filter((e) => e.method === method).length,
    async until(check, ms = 10000) {
      for (const end = Date.now() + ms; !check(); await sleep(10)) {
        if (Date.now() > end) throw new Error(`fake service: condition not met in ${ms} ms`);
      }
    },
  };
  fake.reset();
  return fake;
}

export async function startHarness() {
  const fake = fakeItems();
  const server = await serveStatic(ROOT, { routes: { '/api/v1/items': (req, res) => fake.handle(req, res) } });
  return { fake, url: `${server.url}/tests/fixtures/venue-tools.html`, close: () => server.close() };
}

export async function openHarness(browser, harness, options) {
  const page = await newPage(browser, options);
  await page.goto(harness.url);
  await page.waitForFunction(() => window.vtReady === true);
  return page;
}

export const toastOf = (page) => page.evaluate(() => {
  const t = document.getElementById('toast');
  return t && !t.hidden ? { text: t.textContent, kind: t.dataset.kind } : null;
});
