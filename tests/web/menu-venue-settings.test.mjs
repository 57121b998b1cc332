// The venue settings rules as plain values (the whole settings body, list edits by value,
// coupon state and validation, ordering hours) and the stand-in's venue settings routes over
// HTTP: the replace-whole PUT with its key rules, the driver quirk, coupons by code, staff.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hotelPayload, sameRow, updateList, couponState, couponBody, hoursPeriods, LIST_CHANGED, VENUE_SECRETS } from '../../dist/js/pages/menu/data.js';
import { serviceSession } from '../support/page-session.mjs';

const EMPTY_KEYS = Object.fromEntries(VENUE_SECRETS.map((k) => [k, '']));

test('hotelPayload: stored fields only, the five keys empty unless typed, flags and the test phone never sent', () => {
  const sparse = { enabled: true, hotel_code: 'WA7A', sms_has_password: true, pay_has_kashier_api_key: false, rooms_count: 4 };
  const loyalty = { loyalty_enabled: true, loyalty_egp_per_point: 10, loyalty_point_value: 0.5 };
  assert.deepEqual(hotelPayload(sparse, loyalty), { enabled: true, hotel_code: 'WA7A', ...EMPTY_KEYS, ...loyalty });
  assert.deepEqual(hotelPayload(null, { enabled: false }), { ...EMPTY_KEYS, enabled: false });
  const keys = hotelPayload({}, { sms_password: null, pay_kashier_api_key: '   ', pay_kashier_secret_key: 42, pay_paymob_hmac: ' new ', test_phone: '010', pay_has_paymob_hmac: true });
  assert.deepEqual(keys, { ...EMPTY_KEYS, pay_paymob_hmac: 'new' });
});

test('updateList and sameRow: append, replace, remove, a vanished entry, numbers against their text', () => {
  const zones = [{ name: 'أ', fee: '20.00', min_order: 100 }, { name: 'ب', fee: 30 }];
  assert.equal(sameRow({ name: 'أ', fee: 20, min_order: '100' }, zones[0]), true);
  assert.equal(sameRow({ name: 'ب', fee: 30, min_order: '' }, zones[1]), true, 'missing matches empty');
  assert.equal(sameRow({ name: 'ب', fee: 31 }, zones[1]), false);
  assert.deepEqual(updateList(zones, null, { name: 'ج', fee: 5, min_order: 0 }).map((z) => z.name), ['أ', 'ب', 'ج']);
  assert.deepEqual(updateList(zones, { name: 'أ', fee: 20, min_order: 100 }, { name: 'أ٢', fee: 25, min_order: 0 })[0], { name: 'أ٢', fee: 25, min_order: 0 });
  assert.deepEqual(updateList(zones, zones[1], null), [zones[0]]);
  assert.throws(() => updateList(zones, { name: 'اتغيّر', fee: 20, min_order: 100 }, null), (err) => err.message === LIST_CHANGED && err.status === 409);
});

test('couponState on a fixed clock', () => {
  const now = Date.parse('2026-03-10T23:30:00Z');
  const cases = [
    [{ expires_at: '2026-03-10' }, 'شغّال', false],
    [{ expires_at: '2026-03-09T23:59:59' }, 'انتهى', true],
    [{ max_uses: 0, used_count: 999 }, 'شغّال', false],
    [{ max_uses: 5, used_count: 5 }, 'خلصت مرات الاستخدام', true],
    [{ active: false, expires_at: '2026-01-01', max_uses: 1, used_count: 1 }, 'متوقّف', true],
    [{ expires_at: '2026-01-01', max_uses: 1, used_count: 1 }, 'انتهى', true],
  ];
  for (const [coupon, label, inactive] of cases) {
    const s = couponState(coupon, now);
    assert.equal(s.label, label, JSON.stringify(coupon));
    assert.equal(s.inactive, inactive, JSON.stringify(coupon));
  }
  assert.equal(couponState({ max_uses: 4, used_count: 1 }, now).percent, 25);
});

test('hoursPeriods: after midnight two periods, equal times the whole day', () => {
  assert.deepEqual(hoursPeriods('18:00', '02:00'), [{ start: 0, end: 8.33 }, { start: 75, end: 100 }]);
  assert.deepEqual(hoursPeriods('09:00', '09:00'), [{ start: 0, end: 100 }]);
  assert.deepEqual(hoursPeriods('06:00', '18:00'), [{ start: 25, end: 75 }]);
  assert.deepEqual(hoursPeriods('', '18:00'), []);
});

test('coupon validation and body', () => {
  const ok = { code: 'ab-C_1 ', discount_type: 'percent', discount_value: '10', min_order: '0', max_uses: '0', active: true };
  const cases = [
    [{ code: 'A' }, 'code'],
    [{ code: 'X'.repeat(25) }, 'code'],
    [{ code: 'خصم' }, 'code'],
    [{ discount_value: '101' }, 'discount_value'],
    [{ discount_type: 'fixed', discount_value: '50001' }, 'discount_value'],
    [{ min_order: '' }, 'min_order'],
    [{ max_uses: '1.5' }, 'max_uses'],
  ];
  for (const [change, field] of cases) assert.ok(couponBody({ ...ok, ...change }).errors?.[field], JSON.stringify(change));
  assert.deepEqual(couponBody(ok).body, { code: 'AB-C_1', discount_type: 'percent', discount_value: 10, min_order: 0, max_uses: 0, active: true });
  assert.equal(couponBody({ ...ok, discount_type: 'fixed', discount_value: '50000' }).body.discount_value, 50000);
  const stored = { code: 'old5', expires_at: '2026-05-01' };
  const edited = couponBody({ ...ok, code: 'IGNORED', expires_at: '' }, stored).body;
  assert.equal(edited.code, 'old5', 'an edited code is sent as stored');
  assert.equal(edited.expires_at, '', 'a cleared date is sent empty');
  assert.equal('expires_at' in couponBody(ok).body, false, 'no date, none stored: not sent');
});

const session = serviceSession();
const as = (method, path, body, user = 'restaurant') => session.svc.apiAs(user, method, path, body);
const venueOf = async (network) => (await fetch(`${session.svc.url}/__test/store?collection=venues`).then((r) => r.json())).venues.find((v) => v.network_id === network);

test('settings PUT replaces the record: empty keeps a key, an absent one is dropped, keys never answered', async () => {
  const before = (await as('GET', '/hotel/21')).data.settings;
  assert.equal(before.pay_has_kashier_api_key, true);
  assert.equal(JSON.stringify(before).includes('kash-api-stored'), false);
  const body = hotelPayload(before, { loyalty_enabled: false, pay_kashier_api_key: 'typed-new' });
  delete body.pay_paymob_hmac; // a forgetful body
  assert.equal((await as('PUT', '/hotel/21/settings', body)).status, 200);
  const after = (await as('GET', '/hotel/21')).data.settings;
  assert.equal(after.loyalty_enabled, false);
  assert.deepEqual([after.sms_has_password, after.pay_has_kashier_api_key, after.pay_has_paymob_hmac], [true, true, false]);
  const venue = await venueOf(21);
  assert.deepEqual(venue.secrets, { sms_password: 'sms-stored-pass', pay_kashier_api_key: 'typed-new', pay_kashier_secret_key: 'kash-secret-stored', pay_paymob_secret_key: 'paymob-secret-stored' });
  const [put] = await session.svc.requestLog({ method: 'PUT', path: '/api/v1/hotel/21/settings' });
  assert.equal(put.body.pay_kashier_api_key, '***');
  assert.equal(put.body.sms_password, '', 'an empty key is logged as empty');
  assert.equal((await as('PUT', '/hotel/21/settings', { enabled: true }, 'kitchen')).status, 403);
});

test('drivers: stored in the record; a network without a record keeps none', async () => {
  const set = await as('PUT', '/menu-drivers/21', { drivers: [{ name: 'علي', phone: '01000000001' }] });
  assert.deepEqual(set.data.drivers, [{ name: 'علي', phone: '01000000001' }]);
  assert.deepEqual((await as('GET', '/hotel/21')).data.settings.delivery_drivers, [{ name: 'علي', phone: '01000000001' }]);
  const cafe = await as('PUT', '/menu-drivers/11', { drivers: [{ name: 'سيد', phone: '01000000002' }] }, 'cafe');
  assert.equal(cafe.data.drivers.length, 1);
  assert.deepEqual((await as('GET', '/hotel/11', undefined, 'cafe')).data.settings, { enabled: false });
  assert.equal((await as('PUT', '/menu-drivers/21', { drivers: [{ name: 'x', phone: '1' }] })).status, 400);
  assert.equal((await as('PUT', '/menu-drivers/21', { drivers: [] }, 'kitchen')).status, 403);
});

test('coupons: by code without case, per network, delete by id; SMS test', async () => {
  const made = await as('POST', '/menu-coupons/21', { code: 'save10', discount_type: 'fixed', discount_value: 5, min_order: 0, max_uses: 0, active: true });
  assert.equal(made.status, 200);
  const list = (await as('GET', '/menu-coupons/21')).data.coupons;
  assert.equal(list.filter((c) => c.code.toUpperCase() === 'SAVE10').length, 1);
  assert.equal(list.find((c) => c.code === 'SAVE10').discount_type, 'fixed');
  assert.equal((await as('GET', '/menu-coupons/11', undefined, 'cafe')).data.coupons.length, 0);
  assert.equal((await as('POST', '/menu-coupons/21', { code: 'OK', discount_type: 'percent', discount_value: 101, min_order: 0, max_uses: 0 })).status, 400);
  const gone = list.find((c) => c.code === 'OLD20');
  assert.equal((await as('DELETE', `/menu-coupons/21/${gone.id}`)).status, 200);
  assert.equal((await as('GET', '/menu-coupons/21')).data.coupons.some((c) => c.code === 'OLD20'), false);
  assert.equal((await as('POST', '/hotel/21/sms-test', { phone: '01011112222', sms_environment: 2 })).status, 200);
  assert.equal((await as('POST', '/hotel/21/sms-test', { phone: '12' })).status, 400);
  assert.equal((await as('POST', '/hotel/31/sms-test', { phone: '01011112222', sms_environment: 1 }, 'hotel')).status, 400, 'no account linked');
});
