// The dashboard's seven local dates, on both sides: the stand-in's summary in
// the venue's time zone on its clock, and the page's series in the machine's
// own zone, across month ends and where UTC is already on the next day.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lastLocalDates, zoneDate } from '../../dev-service/routes/today.js';
import { startService } from '../support/service.mjs';

test('stand-in dates: seven local days ending on the zone\'s today', () => {
  const cases = [
    // [instant, zone, first, last]
    ['2026-03-01T02:00:00Z', 'America/New_York', '2026-02-22', '2026-02-28'], // UTC is already March
    ['2026-01-31T23:30:00Z', 'Africa/Cairo', '2026-01-26', '2026-02-01'], // Cairo is already February
    ['2028-03-02T10:00:00Z', 'UTC', '2028-02-25', '2028-03-02'], // leap February
    ['2026-01-03T05:00:00Z', 'Pacific/Kiritimati', '2025-12-28', '2026-01-03'], // across a year
    ['2026-03-10T03:30:00Z', 'America/Los_Angeles', '2026-03-03', '2026-03-09'], // daylight saving began on the 8th
  ];
  for (const [at, zone, first, last] of cases) {
    const dates = lastLocalDates(Date.parse(at), zone);
    assert.equal(dates.length, 7, `${at} ${zone}`);
    assert.equal(dates[0], first, `${at} ${zone}`);
    assert.equal(dates[6], last, `${at} ${zone}`);
    assert.equal(new Set(dates).size, 7, 'no date repeats');
    for (let i = 1; i < 7; i++) assert.equal(Date.parse(dates[i]) - Date.parse(dates[i - 1]), 86_400_000, `consecutive ${dates[i]}`);
  }
  assert.equal(zoneDate(Date.parse('2026-03-01T02:00:00Z'), 'America/New_York'), '2026-02-28');
});

// The page builds its series on this process's local clock: run it under a
// zone where UTC is already the next day, in a child so TZ is read at start.
test('page series: local dates across a month end, gaps are zero, old entries alone give zeros', async () => {
  const { spawnSync } = await import('node:child_process');
  const script = `
    const { salesSeries } = await import(${JSON.stringify(new URL('../../dist/js/pages/today.js', import.meta.url).href)});
    const now = new Date(Date.parse('2026-03-01T03:00:00Z')); // 22:00 on Feb 28 in New York
    const out = {
      full: salesSeries([{ date: '2026-02-28', total: 50 }, { date: '2026-02-22', total: 7 }, { date: '2026-03-01', total: 999 }, { date: '2026-02-25', total: '12.5' }], now),
      old: salesSeries([{ date: '2026-01-01', total: 300 }], now),
      none: salesSeries([], now),
    };
    console.log(JSON.stringify(out));
  `;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { env: { ...process.env, TZ: 'America/New_York' }, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const { full, old, none } = JSON.parse(run.stdout);
  assert.deepEqual(full.map((d) => d.date), ['2026-02-22', '2026-02-23', '2026-02-24', '2026-02-25', '2026-02-26', '2026-02-27', '2026-02-28']);
  assert.deepEqual(full.map((d) => d.total), [7, 0, 0, 12.5, 0, 0, 50], 'the UTC date of tomorrow is not today');
  assert.equal(full[6].label, 'النهارده');
  assert.deepEqual(full.map((d) => d.today), [false, false, false, false, false, false, true]);
  assert.equal(full[5].label, 'الجمعة', 'weekday names in Arabic');
  assert.deepEqual(old.map((d) => d.total), [0, 0, 0, 0, 0, 0, 0], 'entries older than a week give a week of zeros, not the empty state');
  assert.deepEqual(none, []);
});

let svc;
before(async () => { svc = await startService(); });
after(() => svc?.close());

test('GET /sales/summary: the frozen clock decides the dates; today is the live figure', async () => {
  await svc.reset({ clock: '2026-01-31T23:30:00Z' });
  const owner = svc.store.accounts.find((a) => a.username === 'cafe');
  owner.timezone = 'America/New_York';
  const token = await svc.tokenFor('cafe');
  const get = async () => (await fetch(`${svc.url}/api/v1/sales/summary`, { headers: { authorization: `Bearer ${token}` } })).json();
  let res = await get();
  assert.deepEqual(res.days.map((d) => d.date), ['2026-01-25', '2026-01-26', '2026-01-27', '2026-01-28', '2026-01-29', '2026-01-30', '2026-01-31']);
  assert.equal(res.days[6].total, 340, 'today is the stats figure');
  assert.equal(res.days[5].total, 410, 'yesterday is the newest history entry');
  assert.ok(res.growth_pct > 0);

  owner.timezone = 'Africa/Cairo';
  res = await get();
  assert.equal(res.days[6].date, '2026-02-01', 'Cairo is already in February');

  owner.timezone = '../../etc'; // not a zone: the default one, never an error
  res = await get();
  assert.equal(res.ok, true);
  assert.equal(res.time_zone, 'Africa/Cairo');

  await svc.reset({ scenario: 'no-sales' });
  assert.deepEqual((await (await fetch(`${svc.url}/api/v1/sales/summary`, { headers: { authorization: `Bearer ${await svc.tokenFor('cafe')}` } })).json()).days, []);
});
