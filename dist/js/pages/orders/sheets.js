// The orders page's sheets: details (redrawn with every snapshot), history, the ticket with
// its copies, the preparation time, the driver assignment and the sound and printing
// settings. The sheets work through a small `host` the page (or the hotel page) hands in:
//   { scope, venue, isOwner, entry(key), busy(key), change(entry, status, extra, trigger),
//     refresh({ force }), subscribe(fn) → unsubscribe, list(), go(page, options), openMenu }
import { raw, button, banner, empty, errorState, loading, receipt, row, section, stack, steps, summary, stars, tag } from '../../ui2/components.js?v=112';
import { escapeHTML, formatMoney, formatNumber, latinDigits } from '../../ui2/helpers.js?v=112';
import { inputCell, switchCell, radioCards, stepperCell } from '../../ui2/forms.js?v=112';
import { openSheet, toast, closeThenNavigate } from '../../ui2/sheets.js?v=112';
import { api } from '../../api.js?v=112';
import { isSoundEnabled, setSoundEnabled, playOrderBell } from '../../alerts.js?v=112';
import { formSheet, isUncertain, actionButton } from '../manage.js?v=112';
import { actionLink, copyVenueLink, openOutside, sheetActions, telephone, whatsappLink } from '../venue_tools.js?v=112';
import { idPart, keepSheet, stamp } from '../place/shared.js?v=112';
import {
  active, billPaymentText, driverLink, needsDriver, orderKey, orderPlace, orderTitle, orderTotal, orderTypes,
  PREP_MAX, PREP_MIN, statusLabel, stateTone,
} from './data.js?v=112';
import { orderReceiptRows, printOrderTicket, receiptPreview, copyCount } from './print.js?v=112';
import { orderStatusActions, preparation, historyRows } from './views.js?v=112';

export { orderReceiptRows };

export const AUTOPRINT_KEY = 'zl_ord_autoprint';
export const DRIVER_UNCERTAIN = 'راجع حالة الطلب والطيار قبل ما تعيد التعيين.';
export const ASSIGN_FAILED = 'التعيين ما تمّش';
const GONE_TITLE = 'الطلب مش في القائمة الحالية';
const GONE_TEXT = 'حدّث الطلبات وجرّب تاني.';

const text = (v) => (v === null || v === undefined ? '' : String(v));
const trimmed = (v) => text(v).trim();

// ---------------------------------------------------------------------------------------
// Local settings

export function autoPrintEnabled() {
  try {
    return localStorage.getItem(AUTOPRINT_KEY) === '1';
  } catch {
    return false;
  }
}

export function setAutoPrint(on) {
  try {
    if (on) localStorage.setItem(AUTOPRINT_KEY, '1');
    else localStorage.removeItem(AUTOPRINT_KEY);
  } catch {
    // Without storage the setting lasts for this page only.
  }
}

export function openOrderSettings(host = {}, { trigger } = {}) {
  const owner = host.isOwner
    ? button('وقت التحضير وإشعارات العملاء', { variant: 'out', wide: true, icon: 'clock', attrs: { 'data-n-action': 'ord-settings-menu' } })
    : '';
  const fields = switchCell({ label: 'جرس الطلبات', description: 'اسمع صوت لما ييجي طلب أو نداء جديد', name: 'sound', checked: isSoundEnabled() })
    + switchCell({ label: 'طباعة البون تلقائي', description: 'يفتح الطباعة للطلبات الجديدة وإنت في صفحة الطلبات', name: 'autoprint', checked: autoPrintEnabled() })
    + owner;
  const soundWas = isSoundEnabled();
  const sheet = formSheet({
    title: 'الصوت والطباعة',
    icon: 'bell',
    trigger,
    fields,
    extraFooter: button('جرّب الجرس', { variant: 'out', icon: 'bell', attrs: { 'data-n-action': 'ord-bell-test' } }),
    submit: (values, self) => {
      const sound = values.sound === true || values.sound === 'on';
      setSoundEnabled(sound);
      if (sound && !soundWas) playOrderBell('waiter');
      setAutoPrint(values.autoprint === true || values.autoprint === 'on');
      toast('الإعدادات اتحفظت', 'success');
      self.close();
    },
  });
  sheet.element.dataset.ordSheet = 'settings';
  sheetActions(sheet, (action) => {
    if (action === 'ord-bell-test') {
      setSoundEnabled(true);
      const box = sheet.form.querySelector('[name="sound"]');
      if (box) box.checked = true;
      playOrderBell('waiter');
      toast('جرس الطلبات شغّال', 'success');
    } else if (action === 'ord-settings-menu') {
      closeThenNavigate(sheet, () => (typeof host.openMenu === 'function' ? host.openMenu({ sub: 'delivery', menuAction: 'notify' }) : null));
    }
  });
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}

// ---------------------------------------------------------------------------------------
// Ticket

const COPY_CHOICES = [
  { value: 'customer', label: 'للعميل', description: 'بالأسعار' },
  { value: 'kitchen', label: 'للمطبخ', description: 'الأصناف بس' },
  { value: 'driver', label: 'للطيار', description: 'بالعنوان' },
];

export function openOrderTicket(order, host = {}, { trigger } = {}) {
  const choices = COPY_CHOICES.filter((c) => c.value !== 'driver' || orderTypes(order).delivery)
    .map((c) => ({ value: c.value, label: c.label, detail: c.description }));
  const sheet = formSheet({
    title: 'اطبع الطلب',
    subtitle: `طلب ${text(order.id)}`,
    icon: 'print',
    trigger,
    label: 'اطبع',
    fields: radioCards({ label: 'نسخة مين؟', name: 'copy', options: choices, value: 'customer', cols: choices.length })
      + stepperCell({ label: 'عدد النسخ', name: 'count', value: 1, min: 1, max: 5 }),
    preview: (values) => receipt(receiptPreview(order, values.copy || 'customer', host.venue)),
    submit: (values, self) => {
      if (printOrderTicket(order, { copy: values.copy || 'customer', count: copyCount(latinDigits(values.count)) })) self.close();
    },
  });
  sheet.element.dataset.ordSheet = 'ticket';
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}

// ---------------------------------------------------------------------------------------
// Preparation time

export function openPrepSheet(order, host = {}, { trigger } = {}) {
  const now = Math.floor(Number(order.prep_minutes));
  const sheet = formSheet({
    title: 'وقت التحضير',
    subtitle: `طلب ${text(order.id)}`,
    icon: 'clock',
    trigger,
    fields: stepperCell({ label: 'الوقت بالدقايق', name: 'minutes', value: Number.isFinite(now) && now > 0 ? Math.min(PREP_MAX, Math.max(PREP_MIN, now)) : 15, min: PREP_MIN, max: PREP_MAX, step: 5, suffix: 'دقيقة' }),
    validate: (values) => {
      const n = Number(latinDigits(values.minutes));
      if (!Number.isInteger(n) || n < PREP_MIN || n > PREP_MAX) return { minutes: `اكتب وقت من ${PREP_MIN} لحد ${PREP_MAX} دقيقة` };
      return null;
    },
    submit: async (values, self) => {
      await host.change(order, 'preparing', { prep_minutes: Number(latinDigits(values.minutes)) }, null, { quiet: true });
      self.close();
    },
  });
  sheet.element.dataset.ordSheet = 'prep';
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}

// ---------------------------------------------------------------------------------------
// Driver assignment

function driverPicker(state) {
  if (state.error) return errorState('الطيارين ما اتحمّلوش', { retry: 'ord-drivers-retry' });
  if (!state.drivers) return loading({ label: 'بنحمّل الطيارين', rows: 2 });
  if (!state.drivers.length) return empty('مفيش طيارين محفوظين', 'اكتب اسم ورقم الطيار تحت عشان تعيّنه.', { icon: 'truck' });
  return stack(state.drivers.map((d, i) => raw(row(text(d.name), raw(`<bdi dir="ltr">${escapeHTML(d.phone)}</bdi>`), {
    icon: 'truck', attrs: { 'data-n-action': 'ord-driver-pick', 'data-n-id': String(i) },
  }))));
}

async function writeClipboardQuietly(value) {
  try {
    await navigator.clipboard.writeText(value);
  } catch {
    // The driver link is a courtesy; the WhatsApp message carries it too.
  }
}

export function openDriverAssignment(order, host = {}, { trigger, base } = {}) {
  const picker = { drivers: null, error: false };
  const link = driverLink(order, base);
  const copyButton = link ? button('انسخ لينك الطلب', { variant: 'out', icon: 'copy', attrs: { 'data-n-action': 'ord-driver-link' } }) : '';
  const sheet = formSheet({
    title: 'مين هيوصّل؟',
    subtitle: `طلب ${text(order.id)}`,
    icon: 'truck',
    trigger,
    label: 'عيّن وابعت واتساب',
    pendingLabel: 'بنعيّن…',
    fields: `<div data-ord-drivers>${driverPicker(picker)}</div>`
      + inputCell({ label: 'اسم الطيار', name: 'driver_name', required: true, maxlength: 60, autocomplete: 'off' })
      + inputCell({ label: 'رقم واتساب الطيار', name: 'driver_phone', type: 'tel', required: true }),
    extraFooter: copyButton,
    validate: (values) => {
      const errors = {};
      const name = trimmed(values.driver_name);
      if (!name || name.length > 60) errors.driver_name = 'اكتب اسم الطيار';
      if (latinDigits(values.driver_phone).replace(/\D+/g, '').length < 10) errors.driver_phone = 'اكتب رقم موبايل صحيح';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values, self) => {
      const body = {
        driver_name: trimmed(values.driver_name),
        driver_phone: latinDigits(trimmed(values.driver_phone)),
        mark_delivering: order.status === 'new' || order.status === 'preparing',
      };
      let res;
      try {
        res = await api(`/menu-orders/${idPart(order.id)}/assign-driver`, { method: 'POST', body });
      } catch (err) {
        if (isUncertain(err)) {
          host.refresh?.({ force: true })?.catch?.(() => {});
          throw new Error(DRIVER_UNCERTAIN);
        }
        throw err instanceof Error && err.message ? err : new Error(ASSIGN_FAILED);
      }
      const url = typeof res.driver_url === 'string' && /^https?:\/\//i.test(res.driver_url.trim()) ? res.driver_url.trim() : '';
      if (url) await writeClipboardQuietly(url);
      const name = trimmed(res.driver_name) || body.driver_name;
      toast(`اتعيّن ${name}`, 'success');
      self.close();
      if (trimmed(res.wa_message)) openOutside(whatsappLink(trimmed(res.driver_phone) || body.driver_phone, res.wa_message));
      host.refresh?.({ force: true })?.catch?.(() => {});
    },
  });
  sheet.element.dataset.ordSheet = 'driver';
  // The current driver is filled in as field values, never as markup attributes.
  sheet.form.elements.driver_name.value = text(order.driver_name);
  sheet.form.elements.driver_phone.value = text(order.driver_phone);
  sheet.binding.markClean?.();
  const box = sheet.element.querySelector('[data-ord-drivers]');
  const draw = () => {
    if (box && box.isConnected) box.innerHTML = driverPicker(picker);
  };
  const load = async () => {
    picker.error = false;
    picker.drivers = null;
    draw();
    const controller = sheet.scope.abortController();
    try {
      const res = await api(`/menu-drivers/${idPart(order.nas_id)}`, { signal: controller.signal });
      picker.drivers = (Array.isArray(res.drivers) ? res.drivers : []).filter((d) => d && trimmed(d.name));
    } catch {
      if (controller.signal.aborted) return;
      picker.error = true;
    }
    draw();
  };
  sheetActions(sheet, (action, node) => {
    if (action === 'ord-drivers-retry') load();
    else if (action === 'ord-driver-link') copyVenueLink(link);
    else if (action === 'ord-driver-pick') {
      const d = picker.drivers && picker.drivers[Number(node.getAttribute('data-n-id'))];
      if (!d) return;
      sheet.form.elements.driver_name.value = text(d.name);
      sheet.form.elements.driver_phone.value = text(d.phone);
      sheet.form.requestSubmit();
    }
  });
  load();
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}

// ---------------------------------------------------------------------------------------
// Details

function progressSteps(entry) {
  if (entry.kind === 'svc') {
    const at = { new: 0, in_progress: 1, done: 2 }[entry.status];
    return steps([{ title: 'جديد' }, { title: 'شغالين عليه' }, { title: 'خلص' }], entry.status === 'done' ? 3 : at);
  }
  const at = { new: 0, preparing: 1, delivering: 2, done: 3 }[entry.status];
  const ready = orderTypes(entry).pickup ? 'جاهز' : 'في الطريق';
  return steps([{ title: 'جديد' }, { title: 'بيتحضّر' }, { title: ready }, { title: 'اتسلّم' }], entry.status === 'done' ? 4 : at);
}

function detailRows(entry, venue) {
  const rows = [];
  const place = orderPlace(entry, venue);
  if (place) rows.push(row(place, trimmed(entry.nas_name), { icon: 'table' }));
  if (trimmed(entry.delivery_address)) rows.push(row(text(entry.delivery_address), trimmed(entry.delivery_zone), { icon: 'map' }));
  if (trimmed(entry.scheduled_for)) rows.push(row('ميعاد الطلب', text(entry.scheduled_for), { icon: 'cal' }));
  if (trimmed(entry.delivery_timing) === '30m') rows.push(row('خلال 30 دقيقة', '', { icon: 'clock' }));
  if (trimmed(entry.guest_phone)) {
    const links = actionLink('كلّمه', telephone(entry.guest_phone), 'call', { outside: false })
      + actionLink('واتساب', whatsappLink(entry.guest_phone), 'wa', { variant: 'wa' });
    rows.push(row(raw(`<bdi dir="ltr">${escapeHTML(entry.guest_phone)}</bdi>`), entry.phone_verified ? 'رقم متأكد منه برسالة' : '', { icon: 'phone', end: links ? raw(`<span class="n-actions">${links}</span>`) : '' }));
  }
  if (trimmed(entry.driver_name)) {
    rows.push(row(`الطيار: ${trimmed(entry.driver_name)}`, raw(`<bdi dir="ltr">${escapeHTML(entry.driver_phone)}</bdi>`), { icon: 'truck' }));
  }
  if (trimmed(entry.note)) rows.push(row('ملاحظة', text(entry.note), { icon: 'edit', wrap: true }));
  const rating = Math.round(Number(entry.rating));
  if (rating >= 1 && rating <= 5) rows.push(row(raw(stars(rating)), trimmed(entry.rating_comment), { icon: 'star', wrap: true }));
  return rows.join('');
}

function detailsBody(entry, host) {
  const venue = host.venue;
  const busy = host.busy ? host.busy(orderKey(entry)) : false;
  let out = '';
  if (entry.status === 'cancelled') out += banner('الطلب ده اتلغى', { tone: 'bad', icon: 'ban' });
  else if (active(entry) || entry.status === 'done') out += progressSteps(entry);
  if (entry.kind === 'menu') {
    const bill = orderReceiptRows(entry, 'customer').map(([l, v]) => summary(l, v)).join('');
    out += section('الحساب', raw(bill + summary(`الإجمالي · ${billPaymentText(entry)}`, formatMoney(orderTotal(entry)), { total: true })));
  }
  const rows = detailRows(entry, venue);
  if (rows) out += `<div class="n-stack">${rows}</div>`;
  out += preparation(entry, { busy });
  return `<div class="n-stack" data-ord-details="${escapeHTML(orderKey(entry))}">${out}</div>`;
}

function detailsFooter(entry, host) {
  const key = orderKey(entry);
  const busy = host.busy ? host.busy(key) : false;
  let out = orderStatusActions(entry, { busy, size: 'md' });
  if (entry.kind === 'menu') out += actionButton('اطبع', 'order-print', { id: key, variant: 'out', icon: 'print' });
  if (entry.kind === 'menu' && orderTypes(entry).delivery && trimmed(entry.driver_sig) && !needsDriver(entry) && active(entry)) {
    out += actionButton(trimmed(entry.driver_name) ? 'غيّر الطيار' : 'عيّن طيار', 'order-driver', { id: key, variant: 'out', icon: 'truck', disabled: busy });
  }
  if (active(entry)) out += actionButton('الغيه', 'order-cancel', { id: key, variant: 'bad', disabled: busy });
  return `<div class="n-actions">${out}</div>`;
}

const subtitleOf = (entry, venue) => [orderTitle(entry, venue), trimmed(entry.customer_name), stamp(entry.created_at)].filter(Boolean).join(' · ');

// Opens the details of an entry by key; the sheet follows the host's snapshots and says so
// when the entry has left the list.
export function orderDetails(key, host, { trigger } = {}) {
  const first = host.entry(key);
  const idText = key.slice(key.indexOf(':') + 1);
  const sheet = openSheet({
    title: `طلب ${idText}`,
    subtitle: first ? subtitleOf(first, host.venue) : '',
    icon: first && first.kind === 'svc' ? 'bell' : 'bag',
    size: 'large',
    trigger,
    body: '',
    footer: '',
  });
  sheet.element.dataset.ordSheet = 'details';
  const bodyEl = sheet.element.querySelector('.n-bd');
  const footEl = sheet.element.querySelector('.n-ft');
  const subEl = sheet.element.querySelector('.n-ph-d p');
  const draw = () => {
    const entry = host.entry(key);
    if (!entry) {
      bodyEl.innerHTML = empty(GONE_TITLE, GONE_TEXT, { icon: 'info' });
      footEl.innerHTML = '';
      return;
    }
    if (subEl) subEl.textContent = subtitleOf(entry, host.venue);
    bodyEl.innerHTML = detailsBody(entry, host);
    footEl.innerHTML = detailsFooter(entry, host);
  };
  draw();
  if (typeof host.subscribe === 'function') sheet.scope.add(host.subscribe(draw));
  sheetActions(sheet, (action, node) => host.action?.(action, node, { sheet }));
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}

// ---------------------------------------------------------------------------------------
// History

export function openHistory(host, { trigger } = {}) {
  const sheet = openSheet({ title: 'المنتهية والملغية', icon: 'clock', size: 'large', trigger, body: '' });
  sheet.element.dataset.ordSheet = 'history';
  const bodyEl = sheet.element.querySelector('.n-bd');
  const draw = () => {
    const rows = historyRows(host.list(), { venue: host.venue });
    bodyEl.innerHTML = rows.length
      ? `<div class="n-stack">${rows.map((r) => row(r.title, r.detail, { icon: r.icon, end: raw(r.tag), attrs: { 'data-n-action': 'order-open', 'data-n-id': r.key } })).join('')}</div>`
      : empty('مفيش طلبات منتهية أو ملغية', '', { icon: 'clock' });
  };
  draw();
  if (typeof host.subscribe === 'function') sheet.scope.add(host.subscribe(draw));
  sheetActions(sheet, (action, node) => host.action?.(action, node, { sheet }));
  return host.scope ? keepSheet(host.scope, sheet) : sheet;
}
