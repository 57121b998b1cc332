// Update checks of the real host against the stand-in's update endpoint
// (the build's service origin): null while nothing newer is
// published, the update record once a newer release is, and a release signed
// by any key but the built-in one is refused before it is even downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BINARY, startDesktop } from '../support/desktop.mjs';
import { startServiceForWindow } from '../support/desktop-page.mjs';

const PLATFORM = `linux-${{ x64: 'x86_64', arm64: 'aarch64' }[process.arch] || process.arch}`;
const FILE = `zellamo-desktop-${PLATFORM}`;

let service;
let app;
let keys;

// A release signed by a key pair made here, with the version in the trusted comment.
function signedRelease(version) {
  const file = join(keys, FILE);
  writeFileSync(file, `new program ${version}\n`.repeat(1000));
  execFileSync('minisign', ['-S', '-s', join(keys, 'test.key'), '-m', file, '-t', `version:${version} file:${FILE}`, '-x', `${file}.minisig`], { stdio: 'ignore' });
  return { bytes: readFileSync(file), signature: readFileSync(`${file}.minisig`, 'utf8') };
}

function publish(version, release) {
  service.store.desktopUpdate = {
    manifest: {
      version,
      notes: 'طباعة أسرع للإيصالات',
      date: '2026-02-01T09:00:00Z',
      platforms: { [PLATFORM]: { url: `${service.url}/app/download/desktop/files/${FILE}`, signature: release.signature } },
    },
    files: { [FILE]: release.bytes.toString('base64') },
  };
}

const sha256 = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

before(async () => {
  keys = mkdtempSync(join(tmpdir(), 'zl-update-keys-'));
  execFileSync('minisign', ['-G', '-W', '-p', join(keys, 'test.pub'), '-s', join(keys, 'test.key')], { stdio: 'ignore' });
  service = await startServiceForWindow();
  app = await startDesktop();
});

after(async () => {
  await app?.stop();
  await service?.close();
  if (keys) rmSync(keys, { recursive: true, force: true });
});

test('updater_check answers null while the published version is the running one', async () => {
  assert.deepEqual(await app.invoke('updater_check', {}), { ok: true, value: null });
  publish('0.9.0', signedRelease('0.9.0'));
  assert.deepEqual(await app.invoke('updater_check', {}), { ok: true, value: null });
  assert.ok(service.log.some((e) => e.path === '/app/download/desktop/latest.json'), 'the host asked the endpoint');
});

test('updater_check answers the update record for a newer release', async () => {
  publish('1.1.0', signedRelease('1.1.0'));
  const answer = await app.invoke('updater_check', {});
  assert.equal(answer.ok, true, answer.error);
  const { rid, ...record } = answer.value;
  assert.deepEqual(record, {
    available: true,
    version: '1.1.0',
    body: 'طباعة أسرع للإيصالات',
    currentVersion: '1.0.0',
    date: '2026-02-01T09:00:00Z',
  });
  assert.equal(typeof rid, 'number');
});

test('a release signed by another key is refused and the program is left as it was', async () => {
  publish('1.2.0', signedRelease('1.2.0'));
  const before = sha256(BINARY);
  const check = await app.invoke('updater_check', {});
  assert.equal(check.ok, true, check.error);
  const install = await app.invoke('updater_download_and_install', { rid: check.value.rid });
  assert.equal(install.ok, false);
  assert.match(install.error, /مفتاح/);
  assert.equal(sha256(BINARY), before);
  assert.ok(!service.log.some((e) => e.path.startsWith('/app/download/desktop/files/')), 'nothing was downloaded');
  assert.ok(app.hostPid(), 'the program is still running');
});
