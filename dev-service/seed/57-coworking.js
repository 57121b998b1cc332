// The coworking floor of `coworking`: spaces of each kind (one with a first-hour price, one
// uncapped), two running sessions (one on a membership, one that asked for the bill), a
// booking for today on a free space, members of both plans and closed sessions for the
// report. `hostile-coworking` is a floor whose every text tries to inject markup.
// Scenarios: `coworking-no-network` (no network linked), `coworking-empty` (no space yet),
// `coworking-big` (60 spaces, all running).
//
// Store: store.cowork = { spaces, members, bookings, closed, seq }. A running session sits on
// its space as `active_session` with `started_ms`, the instant it began.
import { hostile } from '../lib/hostile.js';
import { SEED_PASSWORD } from './00-accounts.js';
import { zoneDate } from '../routes/today.js';

const MIN = 60_000;
const HOSTILE_ID = 4015;

function floor(ownerId, t, today, word, base) {
  const spaces = [
    { id: base + 1, name: word('مكتب مشترك 1', 1), space_type: 'shared', capacity: 1, first_hour_rate: 0, hourly_rate: 30, daily_cap: 120, srvid: 0, vip_srvid: 4, vip_boost_price: 20, max_devices: 2, amenities: word('شاحن · إضاءة', 2) },
    { id: base + 2, name: word('مكتب مشترك 2', 3), space_type: 'shared', capacity: 1, first_hour_rate: 0, hourly_rate: 30, daily_cap: 120, srvid: 0, vip_srvid: 0, vip_boost_price: 20, max_devices: 2, amenities: '' },
    { id: base + 3, name: word('مكتب خاص أ', 4), space_type: 'private', capacity: 4, first_hour_rate: 40, hourly_rate: 30, daily_cap: 250, srvid: 3, vip_srvid: 4, vip_boost_price: 25, max_devices: 6, amenities: word('شاشة · تكييف', 5) },
    { id: base + 4, name: word('قاعة النيل', 6), space_type: 'meeting', capacity: 10, first_hour_rate: 0, hourly_rate: 100, daily_cap: 0, srvid: 0, vip_srvid: 0, vip_boost_price: 20, max_devices: 12, amenities: word('بروجكتور', 7) },
    { id: base + 5, name: word('قاعة الهرم', 8), space_type: 'meeting', capacity: 6, first_hour_rate: 0, hourly_rate: 80, daily_cap: 400, srvid: 0, vip_srvid: 0, vip_boost_price: 20, max_devices: 8, amenities: '' },
  ].map((s) => ({ ...s, owner_id: ownerId, qr_url: `https://book.zellamo.test/s/${s.id}`, active_session: null, deleted: false }));
  const session = (id, sp, extra) => ({
    id, guest_name: word('أحمد', 0), guest_phone: '01011112222', started_ms: t - 75 * MIN, membership_id: 0, discount_pct: 0,
    first_hour_rate: sp.first_hour_rate, hourly_rate: sp.hourly_rate, daily_cap: sp.daily_cap, extras_amount: 0, extras: [], wifi_code: `ZW${id}`,
    checkout_requested: false, vip_upgraded: false, ...extra,
  });
  spaces[0].active_session = session(base * 10 + 1, spaces[0], { extras_amount: 25, extras: [{ qty: 1, name: word('قهوة', 9), price: 25 }] });
  spaces[2].active_session = session(base * 10 + 2, spaces[2], { guest_name: word('منى', 1), started_ms: t - 40 * MIN, membership_id: base + 1, wifi_code: 'ZWM01', checkout_requested: true });
  const members = [
    { id: base + 1, member_name: word('منى', 1), member_phone: '01022223333', plan_type: 'hours', plan_name: word('باقة 50 ساعة', 2), status: 'active', remaining_hours: 32.5, total_hours: 50, expires_at: '', wifi_code: 'ZWM01', price_paid: 900 },
    { id: base + 2, member_name: word('كريم', 3), member_phone: '01033334444', plan_type: 'monthly', plan_name: word('شهري', 4), status: 'stopped', remaining_hours: 0, total_hours: 0, expires_at: '2026-01-31', wifi_code: 'ZWM02', price_paid: 1500 },
  ].map((m) => ({ ...m, owner_id: ownerId }));
  const bookings = [
    { id: base + 1, space_id: spaces[3].id, space_name: spaces[3].name, customer_name: word('شركة ندى', 5), customer_phone: '01044445555', booking_date: today, start_time: '14:00', end_time: '16:00', status: 'confirmed', estimated_amount: 200, payment_status: 'paid', note: word('محتاجين بروجكتور', 6) },
    { id: base + 2, space_id: spaces[4].id, space_name: spaces[4].name, customer_name: word('مازن', 7), customer_phone: '01055556666', booking_date: today, start_time: '18:00', end_time: '19:00', status: 'cancelled', estimated_amount: 80, payment_status: 'unpaid', note: '' },
  ].map((b) => ({ ...b, owner_id: ownerId }));
  const closed = [[1, 0, 3600, 3000, 4500], [2, 1, 7200, 6000, 6000], [5, 3, 5400, 20000, 20000]].map(([days, sp, sec, timeP, totalP], i) => ({
    owner_id: ownerId, session_id: base * 10 + 50 + i, space_name: spaces[sp].name, at: t - days * 86_400_000, sec, time_p: timeP, total_p: totalP, method: 'cash',
  }));
  return { spaces, members, bookings, closed };
}

export function seed(store, { now }) {
  const t = now();
  const today = zoneDate(t);
  const hostileOwner = {
    id: HOSTILE_ID, username: 'hostile-coworking', role: 'owner', is_partner: false, is_staff: false, setup_completed: true,
    managername: 'hostile-coworking', venue_type: 'coworking', venue_name: hostile('cowork_venue', 0), owner_name: hostile('cowork_owner', 1),
    phone: '01000004015', balance: 10, password: SEED_PASSWORD, tokens: [],
  };
  store.accounts = [...(store.accounts || []).filter((a) => a.id !== HOSTILE_ID), hostileOwner];
  const c = { spaces: [], members: [], bookings: [], closed: [], seq: { space: 500, session: 9000, member: 500, booking: 500 } };
  const cowork = (store.accounts || []).find((a) => a.username === 'coworking');
  const owners = [[cowork?.id, (w) => w, 10], [HOSTILE_ID, (w, i) => hostile(`cw_${i}`, i), 20]];
  for (const [ownerId, word, base] of owners) {
    if (!ownerId) continue;
    const f = floor(ownerId, t, today, word, base);
    c.spaces.push(...f.spaces);
    c.members.push(...f.members);
    c.bookings.push(...f.bookings);
    c.closed.push(...f.closed);
  }
  store.cowork = c;
}

const ownerByName = (store, name) => (store.accounts || []).find((a) => a.username === name);

export const scenarios = {
  'coworking-no-network': (store) => {
    const owner = ownerByName(store, 'coworking');
    if (owner) owner.cowork_nas_id = null;
  },
  'coworking-empty': (store) => {
    const owner = ownerByName(store, 'coworking');
    if (owner && store.cowork) store.cowork.spaces = store.cowork.spaces.filter((s) => s.owner_id !== owner.id);
  },
  // A full day: 60 spaces, every one running.
  'coworking-big': (store, { now }) => {
    const t = now();
    const owner = ownerByName(store, 'coworking');
    if (!owner || !store.cowork) return;
    store.cowork.spaces = store.cowork.spaces.filter((s) => s.owner_id !== owner.id);
    for (let i = 0; i < 60; i++) {
      store.cowork.spaces.push({
        id: 3000 + i, owner_id: owner.id, name: `مكتب ${i + 1}`, space_type: ['shared', 'private', 'meeting'][i % 3], capacity: 1 + (i % 4), first_hour_rate: i % 5 === 0 ? 40 : 0,
        hourly_rate: 25 + (i % 6) * 5, daily_cap: i % 4 === 0 ? 0 : 150, srvid: 0, vip_srvid: 0, vip_boost_price: 20, max_devices: 2, amenities: '', qr_url: '', deleted: false,
        active_session: {
          id: 30000 + i, guest_name: `عميل ${i + 1}`, guest_phone: '', started_ms: t - (3 + i * 4) * MIN, membership_id: 0, discount_pct: i % 7 === 0 ? 10 : 0,
          first_hour_rate: i % 5 === 0 ? 40 : 0, hourly_rate: 25 + (i % 6) * 5, daily_cap: i % 4 === 0 ? 0 : 150, extras_amount: i % 3 ? 0 : 15,
          extras: i % 3 ? [] : [{ qty: 1, name: 'شاي', price: 15 }], wifi_code: `ZB${i}`, checkout_requested: i === 7, vip_upgraded: false,
        },
      });
    }
  },
};
