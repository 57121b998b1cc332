// The coworking floor's pure rules: the session charge to the piastre (quarter hours from
// their first second, first-hour price, cap once, discount clamped, one rounding), the clock
// measured from arrival across midnight and the clock changes, space states, the change,
// booking times, member phones and the printed pages over hostile names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  liveCharges, spaceState, spaceFilterOf, priceLine, changeDue, bookingTimeError, memberPhone, coworkingReceiptHtml, coworkingReportHtml, reportCsvRows, duration,
} from '../../dist/js/pages/place/coworking-data.js';
import { billTime } from '../../dev-service/routes/coworking.js';

const session = (over = {}) => ({ first_hour_rate: 0, hourly_rate: 30, daily_cap: 0, discount_pct: 0, membership_id: 0, extras_amount: 0, ...over });

test('the time charge to the piastre, as the page shows it and the stand-in bills it', () => {
  const cases = [
    ['0 s costs nothing', {}, 0, 0],
    ['1 s is one quarter hour', {}, 1, 7.5],
    ['1 s with a first-hour price is that price', { first_hour_rate: 40 }, 1, 40],
    ['10 min is one quarter', {}, 600, 7.5],
    ['61 min is five quarters', {}, 61 * 60, 37.5],
    ['60 min 30 s is five quarters', {}, 3630, 37.5],
    ['61 min at 35 with 30 % off', { hourly_rate: 35, discount_pct: 30 }, 61 * 60, 30.63],
    ['300 min capped at 120 then 50 % off', { daily_cap: 120, discount_pct: 50 }, 300 * 60, 60],
    ['first hour 40: 20 min', { first_hour_rate: 40 }, 20 * 60, 40],
    ['first hour 40: 75 min', { first_hour_rate: 40 }, 75 * 60, 47.5],
    ['first hour 40: 75 min with 10 % off', { first_hour_rate: 40, discount_pct: 10 }, 75 * 60, 42.75],
    ['31 min at 10.10', { hourly_rate: 10.1 }, 31 * 60, 7.58],
    ['150 % is 100 %', { discount_pct: 150 }, 3600, 0],
    ['a negative discount is none', { discount_pct: -20 }, 3600, 30],
    ['a membership pays no time', { membership_id: 3 }, 7200, 0],
    ['no cap: 10 h at 100', { hourly_rate: 100 }, 36000, 1000],
  ];
  for (const [name, over, sec, want] of cases) {
    assert.equal(liveCharges(session(over), { elapsed: sec }).time, want, name);
    assert.equal(billTime(session(over), sec) / 100, want, `stand-in: ${name}`);
  }
});

test('the total adds the extras; a membership keeps its extras', () => {
  const r = liveCharges(session({ membership_id: 2, extras_amount: 25.5 }), { elapsed: 5000 });
  assert.deepEqual([r.time, r.total], [0, 25.5]);
  assert.equal(liveCharges(session({ extras_amount: '12.25', discount_pct: 30 }), { elapsed: 61 * 60 }).total, 37.5 * 0.7 + 12.25);
});

test('the clock runs from arrival, past midnight and across the clock changes', () => {
  // Both read in Africa/Cairo wall times; only the instants between arrival and now count.
  const cases = [
    // 10 March 2026 20:00, six hours later (02:00 the next day): 180 capped at 120.
    ['past midnight', '2026-03-10T20:00:00+02:00', 6 * 3600, 120, '06:00:00'],
    // 29 October 2026 23:30 summer time; the clocks go back at midnight, so two real hours
    // end at 00:30 winter time, one wall hour later.
    ['the repeated hour', '2026-10-29T23:30:00+03:00', 2 * 3600, 60, '02:00:00'],
    // 24 April 2026: 00:00 jumps to 01:00; 23:30 + 1 h real is 01:30 on the wall.
    ['the lost hour', '2026-04-23T23:30:00+02:00', 3600, 30, '01:00:00'],
  ];
  for (const [name, start, sec, want, clock] of cases) {
    const readAt = Date.parse(start) + 600_000;
    const s = session({ daily_cap: 120, elapsed_sec: 600 });
    const r = liveCharges(s, { readAt, now: Date.parse(start) + sec * 1000 });
    assert.equal(r.time, want, name);
    assert.equal(r.clock, clock, name);
  }
  assert.equal(duration(90061), '25:01:01');
});

test('space states, filters and the price line', () => {
  const today = '2026-03-10';
  const bookings = [
    { space_id: 2, status: 'confirmed', booking_date: today },
    { space_id: 3, status: 'cancelled', booking_date: today },
    { space_id: 4, status: 'pending', booking_date: '2026-03-11' },
  ];
  const cases = [
    [{ id: 1, active_session: { checkout_requested: false } }, 'busy', 'busy'],
    [{ id: 1, active_session: { checkout_requested: true } }, 'call', 'busy'],
    [{ id: 2 }, 'call', 'booked'],
    [{ id: 3 }, 'free', 'free'],
    [{ id: 4 }, 'free', 'free'],
  ];
  for (const [space, st, filter] of cases) {
    assert.equal(spaceState(space, bookings, today), st, JSON.stringify(space));
    assert.equal(spaceFilterOf(space, bookings, today), filter, JSON.stringify(space));
  }
  assert.equal(priceLine({ space_type: 'private', capacity: 4, first_hour_rate: 40, hourly_rate: 30, daily_cap: 250 }), 'مكتب خاص · 4 فرد · 40 ج أول ساعة · 30 ج / ساعة · 250 ج لليوم');
  assert.equal(priceLine({ space_type: 'odd', capacity: 0, hourly_rate: 30 }), 'مساحة مشتركة · 1 فرد · 30 ج / ساعة');
});

test('the change, booking times and member phones', () => {
  assert.equal(changeDue(4550, '50', 'cash'), 450);
  assert.equal(changeDue(4550, '40', 'cash'), 0, 'no change below the total');
  assert.equal(changeDue(4550, '100', 'online'), 0);
  assert.equal(bookingTimeError('14:00', '16:00'), '');
  assert.equal(bookingTimeError('16:00', '14:00'), 'وقت النهاية لازم يكون بعد البداية');
  assert.equal(bookingTimeError('14:00', '14:00'), 'وقت النهاية لازم يكون بعد البداية');
  assert.equal(memberPhone('٠١٠١٢٣٤٥٦٧٨'), '01012345678');
  assert.equal(memberPhone('0101 234 5678'), '01012345678');
  assert.equal(memberPhone('٠١٠١٢٣'), '');
});

test('the receipt and the report keep hostile names as text', () => {
  const evil = '<img src=x onerror="__zlXss(1)">';
  const html = coworkingReceiptHtml({
    spaceName: `${evil}space`, venueName: `${evil}venue`, printedAt: new Date(2026, 2, 10, 20, 5),
    session: { id: 7, guest_name: `${evil}guest`, guest_phone: `${evil}phone`, discount_pct: 10, extras: [{ qty: 2, name: `${evil}tea`, price: 12.5 }] },
    answer: { time_amount: 27, total_amount: 52, used_hours: 1.25 },
  });
  assert.ok(!html.includes('<img'), 'no live markup');
  for (const part of ['space', 'venue', 'guest', 'phone', 'tea']) assert.ok(html.includes(`&lt;img src=x onerror=&quot;__zlXss(1)&quot;&gt;${part}`), part);
  assert.match(html, /فاتورة جلسة #7/);
  assert.match(html, /2026-03-10 20:05/);
  assert.match(html, /1\.25 ساعة \(خصم 10%\)/);
  assert.match(html, /25\.00 ج/);
  assert.match(html, /52\.00 ج\.م/);
  const report = { days: 7, summary: { total_revenue: 10, sessions_count: 1, avg_session_hours: 1.5, bookings_count: 2 }, daily: [{ day: '2026-03-09', sessions: 1, revenue: 10 }, { day: `${evil}d`, sessions: 1, revenue: 1 }], top_spaces: [{ name: `${evil}top`, sessions: 1, revenue: 10 }] };
  const page = coworkingReportHtml(report, { venueName: `${evil}v`, printedAt: new Date(2026, 2, 10) });
  assert.ok(!page.includes('<img'));
  assert.match(page, /الفترة: آخر 7 يوم · تاريخ التقرير: 2026-03-10/);
  assert.deepEqual(reportCsvRows({ daily: [{ day: '2026-03-09', sessions: 2, revenue: 45.5 }, { day: '2026-03-08', sessions: 1, revenue: 30 }] }), [
    ['التاريخ', 'عدد الجلسات', 'الإيراد (ج.م)'], ['2026-03-08', '1', '30.00'], ['2026-03-09', '2', '45.50'],
  ]);
});
