// One release is loaded as a whole only if every module address carries the
// same release query: the entry document's scripts, every static and
// dynamic import, and every module path written as a string under dist/js.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { DIST } from '../support/browser.mjs';

export const RELEASE = '?v=112';

function walk(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path, out);
    else if (/\.m?js$/.test(name)) out.push(path);
  }
  return out;
}

// Comments go first so that an example in a comment is not taken for code;
// strings are kept whole (a "//" inside a URL string is not a comment).
function stripComments(source) {
  return source.replace(/(['"`])(?:\\[\s\S]|(?!\1)[^\\])*\1|\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, (m) =>
    m.startsWith('/*') || m.startsWith('//') ? ' '.repeat(m.length) : m);
}

const IMPORT_FROM = /\b(?:import|export)\s+(?:[\w*${}\s,]+?\s+from\s+)?(['"])([^'"]+)\1/g;
const DYNAMIC = /\bimport\s*\(\s*([^)]*?)\s*[,)]/g;
const STRING = /(['"`])((?:\\[\s\S]|(?!\1)[^\\\n])*)\1/g;

function isLocal(spec) {
  return !/^[a-z][a-z0-9+.-]*:/i.test(spec) && !spec.startsWith('//');
}

// Answers the findings for one module's source text.
export function releaseQueryFindings(source, file = 'module') {
  const code = stripComments(source);
  const found = [];
  const checked = new Set();
  const check = (spec, how, at) => {
    if (!isLocal(spec) || checked.has(at)) return;
    checked.add(at);
    const query = spec.includes('?') ? spec.slice(spec.indexOf('?')) : '';
    if (query !== RELEASE && !(spec.includes('${') && query.startsWith(RELEASE))) found.push(`${file}: ${how} "${spec}" lacks ${RELEASE}`);
  };
  for (const m of code.matchAll(IMPORT_FROM)) check(m[2], 'import', m.index + m[0].lastIndexOf(m[1] + m[2]));
  for (const m of code.matchAll(DYNAMIC)) {
    const arg = m[1];
    const lit = /^(['"`])([\s\S]*)\1$/.exec(arg);
    if (lit) check(lit[2], 'dynamic import', m.index + m[0].indexOf(arg));
  }
  // Module paths kept in tables or built for a later import(); a service
  // worker's own address is the one exception (its address is its identity).
  for (const m of code.matchAll(STRING)) {
    const text = m[2];
    if (!/\.m?js(\?|$)/.test(text) || /\s/.test(text) || !isLocal(text)) continue;
    if (/\.register\(\s*$/.test(code.slice(Math.max(0, m.index - 40), m.index))) continue;
    if (text.endsWith('.js') && !text.includes('/') && !text.startsWith('.')) continue;
    check(text, 'module path', m.index);
  }
  return found;
}

test('the checker finds what it is meant to find', () => {
  const cases = [
    ["import { a } from './a.js?v=112';", 0],
    ["import { a } from './a.js';", 1],
    ["import './side.js?v=111';", 1],
    ["export * from '../b.js?v=112';", 0],
    ["export { x } from '../b.js';", 1],
    ["const m = await import('./pages/auth.js?v=112');", 0],
    ["const m = await import('./pages/auth.js');", 1],
    ['const m = await import(`./pages/${id}.js?v=112`);', 0],
    ['const m = await import(`./pages/${id}.js`);', 1],
    ["const PAGES = { today: './pages/today.js' };", 1],
    ["navigator.serviceWorker.register('./sw.js');", 0],
    ["const sdk = 'https://www.gstatic.com/firebasejs/10.14.1/firebase-app.js';", 0],
    ["// import { old } from './old.js';", 0],
    ["const name = 'desktop-bridge.js';", 0],
  ];
  for (const [source, count] of cases) assert.equal(releaseQueryFindings(source).length, count, source);
});

test('every module under dist/js and every import carries the release query', () => {
  const files = walk(join(DIST, 'js'));
  assert.ok(files.length > 0);
  const findings = files.flatMap((f) => releaseQueryFindings(readFileSync(f, 'utf8'), relative(DIST, f)));
  assert.deepEqual(findings, []);
});

test('the entry document loads its module and scripts with their release queries', () => {
  const html = readFileSync(join(DIST, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(scripts, ['desktop-bridge.js?v=112', 'js/main.js?v=112']);
  const styles = [...html.matchAll(/<link\b[^>]*rel="stylesheet"[^>]*href="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(styles, ['app.css?v=46', 'ui.css?v=22', 'desktop.css?v=42']);
  for (const [, spec] of html.matchAll(/<script\b[^>]*type="module"[^>]*>([\s\S]*?)<\/script>/g)) {
    assert.deepEqual(releaseQueryFindings(spec, 'index.html'), []);
  }
});
