// Runs every bench/*.bench.mjs (or those named on the command line) and prints one table.
// A bench module exports `name` and `async run()` returning rows:
//   { what, value, unit, against?, ratio?, note? }
import { readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
const files = readdirSync(here).filter((f) => f.endsWith('.bench.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o))).sort();

const rows = [];
for (const f of files) {
  const mod = await import(pathToFileURL(join(here, f)).href);
  process.stderr.write(`bench: ${mod.name || f}\n`);
  try {
    for (const r of await mod.run()) rows.push({ bench: mod.name || f, ...r });
  } catch (e) {
    rows.push({ bench: mod.name || f, what: 'failed to run', value: '', unit: '', note: String(e && e.message || e) });
  }
}

const fmt = (v) => (typeof v === 'number' ? (Math.abs(v) >= 100 ? v.toFixed(0) : v.toFixed(2)) : String(v ?? ''));
const table = rows.map((r) => [r.bench, r.what, `${fmt(r.value)} ${r.unit || ''}`.trim(), r.against ?? '', r.ratio != null ? fmt(r.ratio) + '×' : '', r.note ?? '']);
const head = ['bench', 'what', 'value', 'against', 'ratio', 'note'];
const widths = head.map((h, i) => Math.max(h.length, ...table.map((t) => String(t[i]).length)));
const line = (cells) => cells.map((c, i) => String(c).padEnd(widths[i])).join('  ');
console.log(line(head));
console.log(widths.map((w) => '-'.repeat(w)).join('  '));
for (const t of table) console.log(line(t));
