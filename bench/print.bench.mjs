// Host print command round trip: a 100-line receipt (576-dot raster ESC/POS,
// as the page's encoder sends it) from the call of print_thermal_job to the
// last byte at a loopback printer, set against the paper time of the receipt.
// The measuring is native (build/bench/native/print_round_trip); this reads its rows.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const name = 'print';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const PROGRAM = join(ROOT, 'build', 'bench', 'native', 'print_round_trip');

export async function run() {
  if (!existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing: run bash scripts/build first`);
  const result = spawnSync(PROGRAM, [], { encoding: 'utf8', timeout: 120_000 });
  if (result.status !== 0) throw new Error(`print_round_trip failed: ${result.stderr || result.error}`);
  return JSON.parse(result.stdout);
}
