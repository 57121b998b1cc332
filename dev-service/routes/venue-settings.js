// The venue settings record's writes (the GET lives with the shell's reads), the menu's
// drivers, the network's discount codes and the SMS test. A settings PUT replaces the whole
// record: an empty key keeps the stored one, an absent key is dropped, and the keys are never
// answered. Staff are refused every write here.
import { httpError } from '../lib/http.js';
import { accountByLogin, ownerOf } from '../lib/accounts.js';
import { VENUE_SECRETS, deriveFlags } from '../seed/77-venue-settings.js';

const FORBIDDEN = 'الإعدادات دي متاحة لصاحب المكان';
const NO_NETWORK = 'الشبكة دي مش موجودة في حسابك';
const COUPON_CODE = /^[A-Za-z0-9_-]{2,24}$/;
const HHMM = /^([01]\d|2[0-3]):[0-5]\d$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;

const str = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const strip = ({ owner_id, network_id, ...rest }) => rest;

function networkOf(store, account, param) {
  if (!account || account.is_staff) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
  const network = (store.networks || []).find((n) => n.owner_id === account.id && n.id > 0 && String(n.id) === String(param));
  if (!network) throw httpError(404, NO_NETWORK, 'NO_NETWORK');
  return network;
}

const venueOf = (store, network) => (store.venues || []).find((v) => v.network_id === network.id) || null;

function number(value, min, max, label, { integer = false } = {}) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  if (typeof n !== 'number' || !Number.isFinite(n) || n < min || n > max || (integer && !Number.isInteger(n))) throw httpError(400, `${label} مش صحيح`, 'BAD_VALUE');
  return n;
}

function zones(list) {
  if (!Array.isArray(list)) throw httpError(400, 'مناطق التوصيل مش صحيحة', 'BAD_ZONES');
  return list.map((z) => {
    const name = str(z?.name).trim();
    if (!name || name.length > 80) throw httpError(400, 'اسم المنطقة مش صحيح', 'BAD_ZONES');
    return { name, fee: number(z.fee, 0, 5000, 'سعر التوصيل'), min_order: number(z.min_order ?? 0, 0, 50000, 'أقل طلب') };
  });
}

function drivers(list) {
  if (!Array.isArray(list)) throw httpError(400, 'قائمة الطيارين مش صحيحة', 'BAD_DRIVERS');
  return list.map((d) => {
    const name = str(d?.name).trim();
    const phone = str(d?.phone).trim();
    if (!name || name.length > 60) throw httpError(400, 'اسم الطيار مش صحيح', 'BAD_DRIVERS');
    if (phone.replace(/\D/g, '').length < 10) throw httpError(400, 'رقم الطيار مش صحيح', 'BAD_DRIVERS');
    return { name, phone };
  });
}

// The stored record from a settings body: everything but the keys and the derived flags.
function settingsFrom(body) {
  const out = {};
  for (const [key, value] of Object.entries(body)) {
    if (VENUE_SECRETS.includes(key) || /_has_/.test(key) || key === 'test_phone') continue;
    out[key] = value;
  }
  if ('hotel_code' in out && (str(out.hotel_code).length > 10 || /\s/.test(str(out.hotel_code)))) throw httpError(400, 'كود المكان لازم يبقى 10 حروف من غير مسافات', 'BAD_CODE');
  if ('delivery_zones' in out) out.delivery_zones = zones(out.delivery_zones);
  if ('delivery_drivers' in out) out.delivery_drivers = drivers(out.delivery_drivers);
  if ('loyalty_egp_per_point' in out) out.loyalty_egp_per_point = number(out.loyalty_egp_per_point, 1, 500, 'جنيه لكل نقطة');
  if ('loyalty_point_value' in out) out.loyalty_point_value = number(out.loyalty_point_value, 0.05, 100, 'قيمة النقطة');
  if ('default_prep_minutes' in out) out.default_prep_minutes = number(out.default_prep_minutes, 5, 180, 'وقت التحضير', { integer: true });
  for (const key of ['work_hours_open', 'work_hours_close']) {
    if (key in out && !HHMM.test(str(out[key]))) throw httpError(400, 'الميعاد مش صحيح', 'BAD_TIME');
  }
  if ('sms_environment' in out && out.sms_environment !== 1 && out.sms_environment !== 2) throw httpError(400, 'نوع الإرسال مش صحيح', 'BAD_VALUE');
  if ('pay_provider' in out && !['kashier', 'paymob'].includes(out.pay_provider)) throw httpError(400, 'شركة الدفع مش معروفة', 'BAD_VALUE');
  return out;
}

export function register(app) {
  app.put('/api/v1/hotel/:network/settings', ({ account, store, params, body }) => {
    const network = networkOf(store, account, params.network);
    if (!body || typeof body !== 'object' || Array.isArray(body)) throw httpError(400, 'الإعدادات مش صحيحة', 'BAD_BODY');
    const settings = settingsFrom(body);
    let venue = venueOf(store, network);
    if (!venue) {
      const owner = ownerOf(store, account);
      venue = { network_id: network.id, owner_id: owner.id, venue_mode: ['food', 'restaurant'].includes(owner.venue_type) ? 'restaurant' : 'hotel', settings: {}, secrets: {}, rooms: [] };
      (store.venues ||= []).push(venue);
    }
    const secrets = {};
    for (const key of VENUE_SECRETS) {
      if (!(key in body)) continue; // a body without the key drops it
      const value = body[key];
      if (typeof value === 'string' && value !== '') secrets[key] = value;
      else if (typeof venue.secrets?.[key] === 'string') secrets[key] = venue.secrets[key];
    }
    venue.settings = settings;
    venue.secrets = secrets;
    deriveFlags(venue);
    return { settings: { ...venue.settings } };
  });

  // The drivers of the menu's orders; the endpoint keeps no record for a network without one.
  app.put('/api/v1/menu-drivers/:network', ({ account, store, params, body }) => {
    const network = networkOf(store, account, params.network);
    const list = drivers(body?.drivers);
    const venue = venueOf(store, network);
    if (venue) venue.settings.delivery_drivers = list;
    return { drivers: list };
  });

  app.post('/api/v1/hotel/:network/sms-test', ({ account, store, params, body }) => {
    const network = networkOf(store, account, params.network);
    const phone = str(body?.phone).trim();
    if (phone.replace(/\D/g, '').length < 10) throw httpError(400, 'اكتب رقم موبايل صحيح', 'BAD_PHONE');
    const venue = venueOf(store, network);
    const user = str(body?.sms_username).trim() || str(venue?.settings?.sms_username).trim();
    const pass = str(body?.sms_password) || str(venue?.secrets?.sms_password);
    if (!user || !pass) throw httpError(400, 'بيانات خدمة الرسائل ناقصة', 'SMS_NOT_LINKED');
    (store.smsTests ||= []).push({ network_id: network.id, phone, sms_environment: body?.sms_environment === 2 ? 2 : 1 });
    return { ok: true };
  });

  app.get('/api/v1/menu-coupons/:network', ({ account, store, params }) => {
    const network = networkOf(store, account, params.network);
    return { coupons: (store.menuCoupons || []).filter((c) => c.network_id === network.id).map(strip) };
  });

  // Saved by code: the same POST creates or updates.
  app.post('/api/v1/menu-coupons/:network', ({ account, store, params, body }) => {
    const network = networkOf(store, account, params.network);
    const code = str(body?.code).trim();
    if (!COUPON_CODE.test(code)) throw httpError(400, 'اكتب حرفين أو أكتر بالإنجليزي أو أرقام', 'BAD_CODE');
    const type = ['percent', 'fixed', 'free_delivery'].includes(body?.discount_type) ? body.discount_type : null;
    if (!type) throw httpError(400, 'نوع الخصم مش معروف', 'BAD_TYPE');
    const fields = {
      discount_type: type,
      discount_value: number(body.discount_value, 0, type === 'percent' ? 100 : 50000, 'قيمة الخصم'),
      min_order: number(body.min_order ?? 0, 0, 50000, 'أقل طلب'),
      max_uses: number(body.max_uses ?? 0, 0, 100000, 'عدد مرات الاستخدام', { integer: true }),
      active: body.active !== false,
    };
    if ('expires_at' in body) {
      const date = str(body.expires_at).trim();
      if (date && !DATE.test(date)) throw httpError(400, 'التاريخ مش صحيح', 'BAD_DATE');
      fields.expires_at = date;
    }
    const list = (store.menuCoupons ||= []);
    let coupon = list.find((c) => c.network_id === network.id && str(c.code).toUpperCase() === code.toUpperCase());
    if (coupon) Object.assign(coupon, fields);
    else {
      coupon = { id: list.reduce((m, c) => Math.max(m, c.id), 700) + 1, network_id: network.id, owner_id: account.id, code: code.toUpperCase(), used_count: 0, expires_at: '', ...fields };
      list.push(coupon);
    }
    return { coupon: strip(coupon) };
  });

  app.delete('/api/v1/menu-coupons/:network/:coupon', ({ account, store, params }) => {
    const network = networkOf(store, account, params.network);
    const list = store.menuCoupons || [];
    const at = list.findIndex((c) => c.network_id === network.id && String(c.id) === params.coupon);
    if (at < 0) throw httpError(404, 'الكود ده مش موجود', 'NO_COUPON');
    list.splice(at, 1);
    return { ok: true };
  });

  // Test surface: a coupon used at checkout.
  app.post('/__test/menu-coupons/used', ({ store, body }) => {
    const coupon = (store.menuCoupons || []).find((c) => String(c.network_id) === String(body.network) && str(c.code).toUpperCase() === str(body.code).toUpperCase());
    if (!coupon) throw httpError(404, 'no such coupon', 'NO_COUPON');
    coupon.used_count = Number(body.used_count) || 0;
    return { coupon: strip(coupon) };
  });

  // Test surface: someone else edits the record (zones renamed meanwhile, …).
  app.post('/__test/venue-settings', ({ store, body }) => {
    const account = accountByLogin(store, body.username);
    if (!account) throw httpError(404, `no seed account "${body.username}"`, 'NO_ACCOUNT');
    const venue = (store.venues || []).find((v) => String(v.network_id) === String(body.network));
    if (!venue) throw httpError(404, 'no venue record', 'NO_VENUE');
    Object.assign(venue.settings, body.changes && typeof body.changes === 'object' ? body.changes : {});
    return { settings: { ...venue.settings }, secrets: { ...venue.secrets } };
  });
}
