// The entry document fetches the first screen's modules early. The list is written by hand,
// so it is checked against the modules' own static imports: a module the screen imports but
// the list misses is fetched late again, and one it no longer imports is loaded for nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join, dirname, relative } from 'node:path';
import vm from 'node:vm';
import { DIST } from '../support/browser.mjs';

const RELEASE = '?v=112';

const IMPORT_FROM = /^\s*(?:import|export)\s+(?:[\w*${}\s,]+?\s+from\s+)?(['"])([^'"]+)\1/gm;

// Every module `entry` loads before it runs (static imports, followed), as dist/ paths.
function staticGraph(entry, seen = new Set()) {
  if (seen.has(entry)) return seen;
  seen.add(entry);
  const source = readFileSync(join(DIST, entry), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  for (const m of source.matchAll(IMPORT_FROM)) {
    staticGraph(relative(DIST, join(dirname(join(DIST, entry)), m[2].split('?')[0])), seen);
  }
  return seen;
}

// Runs the entry document's inline scripts against a small document and answers the
// addresses it asked to preload.
function preloads(token) {
  const html = readFileSync(join(DIST, 'index.html'), 'utf8');
  const links = [];
  const context = {
    localStorage: { getItem: (key) => (key === 'zl_saas_token' ? token : null) },
    document: {
      documentElement: { setAttribute() {} },
      createElement: () => ({}),
      head: { appendChild: (el) => links.push(el) },
    },
  };
  context.window = context;
  vm.createContext(context);
  for (const [, attrs, code] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
    if (!/\bsrc=|type="module"/.test(attrs)) vm.runInContext(code, context);
  }
  return links.filter((l) => l.rel === 'modulepreload').map((l) => l.href);
}

test('each first screen preloads exactly the modules its entry modules import', () => {
  const cases = [
    { who: 'a new user (sign-in)', token: null, entries: ['js/main.js', 'js/pages/auth.js'] },
    { who: 'a signed-in user (shell and Today)', token: 'tok', entries: ['js/main.js', 'js/shell2.js', 'js/pages/today.js'] },
  ];
  for (const { who, token, entries } of cases) {
    const hrefs = preloads(token);
    for (const href of hrefs) assert.ok(href.endsWith(RELEASE), `${who}: ${href} lacks ${RELEASE}`);
    const files = hrefs.map((h) => h.slice(0, -RELEASE.length));
    for (const f of files) assert.ok(existsSync(join(DIST, f)), `${who}: ${f} does not exist`);
    const needed = new Set(entries.flatMap((e) => [...staticGraph(e)]));
    needed.delete('js/main.js'); // the entry document loads it itself
    assert.deepEqual([...new Set(files)].sort(), [...needed].sort(), who);
  }
});
