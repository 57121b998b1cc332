// The place page's writes on the venue model (`store.venues`; the GET and the settings PUT
// live in shell.js and venue-settings.js): bulk add by the add sheet's rules, access codes,
// check-out, delete, and the table reservations. The owner and reception may use them.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { fillRoom } from '../seed/27-hotel.js';

const FORBIDDEN = 'الحساب ده مش مسموح له يشوف البيانات دي';
const NO_NETWORK = 'الشبكة دي مش موجودة في حسابك';
const NO_ROOM = 'المكان ده مش موجود';
const MAX_RANGE = 500;

const str = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const fold = (v) => str(v).trim().toLowerCase();

function allowed(account) {
  if (!account) throw httpError(401, 'سجّل الدخول الأول', 'UNAUTHORIZED');
  if (account.is_staff && String(account.staff_role || '').toLowerCase() !== 'reception') throw httpError(403, FORBIDDEN, 'FORBIDDEN');
  return account;
}

function venueFor(store, account, param, { create = false } = {}) {
  const owner = ownerOf(store, allowed(account));
  const network = (store.networks || []).find((n) => n.owner_id === owner.id && n.id > 0 && String(n.id) === String(param));
  if (!network) throw httpError(404, NO_NETWORK, 'NO_NETWORK');
  let venue = (store.venues || []).find((v) => v.network_id === network.id);
  if (!venue && create) {
    venue = { network_id: network.id, owner_id: owner.id, venue_mode: ['food', 'restaurant'].includes(owner.venue_type) ? 'restaurant' : 'hotel', settings: { enabled: false }, secrets: {}, rooms: [], wa_bot: { status: 'off', phone: '' } };
    (store.venues ||= []).push(venue);
  }
  if (!venue) throw httpError(404, NO_ROOM, 'NO_ROOM');
  return { venue, network, owner };
}

const roomOf = (venue, id) => {
  const room = venue.rooms.find((r) => String(r.id) === String(id));
  if (!room) throw httpError(404, NO_ROOM, 'NO_ROOM');
  return room;
};

// The same rules as the page's preview: commas (Latin or Arabic) and blanks split; "a-b"
// gives a..b (at most 500 from one range, none when b < a); 500 names at most after a range.
export function expandSpec(spec) {
  const out = [];
  for (const token of str(spec).split(/[,،\s]+/).filter(Boolean)) {
    const m = /^(\d+)-(\d+)$/.exec(token);
    if (!m) {
      out.push(token);
      continue;
    }
    for (let n = Number(m[1]), k = 0; n <= Number(m[2]) && k < MAX_RANGE; n++, k++) out.push(String(n));
    if (out.length >= MAX_RANGE) return out.slice(0, MAX_RANGE);
  }
  return out;
}

const STATUS_MOVES = { pending: ['confirmed', 'rejected'], confirmed: ['completed'] };

export function register(app) {
  app.post('/api/v1/hotel/:network/rooms/bulk', ({ account, store, params, body, now }) => {
    const { venue, network } = venueFor(store, account, params.network, { create: true });
    const names = expandSpec(body?.rooms_spec);
    if (!names.length) throw httpError(400, 'اكتب الأرقام الأول', 'BAD_SPEC');
    const floor = str(body?.floor_label).trim().slice(0, 60);
    const have = new Set(venue.rooms.map((r) => fold(r.room_code)));
    let next = venue.rooms.reduce((m, r) => Math.max(m, Number(r.id) || 0), network.id * 100 - 1) + 1;
    let added = 0;
    for (const name of names) {
      const code = name.slice(0, 40);
      if (have.has(fold(code))) continue;
      have.add(fold(code));
      venue.rooms.push(fillRoom({ id: next++, room_code: code, floor_label: floor, active_stays: 0, online_devices: 0, last_checkout_at: '' }, network.id, now()));
      added += 1;
    }
    return { added };
  });

  app.post('/api/v1/hotel/:network/rooms/:room/manual-pass', ({ account, store, params, body }) => {
    const { venue } = venueFor(store, account, params.network);
    const room = roomOf(venue, params.room);
    const name = str(body?.guest_name).trim();
    if (name.length > 80) throw httpError(400, 'الاسم طويل أوي', 'BAD_NAME');
    store.seq.hotelPass = (store.seq.hotelPass || 48210) + 7;
    const code = String(store.seq.hotelPass).padStart(6, '0');
    room.active_stays = (Number(room.active_stays) || 0) + 1;
    if (name) room.guest_name = name;
    (room.codes ||= []).push(code);
    return { code };
  });

  app.post('/api/v1/hotel/:network/rooms/:room/checkout', ({ account, store, params, now }) => {
    const { venue } = venueFor(store, account, params.network);
    const room = roomOf(venue, params.room);
    Object.assign(room, { active_stays: 0, online_devices: 0, guest_name: '', guest_phone: '', codes: [] });
    room.last_checkout_at = new Date(now()).toISOString().slice(0, 19).replace('T', ' ');
    return { ok: true };
  });

  app.delete('/api/v1/hotel/:network/rooms/:room', ({ account, store, params }) => {
    const { venue } = venueFor(store, account, params.network);
    const room = roomOf(venue, params.room);
    venue.rooms = venue.rooms.filter((r) => r !== room);
    return { ok: true };
  });

  app.get('/api/v1/table-reservations', ({ account, store }) => {
    const owner = ownerOf(store, allowed(account));
    const reservations = (store.tableReservations || []).filter((r) => r.owner_id === owner.id)
      .map(({ owner_id, ...rest }) => rest)
      .sort((a, b) => `${a.reserved_date} ${a.reserved_time}`.localeCompare(`${b.reserved_date} ${b.reserved_time}`));
    return { reservations };
  });

  app.put('/api/v1/table-reservations/:id', ({ account, store, params, body }) => {
    const owner = ownerOf(store, allowed(account));
    const r = (store.tableReservations || []).find((x) => x.owner_id === owner.id && String(x.id) === String(params.id));
    if (!r) throw httpError(404, 'الحجز ده مش موجود', 'NO_RESERVATION');
    const want = str(body?.status);
    if (!(STATUS_MOVES[r.status] || []).includes(want)) throw httpError(409, 'الحجز ده مينفعش يتغيّر للحالة دي', 'BAD_STATUS');
    r.status = want;
    return { reservation: (({ owner_id, ...rest }) => rest)(r) };
  });
}
