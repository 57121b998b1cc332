// The hostile sweep: visits routes signed in as a seed account whose every
// text tries to inject markup (dev-service/lib/hostile.js) and fails when any
// injected script ran or markup from service data reached the DOM as live
// attributes.
//
// Page issues add their routes as files under tests/support/hostile-routes/,
// each exporting `routes`: a list of hash texts ('cards/stock') or objects
// { hash, username?, query?, prepare?, act? }: `prepare(page)` runs before the
// app loads (routes, init scripts), `act(page)` after, to open the sheets and
// menus worth sweeping. tests/pages/hostile-sweep.test.mjs runs them all.
import { readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { newPage } from './browser.mjs';
import { signIn } from './service.mjs';

const ROUTES_DIR = join(dirname(fileURLToPath(import.meta.url)), 'hostile-routes');

// Runs in the page before any app script: records every injected call.
function watchInjections() {
  window.__zlXssHits = [];
  window.__zlXss = (tag) => window.__zlXssHits.push(String(tag));
}

// Everything in the live DOM that could only have come from service text
// taken as markup. Hostile texts all carry the marker "__zlXss": shown as
// text (or inside a quoted attribute value) they are harmless; inside a
// style, a frame document, a script or a style sheet they are findings. Inline handlers and script URLs are findings
// whatever their source (the app itself uses neither).
function findInjected() {
  const found = [];
  const MARK = '__zlxss';
  const describe = (el) => `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}`;
  for (const el of document.querySelectorAll('*')) {
    for (const attr of el.attributes) {
      const name = attr.name.toLowerCase();
      const value = attr.value.trim().toLowerCase();
      const show = `${describe(el)} has ${name}="${attr.value.slice(0, 60)}"`;
      if (name.startsWith('on')) found.push(show);
      else if (/^(javascript|vbscript|data:text\/html)/.test(value.replace(/[\s\u0000-\u001f]/g, ''))) found.push(show);
      else if ((name === 'style' || name === 'srcdoc') && value.includes(MARK)) found.push(show);
    }
    if ((el.tagName === 'SCRIPT' || el.tagName === 'STYLE') && el.textContent.toLowerCase().includes(MARK)) {
      found.push(`${describe(el)} element made from service text`);
    }
  }
  return found;
}

export function normaliseRoute(route) {
  return typeof route === 'string' ? { hash: route } : route;
}

// Loads every route list under tests/support/hostile-routes/.
export async function collectHostileRoutes() {
  const names = readdirSync(ROUTES_DIR).filter((n) => n.endsWith('.mjs')).sort();
  const all = [];
  for (const name of names) {
    const mod = await import(pathToFileURL(join(ROUTES_DIR, name)).href);
    for (const route of mod.routes || []) all.push({ source: name, ...normaliseRoute(route) });
  }
  return all;
}

// Visits each route; answers a list of findings, empty when the page is clean.
export async function sweepHostile(browser, routes, { username = 'hostile', service, settle = 300 } = {}) {
  const findings = [];
  for (const raw of routes) {
    const route = normaliseRoute(raw);
    const page = await newPage(browser);
    const dialogs = [];
    page.on('dialog', (d) => {
      dialogs.push(d.message());
      d.dismiss().catch(() => {});
    });
    try {
      await page.addInitScript(watchInjections);
      if (route.prepare) await route.prepare(page);
      await signIn(page, route.username || username, { hash: route.hash, query: route.query, service });
      if (route.act) await route.act(page);
      await page.waitForTimeout(settle);
      const where = `${route.username || username} #${route.hash || ''}${route.source ? ` (${route.source})` : ''}`;
      const hits = await page.evaluate(() => window.__zlXssHits || []);
      for (const hit of hits) findings.push(`${where}: injected script ran (${hit})`);
      for (const msg of dialogs) findings.push(`${where}: a dialog opened: ${msg.slice(0, 60)}`);
      for (const item of await page.evaluate(findInjected)) findings.push(`${where}: ${item}`);
      for (const err of page.errors) findings.push(`${where}: page error: ${err.message}`);
    } finally {
      await page.context().close();
    }
  }
  return findings;
}
