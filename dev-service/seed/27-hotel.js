// The venue model behind the place page: the rooms and tables of 20-shell's venue records
// get guests, phones, floor labels, check-out times and their signed QR links; the hotel
// gets room 1204, VIP1 and a room whose link is too long for the local encoder (the service's
// own drawing in `qr_svg`); the hotel's second network is a venue switched off with a stored
// SMS password; table reservations per network. Orders with room codes in another case and
// on the other network test the page's matching. The hostile venue's QR link is a script
// address and its drawing holds a script.
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';
import { SEED_PASSWORD } from './00-accounts.js';

export const QR_BASE = 'https://wifi.zellamo.test/r';
const sig = (network, code) => [...`${network}:${code}`].reduce((h, ch) => (h * 31 + ch.charCodeAt(0)) >>> 0, 7).toString(16);
export const qrUrlFor = (network, code) => `${QR_BASE}/${network}/${encodeURIComponent(code)}?s=${sig(network, code)}`;
const LONG_TAIL = 'x'.repeat(3200);
const SERVICE_SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 21 21"><rect width="21" height="21" fill="#fff"/><rect x="1" y="1" width="7" height="7"/><rect x="13" y="1" width="7" height="7"/><rect x="1" y="13" width="7" height="7"/></svg>';

// network id → extra rooms [code, floor label, stays, devices]
const EXTRA = {
  31: [['1204', '', 1, 0], ['VIP1', '', 0, 0], ['LONG7', 'الجناح', 0, 0]],
};
// network id → guests by room code [guest, phone]
const GUESTS = {
  21: { A4: ['أسرة منصور', '01011110004'], B2: ['عمرو', ''] },
  31: { 204: ['مستر جون', '01022220204'], 512: ['مدام ليلى', '01022220512'], 1204: ['أستاذ فريد', '01022221204'] },
  111: { [hostile('room', 4)]: [hostile('guest_name', 1), hostile('guest_phone', 2)] },
};

// owner → reservations [customer, phone, day offset, time, guests, note, status]
const RESERVATIONS = {
  2: [
    ['سامح', '01099990001', 0, '22:30', 4, 'جنب الشباك', 'pending'],
    ['ريم', '01099990002', 0, '23:00', 2, '', 'confirmed'],
    ['هاني', '01099990003', -1, '20:00', 6, '', 'completed'],
    ['نهى', '01099990004', 1, '19:00', 3, '', 'rejected'],
  ],
  3: [['مستر جون', '01022220204', 0, '21:00', 2, 'عشا في الروف', 'pending']],
  41: [[hostile('customer_name', 3), hostile('customer_phone', 4), 0, hostile('reserved_time', 5), hostile('guests', 6), hostile('note', 7), hostile('status', 8)]],
};

const day = (t, days) => wallClock(t + days * 86_400_000).slice(0, 10);

export function fillRoom(room, network, t, index = 0) {
  room.guest_name ??= '';
  room.guest_phone ??= '';
  room.floor_label ??= '';
  room.online_devices ??= 0;
  room.active_stays ??= 0;
  room.last_checkout_at ??= wallClock(t - (index + 2) * 3_600_000);
  room.qr_url ??= qrUrlFor(network, room.room_code);
  room.qr_svg ??= '';
  return room;
}

// A hotel whose every text tries to inject markup (the hostile seed account is no venue).
export const HOSTILE_HOTEL = 41;
function hostileHotel(store, t) {
  store.accounts = [...(store.accounts || []).filter((a) => a.id !== HOSTILE_HOTEL), {
    id: HOSTILE_HOTEL, username: 'hostile-hotel', role: 'owner', is_partner: false, is_staff: false, setup_completed: true,
    managername: 'hostile-hotel', venue_type: 'hotel', venue_name: hostile('hotel_venue', 0), owner_name: hostile('hotel_owner', 1),
    phone: '01000004041', balance: 10, password: SEED_PASSWORD, tokens: [],
  }];
  const id = HOSTILE_HOTEL * 10 + 1;
  (store.networks ||= []).push({ id, owner_id: HOSTILE_HOTEL, name: hostile('hotel_network', 2), nasname: '10.200.41.1', menu_enabled: true, has_brand: false });
  (store.venues ||= []).push({
    network_id: id, owner_id: HOSTILE_HOTEL, venue_mode: 'hotel', settings: { enabled: true, max_devices_per_room: hostile('max', 3) }, secrets: {},
    wa_bot: { status: 'connected', phone: hostile('wa_phone', 4) },
    rooms: [0, 1].map((i) => ({ id: id * 100 + i, room_code: hostile('room_code', i + 5), floor_label: hostile('floor_label', i), active_stays: 1 - i, online_devices: 1 - i, guest_name: hostile('guest_name', i + 1), guest_phone: hostile('guest_phone', i + 2), last_checkout_at: hostile('checkout', i + 3), qr_url: hostile('qr_url', 4), qr_svg: `<svg xmlns="http://www.w3.org/2000/svg"><script>__zlXss('qr_svg')</script></svg>` })),
  });
  (store.menuOrders ||= []).push({ id: 499, owner_id: HOSTILE_HOTEL, nas_id: id, nas_name: hostile('nas_name', 5), status: 'new', order_type: 'dine_in', room_code: hostile('room_code', 5), table_label: '', customer_name: hostile('customer_name', 6), items: [{ name: hostile('item', 7), qty: 1, line_total: 10 }], total_amount: 10, created_at: wallClock(t) });
}

export function seed(store, { now }) {
  const t = now();
  hostileHotel(store, t);
  const venues = (store.venues ||= []);
  // The hotel's second network: switched off, with a stored SMS password the switch must keep.
  if (!venues.some((v) => v.network_id === 32) && (store.networks || []).some((n) => n.id === 32)) {
    venues.push({
      network_id: 32, owner_id: 3, venue_mode: 'hotel',
      settings: { enabled: false, hotel_code: 'GARDEN', sms_otp_enabled: true, sms_username: 'garden-sms', sms_sender: 'Garden' },
      secrets: { sms_password: 'garden-sms-pass' },
      rooms: [],
    });
  }
  for (const v of venues) {
    v.wa_bot ||= v.network_id === 21 ? { status: 'connected', phone: '201011112222' } : { status: 'off', phone: '' };
    for (const [code, floor, stays, devices] of EXTRA[v.network_id] || []) {
      v.rooms.push({ id: v.network_id * 100 + v.rooms.length, room_code: code, floor_label: floor, active_stays: stays, online_devices: devices });
    }
    const guests = GUESTS[v.network_id] || {};
    v.rooms.forEach((room, i) => {
      const g = guests[room.room_code];
      if (g && Number(room.active_stays) > 0) [room.guest_name, room.guest_phone] = g;
      if (room.room_code === 'LONG7') {
        room.qr_url = `${qrUrlFor(v.network_id, 'LONG7')}&t=${LONG_TAIL}`;
        room.qr_svg = SERVICE_SVG;
      }
      if (v.owner_id === 11) {
        room.qr_url = hostile('qr_url', 4);
        room.qr_svg = `<svg xmlns="http://www.w3.org/2000/svg"><script>__zlXss('qr_svg')</script></svg>`;
        room.floor_label = hostile('floor_label', 0);
      }
      fillRoom(room, v.network_id, t, i);
    });
  }

  // Orders that test matching: a room code in another case, and one of the other network.
  // None is new: the seed's counts of new orders stay as the shell and Today expect.
  // The hostile hotel's order sits below the seed's first id, so later ids stay as they were.
  const orders = (store.menuOrders ||= []);
  let id = orders.reduce((m, o) => Math.max(m, o.id), 500);
  const net31 = (store.networks || []).find((n) => n.id === 31);
  const net32 = (store.networks || []).find((n) => n.id === 32);
  if (net31 && net32) {
    const order = (fields) => ({
      owner_id: 3, status: 'preparing', order_type: 'dine_in', table_label: '', guest_phone: '', items: [{ name: 'مية معدنية', qty: 2, line_total: 20 }],
      total_amount: 20, delivery_fee: 0, discount_amount: 0, payment_method: 'room_charge', payment_status: 'unpaid', prep_minutes: 10,
      created_at: wallClock(t - 5 * 60_000), ...fields,
    });
    orders.push(order({ id: ++id, nas_id: 31, nas_name: net31.name, room_code: 'vip1', customer_name: 'ضيف الـ VIP' }));
    orders.push(order({ id: ++id, nas_id: 31, nas_name: net31.name, room_code: '204', customer_name: 'مستر جون', status: 'preparing', created_at: wallClock(t - 8 * 60_000) }));
    orders.push(order({ id: ++id, nas_id: 32, nas_name: net32.name, room_code: '101', customer_name: 'ضيف الحديقة' }));
  }

  store.tableReservations = [];
  let rid = 3000;
  for (const [owner, rows] of Object.entries(RESERVATIONS)) {
    const network = (store.networks || []).find((n) => n.owner_id === Number(owner) && n.id > 0);
    for (const [name, phone, offset, time, guests, note, status] of rows) {
      store.tableReservations.push({
        id: ++rid, owner_id: Number(owner), customer_name: name, customer_phone: phone, reserved_date: day(t, offset),
        reserved_time: time, guests, note, nas_name: network?.name || '', status, created_at: wallClock(t - 3_600_000),
      });
    }
  }
}

export const scenarios = {
  // A big hotel: 300 rooms on the first network.
  'hotel-300': (store, { now }) => {
    const t = now();
    const v = (store.venues || []).find((x) => x.network_id === 31);
    if (!v) return;
    v.rooms = [];
    for (let f = 1; f <= 15; f++) {
      for (let r = 1; r <= 20; r++) {
        const code = `${f}${String(r).padStart(2, '0')}`;
        const busy = (f + r) % 3 === 0;
        v.rooms.push(fillRoom({ id: 3100 + v.rooms.length, room_code: code, floor_label: '', active_stays: busy ? 1 : 0, online_devices: busy ? r % 3 : 0, guest_name: busy ? `نزيل ${code}` : '' }, 31, t, v.rooms.length));
      }
    }
  },
};
