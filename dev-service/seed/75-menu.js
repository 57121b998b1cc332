// Menus: per network a brand record (portal branding and the menu's publication) and a
// catalog of ordered categories and items with sizes, add-ons, photos and availability.
// Photos are kept in `store.media` and served at /media/{id}. The hostile venue's texts and
// photo addresses all try to inject markup or scripts.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hostile } from '../lib/hostile.js';

const IMG = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'dist', 'img');

// The portal host every network's captive page lives on in the stand-in.
export const PORTAL_HOST = 'wifi.zellamo.test';

export function portalUrl(network) {
  // The hotel's garden building sits behind an old plain-http portal.
  const scheme = network.id === 32 ? 'http' : 'https';
  return `${scheme}://${PORTAL_HOST}/portal/${network.id}`;
}

export function blankBrand(network) {
  return {
    display_name: '', btn_color: '#FF7A1A', bg_color: '#1A232C', bg_mode: 'color', logo: null, bg: null,
    menu_enabled: network.menu_enabled === true, promo_enabled: false, promo_title: '', promo_text: '', promo_url: '', google_review_url: '',
    menu_slug: '', public_menu_enabled: false, whatsapp_order_phone: '', call_phone: '', maps_url: '',
    custom_domain: '', custom_domain_ssl_status: '', custom_domain_ssl_error: '',
  };
}

// [name, descr, price, available, photo?, options?]
const CAFE = [
  ['مشروبات سخنة', [
    ['شاي', 'شاي فتلة بالنعناع', 15, true, 'mark-192.png'],
    ['قهوة تركي', 'سادة أو مظبوط', 30, true, null, { sizes: [['سينجل', 0], ['دبل', 15]], addons: [['حليب', 5]] }],
    ['نسكافيه', '', 35, true],
    ['هوت شوكليت', 'بالمارشميلو', 45, false],
  ]],
  ['مشروبات ساقعة', [
    ['عصير مانجا', 'فريش', 40, true],
    ['ليمون نعناع', '', 30, true],
  ]],
  ['حلويات', [
    ['كنافة', 'بالقشطة', 55, true],
    ['حلو اليوم', 'اسأل الويتر', null, true],
  ]],
];

const RESTAURANT = [
  ['مشويات', [
    ['نص فرخة مشوية', 'مع رز وسلطة', 180, true, null, { sizes: [['نص', 0], ['كاملة', 150]], addons: [['عيش زيادة', 5], ['طحينة', 10]] }],
    ['كفتة', 'ربع كيلو', 160, true],
  ]],
  ['مقبلات', [['بابا غنوج', '', 35, true], ['سلطة خضرا', '', 25, true]]],
];

const HOTEL = [
  ['الفطار', [['فطار مصري', 'فول وطعمية وبيض', 120, true], ['فطار كونتيننتال', '', 180, true]]],
  ['روم سيرفس', [['كلوب ساندوتش', 'مع بطاطس', 150, true]]],
];

const hostileMenu = () => [
  [hostile('category', 0), [
    [hostile('item_name', 1), hostile('item_descr', 2), 10, true, hostile('photo', 4), { sizes: [[hostile('size', 5), 5]], addons: [[hostile('addon', 6), 3]] }],
    [hostile('item_name', 3), hostile('item_descr', 7), null, false, 'javascript:__zlXss("photo")'],
    [hostile('item_name', 8), hostile('item_descr', 9), 15, true, '//evil.test/x.png'],
  ]],
  [hostile('category', 9), [[hostile('item_name', 5), '', 20, true, 'https://user:pass@evil.test/x.png']]],
];

const MENUS = { 11: CAFE, 21: RESTAURANT, 31: HOTEL };

const BRANDS = {
  11: { display_name: 'كافيه النيل', menu_slug: 'nile-cafe', public_menu_enabled: true, whatsapp_order_phone: '01000000001' },
  21: { display_name: 'مطعم بيت الكرم', custom_domain: 'menu.betelkaram.com', custom_domain_ssl_status: 'pending', promo_enabled: true, promo_title: 'عرض الويك إند', promo_text: 'خصم 10% على المشويات' },
  31: { display_name: 'فندق الواحة', menu_slug: 'wa7a', public_menu_enabled: true, custom_domain: 'menu.wa7a-hotel.com', custom_domain_ssl_status: 'active' },
};

const SEED_PHOTOS = new Set(['mark-192.png', 'logo.png']);

export function nextId(store, key) {
  store.menuSeq ||= {};
  store.menuSeq[key] = (store.menuSeq[key] || 0) + 1;
  return store.menuSeq[key];
}

function addMedia(store, ownerId, file) {
  const id = nextId(store, 'media');
  store.media.push({ id, owner_id: ownerId, type: 'image/png', data: readFileSync(join(IMG, file)).toString('base64') });
  return { id, url: `/media/${id}` };
}

function buildCatalog(store, network, rows) {
  return rows.map(([name, items]) => {
    const catId = nextId(store, 'category');
    return {
      id: catId, name,
      items: items.map(([itemName, descr, price, available, photo, options]) => {
        let image = null;
        if (SEED_PHOTOS.has(photo)) image = addMedia(store, network.owner_id, photo);
        else if (photo) image = { id: 900000 + catId, url: photo };
        return {
          id: nextId(store, 'item'), cat_id: catId, name: itemName, descr, price, image, available,
          options: {
            sizes: (options?.sizes || []).map(([n, p]) => ({ name: n, price: p })),
            addons: (options?.addons || []).map(([n, p]) => ({ name: n, price: p })),
          },
        };
      }),
    };
  });
}

export function seed(store) {
  store.media = [];
  store.menuSeq = {};
  store.menus = {};
  for (const network of store.networks || []) {
    if (!(network.id > 0)) continue;
    const brand = { ...blankBrand(network), ...(BRANDS[network.id] || {}) };
    let rows = MENUS[network.id] || [];
    if (network.owner_id === 11) {
      rows = hostileMenu();
      Object.assign(brand, {
        display_name: hostile('display_name', 0), menu_slug: hostile('slug', 1), public_menu_enabled: true,
        custom_domain: hostile('domain', 4), custom_domain_ssl_status: 'active', btn_color: hostile('color', 8),
        logo: { id: 1, url: hostile('logo', 4) },
      });
    }
    store.menus[network.id] = {
      brand,
      portal_url: network.owner_id === 11 ? hostile('portal', 4) : portalUrl(network),
      categories: buildCatalog(store, network, rows),
    };
  }
}

// A venue with the large end of real menus: 40 categories of 10 items each on the café.
function bigMenu(store) {
  const network = (store.networks || []).find((n) => n.id === 11);
  if (!network) return;
  const rows = Array.from({ length: 40 }, (_, c) => [
    `قسم ${c + 1}`,
    Array.from({ length: 10 }, (_, i) => [`صنف ${c + 1}-${i + 1}`, i % 3 ? 'وصف قصير للصنف' : '', 10 + i * 5, i % 7 !== 6]),
  ]);
  store.menus[network.id].categories = buildCatalog(store, network, rows);
}

export const scenarios = { 'big-menu': bigMenu };
