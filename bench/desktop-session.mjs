// Benchmarks of the real desktop window run inside a desktop session of their own (Xvfb and a
// private D-Bus, scripts/with-desktop-session): `run` starts the bench file again there with
// --measure, and that run prints its rows as one JSON line for this one to read back.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');

// file: the bench file's own path (fileURLToPath(import.meta.url)); measure: () => rows.
export function desktopBench(file, measure, { timeout = 300_000 } = {}) {
  if (process.argv[1] === file && process.argv[2] === '--measure') {
    measure().then((rows) => console.log(JSON.stringify(rows)), (err) => {
      console.error(err);
      process.exitCode = 1;
    });
  }
  return async function run() {
    if (process.env.ZL_IN_DESKTOP_SESSION === '1') return measure();
    if (!existsSync(join(ROOT, 'build', 'src', 'zellamo-desktop'))) throw new Error('build/src/zellamo-desktop is missing: run bash scripts/build');
    const child = spawnSync(join(ROOT, 'scripts', 'with-desktop-session'), [process.execPath, file, '--measure'], {
      cwd: ROOT, encoding: 'utf8', timeout,
    });
    const line = String(child.stdout || '').trim().split('\n').filter((l) => l.startsWith('[')).pop();
    if (!line) throw new Error(`the desktop run gave no figures: ${String(child.stderr || '').trim().slice(-400)}`);
    return JSON.parse(line);
  };
}
