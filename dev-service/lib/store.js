// The service's memory: one plain object of collections, refilled from the
// seed modules on every reset and, with --data, kept in a file between runs.
import { readdirSync, readFileSync, writeFileSync, renameSync, mkdirSync, unlinkSync } from 'node:fs';
import { join, dirname, basename } from 'node:path';
import { pathToFileURL } from 'node:url';

export async function loadModules(dir) {
  let names = [];
  try {
    names = readdirSync(dir).filter((n) => n.endsWith('.js')).sort();
  } catch {
    return [];
  }
  const modules = [];
  for (const name of names) {
    modules.push({ name, module: await import(pathToFileURL(join(dir, name)).href) });
  }
  return modules;
}

export function scenarioNames(seeds) {
  const names = new Set();
  for (const { module } of seeds) for (const name of Object.keys(module.scenarios || {})) names.add(name);
  return [...names].sort();
}

// Empties the store in place (every module holds the same object) and runs
// the seeds in file-name order, then the scenario's steps if one is named.
export async function seedStore(store, seeds, { scenario, now }) {
  if (scenario && !scenarioNames(seeds).includes(scenario)) {
    throw new Error(`unknown scenario: ${scenario}`);
  }
  for (const key of Object.keys(store)) delete store[key];
  store.seq = { token: 0 };
  const ctx = { now, scenario: scenario || null };
  for (const { module } of seeds) {
    if (typeof module.seed === 'function') await module.seed(store, ctx);
  }
  if (scenario) {
    for (const { module } of seeds) {
      const step = module.scenarios?.[scenario];
      if (typeof step === 'function') await step(store, ctx);
    }
  }
  return store;
}

// Maps survive the trip through JSON; everything else in the store is plain data.
function replacer(_key, value) {
  if (value instanceof Map) return { __zlMap: [...value.entries()] };
  if (value instanceof Set) return { __zlSet: [...value.values()] };
  return value;
}

function reviver(_key, value) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    if (Array.isArray(value.__zlMap)) return new Map(value.__zlMap);
    if (Array.isArray(value.__zlSet)) return new Set(value.__zlSet);
  }
  return value;
}

export function readStoreFile(file) {
  let text;
  try {
    text = readFileSync(file, 'utf8');
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
  return JSON.parse(text, reviver);
}

// Written to a temporary file beside the target and renamed over it, so a
// crash mid-write leaves the previous state whole.
export function writeStoreFile(file, store) {
  mkdirSync(dirname(file), { recursive: true });
  const tmp = join(dirname(file), `.${basename(file)}.${process.pid}.tmp`);
  try {
    writeFileSync(tmp, JSON.stringify(store, replacer));
    renameSync(tmp, file);
  } catch (err) {
    try {
      unlinkSync(tmp);
    } catch {}
    throw err;
  }
}

export function replaceStore(store, data) {
  for (const key of Object.keys(store)) delete store[key];
  Object.assign(store, data);
  store.seq ||= { token: 0 };
  return store;
}
