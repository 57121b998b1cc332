// The coworking floor's sheets: a space's details, the space form, check-in, extras,
// checkout, members and bookings. Each is given the floor (`floor`): its data, the moment the
// overview arrived, reload, and the page's scope.
import { api } from '../../api.js?v=112';
import { raw, button, summary, tag, banner } from '../../ui2/components.js?v=112';
import { escapeHTML, delegate, latinDigits } from '../../ui2/helpers.js?v=112';
import { openSheet, confirmDialog, toast } from '../../ui2/sheets.js?v=112';
import { inputCell, moneyCell, selectCell, radioCards, textareaCell } from '../../ui2/forms.js?v=112';
import { formSheet } from '../manage.js?v=112';
import { idPart, submitMutation, keepSheet, copyPlace, findId } from './shared.js?v=112';
import { toPiastres, moneyText } from './gaming-data.js?v=112';
import {
  types, kindOf, liveCharges, duration, priceLine, bookingToday, boostPrice, changeDue, bookingTimeError, memberPhone, onMembership, extraQty,
} from './coworking-data.js?v=112';
import { openReceiptWindow, writeReceipt } from './coworking-print.js?v=112';

export { types, liveCharges, duration };

const e = escapeHTML;
export const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const failure = (err, fallback) => (err && typeof err.message === 'string' && err.message ? err.message : fallback);
const spaceName = (s) => (s?.name === null || s?.name === undefined || String(s.name).trim() === '' ? 'مساحة' : String(s.name));
const guestOf = (session, fallback = 'عميل') => (session?.guest_name ? String(session.guest_name) : fallback);
const amountOf = (v) => toPiastres(v) / 100;
const write = (path, method, body) => api(path, { method, body: body || {} });
const wifiSuffix = (answer) => (answer && answer.wifi_code ? ` · كود الواي فاي: ${answer.wifi_code}` : '');

// The live figures of a session: the same markers the floor's tick rewrites every second.
const live = (spaceId, key, value) => `<span data-cw-live="${e(key)}" data-cw-for="${e(spaceId)}">${e(value)}</span>`;

// ---------------------------------------------------------------------------------------
// Space details

export function openSpace(floor, space, { trigger } = {}) {
  const body = document.createElement('div');
  const sheet = openSheet({ title: spaceName(space), subtitle: priceLine(space), body: raw('<div data-cw-detail></div>'), trigger });
  keepSheet(floor.scope, sheet);
  const root = sheet.element;
  root.dataset.cwSheet = 'space';
  root.dataset.cwSpaceId = String(space.id);
  const host = root.querySelector('[data-cw-detail]');
  body.remove();
  let current = space;
  const draw = () => {
    host.innerHTML = spaceDetail(floor, current);
  };
  draw();
  sheet.scope.add(delegate(root, 'click', '[data-cw-act]', (ev, node) => {
    if (node.disabled) return;
    spaceAction(floor, current, node.dataset.cwAct, node, sheet);
  }));
  return {
    sheet,
    id: space.id,
    // A reload redraws the sheet; a space gone from the floor closes it.
    refresh(spaces) {
      const next = findId(spaces, space.id);
      if (!next) {
        sheet.close({ force: true });
        return false;
      }
      current = next;
      draw();
      return true;
    },
  };
}

export function spaceDetail(floor, s) {
  const session = s.active_session;
  const booked = session ? null : bookingToday(s, floor.bookings(), floor.today());
  // The price line is the sheet's subtitle.
  const parts = [];
  if (s.amenities) parts.push(`<p class="n-cw-am">${e(s.amenities)}</p>`);
  const act = (label, key, opts = {}) => button(label, { variant: opts.variant || 'out', size: opts.size, wide: opts.wide, disabled: opts.disabled, attrs: { 'data-cw-act': key } });
  if (session) {
    const c = liveCharges(session, { now: Date.now(), readAt: floor.readAt() });
    if (session.checkout_requested) parts.push(banner('العميل طلب الحساب', { tone: 'warn', icon: 'bell' }));
    const who = [guestOf(session), session.guest_phone ? String(session.guest_phone) : ''].filter(Boolean).join(' · ');
    const tags = [onMembership(session) ? tag('مشترك', 'ac') : '', Number(session.discount_pct) > 0 ? tag(`خصم ${Math.min(100, Number(session.discount_pct))}%`, 'warn') : ''].join('');
    const extras = (Array.isArray(session.extras) ? session.extras : []).filter((x) => x && typeof x === 'object');
    parts.push(`<div class="n-cw-who"><b>${e(who)}</b><span>${e(`من ${String(session.started_at || '').slice(11, 16)}`)}</span>${tags}</div>`);
    parts.push(`<b class="n-cw-big">${live(s.id, 'clock', c.clock)}</b>`);
    parts.push(`<div class="n-cw-wifi"><span>كود الواي فاي</span><b dir="ltr">${e(session.wifi_code || '')}</b>${act('انسخ', 'copy', { size: 'sm' })}</div>`);
    parts.push(`<div class="n-cw-sums">${summary('الوقت', raw(live(s.id, 'time', moneyText(c.timeP))))}${extras.map((x) => summary(`${extraQty(x)} × ${x.name ?? ''}`, moneyText(extraQty(x) * toPiastres(x.price)))).join('')}${summary('المطلوب', raw(live(s.id, 'total', moneyText(c.totalP))), { total: true })}</div>`);
    const boost = Number(s.vip_srvid) > 0 ? (session.vip_upgraded ? tag('السرعة الأعلى شغالة', 'ok') : act(`سرعة أعلى · ${moneyText(boostPrice(s))}`, 'boost')) : '';
    parts.push(`<div class="n-cw-acts">${act('حاسب وخرّج', 'checkout', { variant: 'pri' })}${act('زوّد مشروب أو إضافة', 'extra')}${boost}</div>`);
  } else if (booked) {
    parts.push(`<div class="n-cw-who"><b>${e(booked.customer_name || 'حجز')}</b><span dir="ltr">${e(`${booked.start_time ?? ''} – ${booked.end_time ?? ''}`)}</span>${tag('محجوز', 'warn')}</div>`);
    parts.push(`<div class="n-cw-acts">${act('تفاصيل الحجز', 'booking')}${act('دخّل عميل', 'checkin', { variant: 'pri' })}</div>`);
  } else {
    parts.push(`<div class="n-cw-acts">${act('دخّل عميل', 'checkin', { variant: 'pri' })}${act('احجز المساحة', 'book')}</div>`);
  }
  parts.push(`<div class="n-cw-acts n-cw-minor">${act('اطبع QR', 'qr', { disabled: !s.qr_url })}${act('عدّل', 'edit')}${act('احذف', 'delete', { disabled: Boolean(session) })}</div>`);
  return `<div class="n-cw-detail" data-cw-detail-of="${e(s.id)}">${parts.join('')}</div>`;
}

export async function spaceAction(floor, s, key, node, sheet) {
  switch (key) {
    case 'copy':
      copyPlace(s.active_session?.wifi_code, 'الكود اتنسخ');
      break;
    case 'checkout':
      openCheckout(floor, s, { trigger: node });
      break;
    case 'extra':
      openExtra(floor, s, { trigger: node });
      break;
    case 'boost':
      boost(floor, s, node);
      break;
    case 'checkin':
      openCheckIn(floor, s, { trigger: node });
      break;
    case 'book':
      openCoworkBooking(floor, { spaceId: s.id, trigger: node });
      break;
    case 'booking': {
      const b = bookingToday(s, floor.bookings(), floor.today());
      if (b) openBookingDetails(floor, b, { trigger: node });
      break;
    }
    case 'qr':
      toast(NOT_IN_BUILD, 'info');
      break;
    case 'edit':
      openSpaceForm(floor, s, { trigger: node });
      break;
    case 'delete': {
      const yes = await confirmDialog({ title: 'تمسح المساحة؟', message: `مساحة «${spaceName(s)}» هتتمسح من القايمة.`, confirmLabel: 'امسح', trigger: node });
      if (!yes || floor.scope.disposed) return;
      try {
        await submitMutation(() => write(`/coworking/spaces/${idPart(s.id)}`, 'DELETE'), { refresh: floor.reload, message: 'المساحة اتمسحت' });
        sheet?.close({ force: true });
      } catch (err) {
        toast(failure(err, 'المساحة ما اتمسحتش'), 'error');
      }
      break;
    }
    default:
      break;
  }
}

async function boost(floor, s, node) {
  const yes = await confirmDialog({ title: 'تشغّل سرعة أعلى؟', message: `هيتضاف ${moneyText(boostPrice(s))} على حساب الجلسة.`, confirmLabel: 'ارفع السرعة', danger: false, trigger: node });
  if (!yes || floor.scope.disposed) return;
  try {
    await submitMutation(() => write(`/coworking/sessions/${idPart(s.active_session.id)}/boost`, 'POST'), { refresh: floor.reload, uncertain: true, message: 'السرعة الأعلى اشتغلت' });
  } catch (err) {
    toast(failure(err, 'السرعة ما اترفعتش'), 'error');
  }
}

// ---------------------------------------------------------------------------------------
// Space form

export function openSpaceForm(floor, space = null, { trigger } = {}) {
  const s = space || {};
  const pkgs = floor.services().map((p) => ({ value: String(p.srvid ?? ''), label: String(p.srvname ?? '') }));
  const value = (key, fallback) => (space ? s[key] ?? '' : fallback);
  const fields = raw([
    selectCell({ label: 'نوع المساحة', name: 'space_type', value: kindOf(s.space_type).value, options: types.map((t) => ({ value: t.value, label: t.label })) }),
    inputCell({ label: 'اسم المساحة', name: 'name', value: s.name ?? '', required: 'اكتب اسم المساحة', maxlength: 80 }),
    moneyCell({ label: 'سعر أول ساعة', name: 'first_hour_rate', value: space && Number(s.first_hour_rate) > 0 ? s.first_hour_rate : '', optional: true, min: 0 }),
    moneyCell({ label: 'سعر الساعة', name: 'hourly_rate', value: value('hourly_rate', 30), min: 0 }),
    moneyCell({ label: 'أقصى حساب لليوم', name: 'daily_cap', value: value('daily_cap', 120), min: 0 }),
    inputCell({ label: 'تكفي كام فرد؟', name: 'capacity', type: 'number', value: value('capacity', 1), min: 1 }),
    inputCell({ label: 'أقصى عدد أجهزة', name: 'max_devices', type: 'number', value: value('max_devices', 2), min: 1 }),
    selectCell({ label: 'باقة الواي فاي', name: 'srvid', value: String(s.srvid ?? 0), options: [{ value: '0', label: 'الباقة الأساسية' }, ...pkgs] }),
    selectCell({ label: 'باقة السرعة الأعلى', name: 'vip_srvid', value: String(s.vip_srvid ?? 0), options: [{ value: '0', label: 'من غير ترقية' }, ...pkgs] }),
    moneyCell({ label: 'سعر رفع السرعة', name: 'vip_boost_price', value: value('vip_boost_price', 20), min: 0 }),
    inputCell({ label: 'المميزات', name: 'amenities', value: s.amenities ?? '', optional: true, maxlength: 300 }),
    '<div class="n-cw-tile" data-cw-preview></div>',
  ].join(''));
  const sheet = formSheet({
    title: space ? `عدّل ${spaceName(space)}` : 'مساحة جديدة',
    fields,
    trigger,
    submit: async (v) => {
      const int = (x, min) => Math.max(min, Math.floor(Number(latinDigits(String(x ?? ''))) || min));
      const boostP = amountOf(v.vip_boost_price);
      const body = {
        nas_id: floor.data()?.nas_id, name: String(v.name || '').trim(), space_type: kindOf(v.space_type).value, capacity: int(v.capacity, 1),
        first_hour_rate: amountOf(v.first_hour_rate), hourly_rate: amountOf(v.hourly_rate), daily_cap: amountOf(v.daily_cap), srvid: int(v.srvid, 0), vip_srvid: int(v.vip_srvid, 0),
        vip_boost_price: boostP > 0 ? boostP : 20, max_devices: int(v.max_devices, 1), amenities: String(v.amenities || '').trim(),
      };
      const path = space ? `/coworking/spaces/${idPart(space.id)}` : '/coworking/spaces';
      await submitMutation(() => write(path, space ? 'PUT' : 'POST', body), { refresh: floor.reload, message: space ? 'المساحة اتعدّلت' : 'المساحة اتضافت' });
      sheet.close({ force: true });
    },
  });
  const root = sheet.element;
  root.dataset.cwSheet = 'space-form';
  const preview = () => {
    const q = (n) => root.querySelector(`[name="${n}"]`)?.value ?? '';
    root.querySelector('[data-cw-preview]').innerHTML = `<b>${e(q('name') || 'مساحة')}</b><span>${e(kindOf(q('space_type')).label)}</span><span>${e(`${moneyText(toPiastres(q('hourly_rate')))} في الساعة`)}</span>`;
  };
  sheet.scope.listen(root, 'input', preview);
  sheet.scope.listen(root, 'change', preview);
  preview();
  return keepSheet(floor.scope, sheet);
}

// ---------------------------------------------------------------------------------------
// Check-in

const activeMembers = (floor) => floor.members().filter((m) => m && m.status === 'active');

export function openCheckIn(floor, space, { trigger, booking, onDone } = {}) {
  const members = activeMembers(floor);
  const modes = [{ value: 'time', label: 'بالوقت', detail: `${moneyText(toPiastres(space.hourly_rate))} في الساعة` }];
  if (members.length) modes.push({ value: 'member', label: 'على اشتراكه' });
  const fields = raw([
    radioCards({ label: 'الحساب', name: 'mode', options: modes, value: 'time', cols: 2 }),
    members.length ? `<div data-cw-member hidden>${selectCell({ label: 'المشترك', name: 'membership_id', value: '', options: [{ value: '', label: 'اختار المشترك' }, ...members.map((m) => ({ value: String(m.id), label: [m.member_name, m.plan_name].filter(Boolean).join(' · ') }))] })}</div>` : '',
    inputCell({ label: 'اسم العميل', name: 'guest_name', value: booking?.customer_name ?? '', required: 'اكتب اسم العميل', maxlength: 80 }),
    inputCell({ label: 'رقم الموبايل', name: 'guest_phone', type: 'tel', value: booking?.customer_phone ?? '', optional: true, maxlength: 20, hint: 'لو كتبته، العميل يقدر يستلم كود الواي فاي على واتساب' }),
    moneyCell({ label: 'خصم', name: 'discount_pct', value: 0, suffix: '%', min: 0, max: 100 }),
  ].join(''));
  const sheet = formSheet({
    title: `دخّل عميل على ${spaceName(space)}`,
    fields,
    label: 'ابدأ الجلسة',
    trigger,
    validate: (v) => (v.mode === 'member' && !v.membership_id ? { membership_id: 'اختار المشترك' } : null),
    submit: async (v) => {
      const body = {
        space_id: space.id, guest_name: String(v.guest_name || '').trim(), guest_phone: latinDigits(String(v.guest_phone || '').trim()),
        membership_id: v.mode === 'member' ? Number(v.membership_id) || 0 : 0, discount_pct: Math.min(100, Math.max(0, amountOf(v.discount_pct))),
      };
      try {
        await submitMutation(() => write('/coworking/sessions/check-in', 'POST', body), { refresh: floor.reload, uncertain: true, message: (r) => `الجلسة بدأت${wifiSuffix(r)}` });
      } catch (err) {
        if (err?.uncertain) {
          toast(err.message, 'warning');
          sheet.close({ force: true });
          return;
        }
        throw err;
      }
      sheet.close({ force: true });
      if (typeof onDone === 'function') onDone();
    },
  });
  const root = sheet.element;
  root.dataset.cwSheet = 'checkin';
  const sync = (ev) => {
    const box = root.querySelector('[data-cw-member]');
    if (box) box.hidden = root.querySelector('input[name="mode"]:checked')?.value !== 'member';
    if (ev?.target?.name === 'membership_id') {
      const m = findId(members, ev.target.value);
      if (m) {
        root.querySelector('[name="guest_name"]').value = m.member_name ?? '';
        root.querySelector('[name="guest_phone"]').value = m.member_phone ?? '';
      }
    }
  };
  sheet.scope.listen(root, 'change', sync);
  sync();
  return keepSheet(floor.scope, sheet);
}

// ---------------------------------------------------------------------------------------
// Extras

export function openExtra(floor, space, { trigger } = {}) {
  const session = space.active_session || {};
  const sheet = formSheet({
    title: 'زوّد مشروب أو إضافة',
    subtitle: spaceName(space),
    fields: raw([
      inputCell({ label: 'اسم المشروب أو الإضافة', name: 'name', required: 'اكتب اسم الإضافة', maxlength: 80 }),
      moneyCell({ label: 'السعر', name: 'price', required: 'اكتب السعر', min: 0 }),
      '<div class="n-cw-bill" data-cw-preview></div>',
    ].join('')),
    label: 'ضيف للحساب',
    trigger,
    submit: async (v) => {
      const body = { name: String(v.name || '').trim(), qty: 1, price: amountOf(v.price) };
      try {
        await submitMutation(() => write(`/coworking/sessions/${idPart(session.id)}/extra`, 'POST', body), { refresh: floor.reload, uncertain: true, message: 'الإضافة اتحسبت' });
      } catch (err) {
        if (err?.uncertain) {
          toast(err.message, 'warning');
          sheet.close({ force: true });
          return;
        }
        throw err;
      }
      sheet.close({ force: true });
    },
  });
  const root = sheet.element;
  root.dataset.cwSheet = 'extra';
  const preview = () => {
    const name = root.querySelector('[name="name"]').value.trim() || '—';
    root.querySelector('[data-cw-preview]').innerHTML = summary(`1 × ${name}`, moneyText(Math.max(0, toPiastres(root.querySelector('[name="price"]').value))));
  };
  sheet.scope.listen(root, 'input', preview);
  preview();
  return keepSheet(floor.scope, sheet);
}

// ---------------------------------------------------------------------------------------
// Checkout

const METHODS = [{ value: 'cash', label: 'كاش' }, { value: 'online', label: 'بطاقة أو محفظة' }, { value: 'membership', label: 'من اشتراكه' }];

export function openCheckout(floor, space, { trigger } = {}) {
  const session = space.active_session || {};
  const opening = liveCharges(session, { now: Date.now(), readAt: floor.readAt() });
  const fields = raw([
    radioCards({ label: 'الدفع', name: 'payment_method', options: METHODS, value: onMembership(session) ? 'membership' : 'cash', cols: 3 }),
    moneyCell({ label: 'العميل دفع كام؟', name: 'tender', value: opening.total, optional: true }),
    '<div class="n-cw-bill" data-cw-preview></div>',
  ].join(''));
  let sending = false;
  const sheet = formSheet({
    title: `حاسب ${guestOf(session, 'العميل')}`,
    subtitle: spaceName(space),
    fields,
    label: 'إنهاء وتحصيل',
    trigger,
    submit: async (v) => {
      if (sending) return;
      const yes = await confirmDialog({ title: 'تنهي الجلسة وتحصّل الحساب؟', message: `جلسة ${guestOf(session)} هتخلص وكود الواي فاي هيتفصل.`, confirmLabel: 'إنهاء وتحصيل' });
      if (!yes || floor.scope.disposed) return;
      sending = true;
      // The receipt's window opens inside the confirming click, before the answer comes.
      const win = openReceiptWindow();
      let answer;
      try {
        answer = await submitMutation(() => write(`/coworking/sessions/${idPart(session.id)}/check-out`, 'POST', { payment_method: v.payment_method || 'cash' }), {
          refresh: floor.reload, uncertain: true, message: (r) => `الجلسة خلصت · الإجمالي ${moneyText(toPiastres(r?.total_amount))}`,
        });
      } catch (err) {
        sending = false;
        try {
          win?.close();
        } catch {
          // already gone
        }
        if (err?.uncertain) {
          toast(err.message, 'warning');
          sheet.close({ force: true });
          return;
        }
        throw err;
      }
      const receipt = { spaceName: spaceName(space), session, answer: answer || {} };
      floor.setLastReceipt(receipt);
      // A blocked window has already said so; the check-out stands and "اطبع" stays on the floor.
      if (win) writeReceipt(win, receipt.spaceName, session, receipt.answer);
      sheet.close({ force: true });
    },
  });
  const root = sheet.element;
  root.dataset.cwSheet = 'checkout';
  root.dataset.cwSpaceId = String(space.id);
  const extras = (Array.isArray(session.extras) ? session.extras : []).filter((x) => x && typeof x === 'object');
  const preview = () => {
    const c = liveCharges(session, { now: Date.now(), readAt: floor.readAt() });
    const method = root.querySelector('input[name="payment_method"]:checked')?.value || 'cash';
    const change = changeDue(c.totalP, root.querySelector('[name="tender"]').value, method);
    root.querySelector('[data-cw-preview]').innerHTML = `<b>${e(spaceName(space))}</b>${summary('الوقت', raw(live(space.id, 'time', moneyText(c.timeP))))}${extras.map((x) => summary(`${extraQty(x)} × ${x.name ?? ''}`, moneyText(extraQty(x) * toPiastres(x.price)))).join('')}${summary('المطلوب', raw(live(space.id, 'total', moneyText(c.totalP))), { total: true })}${change > 0 ? `<div data-cw-change>${summary('رجّع للعميل', moneyText(change))}</div>` : ''}`;
  };
  sheet.scope.listen(root, 'input', preview);
  sheet.scope.listen(root, 'change', preview);
  preview();
  return keepSheet(floor.scope, sheet);
}

// ---------------------------------------------------------------------------------------
// Members

export function openMembership(floor, member = null, { trigger } = {}) {
  if (member) return renewMember(floor, member, { trigger });
  const sheet = formSheet({
    title: 'مشترك جديد',
    fields: raw([
      radioCards({ label: 'الباقة', name: 'plan_type', options: [{ value: 'hours', label: 'باقة ساعات' }, { value: 'monthly', label: 'اشتراك شهري' }], value: 'hours', cols: 2 }),
      inputCell({ label: 'اسم المشترك', name: 'member_name', required: 'اكتب اسم المشترك', maxlength: 80 }),
      inputCell({ label: 'الموبايل', name: 'member_phone', type: 'tel', required: 'اكتب رقم موبايل صحيح', maxlength: 20 }),
      inputCell({ label: 'اسم الباقة', name: 'plan_name', optional: true, maxlength: 80 }),
      inputCell({ label: 'عدد الساعات', name: 'total_hours', type: 'number', value: 50, min: 0 }),
      moneyCell({ label: 'المبلغ المدفوع', name: 'price_paid', value: 900, min: 0 }),
      inputCell({ label: 'صالح لحد', name: 'expires_at', type: 'date', optional: true }),
    ].join('')),
    label: 'احفظ الاشتراك وطلّع الكود',
    trigger,
    validate: (v) => (memberPhone(v.member_phone) ? null : { member_phone: 'اكتب رقم موبايل صحيح' }),
    submit: async (v) => {
      const body = {
        nas_id: floor.data()?.nas_id, member_name: String(v.member_name || '').trim(), member_phone: memberPhone(v.member_phone), plan_type: v.plan_type === 'monthly' ? 'monthly' : 'hours',
        plan_name: String(v.plan_name || '').trim(), total_hours: Math.max(0, Number(latinDigits(String(v.total_hours ?? ''))) || 0), price_paid: amountOf(v.price_paid),
      };
      if (v.expires_at) body.expires_at = String(v.expires_at);
      await memberWrite(sheet, () => write('/coworking/memberships', 'POST', body), floor, (r) => `الاشتراك اتحفظ${wifiSuffix(r)}`);
    },
  });
  sheet.element.dataset.cwSheet = 'member';
  return keepSheet(floor.scope, sheet);
}

async function memberWrite(sheet, request, floor, message) {
  try {
    await submitMutation(request, { refresh: floor.reload, uncertain: true, message });
  } catch (err) {
    if (!err?.uncertain) throw err;
    toast(err.message, 'warning');
  }
  sheet.close({ force: true });
}

function renewMember(floor, m, { trigger } = {}) {
  const hours = m.plan_type === 'hours';
  const sheet = formSheet({
    title: `جدّد لـ ${m.member_name ?? ''}`,
    fields: raw([
      banner(`الرصيد الحالي ${Number(m.remaining_hours) || 0} ساعة${m.wifi_code ? ` · كود الواي فاي ${m.wifi_code}` : ''}`, { tone: 'info' }),
      inputCell({ label: 'ساعات إضافية', name: 'add_hours', type: 'number', value: hours ? 50 : 0, min: 0 }),
      moneyCell({ label: 'المبلغ المدفوع', name: 'price_paid', value: 900, min: 0 }),
      inputCell({ label: 'صالح لحد', name: 'expires_at', type: 'date', value: m.expires_at ?? '', optional: true }),
      '<div class="n-cw-bill" data-cw-preview></div>',
    ].join('')),
    label: 'أكّد التجديد وابعت واتساب',
    trigger,
    submit: async (v) => {
      const body = { add_hours: Math.max(0, Number(latinDigits(String(v.add_hours ?? ''))) || 0), price_paid: amountOf(v.price_paid) };
      if (v.expires_at) body.expires_at = String(v.expires_at);
      await memberWrite(sheet, () => write(`/coworking/memberships/${idPart(m.id)}/renew`, 'POST', body), floor, (r) => `الاشتراك اتجدّد · باقي ${Number(r?.remaining_hours) || 0} ساعة`);
    },
  });
  const root = sheet.element;
  root.dataset.cwSheet = 'renew';
  const preview = () => {
    root.querySelector('[data-cw-preview]').innerHTML = summary('ساعات', String(Number(latinDigits(root.querySelector('[name="add_hours"]').value)) || 0)) + summary('المبلغ', moneyText(toPiastres(root.querySelector('[name="price_paid"]').value)), { total: true });
  };
  sheet.scope.listen(root, 'input', preview);
  preview();
  return keepSheet(floor.scope, sheet);
}

// ---------------------------------------------------------------------------------------
// Bookings

export function openCoworkBooking(floor, { spaceId, trigger } = {}) {
  const spaces = floor.spaces();
  const sheet = formSheet({
    title: 'حجز جديد',
    fields: raw([
      selectCell({ label: 'المساحة', name: 'space_id', value: String(spaceId ?? spaces[0]?.id ?? ''), options: spaces.map((s) => ({ value: String(s.id), label: `${spaceName(s)} · ${moneyText(toPiastres(s.hourly_rate))} في الساعة` })) }),
      inputCell({ label: 'اسم العميل', name: 'customer_name', required: 'اكتب اسم العميل', maxlength: 80 }),
      inputCell({ label: 'الموبايل', name: 'customer_phone', type: 'tel', required: 'اكتب رقم الموبايل', maxlength: 20 }),
      inputCell({ label: 'اليوم', name: 'booking_date', type: 'date', value: floor.today() }),
      inputCell({ label: 'من الساعة', name: 'start_time', type: 'time', value: '14:00' }),
      inputCell({ label: 'لحد الساعة', name: 'end_time', type: 'time', value: '16:00' }),
      textareaCell({ label: 'ملاحظة', name: 'note', optional: true, rows: 2, maxlength: 300 }),
    ].join('')),
    label: 'أكّد الحجز',
    trigger,
    validate: (v) => {
      const err = bookingTimeError(v.start_time, v.end_time);
      return err ? { end_time: err } : null;
    },
    submit: async (v) => {
      const body = {
        nas_id: floor.data()?.nas_id, space_id: Number(v.space_id) || v.space_id, customer_name: String(v.customer_name || '').trim(), customer_phone: latinDigits(String(v.customer_phone || '').trim()),
        booking_date: String(v.booking_date || floor.today()), start_time: latinDigits(String(v.start_time)), end_time: latinDigits(String(v.end_time)), note: String(v.note || '').trim(),
      };
      await memberWrite(sheet, () => write('/coworking/bookings', 'POST', body), floor, 'الحجز اتأكد');
    },
  });
  sheet.element.dataset.cwSheet = 'booking';
  return keepSheet(floor.scope, sheet);
}

const STATUS = { pending: ['مستني التأكيد', 'warn'], confirmed: ['مؤكد', 'ok'], checked_in: ['دخل', 'ac'], cancelled: ['ملغي', 'bad'] };
export const bookingStatus = (b) => STATUS[b?.status] || [String(b?.status ?? ''), ''];

// A booking's details with one action at a time; errors stay in the sheet.
export function openBookingDetails(floor, booking, { trigger } = {}) {
  const active = booking.status === 'pending' || booking.status === 'confirmed';
  const [label, tone] = bookingStatus(booking);
  const body = `<div class="n-cw-sums">${summary('المساحة', booking.space_name ?? '')}${summary('العميل', booking.customer_name ?? '')}${summary('الموبايل', booking.customer_phone ?? '')}${summary('الميعاد', `${booking.booking_date ?? ''} · ${booking.start_time ?? ''} – ${booking.end_time ?? ''}`)}${summary('المتوقع', moneyText(toPiastres(booking.estimated_amount)))}</div>${tag(label, tone)}${booking.payment_status === 'paid' ? tag('مدفوع من النت', 'ok') : ''}${booking.note ? `<p>${e(booking.note)}</p>` : ''}<div data-cw-error></div>`;
  const footer = active ? `${button('ابدأ الجلسة', { variant: 'pri', grow: true, attrs: { 'data-cw-b': 'start' } })}${button('الغي الحجز', { variant: 'bad', grow: true, attrs: { 'data-cw-b': 'cancel' } })}` : '';
  const sheet = openSheet({ title: booking.customer_name || 'حجز', subtitle: booking.space_name || '', body: raw(body), footer: raw(footer), trigger });
  keepSheet(floor.scope, sheet);
  const root = sheet.element;
  root.dataset.cwSheet = 'booking-details';
  let busy = false;
  sheet.scope.add(delegate(root, 'click', '[data-cw-b]', async (ev, node) => {
    if (busy) return;
    busy = true;
    for (const b of root.querySelectorAll('[data-cw-b]')) b.disabled = true;
    const box = root.querySelector('[data-cw-error]');
    box.innerHTML = '';
    try {
      if (node.dataset.cwB === 'start') {
        await startBooked(floor, booking);
        sheet.close({ force: true });
        floor.go('list', booking.space_id);
      } else {
        const yes = await confirmDialog({ title: 'تلغي الحجز؟', message: 'الحجز ده هيتلغى وميعاده هيتاح لعميل تاني.', confirmLabel: 'الغي الحجز', trigger: node });
        if (yes && !floor.scope.disposed) {
          await submitMutation(() => write(`/coworking/bookings/${idPart(booking.id)}`, 'PUT', { status: 'cancelled' }), { refresh: floor.reload, uncertain: true, message: 'الحجز اتلغى' });
          sheet.close({ force: true });
        }
      }
    } catch (err) {
      if (root.isConnected) box.innerHTML = banner(failure(err, 'العملية ما تمّتش'), { tone: 'bad', icon: 'warn' });
    } finally {
      busy = false;
      for (const b of root.querySelectorAll('[data-cw-b]')) b.disabled = false;
    }
  }));
  return sheet;
}

// Checks the booked guest in, then marks the booking. A check-in that went through is
// remembered for the booking, so a retry after a failed state change only marks it.
export async function startBooked(floor, booking) {
  const key = String(booking.id);
  if (!floor.checkedIn.has(key)) {
    await submitMutation(() => write('/coworking/sessions/check-in', 'POST', {
      space_id: booking.space_id, guest_name: String(booking.customer_name || 'عميل'), guest_phone: String(booking.customer_phone || ''), membership_id: 0, discount_pct: 0,
    }), { uncertain: true, refresh: floor.reload }).catch((err) => {
      // An unknown outcome that the reload shows went through counts as done.
      const space = findId(floor.spaces(), booking.space_id);
      if (err?.uncertain && space?.active_session && String(space.active_session.guest_name) === String(booking.customer_name || 'عميل')) return null;
      throw err;
    });
    floor.checkedIn.add(key);
  }
  await submitMutation(() => write(`/coworking/bookings/${idPart(booking.id)}`, 'PUT', { status: 'checked_in' }), {
    refresh: floor.reload, uncertain: true, message: 'الجلسة بدأت وكود الواي فاي اتجهّز',
  });
}
