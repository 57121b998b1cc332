// The prices view of the cards page: the package list with search, stock filter and paging,
// the venue's default speed, the new-package sheet with its quick templates and live preview,
// and the package detail sheet.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, latinDigits, numberValue, delegate, patch, roundHalfUp } from '../../ui2/helpers.js?v=112';
import { icon } from '../../ui2/icons.js?v=112';
import {
  raw, button, banner, chips, empty, errorState, loading, tag, bigTicket, summary, tile, tileGrid, group, row, stack,
} from '../../ui2/components.js?v=112';
import { radioCards, amountCell, inputCell, selectCell, switchCell, formGroup } from '../../ui2/forms.js?v=112';
import { openSheet, toast, normalizeSearch } from '../../ui2/sheets.js?v=112';
import { actionButton, formSheet, searchInput } from '../manage.js?v=112';
import { openEditPackagePriceSheet } from '../money/cards-profit.js?v=112';
import {
  LIMIT_TYPES, SPEED_PRESETS, durationOptions, limitType, speedPreset, getVenueSpeed, getBillingMode, packageParts, packageName,
  speeds, stockMark, stockOf, loadPackages, checkedWrite,
} from './data.js?v=112';

export const PAGE_SIZE = 25;
const LOAD_FAILED = 'تعذر تحميل الأسعار';

const freezeAll = (rows) => Object.freeze(rows.map((r) => Object.freeze(r)));

export const QUICK_TEMPLATES = freezeAll([
  { id: '1h', label: 'ساعة', sub: '1 ساعة', limit_type: 'expiration', duration_value: 1, duration_unit: 'hour', quota_gb: 0, price: 10 },
  { id: '2h', label: 'ساعتين', sub: '2 ساعة', limit_type: 'expiration', duration_value: 2, duration_unit: 'hour', quota_gb: 0, price: 15 },
  { id: '1d', label: 'يوم', sub: '24 ساعة', limit_type: 'expiration', duration_value: 1, duration_unit: 'day', quota_gb: 0, price: 25 },
  { id: '1w', label: 'أسبوع', sub: '7 أيام', limit_type: 'expiration', duration_value: 7, duration_unit: 'day', quota_gb: 0, price: 75 },
  { id: '1m', label: 'شهر', sub: '30 يوم', limit_type: 'expiration', duration_value: 1, duration_unit: 'month', quota_gb: 0, price: 200 },
  { id: 'gb', label: 'بالجيجات', sub: '5 جيجا', limit_type: 'quota', duration_value: 1, duration_unit: 'day', quota_gb: 5, price: 30 },
]);

export function quickTemplate(id) {
  return QUICK_TEMPLATES.find((t) => t.id === id) || null;
}

const isStaff = () => state.me?.is_staff === true;

function requestId() {
  const random = globalThis.crypto?.randomUUID ? globalThis.crypto.randomUUID() : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  return `pkg-${random}`;
}

// ---------------------------------------------------------------------------------------
// The new-package form as plain values, so that its rules can be checked without a page.

// A typed number, or the default when the field is empty, zero or not a number.
export function typed(value, fallback) {
  const n = numberValue(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
}

const isBlank = (value) => value === null || value === undefined || String(value).trim() === '';

// What choosing a template writes into the form: its rule, its duration, its price, and its
// quota only when it has one (a time template leaves the typed quota alone).
export function templateFields(template) {
  const out = {
    limit_type: template.limit_type,
    duration_value: String(template.duration_value),
    duration_unit: template.duration_unit,
    price: String(template.price),
  };
  if (template.quota_gb > 0) out.quota_gb = String(template.quota_gb);
  return out;
}

export function validatePackage(fields) {
  const errors = {};
  const rule = limitType(fields.limit_type) || LIMIT_TYPES[0];
  const price = numberValue(fields.price);
  if (!Number.isFinite(price) || price < 0) errors.price = 'اكتب السعر';
  if (rule.duration && !isBlank(fields.duration_value)) {
    const n = numberValue(fields.duration_value);
    if (!Number.isFinite(n) || n <= 0) errors.duration_value = 'اكتب المدة';
  }
  if (rule.quota && !isBlank(fields.quota_gb)) {
    const n = numberValue(fields.quota_gb);
    if (!Number.isFinite(n) || n <= 0) errors.quota_gb = 'اكتب الكمية';
  }
  return Object.keys(errors).length ? errors : null;
}

// The body of POST /packages.
export function packageBody(fields, { template, venue = getVenueSpeed() } = {}) {
  const rule = limitType(fields.limit_type) || LIMIT_TYPES[0];
  const name = String(fields.name ?? '').trim();
  return {
    name: name || `باقة ${template ? template.label : 'جديدة'}`,
    limit_type: rule.value,
    down_mbps: Math.max(1, typed(fields.down_mbps, venue.down)),
    up_mbps: Math.max(1, typed(fields.up_mbps, venue.up)),
    duration_value: typed(fields.duration_value, 2),
    duration_unit: String(fields.duration_unit || '') || 'hour',
    quota_mb: rule.quota ? Math.round(typed(fields.quota_gb, 5) * 1024) : 0,
    price: roundHalfUp(fields.price, 2),
  };
}

// The package the live preview draws.
export function previewPackage(fields, { template, venue = getVenueSpeed() } = {}) {
  const rule = limitType(fields.limit_type) || LIMIT_TYPES[0];
  const name = String(fields.name ?? '').trim() || (template ? template.label : '') || 'باقة جديدة';
  const down = Math.max(1, typed(fields.down_mbps, venue.down));
  return {
    name,
    limit_type: rule.value,
    duration_value: rule.duration ? typed(fields.duration_value, 2) : 0,
    duration_unit: String(fields.duration_unit || '') || 'hour',
    quota_mb: rule.quota ? Math.round(typed(fields.quota_gb, 5) * 1024) : 0,
    price: numberValue(fields.price),
    down_mbps: down,
    description: `${name} · ${rule.detail} · سرعة ${formatNumber(down)} ميجا`,
  };
}

// The body of PUT /me/default-speed from the speed sheet's values.
export function speedBody(values) {
  const preset = speedPreset(values.preset) ? values.preset : 'fast';
  let down;
  let up;
  if (preset === 'custom') {
    down = Math.round(typed(values.down_mbps, 10));
    up = Math.round(typed(values.up_mbps, 4));
  } else ({ down, up } = speedPreset(preset));
  return { preset, down_mbps: down, up_mbps: up, apply_to_existing: values.apply_to_existing === true };
}

export function validateSpeed(values) {
  if (values.preset !== 'custom') return null;
  const errors = {};
  const outside = (v) => {
    if (isBlank(v)) return false;
    const n = numberValue(v);
    return !Number.isFinite(n) || n < 1 || n > 1000;
  };
  if (outside(values.down_mbps)) errors.down_mbps = 'اكتب سرعة تحميل بين 1 و 1000';
  if (outside(values.up_mbps)) errors.up_mbps = 'اكتب سرعة رفع بين 1 و 1000';
  return Object.keys(errors).length ? errors : null;
}

// ---------------------------------------------------------------------------------------
// The list as plain values

// Names are normalised once each: the list filters on every keystroke.
const searchKeys = new Map();
function searchKey(value) {
  const text = String(value ?? '');
  let key = searchKeys.get(text);
  if (key === undefined) {
    if (searchKeys.size > 5000) searchKeys.clear();
    key = normalizeSearch(latinDigits(text));
    searchKeys.set(text, key);
  }
  return key;
}

export function matchPackages(packages, { search = '', filter = 'all' } = {}) {
  const list = Array.isArray(packages) ? packages.filter((p) => p && typeof p === 'object') : [];
  const needle = searchKey(search);
  const found = needle ? list.filter((p) => searchKey(packageName(p)).includes(needle)) : list;
  const counts = { all: found.length, in: 0, out: 0 };
  for (const p of found) counts[stockOf(p) > 0 ? 'in' : 'out'] += 1;
  const shown = filter === 'in' ? found.filter((p) => stockOf(p) > 0) : filter === 'out' ? found.filter((p) => stockOf(p) <= 0) : found;
  return { shown, counts };
}

// ---------------------------------------------------------------------------------------
// Default speed sheet

export function openDefaultSpeedSheet(ctx, { trigger, onChange } = {}) {
  if (isStaff()) return null;
  const venue = getVenueSpeed();
  const custom = venue.preset === 'custom';
  const speedCell = (label, name, value) => inputCell({ label, name, value, inputmode: 'numeric', dir: 'ltr', suffix: 'ميجا', autocomplete: 'off' });
  const fields = radioCards({
    label: 'اختار مستوى السرعة',
    name: 'preset',
    options: SPEED_PRESETS.map((p) => ({ value: p.id, label: p.label, detail: p.detail })),
    value: venue.preset,
    cols: 2,
  })
    + `<div class="n-pk-custom" data-zl-custom${custom ? '' : ' hidden'}>${formGroup('السرعة المخصصة', raw(speedCell('التحميل', 'down_mbps', venue.down)), raw(speedCell('الرفع', 'up_mbps', venue.up)))}</div>`
    + switchCell({ label: 'تطبيق السرعة الجديدة على كل الباقات الحالية', name: 'apply_to_existing', checked: true });

  const sheet = formSheet({
    title: 'السرعة الافتراضية للمكان',
    subtitle: 'تتطبق تلقائياً على أي باقة جديدة بدون ما نسألك كل مرة',
    icon: 'speed',
    label: 'احفظ السرعة الافتراضية',
    trigger,
    fields,
    validate: (values) => validateSpeed(values),
    submit: async (values, self) => {
      const body = speedBody(values);
      const res = await checkedWrite(() => api('/me/default-speed', { method: 'PUT', body }), () => loadPackages(ctx));
      const down = Number.isFinite(numberValue(res.down_mbps)) ? numberValue(res.down_mbps) : body.down_mbps;
      const up = Number.isFinite(numberValue(res.up_mbps)) ? numberValue(res.up_mbps) : body.up_mbps;
      state.me = Object.assign(state.me || {}, {
        default_speed_preset: typeof res.preset === 'string' ? res.preset : body.preset,
        default_down_mbps: down,
        default_up_mbps: up,
      });
      const updated = Math.floor(numberValue(res.updated_packages));
      self.close();
      toast(body.apply_to_existing && updated > 0
        ? `تم تحديث السرعة لـ ${formatNumber(down)} ميجا وتطبيقها على ${formatNumber(updated)} باقة ✓`
        : `تم حفظ السرعة الافتراضية (${formatNumber(down)} ميجا) ✓`, 'success');
      loadPackages(ctx).catch(() => {}).then(() => onChange?.());
    },
  });

  const box = sheet.form.querySelector('[data-zl-custom]');
  const sync = () => {
    const on = sheet.form.querySelector('input[name="preset"]:checked')?.value === 'custom';
    box.hidden = !on;
    box.querySelector('fieldset').disabled = !on;
  };
  sync();
  sheet.binding.markClean();
  sheet.scope.listen(sheet.form, 'change', (e) => {
    if (e.target?.name === 'preset') sync();
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// New-package sheet

const SPEED_CHIPS = [['default', null], ['eco', 'اقتصادية 5M'], ['fast', 'سريعة 10M'], ['turbo', 'فائقة 25M'], ['custom', 'مخصص']];

function readFields(form) {
  const el = (name) => form.elements.namedItem(name);
  return {
    name: el('name')?.value ?? '',
    price: el('price')?.value ?? '',
    limit_type: form.querySelector('input[name="limit_type"]:checked')?.value || 'expiration',
    down_mbps: el('down_mbps')?.value ?? '',
    up_mbps: el('up_mbps')?.value ?? '',
    duration_value: el('duration_value')?.value ?? '',
    duration_unit: el('duration_unit')?.value ?? '',
    quota_gb: el('quota_gb')?.value ?? '',
  };
}

export function openPackageSheet(ctx, { trigger, onChange } = {}) {
  if (isStaff()) return null;
  const venue = getVenueSpeed();
  const venueName = String(state.me?.venue_name || '').trim() || 'Zellamo';
  let active = quickTemplate('2h');
  let speedChoice = 'default';
  let advancedOpen = false;
  let attempt = null;
  const advId = `n-pk-adv-${Date.now().toString(36)}`;

  const numberCell = (label, name, value, extra = {}) => inputCell({ label, name, value, inputmode: 'decimal', dir: 'ltr', autocomplete: 'off', ...extra });
  const templates = tileGrid(QUICK_TEMPLATES.map((t) => raw(tile(t.label, t.sub, { attrs: { 'data-zl-tpl': t.id }, selected: t === active }))), { cols: 3 });
  const notice = getBillingMode() === 'on_demand'
    ? banner('الباقة هتبقى جاهزة للبيع فوراً، وطباعة كروتها PDF ببلاش.', { tone: 'ok', icon: 'check' })
    : banner('نظام باقات التوليد السريع — بعد حفظ الباقة جهّز مخزونها من «باقات التوليد السريع» في تبويب الكروت الجاهزة.', { tone: 'info', icon: 'info' });
  const speedChips = chips(SPEED_CHIPS.map(([value, label]) => ({ value, label: label || `افتراضي المكان (${formatNumber(venue.down)} ميجا)` })), speedChoice, { outline: true, label: 'سرعة الباقة' });

  const fields = `<div class="n-cell n-wide"><p class="n-lab n-pk-step"><span class="n-pk-n" aria-hidden="true">1</span>اختار نوع الباقة السريع</p><div role="group" aria-label="قوالب سريعة">${templates}</div></div>`
    + amountCell({ label: '2 · السعر للعميل', name: 'price', value: 15, presets: [5, 10, 15, 20, 50, 100], required: 'اكتب السعر' })
    + `<div class="n-cell n-wide">${notice}</div>`
    + inputCell({ label: 'الاسم اللي يظهر على الكارت', name: 'name', placeholder: 'مثال: باقة ساعتين', optional: true, maxlength: 60, autocomplete: 'off', wide: true })
    + `<div class="n-cell n-wide n-pk-advbar"><span class="n-pk-sum" data-zl-summary></span><button type="button" class="n-btn n-btn-txt n-btn-sm" data-zl-adv aria-expanded="false" aria-controls="${advId}"><span class="n-btn-l">تخصيص السرعة والنظام ▾</span></button></div>`
    + `<div class="n-cell n-wide n-pk-adv n-stack" id="${advId}" hidden>`
    + `<div class="n-cell n-wide"><p class="n-lab">سرعة الباقة</p>${speedChips}</div>`
    + `<div data-zl-custom hidden>${formGroup('سرعة النت المخصصة', raw(numberCell('التحميل', 'down_mbps', venue.down, { suffix: 'ميجا', inputmode: 'numeric' })), raw(numberCell('الرفع', 'up_mbps', venue.up, { suffix: 'ميجا', inputmode: 'numeric' })))}</div>`
    + radioCards({ label: 'نظام الباقة الدقيق', name: 'limit_type', options: LIMIT_TYPES.map((t) => ({ value: t.value, label: t.label, detail: t.detail })), value: 'expiration', cols: 3 })
    + `<div data-zl-duration>${formGroup('المدة', raw(numberCell('العدد', 'duration_value', 2, { inputmode: 'numeric' })), raw(selectCell({ label: 'الوحدة', name: 'duration_unit', value: 'hour', options: durationOptions.map((o) => ({ value: o.value, label: o.label })) })))}</div>`
    + `<div data-zl-quota>${formGroup('كمية النت', raw(numberCell('الكمية', 'quota_gb', 5, { suffix: 'جيجا' })))}</div>`
    + '</div>';

  let form = null;
  const preview = () => {
    if (!form) return '';
    const pkg = previewPackage(readFields(form), { template: active, venue });
    const parts = packageParts(pkg);
    return bigTicket({
      venue: venueName,
      value: parts.value,
      unit: parts.unit,
      description: pkg.description,
      price: Number.isFinite(pkg.price) ? formatNumber(pkg.price) : '—',
    });
  };

  const sheet = formSheet({
    title: 'سعر جديد',
    subtitle: 'اختار القالب واكتب السعر — السرعة والنظام مظبوطين تلقائياً',
    icon: 'tag',
    size: 'two',
    label: 'احفظ وضيف للكاشير',
    trigger,
    fields,
    preview,
    validate: (_values, { form: f }) => {
      const errors = validatePackage(readFields(f));
      if (errors && (errors.duration_value || errors.quota_gb)) setAdvanced(true);
      return errors;
    },
    submit: async (_values, self) => {
      const body = packageBody(readFields(form), { template: active, venue });
      // The same package sent again (the user repeating an unconfirmed save, or the browser
      // re-sending after a broken connection) carries the same request id, so the service
      // answers the package it already made instead of making a second one.
      const key = JSON.stringify(body);
      if (!attempt || attempt.key !== key) attempt = { key, id: requestId() };
      body.request_id = attempt.id;
      await checkedWrite(() => api('/packages', { method: 'POST', body }), () => loadPackages(ctx));
      self.close();
      toast('الباقة اتضافت للكاشير ✓', 'success');
      loadPackages(ctx)
        .catch((err) => toast(err?.message || LOAD_FAILED, 'error'))
        .then(() => onChange?.());
    },
  });
  form = sheet.form;
  // The price is checked by the sheet's own rule ("اكتب السعر"), negative amounts included.
  form.elements.namedItem('price')?.removeAttribute('data-n-min');

  const panel = form.querySelector(`#${advId}`);
  const advButton = form.querySelector('[data-zl-adv]');
  const customBox = form.querySelector('[data-zl-custom]');
  const durationBox = form.querySelector('[data-zl-duration]');
  const quotaBox = form.querySelector('[data-zl-quota]');
  const summaryEl = form.querySelector('[data-zl-summary]');
  const redraw = () => form.dispatchEvent(new Event('input', { bubbles: true }));

  function setAdvanced(open) {
    advancedOpen = open;
    panel.hidden = !open;
    advButton.setAttribute('aria-expanded', String(open));
    advButton.querySelector('.n-btn-l').textContent = open ? 'إخفاء التخصيص ▴' : 'تخصيص السرعة والنظام ▾';
  }

  function applyVisibility() {
    const rule = limitType(readFields(form).limit_type) || LIMIT_TYPES[0];
    const show = (box, on) => {
      box.hidden = !on;
      box.querySelector('fieldset').disabled = !on;
    };
    show(durationBox, rule.duration);
    show(quotaBox, rule.quota);
    customBox.hidden = speedChoice !== 'custom';
    const f = readFields(form);
    summaryEl.textContent = `السرعة: ${formatNumber(typed(f.down_mbps, venue.down))}/${formatNumber(typed(f.up_mbps, venue.up))} ميجا · النظام: ${rule.label}`;
  }

  function setValue(name, value) {
    const el = form.elements.namedItem(name);
    if (!el) return;
    el.value = value;
    if (el.tagName === 'SELECT') el.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function chooseTemplate(id) {
    const template = quickTemplate(id);
    if (!template) return;
    active = template;
    for (const b of form.querySelectorAll('[data-zl-tpl]')) {
      const on = b.getAttribute('data-zl-tpl') === id;
      b.setAttribute('aria-pressed', String(on));
      b.classList.toggle('n-on', on);
    }
    const values = templateFields(template);
    const radio = form.querySelector(`input[name="limit_type"][value="${values.limit_type}"]`);
    if (radio) radio.checked = true;
    durationBox.querySelector('fieldset').disabled = false;
    setValue('duration_value', values.duration_value);
    setValue('duration_unit', values.duration_unit);
    if (values.quota_gb !== undefined) setValue('quota_gb', values.quota_gb);
    setValue('price', values.price);
    applyVisibility();
    redraw();
  }

  function chooseSpeed(id) {
    speedChoice = id;
    for (const b of form.querySelectorAll('[data-n-chip]')) b.setAttribute('aria-pressed', String(b.getAttribute('data-n-chip') === id));
    const preset = id === 'default' ? venue : speedPreset(id);
    if (id !== 'custom' && preset) {
      setValue('down_mbps', String(preset.down));
      setValue('up_mbps', String(preset.up));
    }
    applyVisibility();
    redraw();
  }

  sheet.scope.add(delegate(form, 'click', '[data-zl-tpl]', (e, el) => chooseTemplate(el.getAttribute('data-zl-tpl'))));
  sheet.scope.add(delegate(form, 'click', '[data-n-chip]', (e, el) => chooseSpeed(el.getAttribute('data-n-chip'))));
  sheet.scope.add(delegate(form, 'click', '[data-zl-adv]', () => setAdvanced(!advancedOpen)));
  sheet.scope.listen(form, 'input', applyVisibility);
  sheet.scope.listen(form, 'change', applyVisibility);
  applyVisibility();
  redraw();
  // Hiding the groups the opening rule does not use is not an edit of the user's.
  sheet.binding.markClean();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Package detail sheet

export function openPackageDetails(pkg, { allocate, onUpdated, trigger } = {}) {
  if (!pkg || typeof pkg !== 'object') return null;
  const rule = limitType(pkg.limit_type);
  const parts = packageParts(pkg);
  const speedLine = speeds(pkg);
  const quota = numberValue(pkg.quota_mb);
  const rows = [
    summary('السعر للعميل', formatMoney(pkg.price)),
    summary('المخزون', `${formatNumber(Math.max(0, stockOf(pkg)))} كارت`),
  ];
  if (Number.isFinite(quota) && quota > 0) rows.push(summary('كمية النت', `${formatNumber(quota / 1024)} جيجا`));
  if (speedLine) rows.push(summary('السرعة', speedLine));
  const body = stack([
    raw(bigTicket({
      venue: String(state.me?.venue_name || '').trim() || 'Zellamo',
      value: parts.value,
      unit: parts.unit,
      description: speedLine,
      price: formatNumber(pkg.price),
    })),
    raw(`<div class="n-pk-rows">${rows.join('')}</div>`),
  ]);
  const footer = button('تعديل سعر البيع', { variant: 'out', icon: 'edit', attrs: { 'data-n-action': 'edit-price' } })
    + button('جهّز كروت', { variant: 'pri', icon: 'bolt', attrs: { 'data-n-action': 'allocate' } });
  const sheet = openSheet({ title: packageName(pkg) || 'باقة', subtitle: rule ? rule.detail : '', icon: 'tag', body, footer, trigger });
  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-action]', async (e, el) => {
    if (el.disabled) return;
    const action = el.getAttribute('data-n-action');
    if (action === 'edit-price') {
      sheet.close();
      await sheet.closed;
      openEditPackagePriceSheet({ pkg, trigger, onSaved: (saved) => onUpdated?.(saved) });
    } else if (action === 'allocate' && typeof allocate === 'function') {
      allocate(pkg, el);
    }
  }));
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Prices list

// A ticket is drawn again only when a field it shows has changed: the figures of the shell
// redraw the list often, and a venue may have hundreds of packages.
const ticketCache = new WeakMap();
const TICKET_FIELDS = ['srvid', 'name', 'price', 'stock', 'limit_type', 'duration_value', 'duration_unit', 'quota_mb', 'down_mbps', 'up_mbps'];

function cachedTicket(pkg) {
  const sig = TICKET_FIELDS.map((f) => String(pkg[f])).join('\u0000');
  const hit = ticketCache.get(pkg);
  if (hit && hit.sig === sig) return hit.html;
  const html = priceTicket(pkg);
  ticketCache.set(pkg, { sig, html });
  return html;
}

function priceTicket(pkg) {
  const parts = packageParts(pkg);
  const mark = stockMark(pkg);
  const speedLine = speeds(pkg);
  const id = esc(pkg.srvid);
  const cls = `n-tk n-pk-tk${mark.low ? ' n-low' : ''}${mark.out ? ' n-out' : ''}`;
  return `<button type="button" class="${cls}" data-n-action="package" data-n-id="${id}" data-n-key="pk-${id}">`
    + `<span class="n-tk-v"><b>${esc(parts.value)}</b>${parts.unit ? `<span>${esc(parts.unit)}</span>` : ''}</span>`
    + `<span class="n-tk-d"><b class="n-pk-name">${esc(packageName(pkg) || 'باقة')}</b>${speedLine ? `<span class="n-pk-sp">${esc(speedLine)}</span>` : ''}</span>`
    + `<span class="n-tk-f"><span class="n-tk-p">${esc(formatMoney(pkg.price))}</span>${tag(mark.label, mark.tone)}</span>`
    + '</button>';
}

const addTile = () => `<button type="button" class="n-tk n-pk-add" data-n-action="new-package" data-n-key="pk-add">${icon('plus', 26)}<b>سعر جديد</b></button>`;

export function mountPrices(page, ctx, allocate) {
  const { view, scope } = page;
  const ui = { search: '', filter: 'all', limit: PAGE_SIZE, waiting: false, failure: '' };
  let inFlight = null;

  // Built once: the kit numbers each field it builds, and a new id on every redraw would
  // make every redraw a change.
  const searchField = searchInput('q', 'دوّر على باقة بالاسم', '');
  const addButton = (opts = {}) => actionButton('سعر جديد', 'new-package', { variant: 'pri', icon: 'plus', ...opts });
  if (page.actionsHost) page.actionsHost.innerHTML = addButton({ size: 'sm' });

  function speedBar() {
    if (isStaff()) return '';
    const venue = getVenueSpeed();
    return group(raw(row(`السرعة الافتراضية للمكان: ${venue.label}`, `${formatNumber(venue.down)} ميجا تحميل · ${formatNumber(venue.up)} ميجا رفع · بتتطبق تلقائياً على أي باقة جديدة`, {
      icon: 'speed',
      tone: 'info',
      wrap: true,
      end: raw(actionButton('تغيير', 'speed', { variant: 'out', size: 'sm' })),
    })));
  }

  function markup() {
    const packages = Array.isArray(state.packages) ? state.packages : [];
    const { shown, counts } = matchPackages(packages, ui);
    let out = '';
    if (!page.actionsHost) out += `<div class="n-actions n-pk-top">${addButton()}</div>`;
    if (ui.failure) out += errorState(ui.failure, { retry: 'prices-retry' });
    out += speedBar();
    if (ui.waiting && !packages.length && !ui.failure) out += loading({ label: 'بنحمّل الأسعار…' });
    if (packages.length) {
      out += `<div class="n-pk-tools">${searchField}${chips([
        { value: 'all', label: 'الكل', count: counts.all },
        { value: 'in', label: 'متاح', count: counts.in },
        { value: 'out', label: 'خلص', count: counts.out },
      ], ui.filter, { label: 'تصفية الباقات' })}</div>`;
    }
    const quiet = !ui.waiting && !ui.failure;
    if (!shown.length && quiet) {
      out += packages.length
        ? empty('مفيش باقات مطابقة', 'جرّب اسم أو فلتر تاني.', { icon: 'search' })
        : empty('لسه مفيش أسعار', 'ضيف أول باقة عشان تظهر في الكاشير.', { icon: 'tag', action: raw(addButton()) });
    }
    if (shown.length) {
      out += `<div class="n-tks n-pk-list" data-zl-prices>${shown.slice(0, ui.limit).map(cachedTicket).join('')}${addTile()}</div>`;
      const rest = shown.length - ui.limit;
      if (rest > 0) out += `<div class="n-pk-more">${actionButton(`اعرض ${formatNumber(Math.min(PAGE_SIZE, rest))} كمان`, 'more', { variant: 'out', wide: true })}</div>`;
    }
    return out;
  }

  let drawn = null;
  function render() {
    if (scope.disposed) return;
    const next = markup();
    if (next === drawn && view.isConnected) return;
    drawn = next;
    patch(view, next);
  }

  async function load() {
    if (scope.disposed) return;
    inFlight?.abort();
    const controller = scope.abortController();
    inFlight = controller;
    ui.waiting = true;
    render();
    let failure = '';
    try {
      await loadPackages(ctx, { signal: controller.signal });
    } catch (err) {
      if (controller.signal.aborted || err?.name === 'AbortError') return;
      failure = err?.message || LOAD_FAILED;
    }
    if (controller.signal.aborted || inFlight !== controller) return;
    inFlight = null;
    controller.abort();
    ui.waiting = false;
    ui.failure = failure;
    render();
  }

  const findPackage = (id) => (Array.isArray(state.packages) ? state.packages : []).find((p) => p && String(p.srvid) === String(id));

  page.actions((action, el) => {
    if (action === 'new-package') openPackageSheet(ctx, { trigger: el, onChange: render });
    else if (action === 'speed') openDefaultSpeedSheet(ctx, { trigger: el, onChange: render });
    else if (action === 'prices-retry') load();
    else if (action === 'more') {
      const first = ui.limit;
      ui.limit += PAGE_SIZE;
      render();
      view.querySelectorAll('[data-zl-prices] [data-n-action="package"]')[first]?.focus();
    } else if (action === 'package') {
      const pkg = findPackage(el.getAttribute('data-n-id'));
      if (pkg) openPackageDetails(pkg, { allocate, onUpdated: render, trigger: el });
    }
  });
  scope.add(delegate(view, 'input', 'input[name="q"]', (e, el) => {
    ui.search = el.value;
    ui.limit = PAGE_SIZE;
    render();
  }));
  scope.add(delegate(view, 'click', '[data-n-chip]', (e, el) => {
    ui.filter = el.getAttribute('data-n-chip') || 'all';
    ui.limit = PAGE_SIZE;
    render();
  }));
  scope.listen(window, 'zl:stats-updated', render);

  render();
  load();
  return { render, load };
}
