// A router backup downloaded in the real desktop window, signed in as the café against the
// stand-in: the file lands in the user's XDG Downloads folder with the service's bytes, under its
// own name, and a backup whose stored name climbs out of the folder ("../../evil.rsc") is saved
// under the fixed name instead, with nothing written outside Downloads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktop, makeUserDirs, waitFor } from '../support/desktop.mjs';
import { click, bridgeToast, startServiceForWindow, signInWindow } from '../support/desktop-page.mjs';

const QUIET = { MESA_SHADER_CACHE_DISABLE: 'true' };
let svc;
let app;
let dirs;
let token;

before(async () => {
  svc = await startServiceForWindow();
  dirs = makeUserDirs('zl-router-backup-');
  app = await startDesktop({ dirs, env: QUIET });
  token = await signInWindow(app, svc, 'cafe', { hash: 'router/status' });
  await waitFor(() => app.exec('return document.querySelectorAll(".n-view [data-zl-backups] [data-n-action=\\"guard-download\\"]").length > 0'), { timeout: 30000, what: 'the backups list' });
});
after(async () => {
  await app?.stop();
  await svc?.close();
});

async function backups() {
  const res = await fetch(`${svc.url}/api/v1/my/routers/1/backups`, { headers: { authorization: `Bearer ${token}` } });
  assert.equal(res.status, 200);
  return (await res.json()).backups;
}

async function bytesOf(backup) {
  const res = await fetch(`${svc.url}/api/v1/my/routers/1/backups/${backup.id}/download`, { headers: { authorization: `Bearer ${token}` } });
  assert.equal(res.status, 200);
  return Buffer.from(await res.arrayBuffer());
}

async function download(backup) {
  await app.exec('document.querySelector(arguments[0]).scrollIntoView({ block: "center" }); return true;', `.n-view [data-n-action="guard-download"][data-n-id="${backup.id}"]`);
  await click(app, `.n-view [data-n-action="guard-download"][data-n-id="${backup.id}"]`);
}

test('a downloaded backup lands in Downloads with the same bytes; a climbing name is saved under the fixed one', async () => {
  const list = await backups();
  const cases = [
    [list.find((b) => b.backup_name === 'weekly-3.rsc'), 'weekly-3.rsc'],
    [list.find((b) => b.backup_name === '../../evil.rsc'), 'router-backup.rsc'],
  ];
  for (const [backup, saved] of cases) {
    assert.ok(backup, `the seed has the backup saved as ${saved}`);
    const expected = await bytesOf(backup);
    assert.ok(expected.length > 0);
    await download(backup);
    const file = join(dirs.downloads, saved);
    await waitFor(() => existsSync(file) && readFileSync(file).length === expected.length, { timeout: 30000, what: `${saved} in Downloads` });
    assert.ok(readFileSync(file).equals(expected), `${saved}: the same bytes`);
    await waitFor(async () => (await bridgeToast(app))?.text === `الملف اتحفظ في التنزيلات باسم ${saved}`, { timeout: 10000, what: `the toast for ${saved}` });
  }
  assert.deepEqual(readdirSync(dirs.downloads).sort(), ['router-backup.rsc', 'weekly-3.rsc'], 'nothing else was written in Downloads');
  assert.equal(existsSync(join(dirs.root, 'evil.rsc')), false);
  assert.equal(existsSync(join(dirs.home, 'evil.rsc')), false);
  await app.screenshot('desktop-router-backup-saved');
});
