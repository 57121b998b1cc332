// Cards the public balance page can look up, one for each state it draws,
// plus a card whose every answer field is markup. They belong to the café
// owner (id 1) and the hostile owner (id 11).
//
// Card record (store.cards): `id`, `owner_id`, `code` (what the customer types),
// `pin`, `status` ("unused", "active", "revoked", "expired" or another value),
// `srvname` (package name), `total_mb` (0 = no data limit), `used_mb`,
// `expires_at` (ms since the epoch, or null before first use), `online`
// (a session is open now), `device_label`, `device_mac`, `device_type`
// ("desktop" or another value). An active card whose `expires_at` has passed
// reads as expired. Numeric fields stored as text are answered as stored, which
// is how the hostile card hands the page markup in every field.
import { hostile } from '../lib/hostile.js';

const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;

export const PUBLIC_CARD_CODES = {
  unused: '70010001',
  online: '70010002',
  offline: '70010003',
  revoked: '70010004',
  expired: '70010005',
  unlimited: '70010006',
  other: '70010007',
  hostile: '70016666',
};

export function publicCards(t) {
  const base = { owner_id: 1, pin: '', srvname: 'باقة 5 جيجا', total_mb: 5120, used_mb: 0, expires_at: null, online: false, device_label: '', device_mac: '', device_type: '' };
  const C = PUBLIC_CARD_CODES;
  return [
    { ...base, id: 'pc-unused', code: C.unused, pin: '4821', status: 'unused' },
    {
      ...base, id: 'pc-online', code: C.online, pin: '1934', status: 'active', used_mb: 3584,
      expires_at: t + 90061 * 1000, online: true, device_label: 'لابتوب أحمد', device_mac: 'A4:5E:60:C2:19:7B', device_type: 'desktop',
    },
    {
      ...base, id: 'pc-offline', code: C.offline, srvname: 'باقة ساعتين', total_mb: 1024, used_mb: 200.4,
      status: 'active', expires_at: t + 3660 * 1000, device_mac: '3C:22:FB:08:41:D0', device_type: 'phone',
    },
    { ...base, id: 'pc-revoked', code: C.revoked, srvname: 'باقة أسبوع', status: 'revoked', used_mb: 900, expires_at: t + 5 * DAY },
    { ...base, id: 'pc-expired', code: C.expired, srvname: 'باقة يوم', total_mb: 1536, used_mb: 1200, status: 'active', expires_at: t - 2 * HOUR, device_label: 'Galaxy A54', device_type: 'phone' },
    { ...base, id: 'pc-unlimited', code: C.unlimited, srvname: 'باقة شهر مفتوحة', total_mb: 0, used_mb: 20480, status: 'active', expires_at: t + 12 * DAY, online: true, device_label: 'iPhone', device_type: 'phone' },
    { ...base, id: 'pc-other', code: C.other, srvname: 'باقة يوم', status: 'suspended', used_mb: 10 },
    {
      id: 'pc-hostile', owner_id: 11, code: C.hostile, pin: hostile('pin', 1), status: hostile('status', 2),
      srvname: hostile('srvname', 0), total_mb: hostile('total_mb', 1), used_mb: hostile('used_mb', 2),
      remaining_mb: hostile('remaining_mb', 3), remaining_time_sec: hostile('remaining_time_sec', 4),
      expires_at: hostile('expires_at', 5), online: hostile('is_online', 6), device_label: hostile('device_label', 7),
      device_mac: hostile('device_mac', 8), device_type: hostile('device_type', 9),
    },
  ];
}

export function seed(store, { now } = {}) {
  const cards = publicCards(typeof now === 'function' ? now() : Date.now());
  if (store.cards instanceof Map) {
    for (const card of cards) store.cards.set(card.id, card);
  } else {
    store.cards ||= [];
    store.cards.push(...cards);
  }
}
