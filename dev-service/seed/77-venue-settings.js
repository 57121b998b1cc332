// Venue settings beyond the shell's venue records: the restaurant's full record with stored
// payment and SMS keys, zones and drivers; the hotel's sparse record; the café has none (its
// GET answers `settings: { enabled: false }`). Discount codes per network live in
// `store.menuCoupons`, apart from the bundle coupons of `store.coupons`. The keys themselves
// sit in `venue.secrets` and are never answered; the record carries the `*_has_*` flags.
import { hostile } from '../lib/hostile.js';

export const VENUE_SECRETS = ['sms_password', 'pay_kashier_api_key', 'pay_kashier_secret_key', 'pay_paymob_secret_key', 'pay_paymob_hmac'];
const FLAGS = {
  sms_password: 'sms_has_password',
  pay_kashier_api_key: 'pay_has_kashier_api_key',
  pay_kashier_secret_key: 'pay_has_kashier_secret',
  pay_paymob_secret_key: 'pay_has_paymob_secret',
  pay_paymob_hmac: 'pay_has_paymob_hmac',
};

// The record's flags follow the stored keys.
export function deriveFlags(venue) {
  const secrets = venue.secrets || {};
  for (const [key, flag] of Object.entries(FLAGS)) venue.settings[flag] = typeof secrets[key] === 'string' && secrets[key] !== '';
}

const RESTAURANT = {
  enabled: true, hotel_code: 'KARAM', reception_phone: '01011112222', weekly_report_enabled: true, weekly_report_phone: '01033334444',
  table_ordering_enabled: true, room_service_enabled: true, housekeeping_enabled: true, reservations_enabled: true, vip_upgrade_enabled: false,
  sms_otp_enabled: true, sms_username: 'karam-sms', sms_sender: 'BeitKaram', sms_environment: 1,
  order_notify_wa: true, order_notify_sms: false, order_notify_stages: 'preparing,delivering,done',
  loyalty_enabled: true, loyalty_egp_per_point: 20, loyalty_point_value: 1,
  default_prep_minutes: 30, work_hours_enabled: true, work_hours_open: '12:00', work_hours_close: '02:00',
  delivery_zones: [{ name: 'مدينة نصر', fee: '20.00', min_order: 100 }, { name: 'مصر الجديدة', fee: 30, min_order: 0 }],
  delivery_drivers: [{ name: 'سيد الطيار', phone: '01055556666' }],
  custom_services: [], online_pay_enabled: true, pay_provider: 'kashier', pay_kashier_merchant_id: 'MID-7781', pay_kashier_mode: 'live',
  pay_paymob_public_key: 'pk_live_karam', pay_paymob_integration_ids: '4411,4412', wa_bot_phone: '', welcome_ar: 'أهلاً بيك في بيت الكرم', welcome_en: '',
};
const RESTAURANT_SECRETS = {
  sms_password: 'sms-stored-pass', pay_kashier_api_key: 'kash-api-stored', pay_kashier_secret_key: 'kash-secret-stored',
  pay_paymob_secret_key: 'paymob-secret-stored', pay_paymob_hmac: 'paymob-hmac-stored',
};

const day = (t, days) => new Date(t + days * 86_400_000).toISOString().slice(0, 10);

export function seed(store, { now }) {
  const t = now();
  const venues = (store.venues ||= []);
  const byNetwork = (id) => venues.find((v) => v.network_id === id);
  const restaurant = byNetwork(21);
  if (restaurant) {
    restaurant.settings = { ...structuredClone(RESTAURANT), enabled: restaurant.settings?.enabled !== false };
    restaurant.secrets = { ...RESTAURANT_SECRETS };
  }
  const hotel = byNetwork(31);
  if (hotel) {
    hotel.settings = { enabled: true, hotel_code: 'WA7A', reception_phone: '01200000031' };
    hotel.secrets = {};
  }
  const bad = byNetwork(111);
  if (bad) {
    bad.settings = {
      enabled: true, loyalty_enabled: true, loyalty_egp_per_point: 10, loyalty_point_value: 0.5, work_hours_enabled: true,
      work_hours_open: '09:00', work_hours_close: '09:00', sms_username: hostile('sms_username', 1), sms_sender: hostile('sms_sender', 2),
      pay_kashier_merchant_id: hostile('merchant', 3), order_notify_stages: hostile('stages', 5),
      delivery_zones: [{ name: hostile('zone', 0), fee: 15, min_order: 50 }, { name: hostile('zone', 6), fee: hostile('fee', 7), min_order: 0 }],
      delivery_drivers: [{ name: hostile('driver', 2), phone: hostile('driver_phone', 9) }],
    };
    bad.secrets = { pay_kashier_api_key: hostile('secret', 0) };
  }
  for (const v of venues) {
    v.secrets ||= {};
    deriveFlags(v);
  }

  let id = 700;
  const make = (network, owner, c) => ({ id: ++id, network_id: network, owner_id: owner, min_order: 0, max_uses: 0, used_count: 0, active: true, expires_at: '', ...c });
  store.menuCoupons = [
    make(21, 2, { code: 'SAVE10', discount_type: 'percent', discount_value: 10, min_order: 150, max_uses: 100, used_count: 12, expires_at: day(t, 30) }),
    make(21, 2, { code: 'OLD20', discount_type: 'fixed', discount_value: 20, expires_at: day(t, -3) }),
    make(21, 2, { code: 'FIRST50', discount_type: 'fixed', discount_value: 50, max_uses: 50, used_count: 50 }),
    make(21, 2, { code: 'FREEDEL', discount_type: 'free_delivery', discount_value: 0, min_order: 200 }),
    make(31, 3, { code: 'WELCOME', discount_type: 'percent', discount_value: 15, active: false }),
    make(111, 11, { code: hostile('code', 0), discount_type: hostile('type', 1), discount_value: hostile('value', 2), expires_at: hostile('date', 3), max_uses: 5, used_count: 2 }),
  ];
}
