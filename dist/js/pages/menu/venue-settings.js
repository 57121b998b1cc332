// The venue settings sheets (coupon, loyalty, zone, driver, hours, channels, notifications,
// SMS, payment) and the menu page's saves behind them. The sheets know nothing of the page:
// each takes the record or list entry it edits and the save function that suits it, so the
// place settings page opens the same sheets with its own saves.
//   saveSettings(change)   change: an object, or a function of the freshly read settings
//   saveDrivers(fn)        fn: the current driver list → the new list
//   save(body), remove(id) coupons
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, numberValue } from '../../ui2/helpers.js?v=112';
import { raw, button, banner, coupon as couponCard, coupons as couponList, meter } from '../../ui2/components.js?v=112';
import { inputCell, selectCell, switchCell, stepperCell, chipsCell, formGroup } from '../../ui2/forms.js?v=112';
import { confirmDialog, toast } from '../../ui2/sheets.js?v=112';
import { formSheet, isUncertain } from '../manage.js?v=112';
import { idPart, submitMutation } from '../place/shared.js?v=112';
import { sheetActions } from '../venue_tools.js?v=112';
import { summarizeHotel, isRestaurantAccount } from '../place/hotel-data.js?v=112';
import { hotelPayload, loadVenueSettings, updateList, couponState, couponBody } from './data.js?v=112';

export const SETTINGS_SAVED = 'الإعدادات اتحفظت';
export const SETTINGS_UNSURE = 'الحفظ مش مؤكّد. راجع الإعدادات قبل ما تحاول تاني.';
export const SETTINGS_STALE = 'حدّث الصفحة عشان تشوف أحدث إعدادات';
export const DRIVERS_SAVED = 'قائمة الطيارين اتحفظت';
export const DRIVERS_UNSURE = 'راجع قائمة الطيارين قبل ما تحاول تاني.';
export const COUPONS_SAVED = 'أكواد الخصم اتحدّثت';
export const COUPONS_STALE = 'حدّث الصفحة عشان تشوف أحدث الأكواد';
const DELETE_FAILED = 'الحذف ما تمّش';
const KEY_KEPT = 'محفوظ. سيبه فاضي عشان يفضل زي ما هو';
const PASSWORD_KEPT = 'محفوظة. سيبها فاضية عشان تفضل زي ما هي';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const trimmed = (v) => text(v).trim();
const obj = (v) => (v && typeof v === 'object' ? v : {});
const rows = (v) => (Array.isArray(v) ? v.filter((r) => r && typeof r === 'object') : []);
const numOr = (v, fallback) => {
  const n = text(v).trim() === '' ? NaN : numberValue(v);
  return Number.isFinite(n) ? n : fallback;
};
const inRange = (v, min, max) => {
  const n = text(v).trim() === '' ? NaN : numberValue(v);
  return Number.isFinite(n) && n >= min && n <= max;
};

// Failures of the service pass on as they are; a write that may have happened carries `uncertain`.
function failure(message, cause) {
  const err = new Error(message, { cause });
  err.status = cause?.status;
  err.uncertain = true;
  return err;
}

// ---------------------------------------------------------------------------------------
// The menu page's saves, under its per-network write lock

// `frame.write(run)` runs `run(network)` under the lock; `apply(network, record)` and
// `applyCoupons(network, list)` hand closing reads to the page.
export function menuVenueSaves(frame, { apply, applyCoupons } = {}) {
  const ctx = frame.ctx;

  // The read after a write: it replaces the page's copy and tells the shell about the
  // venue tab; a failure only warns.
  async function closingRead(network, { quiet = false } = {}) {
    let record;
    try {
      record = await loadVenueSettings(network);
    } catch {
      if (!quiet) toast(SETTINGS_STALE, 'warning');
      return;
    }
    if (typeof apply === 'function') apply(network, record);
    const me = state.me;
    const venueKind = trimmed(me?.venue_type).toLowerCase();
    if (!isRestaurantAccount(me) && venueKind !== 'hotel') return;
    const current = state.hotelSummary;
    if (current && String(current.nas) !== String(network.id)) return;
    if (typeof ctx?.syncHotelTab === 'function') ctx.syncHotelTab(summarizeHotel(record, network.id, me));
  }

  const putSettings = (network, body) => api(`/hotel/${idPart(network.id)}/settings`, { method: 'PUT', body });

  function saveSettings(change) {
    return frame.write(async (network) => {
      const fresh = await loadVenueSettings(network);
      const changes = typeof change === 'function' ? change(fresh.settings) : change;
      try {
        await putSettings(network, hotelPayload(fresh.settings, changes));
      } catch (err) {
        if (!isUncertain(err)) throw err;
        await closingRead(network, { quiet: true });
        throw failure(SETTINGS_UNSURE, err);
      }
      toast(SETTINGS_SAVED, 'success');
      await closingRead(network);
    });
  }

  function saveDrivers(change) {
    return frame.write(async (network) => {
      const fresh = await loadVenueSettings(network);
      const before = rows(fresh.settings.delivery_drivers);
      const next = rows(change(before)).map((d) => ({ name: text(d.name), phone: text(d.phone) }));
      try {
        const answer = await api(`/menu-drivers/${idPart(network.id)}`, { method: 'PUT', body: { drivers: next } });
        const returned = rows(answer?.drivers);
        const after = await loadVenueSettings(network);
        // The driver endpoint keeps no record for a network without one: the first driver
        // creates it through the settings write.
        if (!before.length && returned.length && !rows(after.settings.delivery_drivers).length) {
          await putSettings(network, hotelPayload(after.settings, { delivery_drivers: returned.map((d) => ({ name: text(d.name), phone: text(d.phone) })) }));
        }
      } catch (err) {
        if (!isUncertain(err)) throw err;
        await closingRead(network, { quiet: true });
        throw failure(DRIVERS_UNSURE, err);
      }
      toast(DRIVERS_SAVED, 'success');
      await closingRead(network);
    });
  }

  async function readCoupons(network) {
    try {
      const res = await api(`/menu-coupons/${idPart(network.id)}`);
      if (typeof applyCoupons === 'function') applyCoupons(network, rows(res?.coupons));
    } catch {
      toast(COUPONS_STALE, 'warning');
    }
  }

  // One request; whatever its outcome the list is read again, an uncertain one is never resent.
  const couponWrite = (request) => frame.write((network) => submitMutation(() => request(network), {
    uncertain: true,
    refresh: () => readCoupons(network),
    message: COUPONS_SAVED,
  }));

  return {
    saveSettings,
    saveDrivers,
    saveCoupon: (body) => couponWrite((network) => api(`/menu-coupons/${idPart(network.id)}`, { method: 'POST', body })),
    removeCoupon: (id) => couponWrite((network) => api(`/menu-coupons/${idPart(network.id)}/${idPart(id)}`, { method: 'DELETE' })),
  };
}

// ---------------------------------------------------------------------------------------
// Shared sheet parts

// A delete button in a sheet: asks first, keeps the sheet's buttons off meanwhile, closes
// the sheet when done and shows the failure otherwise.
function deleteAction(sheet, action, { title, message, confirmLabel, run }) {
  let deleting = false;
  sheetActions(sheet, async (name, node) => {
    if (name !== action || deleting) return;
    const yes = await confirmDialog({ title, message, confirmLabel, trigger: node });
    if (!yes) return;
    deleting = true;
    const buttons = sheet.element.querySelectorAll('.n-ft button');
    for (const b of buttons) b.disabled = true;
    try {
      await run();
      sheet.close({ force: true });
    } catch (err) {
      toast(err?.message || DELETE_FAILED, 'error');
    } finally {
      deleting = false;
      for (const b of buttons) b.disabled = false;
    }
  });
}

const deleteButton = (label, action) => button(label, { variant: 'bad', icon: 'trash', attrs: { 'data-n-action': action } });

// A key field: never filled, never offered the browser's saved sign-in password.
const secretCell = (label, name, stored, keptText) => inputCell({
  label, name, type: 'password', autocomplete: 'new-password', dir: 'ltr', placeholder: stored ? keptText : '', optional: true,
});

// ---------------------------------------------------------------------------------------
// Coupons

const DISCOUNT_TYPES = [
  { value: 'percent', label: 'نسبة %' },
  { value: 'fixed', label: 'مبلغ ثابت' },
  { value: 'free_delivery', label: 'توصيل مجاني' },
];

// The card's value and unit.
export function couponFace(c) {
  const v = obj(c);
  if (v.discount_type === 'free_delivery') return { value: 'مجاني', unit: 'توصيل' };
  if (v.discount_type === 'fixed') return { value: formatNumber(numOr(v.discount_value, 0)), unit: 'جنيه' };
  return { value: `${formatNumber(numOr(v.discount_value, 0))}%`, unit: 'خصم' };
}

export function couponDetails(c, now = Date.now()) {
  const v = obj(c);
  const s = couponState(v, now);
  const parts = [s.label];
  const min = numOr(v.min_order, 0);
  if (min > 0) parts.push(`أقل طلب ${formatMoney(min)}`);
  parts.push(`${formatNumber(s.used)} استخدام${s.max > 0 ? ` من ${formatNumber(s.max)}` : ''}`);
  if (s.ends) parts.push(`لحد ${s.ends}`);
  return parts.join(' · ');
}

export function couponCardMarkup(c, { attrs, now = Date.now() } = {}) {
  const v = obj(c);
  const s = couponState(v, now);
  const face = couponFace(v);
  const card = couponCard({
    value: raw(`<b>${esc(face.value)}</b> <small>${esc(face.unit)}</small>`),
    title: raw(`<span dir="ltr">${esc(trimmed(v.code).toUpperCase())}</span>`),
    detail: couponDetails(v, now),
    active: !s.inactive,
  });
  const bar = s.percent === null ? '' : meter(s.percent, { label: 'مرات الاستخدام', tone: s.exhausted ? 'bad' : undefined });
  return `<button type="button" class="n-mn-coupon${s.inactive ? ' n-off' : ''}"${attrs ? Object.entries(attrs).map(([k, val]) => ` ${k}="${esc(val)}"`).join('') : ''}>${card}${bar}</button>`;
}

export function openCoupon(record, { trigger, save, remove } = {}) {
  const stored = record && typeof record === 'object' ? record : null;
  const c = obj(stored);
  const fields = formGroup('',
    raw(inputCell({ label: 'الكود', name: 'code', value: stored ? text(c.code) : '', maxlength: 24, dir: 'ltr', autocomplete: 'off', readOnly: !!stored, wide: true })),
    raw(selectCell({ label: 'نوع الخصم', name: 'discount_type', value: stored ? text(c.discount_type) || 'percent' : 'percent', options: DISCOUNT_TYPES })),
    raw(inputCell({ label: 'قيمة الخصم', name: 'discount_value', value: stored ? text(c.discount_value) : '10', inputmode: 'decimal', dir: 'ltr' })),
    raw(inputCell({ label: 'أقل طلب', name: 'min_order', value: stored ? text(c.min_order ?? 0) : '0', inputmode: 'decimal', dir: 'ltr', suffix: 'جنيه' })),
    raw(inputCell({ label: 'أقصى عدد مرات الاستخدام', name: 'max_uses', value: stored ? text(c.max_uses ?? 0) : '0', inputmode: 'numeric', dir: 'ltr', hint: 'الصفر معناه من غير حد' })),
    raw(inputCell({ label: 'آخر يوم', name: 'expires_at', type: 'date', value: trimmed(c.expires_at).slice(0, 10), optional: true, dir: 'ltr' })),
    raw(switchCell({ label: 'الكود شغّال', name: 'active', checked: !stored || c.active !== false })),
  );
  const preview = (values) => {
    const type = values.discount_type;
    const n = trimmed(values.discount_value) || '0';
    const value = type === 'free_delivery' ? 'مجاني' : type === 'percent' ? `${n}%` : `${n} ج`;
    const code = stored ? text(c.code) : trimmed(values.code).toUpperCase();
    return couponList(raw(couponCard({ value, title: raw(`<span dir="ltr">${esc(code || 'الكود')}</span>`), active: values.active !== false })));
  };
  const sheet = formSheet({
    title: stored ? text(c.code) || 'كود خصم جديد' : 'كود خصم جديد',
    label: stored ? 'احفظ' : 'شغّل الكود',
    trigger,
    fields,
    preview,
    extraFooter: stored && typeof remove === 'function' ? deleteButton('احذف الكود', 'delete-coupon') : '',
    validate: (values) => couponBody(values, stored).errors || null,
    submit: async (values) => {
      const { body } = couponBody(values, stored);
      await save(body);
      sheet.close();
    },
  });
  if (stored && typeof remove === 'function') {
    deleteAction(sheet, 'delete-coupon', {
      title: 'حذف كود الخصم', message: `متأكد إنك عايز تحذف «${text(c.code)}»؟`, confirmLabel: 'احذف الكود', run: () => remove(c.id),
    });
  }
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Loyalty

export function openLoyalty(settings, { trigger, saveSettings } = {}) {
  const s = obj(settings);
  const sheet = formSheet({
    title: 'نقط الولاء',
    trigger,
    fields: formGroup('',
      raw(switchCell({ label: 'العميل بيجمع نقط', description: 'على رقم موبايله بعد ما الطلب يتسلّم', name: 'loyalty_enabled', checked: s.loyalty_enabled === true })),
      raw(stepperCell({ label: 'جنيه لكل نقطة', name: 'loyalty_egp_per_point', value: numOr(s.loyalty_egp_per_point, 10), min: 1, max: 500, step: 1, suffix: 'جنيه' })),
      raw(inputCell({ label: 'قيمة النقطة وقت الاستبدال', name: 'loyalty_point_value', value: String(numOr(s.loyalty_point_value, 0.5)), type: 'number', min: 0.05, max: 100, step: 0.01, suffix: 'جنيه' })),
    ),
    validate: (values) => {
      const errors = {};
      if (!inRange(values.loyalty_egp_per_point, 1, 500)) errors.loyalty_egp_per_point = 'اكتب رقم من 1 لحد 500';
      if (!inRange(values.loyalty_point_value, 0.05, 100)) errors.loyalty_point_value = 'اكتب قيمة من 0.05 لحد 100';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values) => {
      await saveSettings({
        loyalty_enabled: values.loyalty_enabled === true,
        loyalty_egp_per_point: numberValue(values.loyalty_egp_per_point),
        loyalty_point_value: numberValue(values.loyalty_point_value),
      });
      sheet.close();
    },
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Zones and drivers (list entries; the lists are edited against a fresh read)

export function openZone(zone, { trigger, saveSettings } = {}) {
  const existing = zone && typeof zone === 'object' ? zone : null;
  const z = obj(existing);
  const zoneChange = (change) => (fresh) => ({ delivery_zones: updateList(obj(fresh).delivery_zones, existing, change) });
  const sheet = formSheet({
    title: existing ? text(z.name) || 'منطقة جديدة' : 'منطقة جديدة',
    trigger,
    fields: formGroup('',
      raw(inputCell({ label: 'اسم المنطقة', name: 'name', value: text(z.name), maxlength: 80, autocomplete: 'off', wide: true })),
      raw(inputCell({ label: 'سعر التوصيل', name: 'fee', value: existing ? text(z.fee ?? 0) : '20', inputmode: 'decimal', dir: 'ltr', suffix: 'جنيه' })),
      raw(inputCell({ label: 'أقل طلب', name: 'min_order', value: existing ? text(z.min_order ?? 0) : '0', inputmode: 'decimal', dir: 'ltr', suffix: 'جنيه' })),
    ),
    extraFooter: existing ? deleteButton('احذف المنطقة', 'delete-zone') : '',
    validate: (values) => {
      const errors = {};
      if (!trimmed(values.name)) errors.name = 'اكتب اسم المنطقة';
      if (!inRange(values.fee, 0, 5000)) errors.fee = 'اكتب سعر توصيل من 0 لحد 5000';
      if (!inRange(values.min_order, 0, 50000)) errors.min_order = 'اكتب أقل طلب، أو اكتب صفر';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values) => {
      await saveSettings(zoneChange({ name: trimmed(values.name), fee: numberValue(values.fee), min_order: numberValue(values.min_order) }));
      sheet.close();
    },
  });
  if (existing) {
    deleteAction(sheet, 'delete-zone', {
      title: 'حذف المنطقة', message: `هتشيل «${text(z.name)}» من مناطق التوصيل؟`, confirmLabel: 'احذف المنطقة', run: () => saveSettings(zoneChange(null)),
    });
  }
  return sheet;
}

const phoneDigits = (v) => text(v).replace(/[^\d٠-٩]/g, '').length;

export function openDriver(driver, { trigger, saveDrivers } = {}) {
  const existing = driver && typeof driver === 'object' ? driver : null;
  const d = obj(existing);
  const sheet = formSheet({
    title: existing ? text(d.name) || 'طيار جديد' : 'طيار جديد',
    trigger,
    fields: formGroup('',
      raw(inputCell({ label: 'اسم الطيار', name: 'name', value: text(d.name), maxlength: 60, autocomplete: 'off', wide: true })),
      raw(inputCell({ label: 'رقم واتساب الطيار', name: 'phone', type: 'tel', value: text(d.phone), autocomplete: 'off', wide: true })),
    ),
    extraFooter: existing ? deleteButton('احذف الطيار', 'delete-driver') : '',
    validate: (values) => {
      const errors = {};
      if (!trimmed(values.name)) errors.name = 'اكتب اسم الطيار';
      if (phoneDigits(values.phone) < 10) errors.phone = 'اكتب رقم موبايل صحيح';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values) => {
      const change = { name: trimmed(values.name), phone: trimmed(values.phone) };
      await saveDrivers((list) => updateList(list, existing, change));
      sheet.close();
    },
  });
  if (existing) {
    deleteAction(sheet, 'delete-driver', {
      title: 'حذف الطيار', message: `هتحذف «${text(d.name)}» من قائمة الطيارين؟`, confirmLabel: 'احذف الطيار', run: () => saveDrivers((list) => updateList(list, existing, null)),
    });
  }
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Hours, channels, notifications

export function openHours(settings, { trigger, saveSettings } = {}) {
  const s = obj(settings);
  const sheet = formSheet({
    title: 'مواعيد العمل',
    trigger,
    fields: formGroup('',
      raw(switchCell({ label: 'اقبل دليفري واستلام في المواعيد دي', description: 'الميعاد ده بيتطبق كل يوم ويدعم القفل بعد نص الليل', name: 'work_hours_enabled', checked: s.work_hours_enabled === true })),
      raw(inputCell({ label: 'من', name: 'work_hours_open', type: 'time', value: trimmed(s.work_hours_open) || '09:00', required: 'اختار ميعاد الفتح', dir: 'ltr' })),
      raw(inputCell({ label: 'لحد', name: 'work_hours_close', type: 'time', value: trimmed(s.work_hours_close) || '23:59', required: 'اختار ميعاد القفل', dir: 'ltr' })),
    ),
    validate: (values) => {
      const errors = {};
      if (!/^\d{2}:\d{2}/.test(trimmed(values.work_hours_open))) errors.work_hours_open = 'اختار ميعاد الفتح';
      if (!/^\d{2}:\d{2}/.test(trimmed(values.work_hours_close))) errors.work_hours_close = 'اختار ميعاد القفل';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values) => {
      await saveSettings({
        work_hours_enabled: values.work_hours_enabled === true,
        work_hours_open: trimmed(values.work_hours_open).slice(0, 5),
        work_hours_close: trimmed(values.work_hours_close).slice(0, 5),
      });
      sheet.close();
    },
  });
  return sheet;
}

// The venue kind that decides which order channels exist: `hotel`, `tables` (restaurant,
// café, coworking) or another kind.
export function channelKind(venueType) {
  const v = trimmed(venueType).toLowerCase();
  if (v === 'hotel') return 'hotel';
  if (['restaurant', 'food', 'cafe', 'coworking'].includes(v)) return 'tables';
  return 'other';
}

export function openChannels(settings, { trigger, saveSettings, venueType = state.me?.venue_type } = {}) {
  const s = obj(settings);
  const kind = channelKind(venueType);
  const cells = [];
  if (kind === 'tables') cells.push(switchCell({ label: 'طلبات من الطاولات', name: 'table_ordering_enabled', checked: s.table_ordering_enabled !== false }));
  if (kind === 'hotel') cells.push(switchCell({ label: 'طلبات خدمة الغرف', name: 'room_service_enabled', checked: s.room_service_enabled !== false }));
  cells.push(switchCell({ label: 'حجز طاولة من المنيو', name: 'reservations_enabled', checked: s.reservations_enabled !== false }));
  const sheet = formSheet({
    title: 'أنواع الطلبات والحجز',
    trigger,
    fields: formGroup('', ...cells.map((x) => raw(x))),
    submit: async (values) => {
      const change = {};
      for (const key of ['table_ordering_enabled', 'room_service_enabled', 'reservations_enabled']) {
        if (key in values) change[key] = values[key] === true;
      }
      await saveSettings(change);
      sheet.close();
    },
  });
  return sheet;
}

const STAGES = [
  { value: 'preparing', label: 'بيتحضّر' },
  { value: 'delivering', label: 'في الطريق / جاهز' },
  { value: 'done', label: 'اتسلّم' },
  { value: 'cancelled', label: 'اتلغى' },
];

export function openNotifications(settings, { trigger, saveSettings } = {}) {
  const s = obj(settings);
  const stages = typeof s.order_notify_stages === 'string' ? s.order_notify_stages.split(',').map((x) => x.trim()).filter(Boolean) : ['preparing', 'delivering', 'done', 'cancelled'];
  const sheet = formSheet({
    title: 'وقت التحضير وإشعارات العملاء',
    trigger,
    fields: formGroup('',
      raw(stepperCell({ label: 'وقت التحضير الأساسي', name: 'default_prep_minutes', value: numOr(s.default_prep_minutes, 25), min: 5, max: 180, step: 1, suffix: 'دقيقة' })),
      raw(switchCell({ label: 'ابعت واتساب لما حالة الطلب تتغير', name: 'order_notify_wa', checked: s.order_notify_wa !== false })),
      raw(switchCell({ label: 'ابعت رسالة SMS', description: 'لازم تبقى خدمة الرسائل مربوطة', name: 'order_notify_sms', checked: s.order_notify_sms === true })),
      raw(chipsCell({ label: 'إمتى نبلّغ العميل؟', name: 'order_notify_stages', options: STAGES, value: stages, cols: 2 })),
    ),
    validate: (values) => (Number.isInteger(numberValue(values.default_prep_minutes)) && inRange(values.default_prep_minutes, 5, 180) ? null : { default_prep_minutes: 'اكتب وقت من 5 لحد 180 دقيقة' }),
    submit: async (values) => {
      const chosen = Array.isArray(values.order_notify_stages) ? values.order_notify_stages : values.order_notify_stages ? [values.order_notify_stages] : [];
      await saveSettings({
        default_prep_minutes: numberValue(values.default_prep_minutes),
        order_notify_wa: values.order_notify_wa === true,
        order_notify_sms: values.order_notify_sms === true,
        order_notify_stages: STAGES.map((x) => x.value).filter((v) => chosen.includes(v)).join(','),
      });
      sheet.close();
    },
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// SMS confirmation

export const SMS_TEXTS = Object.freeze({
  noPhone: 'اكتب موبايل التجربة الأول',
  sending: 'بنبعت رسالة التجربة…',
  sent: 'رسالة التجربة اتبعتت',
  unsure: 'النتيجة مش مؤكدة. راجع موبايلك قبل ما تبعت تاني.',
});

// What the SMS test sends: the form's values, blanks left to the stored ones.
export function smsTestBody(values) {
  const v = obj(values);
  const body = { phone: trimmed(v.test_phone), sms_environment: numOr(v.sms_environment, 1) === 2 ? 2 : 1 };
  for (const key of ['sms_username', 'sms_password', 'sms_sender']) if (trimmed(v[key])) body[key] = trimmed(v[key]);
  return body;
}

export function openSms(settings, { trigger, saveSettings, network } = {}) {
  const s = obj(settings);
  const testPhone = trimmed(s.weekly_report_phone) || trimmed(s.reception_phone);
  const sheet = formSheet({
    title: 'تأكيد رقم العميل برسالة',
    trigger,
    fields: formGroup('',
      raw(switchCell({ label: 'أكد رقم العميل قبل ما يبعت الطلب', description: 'لطلبات الدليفري والاستلام', name: 'sms_otp_enabled', checked: s.sms_otp_enabled === true })),
      raw(inputCell({ label: 'اسم المستخدم', name: 'sms_username', value: text(s.sms_username), autocomplete: 'off', dir: 'ltr' })),
      raw(secretCell('كلمة السر', 'sms_password', s.sms_has_password === true, PASSWORD_KEPT)),
      raw(inputCell({ label: 'اسم المرسل', name: 'sms_sender', value: text(s.sms_sender), autocomplete: 'off', dir: 'ltr' })),
      raw(selectCell({ label: 'نوع الإرسال', name: 'sms_environment', value: String(numOr(s.sms_environment, 1) === 2 ? 2 : 1), options: [{ value: '1', label: 'فعلي' }, { value: '2', label: 'تجريبي' }] })),
      raw(inputCell({ label: 'رقم تجربة الرسالة', name: 'test_phone', type: 'tel', value: testPhone, optional: true, autocomplete: 'off' })),
    )
      + `<div class="n-actions">${button('جرّب رسالة SMS', { variant: 'out', icon: 'chat', attrs: { 'data-n-action': 'sms-test' } })}</div><p class="n-hint" data-zl-sms-result role="status" aria-live="polite"></p>`,
    submit: async (values) => {
      await saveSettings({
        sms_otp_enabled: values.sms_otp_enabled === true,
        sms_username: trimmed(values.sms_username),
        sms_password: trimmed(values.sms_password),
        sms_sender: trimmed(values.sms_sender),
        sms_environment: numOr(values.sms_environment, 1) === 2 ? 2 : 1,
      });
      sheet.close();
    },
  });
  let testing = false;
  sheetActions(sheet, async (action, node) => {
    if (action !== 'sms-test' || testing) return;
    const form = sheet.form;
    const line = sheet.element.querySelector('[data-zl-sms-result]');
    const values = Object.fromEntries(['sms_username', 'sms_password', 'sms_sender', 'sms_environment', 'test_phone'].map((k) => [k, form.elements.namedItem(k)?.value ?? '']));
    if (!trimmed(values.test_phone)) {
      form.elements.namedItem('test_phone')?.focus();
      toast(SMS_TEXTS.noPhone, 'warning');
      return;
    }
    testing = true;
    const save = sheet.element.querySelector('button[data-n-action="save"]');
    node.disabled = true;
    if (save) save.disabled = true;
    if (line) line.textContent = SMS_TEXTS.sending;
    let result;
    try {
      await api(`/hotel/${idPart(network?.id ?? network)}/sms-test`, { method: 'POST', body: smsTestBody(values) });
      result = SMS_TEXTS.sent;
    } catch (err) {
      result = isUncertain(err) ? SMS_TEXTS.unsure : err?.message || SMS_TEXTS.unsure;
    } finally {
      testing = false;
      node.disabled = false;
      if (save) save.disabled = false;
    }
    if (line && line.isConnected) line.textContent = result;
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Online payment

export function openGateway(settings, { trigger, saveSettings } = {}) {
  const s = obj(settings);
  const provider = s.pay_provider === 'paymob' ? 'paymob' : 'kashier';
  const kashier = formGroup('Kashier',
    raw(inputCell({ label: 'رقم التاجر (Merchant ID)', name: 'pay_kashier_merchant_id', value: text(s.pay_kashier_merchant_id), autocomplete: 'off', dir: 'ltr' })),
    raw(secretCell('مفتاح Kashier', 'pay_kashier_api_key', s.pay_has_kashier_api_key === true, KEY_KEPT)),
    raw(secretCell('مفتاح Kashier السري', 'pay_kashier_secret_key', s.pay_has_kashier_secret === true, KEY_KEPT)),
    raw(selectCell({ label: 'وضع Kashier', name: 'pay_kashier_mode', value: s.pay_kashier_mode === 'test' ? 'test' : 'live', options: [{ value: 'live', label: 'فعلي' }, { value: 'test', label: 'تجريبي' }] })),
  );
  const paymob = formGroup('Paymob',
    raw(inputCell({ label: 'مفتاح Paymob العام', name: 'pay_paymob_public_key', value: text(s.pay_paymob_public_key), autocomplete: 'off', dir: 'ltr' })),
    raw(secretCell('مفتاح Paymob السري', 'pay_paymob_secret_key', s.pay_has_paymob_secret === true, KEY_KEPT)),
    raw(secretCell('مفتاح التحقق HMAC', 'pay_paymob_hmac', s.pay_has_paymob_hmac === true, KEY_KEPT)),
    raw(inputCell({ label: 'أرقام التكامل (Integration IDs)', name: 'pay_paymob_integration_ids', value: text(s.pay_paymob_integration_ids), autocomplete: 'off', dir: 'ltr', hint: 'افصل الأرقام بفاصلة' })),
  );
  const sheet = formSheet({
    title: 'الدفع بالفيزا والمحافظ',
    trigger,
    fields: formGroup('',
      raw(switchCell({ label: 'اقبل الدفع أونلاين', name: 'online_pay_enabled', checked: s.online_pay_enabled === true })),
      raw(selectCell({ label: 'شركة الدفع', name: 'pay_provider', value: provider, options: [{ value: 'kashier', label: 'Kashier' }, { value: 'paymob', label: 'Paymob' }] })),
    ) + `<div data-zl-provider="kashier">${kashier}</div><div data-zl-provider="paymob">${paymob}</div>`,
    submit: async (values) => {
      const change = { online_pay_enabled: values.online_pay_enabled === true, pay_provider: values.pay_provider === 'paymob' ? 'paymob' : 'kashier' };
      // Only the chosen provider's fields are enabled, so only they are in `values`.
      for (const [key, value] of Object.entries(values)) {
        if (key.startsWith('pay_') && key !== 'pay_provider') change[key] = trimmed(value);
      }
      await saveSettings(change);
      sheet.close();
    },
  });
  // The other provider's fields are hidden and disabled, so they are never sent.
  const showProvider = () => {
    const chosen = sheet.form.elements.namedItem('pay_provider')?.value === 'paymob' ? 'paymob' : 'kashier';
    for (const box of sheet.form.querySelectorAll('[data-zl-provider]')) {
      const on = box.getAttribute('data-zl-provider') === chosen;
      box.hidden = !on;
      for (const el of box.querySelectorAll('input, select, button')) el.disabled = !on;
    }
  };
  showProvider();
  sheet.scope.listen(sheet.form, 'change', (event) => {
    if (event.target?.name === 'pay_provider') showProvider();
  });
  return sheet;
}
