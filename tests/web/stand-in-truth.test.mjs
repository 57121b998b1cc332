// What the stand-in tells the pages must be what the service would: reading the shift opens
// none, an owner sees the team's closed shifts, and seeded times are wall-clock text in the
// owner's zone whatever zone the machine runs in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { serviceSession } from '../support/page-session.mjs';
import { ROOT } from '../support/browser.mjs';

const session = serviceSession();

test('GET /shifts/current opens nothing; the owner sees staff shifts in the history, staff only their own', async () => {
  const store = session.svc.store;
  const cafe = store.accounts.find((a) => a.username === 'cafe');
  const cashier = store.accounts.find((a) => a.username === 'cashier');
  // Close the owner's open shift by hand: no shift is open for the owner now.
  for (const s of store.shifts) if (s.account_id === cafe.id && !s.closed_at) s.closed_at = Date.now() - 1000;
  const before = store.shifts.length;

  const owner = await session.svc.apiAs('cafe', 'GET', '/shifts/current');
  assert.equal(owner.status, 200);
  assert.equal(owner.data.current, null, 'no open shift: current is null');
  assert.equal(store.shifts.length, before, 'the read opened no shift');
  assert.equal((await session.svc.apiAs('cafe', 'GET', '/shifts/current')).data.current, null, 'a second read neither');
  const names = new Set(owner.data.history.map((h) => h.staff_name));
  assert.ok(names.has('') && names.has(cashier.staff_name), `owner history holds the owner's and the cashier's shifts: ${[...names]}`);

  const staff = await session.svc.apiAs('cashier', 'GET', '/shifts/current');
  assert.ok(staff.data.current, 'the cashier still has an open shift');
  assert.deepEqual([...new Set(staff.data.history.map((h) => h.staff_name))], [cashier.staff_name], 'staff see only their own');
});

test('seeded times are wall-clock text of the owner\'s zone, not of the machine\'s', () => {
  // The same instant, seeded on machines in three zones, reads the same in Cairo time.
  const script = `import('./dev-service/seed/20-shell.js').then((m) => process.stdout.write(m.wallClock(Date.UTC(2024, 6, 1, 21, 30, 5))))`;
  for (const tz of ['UTC', 'America/New_York', 'Asia/Tokyo']) {
    const out = spawnSync(process.execPath, ['-e', script], { cwd: ROOT, env: { ...process.env, TZ: tz }, encoding: 'utf8' });
    assert.equal(out.stdout, '2024-07-02 00:30:05', `machine zone ${tz}`);
  }
});
