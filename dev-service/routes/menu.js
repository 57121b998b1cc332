// The menu of a network: its brand record (portal branding and the menu's publication), its
// catalog, photo uploads served at /media/{id}, and the reading of a paper menu from a photo.
// Every catalog write answers the whole catalog. Staff are refused.
import { httpError, raw } from '../lib/http.js';
import { accountByLogin } from '../lib/accounts.js';
import { blankBrand, nextId, portalUrl, PORTAL_HOST } from '../seed/75-menu.js';

const FORBIDDEN = 'المنيو متاح لصاحب المكان';
const NO_NETWORK = 'الشبكة دي مش موجودة في حسابك';
const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/webp']);
const MAX_PHOTO = 4 * 1024 * 1024;
const MAX_AI_PHOTO = 12 * 1024 * 1024;

const str = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const strip = ({ owner_id, ...rest }) => rest;

function menuOf(store, account, networkParam) {
  if (!account || account.is_staff) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
  const network = (store.networks || []).find((n) => n.owner_id === account.id && String(n.id) === String(networkParam) && n.id > 0);
  if (!network) throw httpError(404, NO_NETWORK, 'NO_NETWORK');
  store.menus ||= {};
  store.menus[network.id] ||= { brand: blankBrand(network), portal_url: portalUrl(network), categories: [] };
  return { network, menu: store.menus[network.id] };
}

function brandAnswer(menu) {
  const slug = str(menu.brand.menu_slug);
  return {
    brand: { ...menu.brand },
    categories: menu.categories,
    portal_url: menu.portal_url,
    public_menu_url: slug ? `https://${PORTAL_HOST}/m/${slug}` : '',
  };
}

function text(value, max, { required, label } = {}) {
  const v = str(value).trim();
  if (required && !v) throw httpError(400, `اكتب ${label}`, 'MISSING');
  if (v.length > max) throw httpError(400, `${label} أطول من ${max} حرف`, 'TOO_LONG');
  return v;
}

function amount(value, max, label) {
  const n = Number(value);
  if (!Number.isFinite(n) || n < 0 || n > max) throw httpError(400, `${label} مش صحيح`, 'BAD_PRICE');
  return Math.round(n * 100) / 100;
}

function options(list, label) {
  if (!Array.isArray(list)) return [];
  return list.map((o) => ({ name: text(o?.name, 40, { required: true, label: 'اسم ' + label }), price: amount(o?.price ?? 0, 99999, 'سعر ' + label) }));
}

const COLOR = /^#[0-9A-F]{6}$/;

function findCategory(menu, id) {
  return menu.categories.find((c) => String(c.id) === String(id)) || null;
}

function findItem(menu, id) {
  for (const cat of menu.categories) {
    const index = cat.items.findIndex((i) => String(i.id) === String(id));
    if (index >= 0) return { cat, index, item: cat.items[index] };
  }
  return null;
}

function mediaFor(store, account, id) {
  if (id === null || id === undefined || id === '') return null;
  const media = (store.media || []).find((m) => String(m.id) === String(id) && m.owner_id === account.id);
  if (!media) throw httpError(400, 'الصورة دي مش موجودة', 'NO_MEDIA');
  return { id: media.id, url: `/media/${media.id}` };
}

function decodeDataUrl(value, max) {
  const m = /^data:([a-z0-9.+/-]+);base64,([A-Za-z0-9+/=\s]+)$/i.exec(str(value));
  if (!m) throw httpError(400, 'الملف مش صورة', 'BAD_IMAGE');
  const bytes = Buffer.from(m[2], 'base64');
  if (!bytes.length) throw httpError(400, 'الملف فاضي', 'BAD_IMAGE');
  if (bytes.length > max) throw httpError(413, 'الصورة أكبر من المسموح', 'TOO_LARGE');
  return { type: m[1].toLowerCase(), bytes };
}

// What the reading of a paper menu answers in the stand-in: always the same menu, with an
// unnamed category and prices the reader could not make out.
const AI_ANSWER = {
  provider: 'Gemini',
  categories: [
    { name: '', items: [{ name: 'شاي كشري', price: 12, descr: '' }, { name: 'قهوة فرنساوي', price: '٣٥', descr: 'بالبندق' }] },
    { name: 'ساندوتشات', items: [{ name: 'فول', price: 10, descr: 'عيش بلدي' }, { name: 'طعمية', price: 'غير واضح', descr: '' }, { name: 'بيض بسطرمة', descr: '' }] },
  ],
};

export function register(app) {
  app.get('/api/v1/hotspot-studio/brand/:network', ({ account, store, params }) => brandAnswer(menuOf(store, account, params.network).menu));

  // The whole brand is replaced by what is sent; read-only fields stay.
  app.put('/api/v1/hotspot-studio/brand/:network', ({ account, store, params, body }) => {
    const { network, menu } = menuOf(store, account, params.network);
    const b = body && typeof body === 'object' ? body : {};
    for (const key of ['btn_color', 'bg_color']) {
      const v = str(b[key]);
      if (v && !COLOR.test(v)) throw httpError(400, 'لون مش صحيح', 'BAD_COLOR');
    }
    const slug = str(b.menu_slug).trim().toLowerCase();
    if (slug && !/^[a-z0-9-]{1,40}$/.test(slug)) throw httpError(400, 'اسم اللينك لازم يكون حروف إنجليزي وأرقام بس', 'BAD_SLUG');
    const taken = slug && Object.entries(store.menus || {}).some(([id, m]) => String(id) !== String(network.id) && m.brand.menu_slug === slug);
    if (taken) throw httpError(409, 'اسم اللينك ده مستخدم', 'SLUG_TAKEN');
    const domain = str(b.custom_domain).trim().toLowerCase();
    const keepSsl = domain === menu.brand.custom_domain;
    menu.brand = {
      ...blankBrand(network),
      display_name: text(b.display_name, 100, { label: 'اسم المكان' }),
      btn_color: str(b.btn_color), bg_color: str(b.bg_color), bg_mode: b.bg_mode === 'image' ? 'image' : 'color',
      logo: mediaFor(store, account, b.logo_id), bg: mediaFor(store, account, b.bg_id),
      menu_enabled: b.menu_enabled === true, promo_enabled: b.promo_enabled === true,
      promo_title: str(b.promo_title), promo_text: str(b.promo_text), promo_url: str(b.promo_url), google_review_url: str(b.google_review_url),
      menu_slug: slug, public_menu_enabled: b.public_menu_enabled === true,
      whatsapp_order_phone: str(b.whatsapp_order_phone), call_phone: str(b.call_phone), maps_url: str(b.maps_url),
      custom_domain: domain,
      custom_domain_ssl_status: keepSsl ? menu.brand.custom_domain_ssl_status : '',
      custom_domain_ssl_error: keepSsl ? menu.brand.custom_domain_ssl_error : '',
    };
    network.menu_enabled = menu.brand.menu_enabled;
    network.has_brand = true;
    return { brand: { ...menu.brand } };
  });

  app.post('/api/v1/hotspot-studio/menu/:network/categories', ({ account, store, params, body }) => {
    const { menu } = menuOf(store, account, params.network);
    const name = text(body?.name, 64, { required: true, label: 'اسم القسم' });
    let id;
    if (body?.id !== undefined && body?.id !== null && body?.id !== '' && body?.id !== 0) {
      const cat = findCategory(menu, body.id);
      if (!cat) throw httpError(404, 'القسم ده مش موجود', 'NO_CATEGORY');
      cat.name = name;
      id = cat.id;
    } else {
      id = nextId(store, 'category');
      menu.categories.push({ id, name, items: [] });
    }
    return { categories: menu.categories, id };
  });

  app.delete('/api/v1/hotspot-studio/menu/:network/categories/:category', ({ account, store, params }) => {
    const { menu } = menuOf(store, account, params.network);
    if (!findCategory(menu, params.category)) throw httpError(404, 'القسم ده مش موجود', 'NO_CATEGORY');
    menu.categories = menu.categories.filter((c) => String(c.id) !== params.category);
    return { categories: menu.categories };
  });

  app.post('/api/v1/hotspot-studio/menu/:network/items', ({ account, store, params, body }) => {
    const { menu } = menuOf(store, account, params.network);
    const b = body && typeof body === 'object' ? body : {};
    const cat = findCategory(menu, b.cat_id);
    if (!cat) throw httpError(400, 'اختار القسم', 'NO_CATEGORY');
    const fields = {
      cat_id: cat.id,
      name: text(b.name, 80, { required: true, label: 'اسم الصنف' }),
      descr: text(b.descr, 200, { label: 'الوصف' }),
      price: b.price === null ? null : amount(b.price, 99999.99, 'السعر'),
      image: mediaFor(store, account, b.image_id),
      available: b.available !== false,
    };
    const isNew = !b.id || b.id === '0';
    const found = isNew ? null : findItem(menu, b.id);
    if (!isNew && !found) throw httpError(404, 'الصنف ده مش موجود', 'NO_ITEM');
    // A write without options (the availability switch) keeps the stored ones.
    const opts = b.options && typeof b.options === 'object'
      ? { sizes: options(b.options.sizes, 'الحجم'), addons: options(b.options.addons, 'الإضافة') }
      : found?.item.options || { sizes: [], addons: [] };
    if (found) {
      const item = { ...found.item, ...fields, options: opts };
      if (found.cat === cat) found.cat.items[found.index] = item;
      else {
        found.cat.items.splice(found.index, 1);
        cat.items.push(item);
      }
    } else cat.items.push({ id: nextId(store, 'item'), ...fields, options: opts });
    return { categories: menu.categories };
  });

  app.delete('/api/v1/hotspot-studio/menu/:network/items/:item', ({ account, store, params }) => {
    const { menu } = menuOf(store, account, params.network);
    const found = findItem(menu, params.item);
    if (!found) throw httpError(404, 'الصنف ده مش موجود', 'NO_ITEM');
    found.cat.items.splice(found.index, 1);
    return { categories: menu.categories };
  });

  // The complete new order, or nothing changes.
  app.post('/api/v1/hotspot-studio/menu/:network/reorder', ({ account, store, params, body }) => {
    const { menu } = menuOf(store, account, params.network);
    const ids = Array.isArray(body?.ids) ? body.ids.map(String) : [];
    const reorder = (list) => {
      const have = list.map((x) => String(x.id));
      if (ids.length !== have.length || new Set(ids).size !== ids.length || !ids.every((id) => have.includes(id))) {
        throw httpError(400, 'الترتيب ناقص. حدّث الصفحة وجرّب تاني', 'BAD_ORDER');
      }
      return ids.map((id) => list.find((x) => String(x.id) === id));
    };
    if (body?.type === 'cats') menu.categories = reorder(menu.categories);
    else if (body?.type === 'items') {
      const cat = findCategory(menu, body.cat_id);
      if (!cat) throw httpError(404, 'القسم ده مش موجود', 'NO_CATEGORY');
      cat.items = reorder(cat.items);
    } else throw httpError(400, 'نوع الترتيب مش معروف', 'BAD_ORDER');
    return { categories: menu.categories };
  });

  app.post('/api/v1/hotspot-studio/upload/:network', ({ account, store, params, body }) => {
    menuOf(store, account, params.network);
    const { type, bytes } = decodeDataUrl(body?.data_base64, MAX_PHOTO);
    if (!IMAGE_TYPES.has(type)) throw httpError(400, 'اختار صورة PNG أو JPG أو WebP', 'BAD_IMAGE');
    const id = nextId(store, 'media');
    (store.media ||= []).push({ id, owner_id: account.id, type, kind: str(body?.kind) || 'item', data: bytes.toString('base64') });
    return { media: { id, url: `/media/${id}` } };
  });

  // Photos are public, as on the real menu; only image types are ever served.
  app.get('/media/:id', ({ store, params }) => {
    const media = (store.media || []).find((m) => String(m.id) === params.id);
    if (!media || !IMAGE_TYPES.has(media.type)) throw httpError(404, 'الصورة مش موجودة', 'NOT_FOUND');
    return raw(200, { 'content-type': media.type, 'cache-control': 'public, max-age=600', 'x-content-type-options': 'nosniff' }, Buffer.from(media.data, 'base64'));
  }, { auth: false });

  app.post('/api/v1/hotspot-studio/menu/:network/ai-import', ({ account, store, params, body }) => {
    menuOf(store, account, params.network);
    const { type } = decodeDataUrl(body?.image_base64, MAX_AI_PHOTO);
    if (!type.startsWith('image/')) throw httpError(400, 'الملف مش صورة', 'BAD_IMAGE');
    return structuredClone(AI_ANSWER);
  });

  app.post('/api/v1/hotspot-studio/menu/:network/ai-import-commit', ({ account, store, params, body }) => {
    const { menu } = menuOf(store, account, params.network);
    const list = Array.isArray(body?.categories) ? body.categories : [];
    let itemsAdded = 0;
    let catsAdded = 0;
    const fresh = [];
    for (const c of list) {
      const name = text(c?.name, 64, { required: true, label: 'اسم القسم' });
      const items = (Array.isArray(c?.items) ? c.items : []).filter((i) => str(i?.name).trim());
      if (!items.length) continue;
      const catId = nextId(store, 'category');
      fresh.push({
        id: catId, name,
        items: items.map((i) => ({
          id: nextId(store, 'item'), cat_id: catId, name: text(i.name, 80, { label: 'اسم الصنف' }), descr: text(i.descr, 200, { label: 'الوصف' }),
          price: amount(i.price ?? 0, 99999.99, 'السعر'), image: null, available: true, options: { sizes: [], addons: [] },
        })),
      });
      catsAdded += 1;
      itemsAdded += items.length;
    }
    menu.categories.push(...fresh);
    return { items_added: itemsAdded, categories_added: catsAdded, categories: menu.categories };
  });

  // Test surface: the portal page (or another device) changes the brand behind the page's back.
  app.post('/__test/menu/brand', ({ store, body }) => {
    const account = accountByLogin(store, body.username);
    if (!account) throw httpError(404, `no seed account "${body.username}"`, 'NO_ACCOUNT');
    const { network, menu } = menuOf(store, account, body.network ?? (store.networks || []).find((n) => n.owner_id === account.id && n.id > 0)?.id);
    Object.assign(menu.brand, body.changes && typeof body.changes === 'object' ? body.changes : {});
    network.menu_enabled = menu.brand.menu_enabled === true;
    return { brand: { ...menu.brand } };
  });

  // Test surface: a network's whole menu record, to check what a write left behind.
  app.get('/__test/menu', ({ store, query }) => ({ menu: store.menus?.[query.network] || null, media: (store.media || []).map(strip).map(({ data, ...m }) => ({ ...m, size: Buffer.from(data, 'base64').length })) }));
}
