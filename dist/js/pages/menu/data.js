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
