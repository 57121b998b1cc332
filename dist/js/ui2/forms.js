// Form cells (markup builders) and the form binder: Arabic validation messages, pending
// state, dirty tracking against a clean snapshot, and the small behaviours of the cells.
import { escapeHTML as esc, content, isRaw, numberValue, formatNumber } from './helpers.js?v=112';
import { icon } from './icons.js?v=112';
import { attributes, button, iconTile, hexColor } from './components.js?v=112';

const c = content;
const present = (v) => v !== null && v !== undefined && v !== '' && v !== false;
const attrText = (v) => esc(isRaw(v) ? c(v) : v === null || v === undefined ? '' : v);
const clampInt = (v, lo, hi, fallback) => {
  const n = Math.round(numberValue(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
};
const list = (v) => (Array.isArray(v) ? v : v === null || v === undefined ? [] : [v]);

let fieldSeq = 0;
const nextId = () => `n-field-${++fieldSeq}`;

export const OPTIONAL_WORD = 'اختياري';

function labelMarkup(id, label, optional, tag = 'label') {
  if (!present(label)) return '';
  const opt = optional ? ` <span class="n-opt">${OPTIONAL_WORD}</span>` : '';
  return tag === 'legend' ? `<legend class="n-lab">${c(label)}${opt}</legend>` : `<label class="n-lab" for="${id}" id="${id}-lab">${c(label)}${opt}</label>`;
}

const hintMarkup = (id, hint) => (present(hint) ? `<p class="n-hint" id="${id}-hint">${c(hint)}</p>` : '');

// The attributes every kind of field shares, each escaped.
function fieldAttributes(o, id) {
  let out = ` id="${id}"`;
  if (present(o.name)) out += ` name="${attrText(o.name)}"`;
  if (present(o.placeholder)) out += ` placeholder="${attrText(o.placeholder)}"`;
  if (o.required) out += ' required';
  if (typeof o.required === 'string' && o.required) out += ` data-n-required-msg="${attrText(o.required)}"`;
  if (o.disabled) out += ' disabled';
  if (o.readOnly) out += ' readonly';
  for (const key of ['autocomplete', 'inputmode', 'dir', 'min', 'max', 'step', 'pattern']) {
    if (present(o[key])) out += ` ${key}="${attrText(o[key])}"`;
  }
  if (present(o.maxlength) && Number.isFinite(numberValue(o.maxlength))) out += ` maxlength="${Math.max(0, Math.floor(numberValue(o.maxlength)))}"`;
  if (present(o.hint)) out += ` aria-describedby="${id}-hint"`;
  return out;
}

function cell(inner, { wide, className = '' } = {}) {
  return `<div class="n-cell${wide ? ' n-wide' : ''}${className}">${inner}</div>`;
}

export function formGroup(title, ...cells) {
  return `<fieldset class="n-fgroup">${present(title) ? `<legend class="n-fgroup-t">${c(title)}</legend>` : ''}<div class="n-fgrid">${c(cells)}</div></fieldset>`;
}

export function formSection(title, hint, body) {
  return `<fieldset class="n-fsec"><legend class="n-fgroup-t">${c(title)}</legend>${present(hint) ? `<p class="n-hint">${c(hint)}</p>` : ''}<div class="n-fgrid">${c(body)}</div></fieldset>`;
}

const INPUT_TYPES = new Set(['text', 'search', 'tel', 'email', 'password', 'number', 'date', 'time', 'color', 'url']);
const TYPE_DEFAULTS = {
  tel: { autocomplete: 'tel', inputmode: 'tel', dir: 'ltr' },
  email: { autocomplete: 'email', dir: 'ltr' },
  password: { autocomplete: 'current-password', dir: 'ltr' },
  url: { autocomplete: 'url', dir: 'ltr' },
  number: { inputmode: 'decimal', dir: 'ltr' },
};

function inputControl(o, id, type, extra = '') {
  const fieldOpts = { ...TYPE_DEFAULTS[type], ...Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined)) };
  const reveal = type === 'password' && o.reveal !== false;
  const value = present(o.value) || o.value === 0 ? ` value="${attrText(o.value)}"` : '';
  const lead = o.icon ? `<span class="n-ctl-i">${icon(o.icon)}</span>` : '';
  const prefix = present(o.prefix) ? `<span class="n-ctl-a">${c(o.prefix)}</span>` : '';
  const suffix = present(o.suffix) ? `<span class="n-ctl-a">${c(o.suffix)}</span>` : '';
  const eye = reveal ? `<button type="button" class="n-ctl-btn" data-n-reveal aria-label="اظهر الباسورد" aria-pressed="false"${o.disabled ? ' disabled' : ''}>${icon('eye')}</button>` : '';
  return `<div class="n-ctl">${lead}${prefix}<input type="${type}" class="n-in"${value}${fieldAttributes(fieldOpts, id)}${extra}>${suffix}${eye}</div>`;
}

export function inputCell(options = {}) {
  const id = nextId();
  const type = INPUT_TYPES.has(options.type) ? options.type : 'text';
  return cell(labelMarkup(id, options.label, options.optional) + inputControl(options, id, type) + hintMarkup(id, options.hint), { wide: options.wide });
}

// Money is typed as text so that Arabic-Indic and Latin digits both stay editable;
// the binder checks it as a number.
export function moneyCell(options = {}) {
  const id = nextId();
  const o = { suffix: 'جنيه', ...options, inputmode: 'decimal', dir: 'ltr' };
  const { min, max, ...rest } = o;
  let extra = ' data-n-number';
  if (present(min) && Number.isFinite(numberValue(min))) extra += ` data-n-min="${numberValue(min)}"`;
  if (present(max) && Number.isFinite(numberValue(max))) extra += ` data-n-max="${numberValue(max)}"`;
  return cell(labelMarkup(id, o.label, o.optional) + inputControl(rest, id, 'text', extra) + hintMarkup(id, o.hint), { wide: o.wide });
}

export function textareaCell({ label, value, rows = 3, hint, optional, wide = true, ...field } = {}) {
  const id = nextId();
  const r = clampInt(rows, 1, 30, 3);
  return cell(`${labelMarkup(id, label, optional)}<div class="n-ctl n-ctl-area"><textarea class="n-in" rows="${r}"${fieldAttributes({ ...field, hint }, id)}>${esc(isRaw(value) ? c(value) : value ?? '')}</textarea></div>${hintMarkup(id, hint)}`, { wide });
}

const optionList = (options) =>
  list(options).map((o) => (o !== null && typeof o === 'object' && !isRaw(o) ? { value: String(o.value ?? ''), label: o.label ?? o.value ?? '', disabled: !!o.disabled } : { value: String(o ?? ''), label: o ?? '', disabled: false }));

export function selectCell({ label, value, options, name, required, placeholder, disabled, autocomplete, hint, optional, wide, icon: ic } = {}) {
  const id = nextId();
  const opts = optionList(options);
  const wanted = value === null || value === undefined ? null : String(value);
  let selected = wanted !== null && opts.some((o) => o.value === wanted) ? wanted : null;
  if (selected === null) selected = present(placeholder) ? '' : opts[0]?.value ?? '';
  const all = present(placeholder) ? [{ value: '', label: placeholder, disabled: false, placeholder: true }, ...opts.filter((o) => o.value !== '')] : opts;
  const current = all.find((o) => o.value === selected);
  const optionsMarkup = all.map((o) => `<option value="${attrText(o.value)}"${o.value === selected ? ' selected' : ''}${o.disabled ? ' disabled' : ''}>${c(o.label)}</option>`).join('');
  const shown = current ? current.label : placeholder ?? '';
  const empty = !current || current.value === '';
  const field = fieldAttributes({ name, required, disabled, autocomplete }, id);
  const lab = present(label) ? `<label class="n-lab" for="${id}-btn" id="${id}-lab">${c(label)}${optional ? ` <span class="n-opt">${OPTIONAL_WORD}</span>` : ''}</label>` : '';
  const describe = present(hint) ? ` aria-describedby="${id}-hint"` : '';
  return cell(
    `${lab}<div class="n-sel${ic ? ' n-sel-ic' : ''}" data-n-select-wrap${present(placeholder) ? ` data-n-placeholder="${attrText(placeholder)}"` : ''}>${ic ? `<span class="n-ctl-i">${icon(ic)}</span>` : ''}<select class="n-sel-native" tabindex="-1" aria-hidden="true"${field}>${optionsMarkup}</select><button type="button" class="n-sel-btn${empty ? ' n-ph' : ''}" id="${id}-btn" aria-haspopup="listbox"${describe}${disabled ? ' disabled' : ''}><span class="n-sel-v">${c(shown)}</span>${icon('chev', 18)}</button></div>${hintMarkup(id, hint)}`,
    { wide },
  );
}

export function stepperCell({ label, name, value = 0, min = 0, max = 999, step = 1, suffix, hint, wide, disabled, required, display = 'cell' } = {}) {
  const id = nextId();
  const text = isRaw(label) ? c(label) : String(label ?? '');
  const dis = disabled ? ' disabled' : '';
  const control = `<div class="n-stepper"><button type="button" class="n-step-b" data-n-step="1" aria-label="زوّد ${esc(text)}"${dis}>${icon('plus', 18)}</button><input type="number" class="n-in" inputmode="numeric" value="${attrText(value)}"${fieldAttributes({ name, min, max, step, required, disabled, dir: 'ltr', hint }, id)}><button type="button" class="n-step-b" data-n-step="-1" aria-label="قلّل ${esc(text)}"${dis}>${icon('minus', 18)}</button>${present(suffix) ? `<span class="n-ctl-a">${c(suffix)}</span>` : ''}</div>`;
  if (display === 'standalone') return `<div class="n-stepper-solo"><label class="n-sr" for="${id}">${c(label)}</label>${control}</div>`;
  return cell(labelMarkup(id, label) + control + hintMarkup(id, hint), { wide });
}

export function switchCell({ label, description, name, checked, icon: ic, disabled } = {}) {
  const id = nextId();
  return `<div class="n-cell n-wide"><label class="n-check n-switch-cell" for="${id}">${ic ? iconTile(ic) : ''}<span class="n-check-b"><b>${c(label)}</b>${present(description) ? `<span>${c(description)}</span>` : ''}</span><input type="checkbox" role="switch" class="n-sw-in" id="${id}"${present(name) ? ` name="${attrText(name)}"` : ''}${checked ? ' checked' : ''}${disabled ? ' disabled' : ''}><span class="n-sw" aria-hidden="true"><i></i></span></label></div>`;
}

export function checkboxCell({ label, description, name, value = 'on', checked, disabled, required, boolean = true, wide = true } = {}) {
  const id = nextId();
  const req = required ? ` required${typeof required === 'string' ? ` data-n-required-msg="${attrText(required)}"` : ''}` : '';
  return `<div class="n-cell${wide ? ' n-wide' : ''}"><label class="n-check" for="${id}"><input type="checkbox" class="n-cb-in" id="${id}"${present(name) ? ` name="${attrText(name)}"` : ''} value="${attrText(value)}"${boolean ? ' data-n-boolean' : ''}${checked ? ' checked' : ''}${disabled ? ' disabled' : ''}${req}><span class="n-cb" aria-hidden="true">${icon('check', 16)}</span><span class="n-check-b"><b>${c(label)}</b>${present(description) ? `<span>${c(description)}</span>` : ''}</span></label></div>`;
}

function choiceGroup(kind, { label, name, options, value, required, disabled, cols = 3, row, singleMobile, price, list: asList, wide = true } = {}) {
  const multiple = kind === 'chips';
  const type = multiple ? 'checkbox' : 'radio';
  const chosen = list(value).map(String);
  const n = clampInt(cols, 1, 6, 3);
  const groupId = nextId();
  const items = list(options)
    .map((o) => {
      const opt = o !== null && typeof o === 'object' && !isRaw(o) ? o : { value: o, label: o };
      const id = nextId();
      const v = String(opt.value ?? '');
      const on = chosen.includes(v);
      const dis = disabled || opt.disabled;
      const req = required && !multiple ? ` required${typeof required === 'string' ? ` data-n-required-msg="${attrText(required)}"` : ''}` : '';
      let visual = '';
      if (kind === 'swatch') {
        const color = /^#[0-9a-f]{6}$/i.test(v) ? hexColor(v, '') : '';
        visual = `<span class="n-swatch"${color ? ` style="--n-sw:${color}"` : ''}></span>`;
      } else if (present(opt.visual)) visual = `<span class="n-choice-v">${c(opt.visual)}</span>`;
      else if (opt.icon) visual = iconTile(opt.icon);
      return `<label class="n-choice${on ? ' n-on' : ''}${dis ? ' n-dis' : ''}" for="${id}"><input type="${type}" class="n-choice-in" id="${id}"${present(name) ? ` name="${attrText(name)}"` : ''} value="${attrText(v)}"${multiple ? ' data-n-multiple' : ''}${on ? ' checked' : ''}${dis ? ' disabled' : ''}${req}>${visual}<span class="n-choice-b"><b>${c(opt.label)}</b>${present(opt.detail) ? `<span>${c(opt.detail)}</span>` : ''}</span>${present(opt.end) ? `<span class="n-choice-e">${c(opt.end)}</span>` : ''}${kind === 'radio' && !asList ? `<span class="n-choice-tick" aria-hidden="true">${icon('check', 14)}</span>` : ''}</label>`;
    })
    .join('');
  const layout = asList ? ' n-choices-list' : ` n-cols-${n}${row ? ' n-choices-row' : ''}${singleMobile ? ' n-choices-single' : ''}${price ? ' n-choices-price' : ''}`;
  const req = multiple && required ? ` data-n-required${typeof required === 'string' ? ` data-n-required-msg="${attrText(required)}"` : ''}` : '';
  return `<fieldset class="n-cell n-choice-group${wide ? ' n-wide' : ''}" data-n-choice-group${multiple ? ` data-n-multiple-name="${attrText(name)}"` : ''}${req} id="${groupId}">${labelMarkup(groupId, label, false, 'legend')}<div class="n-choices n-choices-${kind}${layout}">${items}</div></fieldset>`;
}

export const radioCards = (options) => choiceGroup('radio', options);
export const chipsCell = (options) => choiceGroup('chips', options);
export const colorSwatches = (options) => choiceGroup('swatch', options);

export function amountCell({ label = 'المبلغ', name = 'amount', value, presets, unit = 'جنيه', required = true, disabled } = {}) {
  const id = nextId();
  const current = numberValue(value);
  const buttons = list(presets)
    .map((p) => numberValue(p))
    .filter(Number.isFinite)
    .map((p) => `<button type="button" class="n-preset" data-n-preset="${p}" aria-pressed="${current === p}"${disabled ? ' disabled' : ''}>${esc(formatNumber(p))}</button>`)
    .join('');
  const input = inputControl({ name, value, required, disabled, suffix: unit, inputmode: 'decimal', dir: 'ltr' }, id, 'text', ' data-n-number data-n-min="0"');
  return `<div class="n-cell n-wide n-amount">${labelMarkup(id, label)}${input}${buttons ? `<div class="n-presets">${buttons}</div>` : ''}</div>`;
}

// `maxBytes` 0 checks no size (the service bounds it); `refusal` is the one text shown for a
// file of another type or above the size, in place of the kit's two.
export function imageUpload({ label = 'اختار صورة أو اسحبها هنا', hint = 'JPG أو PNG لحد 2 ميجا', name = 'image', accept = 'image/jpeg,image/png', maxBytes = 2 * 1024 * 1024, refusal, required, disabled } = {}) {
  const id = nextId();
  const max = Number.isFinite(numberValue(maxBytes)) && numberValue(maxBytes) >= 0 ? numberValue(maxBytes) : 2 * 1024 * 1024;
  const refusalAttr = present(refusal) ? ` data-n-refusal="${attrText(refusal)}"` : '';
  return `<div class="n-cell n-wide"><label class="n-upload${disabled ? ' n-dis' : ''}" for="${id}" data-n-upload data-n-max-bytes="${max}"${refusalAttr}><input type="file" class="n-upload-in" accept="${attrText(accept)}"${fieldAttributes({ name, required, disabled, hint }, id)}><span class="n-upload-pv" hidden><img alt=""></span><span class="n-upload-i">${icon('img', 26)}</span><b class="n-upload-l" data-n-label="${attrText(label)}">${c(label)}</b><span class="n-hint" id="${id}-hint">${c(hint)}</span></label></div>`;
}

export function submitButton(label = 'احفظ', options = {}) {
  return button(label, { variant: 'pri', size: 'lg', wide: true, ...options, submit: true });
}

// ---------------------------------------------------------------------------------------
// Reading a form

function formOf(root) {
  if (!root) throw new Error('مفيش فورم');
  if (root.tagName === 'FORM') return root;
  const form = root.querySelector?.('form');
  if (!form) throw new Error('مفيش فورم');
  return form;
}

const SKIP_TYPES = new Set(['submit', 'button', 'reset', 'image']);
const isBooleanBox = (el) => el.type === 'checkbox' && (el.getAttribute('role') === 'switch' || el.hasAttribute('data-n-boolean'));

export function serializeForm(root) {
  const form = formOf(root);
  const entries = new Map();
  const lists = new Set();
  const booleans = new Map();
  const put = (name, value) => {
    if (!entries.has(name)) entries.set(name, []);
    entries.get(name).push(value);
  };
  for (const el of form.elements) {
    const name = el.name;
    if (!name || SKIP_TYPES.has(el.type) || el.tagName === 'FIELDSET' || el.tagName === 'OBJECT' || el.tagName === 'OUTPUT') continue;
    if (el.matches(':disabled')) continue;
    if ((el.tagName === 'SELECT' && el.multiple) || el.hasAttribute('data-n-multiple')) lists.add(name);
    if (el.type === 'checkbox' && isBooleanBox(el)) booleans.set(name, el.checked);
    else if (el.type === 'checkbox' || el.type === 'radio') {
      if (el.checked) put(name, el.value);
    } else if (el.tagName === 'SELECT' && el.multiple) {
      for (const o of el.selectedOptions) put(name, o.value);
    } else if (el.type === 'file') {
      for (const f of el.files || []) if (f && (f.size > 0 || f.name)) put(name, f);
    } else put(name, el.value);
  }
  const out = {};
  const names = new Set([...entries.keys(), ...lists, ...booleans.keys()]);
  for (const name of names) {
    const values = entries.get(name) || [];
    if (booleans.has(name) && !values.length) out[name] = booleans.get(name);
    else if (lists.has(name)) out[name] = values;
    else if (values.length) out[name] = values.length === 1 ? values[0] : values;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Validation messages

export function messageFor(el) {
  const v = el.validity;
  if (el.hasAttribute('data-n-number') && el.value.trim() !== '' && !v.customError) {
    const n = numberValue(el.value);
    if (!Number.isFinite(n)) return 'اكتب رقم مناسب';
    const min = el.getAttribute('data-n-min');
    const max = el.getAttribute('data-n-max');
    if (min !== null && n < Number(min)) return `اكتب قيمة من ${min} وطالع`;
    if (max !== null && n > Number(max)) return `اكتب قيمة لحد ${max}`;
  }
  if (v.valid) {
    const limit = el.maxLength;
    if (typeof limit === 'number' && limit >= 0 && typeof el.value === 'string' && el.value.length > limit) return `اكتب لحد ${limit} حرف`;
    return '';
  }
  if (v.customError) return el.validationMessage;
  if (v.valueMissing) {
    const own = el.getAttribute('data-n-required-msg');
    if (own) return own;
    if (el.type === 'radio' && el.closest('[data-n-choice-group]')) return 'اختار من هنا';
    if (el.type === 'file') return 'اختار ملف';
    if (el.type === 'radio' || el.type === 'checkbox') return 'اختار الإجابة';
    return 'املا الخانة دي';
  }
  if (v.typeMismatch && el.type === 'email') return 'اكتب إيميل صح';
  if (v.rangeUnderflow) return `اكتب قيمة من ${el.min} وطالع`;
  if (v.rangeOverflow) return `اكتب قيمة لحد ${el.max}`;
  if (v.badInput || v.stepMismatch) return 'اكتب رقم مناسب';
  if (v.tooLong) return `اكتب لحد ${el.maxLength} حرف`;
  return 'راجع القيمة دي';
}

// ---------------------------------------------------------------------------------------
// Custom select labels (shared with the overlay module that opens the menus)

export function syncSelectLabel(select) {
  const wrap = select?.closest?.('[data-n-select-wrap]');
  if (!wrap) return;
  const trigger = wrap.querySelector('.n-sel-btn');
  if (!trigger) return;
  const opt = select.selectedOptions[0];
  const emptyValue = !opt || opt.value === '';
  const text = opt && !emptyValue ? opt.textContent : wrap.getAttribute('data-n-placeholder') ?? opt?.textContent ?? '';
  const label = trigger.querySelector('.n-sel-v');
  if (label) label.textContent = text;
  trigger.classList.toggle('n-ph', emptyValue);
  trigger.disabled = select.disabled;
}

// ---------------------------------------------------------------------------------------
// The binder

const bindings = new WeakMap();
const fileIds = new WeakMap();
let fileSeq = 0;

function fingerprint(values) {
  return JSON.stringify(values, (key, value) => {
    if (typeof File !== 'undefined' && value instanceof File) {
      if (!fileIds.has(value)) fileIds.set(value, ++fileSeq);
      return `\u0000file:${fileIds.get(value)}`;
    }
    return value;
  });
}

export function getFormBinding(form) {
  return form ? bindings.get(form) : undefined;
}

const FOCUS_FALLBACK = 'راجع البيانات وجرّب تاني';
const SUBMIT_FALLBACK = 'الحفظ مكملش، جرّب تاني';

export function bindForm(root, { validate, onSubmit, scope, pendingLabel = 'بنحفظ…' } = {}) {
  const form = formOf(root);
  if (bindings.has(form)) throw new Error('الفورم مربوط قبل كده');
  const doc = form.ownerDocument;
  const win = doc.defaultView;
  const offs = [];
  const on = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    offs.push(() => target.removeEventListener(type, fn, opts));
  };
  const hadNoValidate = form.noValidate;
  form.noValidate = true;

  let baseline = fingerprint(serializeForm(form));
  let pending = false;
  let disposed = false;
  let running = null;
  let errors = [];
  const previews = new Map();
  const restoreButtons = [];

  // ---- errors
  const groupTargets = (field) => {
    if (field.type === 'radio' || field.hasAttribute('data-n-multiple')) {
      const group = field.closest('[data-n-choice-group]');
      return group ? Array.from(group.querySelectorAll('input')) : [field];
    }
    if (field.classList.contains('n-sel-native')) {
      const trigger = field.closest('[data-n-select-wrap]')?.querySelector('.n-sel-btn');
      return trigger ? [field, trigger] : [field];
    }
    return [field];
  };

  function showFieldError(field, message) {
    const cellEl = field.closest('.n-cell') || field.parentElement;
    const targets = groupTargets(field);
    const id = `${field.id || 'n-field-x'}-err`;
    const p = doc.createElement('p');
    p.className = 'n-err';
    p.id = id;
    p.setAttribute('role', 'alert');
    p.textContent = message;
    cellEl.appendChild(p);
    cellEl.classList.add('n-invalid');
    const saved = targets.map((t) => {
      const prev = t.getAttribute('aria-describedby');
      t.setAttribute('aria-invalid', 'true');
      t.setAttribute('aria-describedby', prev ? `${prev} ${id}` : id);
      return [t, prev];
    });
    errors.push({ field, cell: cellEl, node: p, saved });
  }

  function showFormError(message) {
    const p = doc.createElement('p');
    p.className = 'n-form-err n-banner n-t-bad';
    p.setAttribute('role', 'alert');
    p.innerHTML = icon('warn');
    const span = doc.createElement('span');
    span.textContent = message || FOCUS_FALLBACK;
    p.appendChild(span);
    form.prepend(p);
    errors.push({ field: null, cell: null, node: p, saved: [] });
  }

  function clearEntry(entry) {
    entry.node.remove();
    if (entry.cell && !errors.some((e) => e !== entry && e.cell === entry.cell)) entry.cell.classList.remove('n-invalid');
    for (const [t, prev] of entry.saved) {
      t.removeAttribute('aria-invalid');
      if (prev === null) t.removeAttribute('aria-describedby');
      else t.setAttribute('aria-describedby', prev);
    }
  }

  function clearErrors(filter) {
    const keep = [];
    for (const entry of errors) {
      if (!filter || filter(entry)) clearEntry(entry);
      else keep.push(entry);
    }
    errors = filter ? keep : [];
  }

  function fieldByName(name) {
    const item = form.elements.namedItem(name);
    if (!item) return null;
    if (item.nodeType === 1) return item;
    return item[0] || null;
  }

  function focusFirstError() {
    const fields = errors.filter((e) => e.field).map((e) => e.field);
    if (!fields.length) {
      const top = errors.find((e) => !e.field);
      top?.node.scrollIntoView?.({ block: 'nearest' });
      return;
    }
    fields.sort((a, b) => (a.compareDocumentPosition(b) & 4 ? -1 : 1));
    let target = fields[0];
    if (target.classList.contains('n-sel-native')) target = target.closest('[data-n-select-wrap]')?.querySelector('.n-sel-btn') || target;
    else if (target.type === 'radio' || target.hasAttribute('data-n-multiple')) {
      const group = groupTargets(target).filter((t) => !t.disabled);
      target = group.find((t) => t.checked) || group[0] || target;
    }
    target.focus({ preventScroll: true });
    (target.closest('.n-cell') || target).scrollIntoView?.({ block: 'center' });
  }

  function applyErrors(result) {
    if (!result) return false;
    if (typeof result === 'string') {
      if (!result.trim()) return false;
      showFormError(result);
      return true;
    }
    if (typeof result !== 'object') return false;
    let any = false;
    for (const [name, message] of Object.entries(result)) {
      if (!present(message)) continue;
      any = true;
      const field = fieldByName(name);
      if (field) showFieldError(field, String(message));
      else showFormError(String(message));
    }
    return any;
  }

  // ---- displays that follow the values
  function syncDisplays() {
    for (const choice of form.querySelectorAll('.n-choice')) {
      const input = choice.querySelector('input');
      if (input) choice.classList.toggle('n-on', input.checked);
    }
    for (const box of form.querySelectorAll('.n-amount')) {
      const input = box.querySelector('input');
      const n = numberValue(input?.value);
      for (const b of box.querySelectorAll('[data-n-preset]')) b.setAttribute('aria-pressed', String(n === Number(b.getAttribute('data-n-preset'))));
    }
    for (const select of form.querySelectorAll('[data-n-select-wrap] select')) syncSelectLabel(select);
  }

  function clearPreview(zone) {
    const url = previews.get(zone);
    if (url) URL.revokeObjectURL(url);
    previews.delete(zone);
    const pv = zone.querySelector('.n-upload-pv');
    if (pv) {
      pv.hidden = true;
      const img = pv.querySelector('img');
      if (img) img.removeAttribute('src');
    }
    zone.classList.remove('n-has');
    const lab = zone.querySelector('.n-upload-l');
    if (lab && lab.hasAttribute('data-n-label')) lab.textContent = lab.getAttribute('data-n-label');
  }

  function acceptsType(input, file) {
    const accept = (input.getAttribute('accept') || '').split(',').map((s) => s.trim().toLowerCase()).filter(Boolean);
    if (!accept.length) return file.type.startsWith('image/');
    const type = (file.type || '').toLowerCase();
    const ext = '.' + (file.name.split('.').pop() || '').toLowerCase();
    return accept.some((a) => (a.endsWith('/*') ? type.startsWith(a.slice(0, -1)) : a.startsWith('.') ? ext === a : type === a));
  }

  function checkUpload(input) {
    const zone = input.closest('[data-n-upload]');
    if (!zone) return;
    clearErrors((e) => e.field === input);
    clearPreview(zone);
    const file = input.files && input.files[0];
    if (!file) return;
    const maxText = zone.getAttribute('data-n-max-bytes');
    const max = maxText === '0' ? Infinity : Number(maxText) || 2 * 1024 * 1024;
    let problem = '';
    if (!acceptsType(input, file)) problem = 'اختار صورة من النوع المطلوب';
    else if (file.size > max) problem = 'الصورة أكبر من الحجم المسموح';
    if (problem && zone.hasAttribute('data-n-refusal')) problem = zone.getAttribute('data-n-refusal');
    if (problem) {
      input.value = '';
      showFieldError(input, problem);
      return;
    }
    const url = URL.createObjectURL(file);
    previews.set(zone, url);
    const pv = zone.querySelector('.n-upload-pv');
    if (pv) {
      pv.hidden = false;
      pv.querySelector('img')?.setAttribute('src', url);
    }
    zone.classList.add('n-has');
    const lab = zone.querySelector('.n-upload-l');
    if (lab) lab.textContent = 'غيّر الصورة';
  }

  const fire = (input) => input.dispatchEvent(new win.Event('input', { bubbles: true }));

  // ---- listeners
  const onEdit = (e) => {
    const t = e.target;
    if (!(t instanceof win.Element)) return;
    if (t.name) {
      clearErrors((entry) => entry.field && (entry.field === t || (entry.field.name === t.name && groupTargets(entry.field).includes(t))));
    }
    if (e.type === 'change' && t.type === 'file') checkUpload(t);
    syncDisplays();
  };
  on(form, 'input', onEdit);
  on(form, 'change', onEdit);

  on(form, 'click', (e) => {
    const b = e.target instanceof win.Element ? e.target.closest('[data-n-step],[data-n-preset],[data-n-reveal]') : null;
    if (!b || !form.contains(b) || b.disabled) return;
    if (b.hasAttribute('data-n-step')) {
      const input = b.closest('.n-stepper')?.querySelector('input');
      if (!input || input.disabled || input.readOnly) return;
      const min = input.min !== '' ? Number(input.min) : null;
      const max = input.max !== '' ? Number(input.max) : null;
      const step = Number(input.step) > 0 ? Number(input.step) : 1;
      const typed = numberValue(input.value);
      const base = Number.isFinite(typed) ? typed : min ?? 0;
      let next = base + Number(b.getAttribute('data-n-step')) * step;
      if (min !== null && next < min) next = min;
      if (max !== null && next > max) next = max;
      const digits = (String(step).split('.')[1] || '').length;
      input.value = String(Number(next.toFixed(digits)));
      fire(input);
    } else if (b.hasAttribute('data-n-preset')) {
      const input = b.closest('.n-amount')?.querySelector('input');
      if (!input || input.disabled) return;
      input.value = b.getAttribute('data-n-preset');
      fire(input);
    } else {
      const input = b.closest('.n-ctl')?.querySelector('input');
      if (!input) return;
      const show = input.type === 'password';
      input.type = show ? 'text' : 'password';
      b.setAttribute('aria-pressed', String(show));
      b.setAttribute('aria-label', show ? 'اخفي الباسورد' : 'اظهر الباسورد');
      b.innerHTML = icon(show ? 'eyeOff' : 'eye');
      fire(input);
    }
  });

  on(form, 'dragover', (e) => {
    const zone = e.target instanceof win.Element ? e.target.closest('[data-n-upload]') : null;
    if (!zone) return;
    e.preventDefault();
    zone.classList.add('n-drag');
  });
  on(form, 'dragleave', (e) => {
    const zone = e.target instanceof win.Element ? e.target.closest('[data-n-upload]') : null;
    zone?.classList.remove('n-drag');
  });
  on(form, 'drop', (e) => {
    const zone = e.target instanceof win.Element ? e.target.closest('[data-n-upload]') : null;
    if (!zone) return;
    e.preventDefault();
    zone.classList.remove('n-drag');
    const input = zone.querySelector('input[type=file]');
    if (!input || input.disabled || !e.dataTransfer?.files?.length) return;
    input.files = e.dataTransfer.files;
    input.dispatchEvent(new win.Event('change', { bubbles: true }));
  });

  on(form, 'reset', () => {
    clearErrors();
    win.setTimeout(() => {
      if (disposed) return;
      for (const zone of form.querySelectorAll('[data-n-upload]')) clearPreview(zone);
      syncDisplays();
    }, 0);
  });

  // ---- submitting
  function submitButtons() {
    return Array.from(form.elements).filter((el) => el.type === 'submit' && (el.tagName === 'BUTTON' || el.tagName === 'INPUT'));
  }

  function setPending(submitter) {
    pending = true;
    form.setAttribute('aria-busy', 'true');
    const buttons = submitButtons().filter((b) => !b.disabled);
    const shown = submitter && buttons.includes(submitter) ? submitter : buttons[0];
    for (const b of buttons) {
      const entry = { button: b, nodes: null, value: null };
      b.disabled = true;
      if (b === shown) {
        if (b.tagName === 'BUTTON') {
          entry.nodes = Array.from(b.childNodes);
          const status = doc.createElement('span');
          status.className = 'n-btn-l';
          status.setAttribute('role', 'status');
          status.textContent = pendingLabel;
          const spin = doc.createElement('span');
          spin.className = 'n-spin';
          spin.setAttribute('aria-hidden', 'true');
          b.replaceChildren(spin, status);
        } else {
          entry.value = b.value;
          b.value = pendingLabel;
        }
        b.classList.add('n-busy');
      }
      restoreButtons.push(entry);
    }
  }

  function clearPending() {
    pending = false;
    form.removeAttribute('aria-busy');
    for (const entry of restoreButtons.splice(0)) {
      entry.button.disabled = false;
      entry.button.classList.remove('n-busy');
      if (entry.nodes) entry.button.replaceChildren(...entry.nodes);
      if (entry.value !== null) entry.button.value = entry.value;
    }
  }

  async function runSubmit(submitter) {
    const values = serializeForm(form);
    const controller = new AbortController();
    running = controller;
    const ctx = { form, signal: controller.signal, submitter: submitter || null };
    setPending(submitter);
    try {
      if (typeof validate === 'function') {
        const result = await validate(values, ctx);
        if (disposed) return;
        if (applyErrors(result)) {
          focusFirstError();
          return;
        }
      }
      if (typeof onSubmit === 'function') await onSubmit(values, ctx);
      if (!disposed) baseline = fingerprint(values);
    } catch (err) {
      if (disposed) return;
      const fieldErrors = err && typeof err === 'object' ? err.fieldErrors : null;
      if (fieldErrors && typeof fieldErrors === 'object') applyErrors(fieldErrors);
      showFormError(err && err.message ? String(err.message) : SUBMIT_FALLBACK);
      focusFirstError();
    } finally {
      controller.abort();
      if (running === controller) running = null;
      if (!disposed) clearPending();
    }
  }

  on(form, 'submit', (e) => {
    e.preventDefault();
    if (pending || disposed) return;
    clearErrors();
    const seen = new Set();
    for (const el of form.elements) {
      if (!el.name || SKIP_TYPES.has(el.type) || el.tagName === 'FIELDSET' || el.tagName === 'OUTPUT' || el.tagName === 'OBJECT') continue;
      if (el.matches(':disabled')) continue;
      const grouped = el.type === 'radio' || el.hasAttribute('data-n-multiple');
      if (grouped) {
        if (seen.has(el.name)) continue;
        seen.add(el.name);
      }
      if (el.hasAttribute('data-n-multiple')) continue; // chip groups are checked as a group below
      const message = messageFor(el);
      if (message) showFieldError(el, message);
    }
    for (const group of form.querySelectorAll('[data-n-choice-group][data-n-required]')) {
      const boxes = Array.from(group.querySelectorAll('input')).filter((i) => !i.matches(':disabled'));
      if (boxes.length && !boxes.some((b) => b.checked)) showFieldError(boxes[0], group.getAttribute('data-n-required-msg') || 'اختار من هنا');
    }
    if (errors.length) {
      focusFirstError();
      return;
    }
    runSubmit(e.submitter);
  });

  syncDisplays();

  const binding = {
    form,
    get dirty() {
      return !disposed && fingerprint(serializeForm(form)) !== baseline;
    },
    get pending() {
      return pending;
    },
    serialize: () => serializeForm(form),
    markClean() {
      baseline = fingerprint(serializeForm(form));
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      running?.abort();
      for (const off of offs.splice(0)) off();
      clearErrors();
      clearPending();
      for (const zone of Array.from(previews.keys())) clearPreview(zone);
      form.noValidate = hadNoValidate;
      bindings.delete(form);
    },
  };
  bindings.set(form, binding);
  if (scope && typeof scope.add === 'function') scope.add(() => binding.dispose());
  return binding;
}
