// The venue-unit data of the place page. The summary loader is shared with
// the shell, which needs it before any page module loads; this module is its
// public address for pages. The floor's rules below are pure (Node tests and
// the bench import them directly).
export { isRestaurantAccount, isVenueAccount, summarizeHotel, loadHotelSummary } from '../../shell/venue-summary.js?v=112';
import { hotelPayload } from '../menu/data.js?v=112';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const fold = (v) => text(v).trim().toLowerCase();

export const OTHER_ROOMS = 'غرف تانية';
export const MAIN_HALL = 'الصالة الرئيسية';
export const MAX_EXPANDED = 500;

// Words of the venue kind: places are tables in a restaurant, rooms in a hotel.
export function placeWords(mode) {
  return mode === 'restaurant'
    ? { one: 'طاولة', many: 'الطاولات', manyBare: 'طاولات', restaurant: true }
    : { one: 'غرفة', many: 'الغرف', manyBare: 'غرف', restaurant: false };
}

// The venue mode of a record: its own, else a restaurant account's, else a hotel.
export function venueMode(record, restaurantAccount) {
  const m = record && typeof record === 'object' ? record.venue_mode : '';
  if (m === 'restaurant' || m === 'hotel') return m;
  return restaurantAccount ? 'restaurant' : 'hotel';
}

// A place's floor: its label; else in a hotel a 3–4 digit code drops its last two digits.
export function floorOf(room, mode) {
  const label = text(room?.floor_label).trim();
  if (label) return label;
  const code = text(room?.room_code).trim();
  if (mode !== 'restaurant' && /^\d{3,4}$/.test(code)) return `الدور ${Number(code.slice(0, -2))}`;
  return mode === 'restaurant' ? MAIN_HALL : OTHER_ROOMS;
}

// Floors in first-seen order: [{ title, rooms }].
export function groupFloors(rooms, mode) {
  const map = new Map();
  for (const r of Array.isArray(rooms) ? rooms : []) {
    const f = floorOf(r, mode);
    if (!map.has(f)) map.set(f, []);
    map.get(f).push(r);
  }
  return [...map].map(([title, list]) => ({ title, rooms: list }));
}

const ACTIVE = new Set(['new', 'pending', 'accepted', 'preparing', 'ready', 'delivering', 'in_progress', 'open']);
export const isOpenRequest = (r) => ACTIVE.has(fold(r?.status));

// The menu orders and service requests of a snapshot that carry a room code and belong to
// the shown network (or name none), keyed by the folded code.
export function requestsByRoom(snapshot, networkId) {
  const out = new Map();
  const snap = snapshot && typeof snapshot === 'object' ? snapshot : {};
  const add = (item, kind) => {
    if (!item || typeof item !== 'object') return;
    const code = fold(item.room_code);
    if (!code) return;
    const nas = item.nas_id;
    if (nas !== undefined && nas !== null && nas !== '' && String(nas) !== String(networkId)) return;
    if (!out.has(code)) out.set(code, []);
    out.get(code).push({ ...item, kind });
  };
  for (const o of Array.isArray(snap.orders) ? snap.orders : []) add(o, 'menu');
  for (const r of Array.isArray(snap.services) ? snap.services : []) add(r, 'service');
  return out;
}

export const requestsOf = (room, byRoom) => (byRoom && byRoom.get(fold(room?.room_code))) || [];

// State of a place, by precedence: open requests, devices online, occupied, free.
export function placeState(room, open, mode) {
  const n = Array.isArray(open) ? open.length : Number(open) || 0;
  if (n > 0) return { key: 'call', status: 'call', label: n > 1 ? `${n} طلبات` : 'فيها طلب' };
  const online = Number(room?.online_devices) || 0;
  if (online > 0) return { key: 'online', status: 'busy', label: `${online} متصل` };
  if (Number(room?.active_stays) > 0) return { key: 'occupied', status: 'busy', label: mode === 'restaurant' ? 'مشغولة' : 'فيها نزيل', muted: true };
  return { key: 'free', status: 'free', label: 'فاضية' };
}

// The tab a state counts under.
export const tabOf = (state) => (state.key === 'call' ? 'call' : state.key === 'free' ? 'free' : 'busy');

export const PLAN_POSITIONS = Object.freeze([
  [12, 16, 'round'], [12, 46, 'round'], [12, 76, 'round'], [32, 20], [32, 52], [32, 82],
  [54, 20, 'wide'], [54, 52, 'wide'], [54, 82, 'wide'], [76, 24], [76, 56, 'round'], [76, 83, 'round'],
]);

// Floor plans of one area: the table at index i of the whole area sits at position i % 12 of
// plan i / 12, so a table the filter hides leaves its gap. `shown(room)` decides visibility.
export function planPages(areaRooms, shown = () => true, defaultShape = 'square') {
  const list = Array.isArray(areaRooms) ? areaRooms : [];
  const pages = [];
  list.forEach((room, i) => {
    const page = Math.floor(i / 12);
    pages[page] ||= [];
    if (!shown(room)) return;
    const [top, left, shape] = PLAN_POSITIONS[i % 12];
    pages[page].push({ room, position: i % 12, top, left, shape: shape || defaultShape });
  });
  return pages.map((p) => p || []);
}

// The add sheet's preview: split at commas (Latin or Arabic) and blanks; "a-b" expands (at
// most 500 from one range, none when b < a); expansion stops at 500 names after a range.
export function expandPlaces(input) {
  const out = [];
  const tokens = text(input).split(/[,،\s]+/).filter(Boolean);
  for (const token of tokens) {
    const m = /^(\d+)-(\d+)$/.exec(token);
    if (!m) {
      out.push(token);
      continue;
    }
    const a = Number(m[1]);
    const b = Number(m[2]);
    for (let n = a, k = 0; n <= b && k < MAX_EXPANDED; n++, k++) out.push(String(n));
    if (out.length >= MAX_EXPANDED) return out.slice(0, MAX_EXPANDED);
  }
  return out;
}

// Range fields of the add sheet: the text sent, or an error.
export function rangeSpec(from, to) {
  const a = Number(text(from).trim());
  const b = Number(text(to).trim());
  const ok = (n) => Number.isInteger(n) && n >= 1 && n <= 999999;
  if (!ok(a) || !ok(b)) return { error: 'اكتب رقم من 1 لحد 999999' };
  if (b < a) return { error: 'اكتب رقم أكبر من البداية أو يساويه' };
  return { spec: `${a}-${b}` };
}

// The body that switches the venue system on: the record's settings as read, the five
// write-only keys empty (the service keeps the stored ones), no read-only flags.
export function switchOnBody(settings) {
  return hotelPayload(settings, { enabled: true });
}

// Networks of the place page: the administrator's id-0 entry is a default brand, not a network.
export function placeNetworks(list) {
  return (Array.isArray(list) ? list : []).filter((n) => n && typeof n === 'object' && Number(n.id) > 0);
}

export function networkLabel(n) {
  return text(n?.name).trim() || text(n?.nasname).trim() || text(n?.id);
}
