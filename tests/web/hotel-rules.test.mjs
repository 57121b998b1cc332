// The floor's pure rules: floors, state precedence, plan placement, place-list expansion,
// the booking calendar and the body that switches the venue on; and the stand-in's venue
// model (bulk add by the same rules, codes, check-out, reservation moves, reception's list).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  floorOf, placeState, tabOf, planPages, expandPlaces, rangeSpec, switchOnBody, placeNetworks, requestsByRoom, requestsOf,
} from '../../dist/js/pages/place/hotel-data.js';
import { calendarFor } from '../../dist/js/pages/place/bookings.js';
import { expandSpec } from '../../dev-service/routes/hotel.js';
import { serviceSession } from '../support/page-session.mjs';

test('floors of places', () => {
  for (const [room, mode, floor] of [
    [{ room_code: '512' }, 'hotel', 'الدور 5'],
    [{ room_code: '1204' }, 'hotel', 'الدور 12'],
    [{ room_code: 'VIP1' }, 'hotel', 'غرف تانية'],
    [{ room_code: '12' }, 'hotel', 'غرف تانية'],
    [{ room_code: '512', floor_label: 'الجناح' }, 'hotel', 'الجناح'],
    [{ room_code: '101' }, 'restaurant', 'الصالة الرئيسية'],
  ]) assert.equal(floorOf(room, mode), floor, room.room_code);
});

test('state precedence: requests, then devices, then occupied, then free', () => {
  const two = [{ status: 'new' }, { status: 'preparing' }];
  const cases = [
    [{ online_devices: 3, active_stays: 1 }, two, 'hotel', '2 طلبات', 'call'],
    [{ online_devices: 3 }, [two[0]], 'hotel', 'فيها طلب', 'call'],
    [{ online_devices: 3, active_stays: 1 }, [], 'hotel', '3 متصل', 'busy'],
    [{ active_stays: 1 }, [], 'hotel', 'فيها نزيل', 'busy'],
    [{ active_stays: 1 }, [], 'restaurant', 'مشغولة', 'busy'],
    [{}, [], 'hotel', 'فاضية', 'free'],
  ];
  for (const [room, open, mode, label, tab] of cases) {
    const s = placeState(room, open, mode);
    assert.equal(s.label, label);
    assert.equal(tabOf(s), tab);
  }
});

test('requests match the code ignoring case, on the shown network or none', () => {
  const snap = {
    orders: [{ id: 1, room_code: 'vip1', nas_id: 31 }, { id: 2, room_code: 'VIP1', nas_id: 32 }, { id: 3, room_code: '', nas_id: 31 }],
    services: [{ id: 9, room_code: 'Vip1' }],
  };
  assert.deepEqual(requestsOf({ room_code: 'VIP1' }, requestsByRoom(snap, 31)).map((r) => r.id), [1, 9]);
});

test('plan placement: the 13th table opens plan 2 at position 0; a filtered table leaves its gap', () => {
  const tables = Array.from({ length: 13 }, (_, i) => ({ room_code: `T${i + 1}` }));
  const pages = planPages(tables);
  assert.equal(pages.length, 2);
  assert.deepEqual([pages[1][0].room.room_code, pages[1][0].position, pages[1][0].top, pages[1][0].left, pages[1][0].shape], ['T13', 0, 12, 16, 'round']);
  const gap = planPages(tables, (t) => t.room_code !== 'T2');
  assert.deepEqual(gap[0].slice(0, 2).map((s) => s.position), [0, 2]);
  assert.equal(planPages([{}, {}, {}, {}], () => true, 'square')[0][3].shape, 'square');
});

test('list expansion, on the page and in the stand-in alike', () => {
  for (const [input, count] of [['101-103، 201', 4], ['1-1000', 500], ['1-12، VIP1', 13], ['5-3', 0], ['1-400, 1-400', 500], ['A B,C', 3]]) {
    assert.equal(expandPlaces(input).length, count, input);
    assert.deepEqual(expandSpec(input), expandPlaces(input), input);
  }
  assert.deepEqual(rangeSpec('10', '5'), { error: 'اكتب رقم أكبر من البداية أو يساويه' });
  assert.deepEqual(rangeSpec('5', '10'), { spec: '5-10' });
});

test('calendarFor: window, lanes and midnight', () => {
  const res = (time) => ({ status: 'pending', reserved_date: '2026-03-10', reserved_time: time });
  const late = calendarFor([res('22:30'), res('23:00')]);
  assert.deepEqual([late.first, late.last], [900, 1440]);
  assert.equal(late.hours.at(0), '15:00');
  assert.equal(late.hours.at(-1), '24:00');
  assert.equal(late.lanes.length, 2);
  const cw = (start, end, status = 'confirmed') => ({ status, booking_date: '2026-03-10', start_time: start, end_time: end, space_name: 'غرفة الاجتماعات' });
  const day = calendarFor([cw('09:00', '11:00'), cw('10:00', '12:00')], { cowork: true });
  assert.deepEqual([day.first, day.last, day.lanes.length], [360, 900, 2]);
  const night = calendarFor([cw('22:00', '01:00')], { cowork: true });
  assert.equal(night.last, 1440);
  assert.equal(calendarFor([{ ...res('20:00'), status: 'completed' }]), null);
});

test('the switch-on body keeps the record, leaves the keys empty and drops the flags', () => {
  const body = switchOnBody({ enabled: false, sms_username: 'u', sms_has_password: true, pay_has_kashier_secret: true, hotel_code: 'X' });
  assert.equal(body.enabled, true);
  assert.equal(body.sms_username, 'u');
  assert.equal(body.hotel_code, 'X');
  for (const key of ['sms_password', 'pay_kashier_api_key', 'pay_kashier_secret_key', 'pay_paymob_secret_key', 'pay_paymob_hmac']) assert.equal(body[key], '');
  assert.ok(!Object.keys(body).some((k) => /_has_/.test(k)));
  assert.deepEqual(placeNetworks([{ id: 0 }, { id: 61 }]).map((n) => n.id), [61]);
});

const session = serviceSession();
const call = (...a) => session.svc.apiAs(...a);

test('stand-in: bulk add skips codes, a code occupies, check-out clears, reservations move only forward', async () => {
  const add = await call('hotel', 'POST', '/hotel/31/rooms/bulk', { rooms_spec: '101-103', floor_label: 'تجربة' });
  assert.equal(add.data.added, 2);
  const pass = await call('reception', 'POST', '/hotel/31/rooms/3100/manual-pass', { guest_name: 'سعاد' });
  assert.match(pass.data.code, /^\d{6}$/);
  let rooms = (await call('hotel', 'GET', '/hotel/31')).data.rooms;
  assert.equal(rooms.find((r) => r.id === 3100).guest_name, 'سعاد');
  assert.ok(!('codes' in rooms[0]));
  await call('hotel', 'POST', '/hotel/31/rooms/3101/checkout', {});
  rooms = (await call('hotel', 'GET', '/hotel/31')).data.rooms;
  const out = rooms.find((r) => r.id === 3101);
  assert.deepEqual([out.guest_name, out.active_stays, out.online_devices], ['', 0, 0]);
  assert.equal((await call('kitchen', 'POST', '/hotel/21/rooms/2100/checkout', {})).status, 403);
  assert.equal((await call('reception', 'GET', '/hotspot-studio/networks')).status, 200);
  assert.equal((await call('kitchen', 'GET', '/hotspot-studio/networks')).status, 403);
  const list = (await call('restaurant', 'GET', '/table-reservations')).data.reservations;
  const done = list.find((r) => r.status === 'completed');
  assert.equal((await call('restaurant', 'PUT', `/table-reservations/${done.id}`, { status: 'confirmed' })).status, 409);
  const pending = list.find((r) => r.status === 'pending');
  assert.equal((await call('restaurant', 'PUT', `/table-reservations/${pending.id}`, { status: 'completed' })).status, 409);
  assert.equal((await call('restaurant', 'PUT', `/table-reservations/${pending.id}`, { status: 'confirmed' })).status, 200);
});
