// Card templates and PDF sheets: the template list (ready-made ones and the venue's own), their
// image assets, the PDF of a batch's cards laid out with a template, and the WhatsApp contact of
// a package that batch details are sent to.
//
// A PDF export reserves the cards it holds (lib/batches.js): they leave the till's stock and
// stay printable, so the same range can be printed again.
import { httpError, raw } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { reserveRange, printableCards } from '../lib/batches.js';
import { cardSheetPdf } from '../lib/pdf.js';

const MAX_CARDS = 5000;
const STAFF_REFUSED = 'الحساب ده مش مسموح له يطبع الكروت';

function ownerOnly(store, account) {
  if (account.is_staff) throw httpError(403, STAFF_REFUSED, 'FORBIDDEN');
  return ownerOf(store, account);
}

const visible = (store, owner) => (store.cardTemplates || []).filter((t) => t.owner_id === null || t.owner_id === owner.id);
const view = (template, owner) => {
  const { owner_id: ownerId, ...rest } = structuredClone(template);
  return { ...rest, is_mine: ownerId === owner.id };
};

// A whole number from a JSON body, or undefined when absent; anything else is refused.
function wholeNumber(value, what, { min, max }) {
  if (value === undefined || value === null) return undefined;
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  if (typeof n !== 'number' || !Number.isInteger(n) || n < min || n > max) throw httpError(400, `${what} مش صالح`, 'BAD_RANGE');
  return n;
}

const latin = (value) => String(value ?? '').replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x660))
  .replace(/[\u06f0-\u06f9]/g, (d) => String(d.charCodeAt(0) - 0x6f0));

function chooseTemplate(store, owner, batch, asked) {
  const list = visible(store, owner);
  const lockedTo = batch.template_required === true && batch.template_id ? String(batch.template_id) : '';
  if (lockedTo) {
    if (asked && asked !== lockedTo) throw httpError(409, 'الدفعة دي مرتبطة بتصميم ثابت، اطبعها بتصميمها', 'TEMPLATE_LOCKED');
    return list.find((t) => t.id === lockedTo) || (store.cardTemplates || []).find((t) => t.id === lockedTo) || null;
  }
  if (asked) {
    const found = list.find((t) => t.id === asked);
    if (!found) throw httpError(404, 'التصميم ده مش موجود', 'NO_TEMPLATE');
    return found;
  }
  return list.find((t) => t.def === true && t.type !== 'refill') || list[0] || null;
}

export function register(app) {
  app.get('/api/v1/card-templates', ({ account, store }) => {
    const owner = ownerOf(store, account);
    return { templates: visible(store, owner).map((t) => view(t, owner)) };
  });

  app.get('/api/v1/card-templates/assets/:id', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const found = (store.templateAssets || []).find((a) => a.id === params.id && (a.owner_id === null || a.owner_id === owner.id));
    if (!found) throw httpError(404, 'الصورة دي مش موجودة', 'NO_ASSET');
    return raw(200, { 'content-type': found.type, 'cache-control': 'private, max-age=600' }, Buffer.from(found.data, 'base64'));
  });

  app.post('/api/v1/card-templates/pdf', ({ account, store, body, log }) => {
    const owner = ownerOnly(store, account);
    const series = typeof body.series === 'string' ? body.series.trim() : '';
    if (!series) throw httpError(400, 'اختار الدفعة', 'NO_SERIES');
    const batch = (store.bundleOrders || []).find((o) => o.owner_id === owner.id && o.series === series);
    if (!batch) throw httpError(404, 'الدفعة دي مش موجودة في حسابك', 'NO_BATCH');
    const asked = typeof body.template_id === 'string' || typeof body.template_id === 'number' ? String(body.template_id).trim() : '';
    const template = chooseTemplate(store, owner, batch, asked);

    const from = wholeNumber(body.from, 'أول كارت', { min: 0, max: MAX_CARDS });
    const count = wholeNumber(body.count, 'عدد الكروت', { min: 1, max: MAX_CARDS });
    const printable = printableCards(store, batch).length;
    if (!printable) throw httpError(409, 'مفيش كروت متاحة للطباعة في الدفعة دي', 'NOTHING_PRINTABLE');
    if ((from || 0) >= printable) throw httpError(409, 'البداية بعد آخر كارت متاح للطباعة', 'BAD_RANGE');

    const chosen = reserveRange(store, batch, { from: from || 0, count });
    if (template) template.uses = (Number(template.uses) || 0) + 1;
    const pkg = (store.packages || []).find((p) => p.owner_id === owner.id && p.srvid === batch.srvid);
    const cards = chosen.map(({ card, serial }) => ({ code: card.code, pin: card.pin, series, serial, price: pkg ? pkg.price : undefined }));
    log(`${cards.length} cards of ${series} from ${from || 0} with ${template ? template.id : 'the built-in layout'}`);
    const pdf = cardSheetPdf(template || {}, cards, { title: `Zellamo cards ${series}` });
    return raw(200, {
      'content-type': 'application/pdf',
      'content-disposition': `attachment; filename="zellamo-cards-${encodeURIComponent(series)}.pdf"`,
      'x-zl-printed-count': String(cards.length),
    }, pdf);
  });

  app.put('/api/v1/services/contacts/:srvid', ({ account, store, params, body }) => {
    const owner = ownerOnly(store, account);
    const pkg = (store.packages || []).find((p) => p.owner_id === owner.id && String(p.srvid) === String(params.srvid));
    if (!pkg) throw httpError(404, 'الباقة دي مش موجودة في حسابك', 'NO_PACKAGE');
    const phone = latin(typeof body.whatsapp_phone === 'string' || typeof body.whatsapp_phone === 'number' ? body.whatsapp_phone : '').replace(/[\s-]+/g, '').trim();
    if (!/^\+?\d{10,15}$/.test(phone)) throw httpError(400, 'اكتب رقم واتساب صحيح', 'BAD_PHONE');
    const name = typeof body.contact_name === 'string' ? body.contact_name.trim().slice(0, 80) : '';
    store.serviceContacts ||= [];
    let contact = store.serviceContacts.find((c) => c.owner_id === owner.id && c.srvid === pkg.srvid);
    if (!contact) store.serviceContacts.push((contact = { owner_id: owner.id, srvid: pkg.srvid }));
    Object.assign(contact, { whatsapp_phone: phone, contact_name: name });
    return { whatsapp_phone: phone, contact_name: name };
  });
}

