// The menu's rules as plain values: network labels, link names and the menu's addresses,
// photo addresses, the brand record as the service takes it, list moves and amounts, the
// review of an AI-read menu, and the per-session write lock. Nothing here touches `window`
// or `document` at import, so Node tests import it directly.
import { API_BASE } from '../../config.js?v=112';
import { numberValue } from '../../ui2/helpers.js?v=112';
import { httpUrl } from '../venue_tools.js?v=112';

export const BUSY_TEXT = 'فيه تعديل بيتحفظ دلوقتي. استنى لحظة وجرّب تاني.';
export const COLOR_TEXT = 'راجع لون صفحة الواي فاي الأول';
export const GENERAL_CATEGORY = 'عام';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const trimmed = (v) => text(v).trim();

// ---------------------------------------------------------------------------------------
// Networks

export const positiveId = (id) => {
  const n = Number(id);
  return Number.isFinite(n) && n > 0;
};

// Entries whose id is not above 0 are the service's placeholders, never a network.
export function usableNetworks(list) {
  return (Array.isArray(list) ? list : []).filter((n) => n && typeof n === 'object' && positiveId(n.id));
}

export function branchLabel(network) {
  const n = network && typeof network === 'object' ? network : {};
  return trimmed(n.name) || trimmed(n.nasname) || `شبكة ${text(n.id)}`;
}

// The network to show: the one named by the route, else the one last shown, else the first.
export function chooseNetwork(list, wanted, last) {
  const networks = usableNetworks(list);
  const find = (id) => (id === null || id === undefined || id === '' ? null : networks.find((n) => String(n.id) === String(id)) || null);
  return find(wanted) || find(last) || networks[0] || null;
}

// ---------------------------------------------------------------------------------------
// Links

export function cleanSlug(value) {
  return trimmed(value).toLowerCase().replace(/[^a-z0-9-]+/g, '').slice(0, 40);
}

const DOMAIN = /^[a-z0-9.-]+\.[a-z]{2,}$/;
const NO_LINKS = Object.freeze({ direct: '', subdomain: '', custom: '', hotspot: '', cname: '' });

// Every address of a network's menu. Without a usable portal address there are none.
export function menuLinks(brand, portalUrl, network) {
  const portal = httpUrl(typeof portalUrl === 'string' ? portalUrl : '');
  if (!portal) return { ...NO_LINKS };
  const url = new URL(portal);
  const b = brand && typeof brand === 'object' ? brand : {};
  const name = cleanSlug(b.menu_slug) || `n${text(network && typeof network === 'object' ? network.id : network)}`;
  const direct = `${url.origin}/m/${name}`;
  const subdomain = url.protocol === 'https:' ? `https://${name}.${url.host}/` : direct;
  const domain = trimmed(b.custom_domain).toLowerCase();
  const custom = b.custom_domain_ssl_status === 'active' && DOMAIN.test(domain) ? `https://${domain}` : '';
  url.hash = '';
  return { direct, subdomain, custom, hotspot: `${url.href}#menu-sheet`, cname: url.hostname };
}

// The address of the QR code, the stand print and the share button.
export function publishedUrl(links, brand) {
  const b = brand || {};
  if (b.public_menu_enabled === true) return links.direct || '';
  if (b.menu_enabled === true) return links.hotspot || '';
  return '';
}

// The address the preview's "open the menu" link goes to.
export function openMenuUrl(links, brand) {
  const b = brand || {};
  if (b.public_menu_enabled === true) return links.custom || links.subdomain || '';
  if (b.menu_enabled === true) return links.hotspot || '';
  return '';
}

// ---------------------------------------------------------------------------------------
// Photos

// The service's origin as the API base names it: inside the desktop host the page itself is
// `zellamo://app`, so a relative photo address must never resolve against the page.
export function apiOrigin() {
  const base = typeof globalThis.__ZELLAMO_API_BASE__ === 'string' && globalThis.__ZELLAMO_API_BASE__ ? globalThis.__ZELLAMO_API_BASE__ : API_BASE;
  try {
    return new URL(base).origin;
  } catch {
    return '';
  }
}

export function mediaUrl(media) {
  const value = media && typeof media === 'object' ? media.url : media;
  const origin = apiOrigin();
  if (!origin || origin === 'null') return '';
  return httpUrl(typeof value === 'string' ? value : '', `${origin}/`);
}

export const PHOTO_REFUSED = 'اختار صورة PNG أو JPG أو WebP لحد 2 ميجا';
export const PHOTO_MAX_BYTES = 2 * 1024 * 1024;
const PHOTO_TYPES = new Set(['image/png', 'image/jpeg', 'image/webp']);

// Why an item photo is refused before any upload ('' when it is fine): exactly 2 MiB passes.
export function photoProblem(file) {
  const type = file && typeof file.type === 'string' ? file.type.toLowerCase() : '';
  const size = file ? Number(file.size) : NaN;
  return PHOTO_TYPES.has(type) && Number.isFinite(size) && size <= PHOTO_MAX_BYTES ? '' : PHOTO_REFUSED;
}

// ---------------------------------------------------------------------------------------
// The brand record

function colour(value) {
  let v = trimmed(value);
  if (v.startsWith('#')) v = v.slice(1);
  if (!v) return '';
  if (/^[0-9a-f]{3}$/i.test(v)) v = v.split('').map((c) => c + c).join('');
  else if (!/^[0-9a-f]{6}$/i.test(v)) {
    const err = new Error(COLOR_TEXT);
    err.status = 400;
    err.code = 'bad_color';
    throw err;
  }
  return `#${v.toUpperCase()}`;
}

const mediaId = (m) => (m && typeof m === 'object' && m.id !== undefined && m.id !== null && m.id !== '' ? m.id : null);

// The full brand as the service's PUT takes it (the portal page sends the same).
export function brandPayload(brand, networkId) {
  const b = brand && typeof brand === 'object' ? brand : {};
  const live = positiveId(networkId);
  return {
    display_name: trimmed(b.display_name),
    promo_title: trimmed(b.promo_title),
    promo_text: trimmed(b.promo_text),
    promo_url: trimmed(b.promo_url),
    google_review_url: trimmed(b.google_review_url),
    whatsapp_order_phone: trimmed(b.whatsapp_order_phone),
    call_phone: trimmed(b.call_phone),
    maps_url: trimmed(b.maps_url),
    menu_slug: trimmed(b.menu_slug).toLowerCase(),
    custom_domain: trimmed(b.custom_domain).toLowerCase(),
    btn_color: colour(b.btn_color),
    bg_color: colour(b.bg_color),
    bg_mode: b.bg_mode === 'image' ? 'image' : 'color',
    logo_id: mediaId(b.logo),
    bg_id: mediaId(b.bg),
    menu_enabled: live && b.menu_enabled === true,
    promo_enabled: live && b.promo_enabled === true,
    public_menu_enabled: live && b.public_menu_enabled === true,
  };
}

// The brand with the venue name the menu shows: the network's label when the service has none.
export function networkBrand(brand, network) {
  const b = brand && typeof brand === 'object' ? brand : {};
  return { ...b, display_name: trimmed(b.display_name) || branchLabel(network) };
}

// ---------------------------------------------------------------------------------------
// Lists and amounts

// A copy of the list with the entries at `from` and `to` swapped; the list itself when the
// move is not possible.
export function listMove(list, from, to) {
  const items = Array.isArray(list) ? list : [];
  const ok = (i) => Number.isInteger(i) && i >= 0 && i < items.length;
  if (!ok(from) || !ok(to) || from === to) return items;
  const out = items.slice();
  [out[from], out[to]] = [out[to], out[from]];
  return out;
}

export function validateAmount(value, min, max) {
  if (trimmed(value) === '') return false;
  const n = numberValue(value);
  return Number.isFinite(n) && n >= min && n <= max;
}

// ---------------------------------------------------------------------------------------
// The catalog

export function categoriesOf(answer) {
  const list = answer && Array.isArray(answer.categories) ? answer.categories : null;
  return list ? list.filter((c) => c && typeof c === 'object') : null;
}

export const itemsOf = (cat) => (cat && Array.isArray(cat.items) ? cat.items.filter((i) => i && typeof i === 'object') : []);

export function optionList(options, key) {
  const list = options && typeof options === 'object' && Array.isArray(options[key]) ? options[key] : [];
  return list
    .filter((o) => o && typeof o === 'object')
    .map((o) => ({ name: trimmed(o.name), price: Number.isFinite(numberValue(o.price)) ? numberValue(o.price) : 0 }));
}

// ---------------------------------------------------------------------------------------
// The review of a menu read from a photo

// The analysis as the review edits it: every category named, every item ticked.
export function aiReview(answer) {
  const a = answer && typeof answer === 'object' ? answer : {};
  const cats = (Array.isArray(a.categories) ? a.categories : []).filter((c) => c && typeof c === 'object');
  return {
    provider: trimmed(a.provider),
    categories: cats.map((c) => ({
      name: trimmed(c.name) || GENERAL_CATEGORY,
      items: (Array.isArray(c.items) ? c.items : []).filter((i) => i && typeof i === 'object').map((i) => ({
        keep: true,
        name: text(i.name),
        price: priceOf(i.price),
        descr: text(i.descr),
      })),
    })),
  };
}

// A typed price; whatever does not read as a number counts as 0.
export function priceOf(value) {
  const n = numberValue(value);
  return Number.isFinite(n) ? n : 0;
}

export const reviewCount = (review) => review.categories.reduce((sum, c) => sum + c.items.length, 0);

// "Select / unselect all": tick all when any is unticked, else untick all.
export function toggleAll(review) {
  const anyOff = review.categories.some((c) => c.items.some((i) => !i.keep));
  return { ...review, categories: review.categories.map((c) => ({ ...c, items: c.items.map((i) => ({ ...i, keep: anyOff })) })) };
}

// What the commit sends: ticked items with a name, in categories with a name and an item.
export function commitCategories(review) {
  return review.categories
    .map((c) => ({
      name: trimmed(c.name),
      items: c.items.filter((i) => i.keep && trimmed(i.name)).map((i) => ({ name: trimmed(i.name), price: priceOf(i.price), descr: trimmed(i.descr) })),
    }))
    .filter((c) => c.name && c.items.length);
}

// ---------------------------------------------------------------------------------------
// Per-session records: the network last shown and the write lock

const sessions = new WeakMap();
const NO_CONTEXT = {};

// One record per app context (one per signed-in shell): a second mount of the page shares
// it, a new sign-in builds a new context and so starts clean.
export function menuSession(ctx) {
  const key = ctx && (typeof ctx === 'object' || typeof ctx === 'function') ? ctx : NO_CONTEXT;
  let s = sessions.get(key);
  if (!s) {
    s = { lastNetwork: null, writing: new Set() };
    sessions.set(key, s);
  }
  return s;
}

export function busyError() {
  const err = new Error(BUSY_TEXT);
  err.status = 409;
  err.code = 'write_in_flight';
  return err;
}

// Runs one write of a network; a second one for the same network fails at once, and the
// lock is released whatever the write did.
export async function withMenuLock(ctx, networkId, write) {
  const s = menuSession(ctx);
  const key = String(networkId);
  if (s.writing.has(key)) throw busyError();
  s.writing.add(key);
  try {
    return await write();
  } finally {
    s.writing.delete(key);
  }
}

export const isLocked = (ctx, networkId) => menuSession(ctx).writing.has(String(networkId));

// ---------------------------------------------------------------------------------------
// The venue settings record (menu offers and delivery, the hotel page, place settings)

export const LIST_CHANGED = 'القائمة اتحدّثت. اقفل وافتح التعديل من جديد.';

// Every field a settings write carries when the stored record has it. The service replaces
// the whole record, so a field left out here is lost.
export const VENUE_FIELDS = Object.freeze([
  'enabled', 'hotel_code', 'default_srvid', 'stay_duration_val', 'stay_duration_unit', 'stay_quota_mb', 'devices_per_guest',
  'max_devices_per_room', 'trial_minutes', 'trial_quota_mb', 'reception_phone', 'trial_enabled', 'room_service_enabled',
  'table_ordering_enabled', 'housekeeping_enabled', 'vip_upgrade_enabled', 'weekly_report_enabled', 'weekly_report_phone',
  'sms_otp_enabled', 'sms_username', 'sms_sender', 'sms_environment', 'order_notify_wa', 'order_notify_sms', 'order_notify_stages',
  'loyalty_enabled', 'loyalty_egp_per_point', 'loyalty_point_value', 'default_prep_minutes', 'work_hours_enabled', 'work_hours_open',
  'work_hours_close', 'delivery_zones', 'custom_services', 'online_pay_enabled', 'pay_provider', 'pay_kashier_merchant_id',
  'pay_kashier_mode', 'pay_paymob_public_key', 'pay_paymob_integration_ids', 'reservations_enabled', 'delivery_drivers',
  'wa_bot_phone', 'welcome_ar', 'welcome_en',
]);

// Write-only keys: never read back, and an empty one in a write keeps the stored key.
export const VENUE_SECRETS = Object.freeze(['sms_password', 'pay_kashier_api_key', 'pay_kashier_secret_key', 'pay_paymob_secret_key', 'pay_paymob_hmac']);

const NEVER_SENT = (key) => /_has_/.test(key) || key === 'test_phone';
const secretText = (v) => (typeof v === 'string' ? v.trim() : '');

// The whole body of a settings write: the stored record's editable fields, the five keys
// empty (kept), then the changes. A key is sent only when typed; read-only flags never.
export function hotelPayload(settings, changes) {
  const stored = settings && typeof settings === 'object' ? settings : {};
  const out = {};
  for (const key of VENUE_FIELDS) {
    if (Object.prototype.hasOwnProperty.call(stored, key) && stored[key] !== undefined) out[key] = stored[key];
  }
  for (const key of VENUE_SECRETS) out[key] = '';
  const change = changes && typeof changes === 'object' ? changes : {};
  for (const [key, value] of Object.entries(change)) {
    if (value === undefined || NEVER_SENT(key)) continue;
    out[key] = VENUE_SECRETS.includes(key) ? secretText(value) : value;
  }
  return out;
}

// The venue record of a network: `settings` (never null), `rooms`, `venue_mode`.
export async function loadVenueSettings(network, { signal } = {}) {
  const { api } = await import('../../api.js?v=112');
  const id = network && typeof network === 'object' ? network.id : network;
  const res = await api(`/hotel/${encodeURIComponent(String(id))}`, { signal });
  const record = res && typeof res === 'object' ? res : {};
  return {
    ...record,
    settings: record.settings && typeof record.settings === 'object' ? record.settings : {},
    rooms: Array.isArray(record.rooms) ? record.rooms : [],
  };
}

// Two list entries are the same when their name, phone, fee and minimum agree; a number
// matches its text ("20.00" is 20) and a missing value matches an empty one.
export function sameRow(a, b) {
  const x = a && typeof a === 'object' ? a : {};
  const y = b && typeof b === 'object' ? b : {};
  return ['name', 'phone', 'fee', 'min_order'].every((key) => {
    const p = x[key] === null || x[key] === undefined ? '' : x[key];
    const q = y[key] === null || y[key] === undefined ? '' : y[key];
    const np = typeof p === 'object' ? NaN : Number(p);
    const nq = typeof q === 'object' ? NaN : Number(q);
    if (String(p).trim() !== '' && String(q).trim() !== '' && Number.isFinite(np) && Number.isFinite(nq)) return np === nq;
    return String(p) === String(q);
  });
}

function listChanged() {
  const err = new Error(LIST_CHANGED);
  err.status = 409;
  err.code = 'list_changed';
  return err;
}

// The list with `change` appended (no `existing`), or `existing` replaced by it, or removed
// (`change` null). `existing` is looked up by value in the freshly read list.
export function updateList(list, existing, change) {
  const rows = Array.isArray(list) ? list.filter((r) => r && typeof r === 'object') : [];
  if (!existing) return change ? [...rows, change] : rows;
  const at = rows.findIndex((r) => sameRow(r, existing));
  if (at < 0) throw listChanged();
  const out = rows.slice();
  if (change) out[at] = change;
  else out.splice(at, 1);
  return out;
}

// ---------------------------------------------------------------------------------------
// Coupons

export const COUPON_TEXTS = Object.freeze({
  code: 'اكتب حرفين أو أكتر بالإنجليزي أو أرقام',
  value: 'اكتب قيمة خصم صحيحة',
  min: 'اكتب أقل طلب، أو اكتب صفر',
  uses: 'اكتب عدد صحيح، أو صفر عشان يبقى مفتوح',
});

const COUPON_CODE = /^[A-Za-z0-9_-]{2,24}$/;
const todayUtc = (now) => new Date(now).toISOString().slice(0, 10);
const num = (v) => {
  if (v === null || v === undefined || typeof v === 'object' || String(v).trim() === '') return NaN;
  return numberValue(v);
};

// How a coupon shows in the list on the day `now` (UTC).
export function couponState(coupon, now = Date.now()) {
  const c = coupon && typeof coupon === 'object' ? coupon : {};
  const ends = text(c.expires_at).slice(0, 10);
  const expired = ends !== '' && ends < todayUtc(now);
  const max = Number.isFinite(num(c.max_uses)) ? num(c.max_uses) : 0;
  const used = Number.isFinite(num(c.used_count)) ? num(c.used_count) : 0;
  const exhausted = max > 0 && used >= max;
  const off = c.active === false;
  const inactive = off || expired || exhausted;
  let label = 'شغّال';
  if (off) label = 'متوقّف';
  else if (expired) label = 'انتهى';
  else if (exhausted) label = 'خلصت مرات الاستخدام';
  return { expired, exhausted, inactive, label, used, max, ends, percent: max > 0 ? Math.min(100, Math.round((used / max) * 100)) : null };
}

// The coupon body from the sheet's values, or the field errors. A new code is sent trimmed
// and in upper case, as shown; an edited one as stored.
export function couponBody(values, stored = null) {
  const v = values && typeof values === 'object' ? values : {};
  const errors = {};
  const code = stored ? text(stored.code) : trimmed(v.code).toUpperCase();
  if (!stored && !COUPON_CODE.test(code)) errors.code = COUPON_TEXTS.code;
  const type = ['percent', 'fixed', 'free_delivery'].includes(v.discount_type) ? v.discount_type : 'percent';
  const value = num(v.discount_value);
  if (!Number.isFinite(value) || value < 0 || value > (type === 'percent' ? 100 : 50000)) errors.discount_value = COUPON_TEXTS.value;
  const min = num(v.min_order);
  if (!Number.isFinite(min) || min < 0 || min > 50000) errors.min_order = COUPON_TEXTS.min;
  const uses = num(v.max_uses);
  if (!Number.isInteger(uses) || uses < 0 || uses > 100000) errors.max_uses = COUPON_TEXTS.uses;
  if (Object.keys(errors).length) return { errors };
  const body = { code, discount_type: type, discount_value: value, min_order: min, max_uses: uses, active: v.active !== false };
  const date = trimmed(v.expires_at);
  if (date || (stored && text(stored.expires_at))) body.expires_at = date;
  return { body };
}

// ---------------------------------------------------------------------------------------
// Ordering hours

const minutesOf = (hhmm) => {
  const m = /^(\d{1,2}):(\d{2})/.exec(text(hhmm));
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h <= 24 && min < 60 ? Math.min(1440, h * 60 + min) : null;
};
const share = (minutes) => Math.round((minutes / 1440) * 10000) / 100;

// The open periods of a day as shares of it (0–100); closing after midnight makes two.
export function hoursPeriods(open, close) {
  const a = minutesOf(open);
  const b = minutesOf(close);
  if (a === null || b === null) return [];
  if (a === b) return [{ start: 0, end: 100 }];
  if (b > a) return [{ start: share(a), end: share(b) }];
  return [{ start: 0, end: share(b) }, { start: share(a), end: 100 }];
}
