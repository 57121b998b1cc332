// Card templates, their image assets, the WhatsApp contacts of packages, and the batches the
// PDF sheets are tried on.
//
// Ready-made templates (no owner) are offered to every venue; the café has its own design with
// a logo and a background photo; the hostile venue has a template whose every field is an
// attack. The `offline` café (a venue no other cards test reads) gets a 250-card batch, one
// batch locked to its own design, and a WhatsApp contact on the 250-card batch's package.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hostile } from '../lib/hostile.js';
import { makeCards } from '../lib/stock.js';

const DAY = 24 * 3600_000;
const IMG = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'dist', 'img');
export const PRINT_OWNER = 10;
export const BIG_SERIES = 'P0250';
export const LOCKED_SERIES = 'L0040';

const A4 = { paper: 'A4', orient: 'p', cols: 2, rows: 5, gap: 3, mt: 5, mr: 5, mb: 5, ml: 5, ah: 'c', av: 'c', marks: true, fit: 'manual', keep: false };

function text(id, content, x, y, w, h, extra = {}) {
  return { id, t: 'text', x, y, w, h, text: content, fs: 9, fw: 700, align: 'right', font: 'sans', color: '#ffffff', ...extra };
}

export const TEMPLATES = [
  {
    id: 'tpl-classic', owner_id: null, name: 'كلاسيك', type: 'prepaid', w: 85, h: 54, r: 3, bg: 'linear-gradient(135deg, #0f766e, #134e4a)',
    els: [
      text('t1', '{cafe}', 5, 4, 75, 8, { fs: 12 }),
      text('t2', '{service} · {price}', 5, 14, 75, 6, { fs: 8, fw: 600 }),
      { id: 'q1', t: 'qr', x: 5, y: 24, w: 24, h: 24, color: '#111111', bg: true },
      text('t3', '{cardnum}', 32, 30, 48, 8, { font: 'mono', align: 'left', fs: 13 }),
    ],
    sheet: { ...A4 }, def: true, nas: null, uses: 412, upd: 'من 3 أيام',
  },
  {
    id: 'tpl-ticket', owner_id: null, name: 'تذكرة', type: 'prepaid', w: 70, h: 40, r: 2, bg: '#fff7ed',
    els: [
      { id: 'r1', t: 'rect', x: 0, y: 0, w: 70, h: 9, fill: '#f97316', r: 0 },
      text('t1', '{cafe}', 3, 1, 64, 7, { color: '#ffffff', align: 'center' }),
      text('t2', '{duration}', 3, 12, 64, 8, { color: '#7c2d12', fs: 11, align: 'center' }),
      text('t3', '{cardnum}', 3, 24, 64, 8, { color: '#111827', font: 'mono', align: 'center', fs: 12 }),
      { id: 'e1', t: 'ellipse', x: 62, y: 32, w: 6, h: 6, fill: '#fdba74', stroke: '#ea580c' },
    ],
    sheet: { ...A4, cols: 3, rows: 7 }, def: false, nas: null, uses: 87, upd: 'من أسبوع',
  },
  {
    id: 'tpl-roll', owner_id: null, name: 'رول حراري', type: 'prepaid', w: 54, h: 30, r: 0, bg: '#ffffff',
    els: [text('t1', '{cafe}', 2, 2, 50, 6, { color: '#000000', align: 'center' }), text('t2', '{cardnum}', 2, 12, 50, 8, { color: '#000000', font: 'mono', align: 'center' })],
    sheet: { paper: 'roll58', cols: 1, rows: 1, gap: 2, mt: 2, mr: 2, mb: 2, ml: 2, fit: 'manual' }, def: false, nas: null, uses: 5, upd: 'من شهر',
  },
  {
    id: 'tpl-refill', owner_id: null, name: 'كارت شحن', type: 'refill', w: 85, h: 54, r: 3, bg: '#1e1b4b',
    els: [text('t1', '{value} {currency}', 5, 6, 75, 10, { fs: 16 }), text('t2', '{pin}', 5, 30, 75, 8, { font: 'mono', align: 'left' })],
    sheet: { ...A4 }, def: true, nas: null, uses: 0, upd: 'من شهرين',
  },
  {
    id: 'tpl-nile', owner_id: 1, name: 'كارت النيل', type: 'prepaid', w: 85, h: 54, r: 4, bg: '#0c4a6e',
    bgImg: { src: 'asset-nile-bg', fit: 'cover', op: 0.35 },
    els: [
      { id: 'l1', t: 'logo', x: 62, y: 4, w: 18, h: 18, src: 'asset-nile-logo', fit: 'contain', color: '#ffffff' },
      text('t1', '{cafe}', 5, 5, 55, 8, { fs: 12 }),
      { id: 'w1', t: 'wifi', x: 5, y: 16, w: 8, h: 8, color: '#bae6fd' },
      text('t2', '{cardnum}', 5, 38, 75, 9, { font: 'mono', align: 'left', fs: 14 }),
    ],
    sheet: { ...A4, cols: 2, rows: 4 }, def: false, nas: null, uses: 120, upd: 'امبارح',
  },
  {
    id: 'tpl-offline', owner_id: PRINT_OWNER, name: 'تصميم الدفعة', type: 'prepaid', w: 85, h: 54, r: 3, bg: '#3f6212',
    els: [text('t1', '{cafe}', 5, 5, 75, 8), text('t2', '{cardnum}', 5, 36, 75, 9, { font: 'mono', align: 'left', fs: 14 })],
    sheet: { ...A4, cols: 2, rows: 5 }, def: false, nas: null, uses: 40, upd: 'النهارده',
  },
  {
    // Every field of this one is an attack: markup in names and texts, style and script in
    // paints, numbers that are not numbers, alignments and fonts outside their sets, asset ids
    // that would climb out of the assets path.
    id: 'tpl-hostile', owner_id: 11, name: hostile('template', 0), type: 'prepaid', w: '100%;background:url(javascript:__zlXss("w"))', h: 'NaN', r: '1;x',
    bg: 'url(javascript:__zlXss("bg"))', bgImg: { src: '../../../me', fit: 'cover;background:red', op: '2; color: red' },
    els: [
      text('h1', hostile('text', 1), 5, 5, 75, 8, { align: 'left;position:fixed', font: 'mono;x', fs: 'calc(1px)', fw: '900;x', color: 'red;background:url(x)', ls: '1em;x' }),
      { id: 'h2', t: 'rect', x: '0;left:-9999px', y: 0, w: 10, h: 10, fill: 'rgb(1,2,3);background:url(x)', stroke: 'expression(alert(1))', op: 'x' },
      { id: 'h3', t: 'logo', x: 60, y: 5, w: 20, h: 20, src: '..', fit: 'url(x)', color: '#fff' },
      { id: 'h4', t: 'logo', x: 60, y: 30, w: 20, h: 20, src: 'a/../../x?y#z', color: '#fff' },
      { id: 'h5', t: 'qr', x: 5, y: 30, w: 20, h: 20, color: 'linear-gradient(red, url(x))', bg: true },
      { id: 'h6', t: 'script', x: 0, y: 0, w: 1, h: 1 },
    ],
    sheet: { paper: '<b>x</b>', orient: 'l', cols: 'x', rows: 999 }, def: false, nas: null, uses: '<b>9</b>', upd: hostile('upd', 2),
  },
];

function asset(id, ownerId, file) {
  return { id, owner_id: ownerId, type: 'image/png', data: readFileSync(join(IMG, file)).toString('base64') };
}

const pad = (n) => String(n).padStart(2, '0');
function stamp(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

export function seed(store, { now }) {
  const t = now();
  store.cardTemplates = TEMPLATES.map((tpl) => structuredClone(tpl));
  store.templateAssets = [
    asset('asset-nile-logo', 1, 'mark-192.png'),
    asset('asset-nile-bg', 1, 'logo.png'),
    asset('asset-offline-logo', PRINT_OWNER, 'mark-32.png'),
  ];
  store.serviceContacts = [];

  const packages = store.packages.filter((p) => p.owner_id === PRINT_OWNER);
  const [hour, day] = packages;
  if (!hour || !day) return;
  store.serviceContacts.push({ owner_id: PRINT_OWNER, srvid: hour.srvid, whatsapp_phone: '01098765432', contact_name: hour.name });
  store.bundleOrders ||= [];

  // 250 ready cards and 10 more already sold at the till: 250 printable.
  makeCards(store, hour, 250, { series: BIG_SERIES, at: t - DAY });
  makeCards(store, hour, 10, { series: BIG_SERIES, state: 'sold', at: t - DAY });
  store.bundleOrders.push({
    owner_id: PRINT_OWNER, series: BIG_SERIES, bundle_id: 1, bundle_name: 'كروت ساعة — 1000 كارت', srvid: hour.srvid, srvname: hour.name,
    qty: 260, used_count: 0, total_price: 78, discount_pct: 0, printable_pdf: 250, pdf_printed: 0, available_thermal: 250, thermal_dispensed: 10,
    created_at: stamp(t - 3600_000), whatsapp_phone: '', template_id: null, template_required: false,
  });

  // A batch bought with a fixed design: only that template prints it.
  makeCards(store, day, 40, { series: LOCKED_SERIES, at: t - 2 * DAY });
  store.bundleOrders.push({
    owner_id: PRINT_OWNER, series: LOCKED_SERIES, bundle_id: 2, bundle_name: 'كروت يوم — 500 كارت', srvid: day.srvid, srvname: day.name,
    qty: 40, used_count: 0, total_price: 36, discount_pct: 0, printable_pdf: 40, pdf_printed: 0, available_thermal: 40, thermal_dispensed: 0,
    created_at: stamp(t - 2 * DAY), whatsapp_phone: '', template_id: 'tpl-offline', template_required: true,
  });
}
