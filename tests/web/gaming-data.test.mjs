// The gaming lounge's pure rules in piastres: the reader, the live estimate, checkout with
// minimum, step and discount, credit splits, the start estimate and bounds, durations in
// words, the clock, the alerts and the receipt over hostile names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  toPiastres, computeLiveSession, estimateCheckout, tabSplit, startEstimate, startMinutes, formatDurationAr, dueAlert, alertMessage,
  gamingReceiptHtml, itemSubtotal, stationStep, sessionMode, sessionPlannedMin,
} from '../../dist/js/pages/place/gaming-data.js?v=112';
import { HOSTILE } from '../../dev-service/lib/hostile.js';

const READ = 1_000_000;
const at = (sec) => READ + sec * 1000;

test('amounts are read as the decimal they print as, halves up, unreadable as 0', () => {
  const cases = [
    [1.005, 101], ['1.005', 101], [0.1 + 0.2, 30], [29.06, 2906], ['١٢٫٥', 1250], ['1e2', 10000], [1e-7, 0], ['2.5E1', 2500],
    ['-1.005', -100], ['', 0], ['abc', 0], [null, 0], [undefined, 0], [NaN, 0], [Infinity, 0], ['1,250.5', 125050], ['.5', 50], [{}, 0],
  ];
  for (const [input, want] of cases) assert.equal(toPiastres(input), want, `toPiastres(${JSON.stringify(input)})`);
});

test('live estimate: rates, minimum, pauses and exact time cost', () => {
  const cases = [
    // [what, station, session, seconds after the read, play piastres]
    ['multi with rate_multi 0 ticks at single', { rate_single: 50, rate_multi: 0 }, { mode: 'multi', elapsed_sec: 0, live_play_cost: 0 }, 36, 50],
    ['older play_mode multi with a missing multi rate', { rate_single: 50 }, { play_mode: 'multi', elapsed_sec: 0 }, 36, 50],
    ['minimum 15 after 10 s', { rate_single: 50, min_charge: 15 }, { elapsed_sec: 0, live_play_cost: 0 }, 10, 1500],
    ['minimum not charged at 0 s', { rate_single: 50, min_charge: 15 }, { elapsed_sec: 0, live_play_cost: 0 }, 0, 0],
    ['paused stays still', { rate_single: 50 }, { status: 'paused', elapsed_sec: 600, live_play_cost: 1.39 }, 600, 139],
    ['29.06 + 9 s at 10', { rate_single: 10 }, { elapsed_sec: 100, live_play_cost: 29.06 }, 9, 2909],
    ['a clock behind the read is 0 s', { rate_single: 10 }, { elapsed_sec: 0, live_play_cost: 2 }, -50, 200],
    ['negative service cost is floored at 0', { rate_single: 0 }, { elapsed_sec: 0, live_play_cost: -5 }, 5, 0],
  ];
  for (const [what, station, session, sec, play] of cases) {
    const live = computeLiveSession(station, session, READ, at(sec));
    assert.equal(live.play, play, what);
  }
  const withItems = computeLiveSession({ rate_single: 10 }, { elapsed_sec: 60, live_play_cost: 1, items_total: 20.105 }, READ, READ);
  assert.deepEqual([withItems.canteen, withItems.grand], [2011, 2111]);
});

test('checkout: step, older step field, minimum and discount', () => {
  const play = (cost, station, discount = 0, items = 0) => estimateCheckout({ rate_single: 10, ...station }, { elapsed_sec: 60, live_play_cost: cost, items_total: items }, READ, READ, discount);
  const cases = [
    ['step 5 keeps 30.00', play(30, { round_step: 5 }).play, 3000],
    ['step 5 on 30.01', play(30.01, { round_step: 5 }).play, 3500],
    ['step 5 on 31.20', play(31.2, { round_step: 5 }).play, 3500],
    ['step 1 keeps 31.20', play(31.2, { round_step: 1 }).play, 3120],
    ['step 10 on 30.01', play(30.01, { round_step: 10 }).play, 4000],
    ['only round_step_min 10', play(30.01, { round_step_min: 10 }).play, 4000],
    ['no step at all is 5', play(30.01, {}).play, 3500],
    ['minimum 15 at step 10', estimateCheckout({ rate_single: 50, min_charge: 15, round_step: 10 }, { elapsed_sec: 0, live_play_cost: 0 }, READ, at(10)).play, 2000],
    ['discount 500 on 35 + 20', play(35, { round_step: 5 }, 500, 20).final, 0],
    ['discount −5 on 35 + 20', play(35, { round_step: 5 }, -5, 20).final, 5500],
    ['discount −5 is sent as 0', play(35, { round_step: 5 }, -5, 20).discount, 0],
  ];
  for (const [what, got, want] of cases) assert.equal(got, want, what);
  // 34.98 + 9 s at 10 is 35.01, so step 5 bills 40; a float sum would land on 35 exactly.
  const near = estimateCheckout({ rate_single: 10, round_step: 5 }, { elapsed_sec: 100, live_play_cost: 34.98 }, READ, at(9), 0);
  assert.equal(near.play, 4000);
  assert.equal(stationStep({ round_step: 'x', round_step_min: 10 }), 10);
});

test('a credit checkout pays what was typed within 0…final and defers the rest', () => {
  const cases = [['30', { paid: 3000, deferred: 7000 }], ['130', { paid: 10000, deferred: 0 }], ['', { paid: 0, deferred: 10000 }], ['-20', { paid: 0, deferred: 10000 }], ['٣٠', { paid: 3000, deferred: 7000 }]];
  for (const [typed, want] of cases) assert.deepEqual(tabSplit(10000, typed), want, `paid ${typed}`);
});

test('start sheet: estimate and booked minutes within 10…1440', () => {
  assert.equal(startEstimate(90, 7500), 11250);
  assert.equal(startEstimate(30, 2001), 1001);
  const bounds = [[0, 5, 10], [24, 59, 1440], [1, 30, 90], ['2.9', '15.7', 135], [-3, 70, 59], ['x', '', 10], ['١', '٠', 60]];
  for (const [h, m, want] of bounds) assert.equal(startMinutes(h, m), want, `${h} h ${m} m`);
});

test('durations in words', () => {
  const cases = [[0, '0 د'], [59, '59 ث'], [89, '1 د'], [90, '2 د'], [3570, '1 س'], [3660, '1 س 1 د'], [5400, '1 س 30 د'], [-5, '0 د']];
  for (const [s, want] of cases) assert.equal(formatDurationAr(s), want, `${s} s`);
});

test('the clock: remaining, overtime with a plus, open sessions past a day', () => {
  const timed = { session_kind: 'timed', planned_minutes: 60, elapsed_sec: 0, live_play_cost: 0 };
  const cases = [
    [timed, 3300, '00:05:00', false], [timed, 3600, '00:00:00', true], [timed, 3601, '+00:00:01', true],
    [{ session_kind: 'open', elapsed_sec: 0 }, 90000, '25:00:00', false],
    [{ session_kind: 'timed', booked_minutes: 60, elapsed_sec: 0 }, 3601, '+00:00:01', true],
  ];
  for (const [session, sec, clock, up] of cases) {
    const live = computeLiveSession({ rate_single: 10 }, session, READ, at(sec));
    assert.deepEqual([live.clock, live.timeUp], [clock, up], `${sec} s`);
  }
  assert.equal(sessionMode({ play_mode: 'multi' }), 'multi');
  assert.equal(sessionPlannedMin({ booked_minutes: 90 }), 90);
});

test('alerts: warn once at five minutes, end once at time up, none while paused', () => {
  const session = { id: 7, session_kind: 'timed', planned_minutes: 60, elapsed_sec: 0 };
  const run = (mount, seconds) => seconds.map((s) => dueAlert(session, computeLiveSession({ rate_single: 50 }, session, READ, at(s)), mount.warned, mount.ended));
  const fresh = () => ({ warned: new Set(), ended: new Set() });
  assert.deepEqual(run(fresh(), [3200, 3299, 3300, 3301, 3599, 3600, 3601, 4000]), [null, null, 'warn', null, null, 'end', null, null]);
  // A mount that starts past the end only ends.
  assert.deepEqual(run(fresh(), [3700, 3701]), ['end', null]);
  const paused = { ...session, status: 'paused', elapsed_sec: 3400 };
  const m = fresh();
  assert.equal(dueAlert(paused, computeLiveSession({ rate_single: 50 }, paused, READ, at(0)), m.warned, m.ended), null);
  // An extension books other minutes and arms the alerts again.
  const mount = fresh();
  run(mount, [3300, 3600]);
  const longer = { ...session, planned_minutes: 90 };
  assert.equal(dueAlert(longer, computeLiveSession({ rate_single: 50 }, longer, READ, at(5100)), mount.warned, mount.ended), 'warn');
  const live = computeLiveSession({ rate_single: 50 }, session, READ, at(3361));
  assert.deepEqual(alertMessage('warn', 'جهاز 1', live), { title: 'تنبيه وقت — جهاز 1', body: 'باقي 4 دقايق على انتهاء وقت جهاز 1' });
  assert.equal(alertMessage('end', 'جهاز 1', computeLiveSession({ rate_single: 50 }, session, READ, at(3600))).body, 'انتهى الوقت المحدد لجهاز جهاز 1 (50 ج)');
});

test('canteen lines: the service total, else quantity × price', () => {
  assert.equal(itemSubtotal({ total_price: 30, qty: 2, unit_price: 99 }), 3000);
  assert.equal(itemSubtotal({ subtotal: '12.5' }), 1250);
  assert.equal(itemSubtotal({ qty: 3, unit_price: 0.1 }), 30);
});

test('the receipt escapes every service text and keeps the rasteriser classes', () => {
  const receipt = {
    session_id: HOSTILE[1], station_name: HOSTILE[0], customer_name: HOSTILE[2], duration_sec: 3700, play_cost: 35, items_total: 20, discount: 5,
    final_total: 50, payment_method: HOSTILE[3], segments: [{ mode: 'multi', sec: 1800, cost: 22.5 }, { mode: HOSTILE[4], sec: 1900, cost: 12.5 }],
    items: [{ qty: 2, item_name: HOSTILE[5], total_price: 20 }],
  };
  const html = gamingReceiptHtml(receipt, { venueName: HOSTILE[6], printedAt: new Date(2026, 0, 2, 9, 5) });
  const body = html.slice(html.indexOf('<body>'), html.lastIndexOf('<script>'));
  assert.ok(!/<(img|svg|iframe|a|details|style|script)\b/i.test(body), 'no markup from service text');
  for (const cls of ['n-r-c', 'n-r-st', 'n-r-rule', 'n-r-b', 'n-r-row', 'n-r-tot', 'n-r-num', 'n-r-ft']) assert.ok(body.includes(`class="${cls}`) || body.includes(` ${cls}"`), cls);
  assert.match(body, /مالتي \(30 د\)/);
  assert.match(body, /سنجل \(32 د\)/);
  assert.match(body, /-5 ج\.م/);
  assert.match(body, /الدفع:<\/b> كاش/);
  assert.match(body, /2026-01-02 09:05/);
  assert.match(html, /<title>إيصال #&quot;&gt;&lt;script&gt;/);
  // Without segments one line carries the whole play time; without a venue the lounge's name.
  const plain = gamingReceiptHtml({ session_id: 3, duration_sec: 59, play_cost: 10, final_total: 10 }, {});
  assert.match(plain, /مدة اللعب \(59 ث\)/);
  assert.match(plain, /<h2>صالة الجيمينج<\/h2>/);
  assert.ok(!plain.includes('طلبات الكانتين'));
});
