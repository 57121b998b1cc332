// Batches on paper: the batch detail sheet, the PDF export sheet with its templates, ranges and
// paper preview, the contact sheet that sends a batch's details on WhatsApp, and the batch
// picker. Exporting reserves cards on the service, so a file is fetched once per template and
// range and handed over again from the sheet's cache; a failure after the reservation is
// never shown as success.
// The range and message rules at the top are plain functions that Node tests import.
import { api, apiBlob } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, formatDate, latinDigits, numberValue, patch } from '../../ui2/helpers.js?v=112';
import { icon } from '../../ui2/icons.js?v=112';
import {
  raw, button, banner, empty, errorState, loading, miniTicket, meter, summary, commandTile, commandGrid, row, section, messagePreview,
} from '../../ui2/components.js?v=112';
import { inputCell } from '../../ui2/forms.js?v=112';
import { openSheet, toast, closeThenNavigate } from '../../ui2/sheets.js?v=112';
import { formSheet, isUncertain } from '../manage.js?v=112';
import { openOutside } from '../venue_tools.js?v=112';
import { printableCount, durationParts, refreshCards, whatsappUrl, loadBundleData } from './data.js?v=112';
import { templatePreview, templateAssets, downloadFile, venueName, assetId } from './template.js?v=112';

// ---------------------------------------------------------------------------------------
// Rules

export const RANGE_STEP = 100;
export const RANGE_ERROR = 'اختار بداية وعدد جوه الكروت المتاحة للطباعة.';
export const UNCERTAIN_EXPORT = 'نتيجة تجهيز الملف مش مؤكدة. راجع الكروت المتاحة وجرب التنزيل تاني.';

const text = (value) => (value === null || value === undefined || typeof value === 'object' ? '' : String(value).trim());
const count = (value) => {
  const n = numberValue(value);
  return Number.isFinite(n) ? n : 0;
};

export const isLocked = (batch) => batch?.template_required === true && text(batch?.template_id) !== '';

// The range a user starts from when turning range mode on.
export function firstRange(printable) {
  return { start: 1, length: Math.max(1, Math.min(printable, RANGE_STEP)) };
}

// "The next part": the range right after the last file.
export function nextRange(next, printable) {
  return { start: next + 1, length: Math.max(1, Math.min(printable - next, RANGE_STEP)) };
}

export const hasNext = (next, printable) => next > 0 && next < printable;

// The request's part of the batch from the typed start (1-based) and length, or an error when
// they do not fall inside the printable cards. Outside range mode the whole batch is asked.
export function exportRange({ range, start, length, printable }) {
  if (!range) return { ok: true };
  const from = numberValue(start) - 1;
  const size = numberValue(length);
  if (!Number.isInteger(from) || !Number.isInteger(size) || from < 0 || from >= printable || size < 1 || size > printable - from) {
    return { ok: false, error: RANGE_ERROR };
  }
  return { ok: true, from, count: size };
}

// Cards in the file: what the service says it put there, else what was asked, else none.
export function cardsInFile(header, requested) {
  const given = header === null || header === undefined || String(header).trim() === '' ? NaN : Number(header);
  if (Number.isInteger(given) && given >= 0) return given;
  return Number.isInteger(requested) && requested > 0 ? requested : 0;
}

// Where the next part starts after a file of `cards` cards that began at `from`.
export function startAfter(previous, from, cards) {
  return cards > 0 ? (from || 0) + cards : previous;
}

export function pdfFileName(series, from) {
  const s = text(series);
  return from === undefined || from === null ? `zellamo-cards-${s}.pdf` : `zellamo-cards-${s}-${from + 1}.pdf`;
}

export function exportBody({ series, templateId, locked, from, count: size }) {
  const body = { series: text(series) };
  if (!locked && text(templateId)) body.template_id = templateId;
  if (from !== undefined) {
    body.from = from;
    body.count = size;
  }
  return body;
}

export function batchMessage(batch) {
  const b = batch || {};
  return [
    `السلام عليكم، تم تجهيز دفعة كروت جديدة لكافيه ${text(b.srvname)}`,
    `الباقة: ${text(b.bundle_name) || 'كروت واي فاي'}`,
    `الكمية: ${formatNumber(count(b.qty))} كارت`,
    `المجموعة: ${text(b.series)}`,
    `القيمة: ${formatMoney(count(b.total_price))}`,
  ].join('\n');
}

export function phoneDigits(value) {
  return latinDigits(text(value)).replace(/\D+/g, '');
}

const PAPER_LABELS = { a4: 'A4', a5: 'A5', letter: 'Letter', roll58: 'رول 58 مم', roll80: 'رول 80 مم' };

export function paperLayout(template) {
  const sheet = template && typeof template.sheet === 'object' && template.sheet ? template.sheet : {};
  const kind = (typeof sheet.paper === 'string' && sheet.paper.trim() ? sheet.paper.trim() : 'a4').toLowerCase();
  const roll = kind === 'roll58' || kind === 'roll80';
  const whole = (v, lo, hi, fallback) => {
    const n = typeof v === 'number' && Number.isFinite(v) ? Math.round(v) : fallback;
    return Math.min(hi, Math.max(lo, n));
  };
  const cols = roll ? 1 : whole(sheet.cols, 1, 10, 2);
  const rows = roll ? 3 : whole(sheet.rows, 1, 30, 5);
  const label = PAPER_LABELS[kind] || kind.toUpperCase();
  return { kind, roll, cols, rows, landscape: !roll && sheet.orient === 'l', label, caption: roll ? label : `${label} · ${formatNumber(cols * rows)} كارت في الورقة` };
}

// The batch as last loaded: the given record overlaid with the newest of the same series.
export function currentBatch(batch, orders = state.bundleOrders) {
  const series = text(batch?.series);
  const newest = series && Array.isArray(orders) ? orders.find((o) => o && text(o.series) === series) : null;
  return { ...(batch || {}), ...(newest || {}) };
}

// ---------------------------------------------------------------------------------------
// Shared pieces

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const isDesktop = () => typeof window !== 'undefined' && !!window.__ZELLAMO_DESKTOP__;
const errorText = (err, fallback) => {
  if (typeof err === 'string' && err) return err;
  return err && typeof err.message === 'string' && err.message ? err.message : fallback;
};

// Sends the batch's message: into a window opened beforehand when one is still open, else
// through `openOutside` (a promise of whether it opened).
export function sendBatchMessage(batch, phone, win) {
  const url = whatsappUrl(phone, batchMessage(batch));
  if (win && !win.closed) {
    win.location.href = url;
    return Promise.resolve(true);
  }
  return openOutside(url);
}

function onBundlesUpdated(scope, render) {
  scope.listen(window, 'zl:bundles-updated', render);
}

function reloadBundles(ctx) {
  const run = typeof ctx?.loadBundles === 'function'
    ? () => ctx.loadBundles()
    : () => loadBundleData().then(() => window.dispatchEvent(new CustomEvent('zl:bundles-updated')));
  return Promise.resolve().then(run).catch(() => {});
}

function setTitle(sheet, title, subtitle) {
  const h = sheet.element.querySelector('.n-ph h2');
  const p = sheet.element.querySelector('.n-ph p');
  if (h && h.textContent !== title) h.textContent = title;
  if (p && subtitle !== undefined && p.textContent !== subtitle) p.textContent = subtitle;
}

// Keeps the stored batch records in step with a change made here (a phone saved).
function storeBatchField(series, field, value) {
  for (const o of Array.isArray(state.bundleOrders) ? state.bundleOrders : []) if (o && text(o.series) === series) o[field] = value;
}

// ---------------------------------------------------------------------------------------
// Batch detail

function detailTitle(batch, bundle, generated) {
  const qty = formatNumber(count(batch.qty));
  if (generated) return `${qty} كارت جاهزين`;
  const name = text(batch.bundle_name) || text(bundle?.name) || 'كروت واي فاي';
  return `${qty} كارت «${name}»`;
}

function printTitle(batch, generated) {
  if (generated) return 'PDF للطباعة';
  return count(batch.pdf_printed) > 0 ? 'اطبع PDF تاني' : 'اطبع PDF';
}

function detailBody(batch, bundle, generated) {
  const printable = printableCount(batch);
  const qty = count(batch.qty);
  const used = count(batch.used_count);
  const parts = durationParts(bundle?.duration_val, bundle?.duration_unit, text(batch.bundle_name) || 'كارت');
  const ticket = miniTicket(parts.value, parts.unit, formatMoney(count(batch.total_price)), { accent: true });
  const head = generated
    ? `<div class="n-bd-stage">${ticket}</div>`
    : `<div class="n-bd-use">${ticket}<div class="n-bd-used"><span>اتستخدم</span><b>${esc(`${formatNumber(used)} من ${formatNumber(qty)}`)}</b>${meter(qty > 0 ? (used / qty) * 100 : 0, { label: 'الكروت المستخدمة' })}</div></div>`;
  const out = [head];
  if (text(batch.srvname)) out.push(banner(text(batch.srvname), { icon: 'tag' }));
  if (printable <= 0) out.push(empty('مفيش كروت متاحة للطباعة', '', { icon: 'print' }));

  const facts = [summary('تكلفة التجهيز', formatMoney(count(batch.total_price)))];
  const sold = numberValue(batch.sold_price);
  if (Number.isFinite(sold) && batch.sold_price !== null && batch.sold_price !== '' && sold !== count(batch.total_price)) facts.push(summary('سعر البيع الفعلي', formatMoney(sold)));
  facts.push(summary('متاح PDF', `${formatNumber(printable)} كارت`));
  if (count(batch.pdf_printed) !== 0) facts.push(summary('اتطبع PDF', `${formatNumber(count(batch.pdf_printed))} كارت`));
  if (batch.available_thermal !== undefined && batch.available_thermal !== null) facts.push(summary('متاح في مخزون الكاشير', `${formatNumber(count(batch.available_thermal))} كارت`));
  if (count(batch.thermal_dispensed) !== 0) facts.push(summary('خرج من مخزون الكاشير', `${formatNumber(count(batch.thermal_dispensed))} كارت`));
  if (text(batch.created_at)) facts.push(summary('تاريخ التجهيز', formatDate(batch.created_at)));
  out.push(`<div class="n-bd-facts" data-zl-facts>${facts.join('')}</div>`);

  const tiles = [];
  if (printable > 0) {
    tiles.push(commandTile({ title: printTitle(batch, generated), detail: `${formatNumber(printable)} كارت متاح`, icon: 'print', tone: 'ac', attrs: { 'data-n-action': 'batch-pdf' } }));
  }
  const phone = text(batch.whatsapp_phone);
  tiles.push(commandTile({ title: phone ? 'واتساب الكافيه' : 'اربط واتساب وابعت', detail: 'بيانات الدفعة', icon: 'wa', tone: 'ok', attrs: { 'data-n-action': phone ? 'batch-send' : 'batch-contact' } }));
  tiles.push(commandTile({ title: 'بيع من الكاشير', detail: 'بيع واطبع على الطابعة الحرارية', icon: 'ticket', attrs: { 'data-n-action': 'batch-sell' } }));
  out.push(commandGrid(raw(tiles.join(''))));
  if (phone) out.push(`<div class="n-actions">${button('عدّل رقم واتساب', { variant: 'out', icon: 'edit', attrs: { 'data-n-action': 'batch-contact' } })}</div>`);
  return `<div class="n-stack n-bd-detail">${out.join('')}</div>`;
}

export function openBatchDetailSheet(batch, bundle, ctx, { trigger, generated = false } = {}) {
  const shown = () => currentBatch(batch);
  const first = shown();
  const sheet = openSheet({
    title: detailTitle(first, bundle, generated),
    subtitle: `مجموعة ${text(first.series)}`,
    icon: 'card',
    body: raw(`<div data-zl-batch-detail>${detailBody(first, bundle, generated)}</div>`),
    trigger,
  });
  const host = sheet.element.querySelector('[data-zl-batch-detail]');
  const render = () => {
    if (sheet.scope.disposed) return;
    const b = shown();
    setTitle(sheet, detailTitle(b, bundle, generated), `مجموعة ${text(b.series)}`);
    patch(host, detailBody(b, bundle, generated));
  };
  onBundlesUpdated(sheet.scope, render);
  sheet.scope.listen(sheet.element, 'click', (event) => {
    const node = event.target.closest?.('[data-n-action]');
    if (!node || !host.contains(node) || node.disabled) return;
    const action = node.getAttribute('data-n-action');
    const b = shown();
    if (action === 'batch-pdf') openBatchPdfSheet(b, ctx, { trigger: node });
    else if (action === 'batch-contact') openBatchContactSheet(b, ctx, { trigger: node });
    else if (action === 'batch-send') sendBatchMessage(b, b.whatsapp_phone);
    else if (action === 'batch-sell') closeThenNavigate(sheet, () => ctx?.go?.('sell'));
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Contact

export function openBatchContactSheet(batch, ctx, { trigger } = {}) {
  const b = currentBatch(batch);
  const pkg = text(b.srvname);
  const preview = (phone) => messagePreview({ name: pkg || 'الكافيه', subtitle: phone, messages: [{ text: batchMessage(b), outgoing: true }] });
  const fields = inputCell({
    label: 'رقم واتساب الكافيه', name: 'whatsapp_phone', type: 'tel', required: 'اكتب رقم واتساب', placeholder: '01012345678', value: text(b.whatsapp_phone), wide: true,
  }) + `<div class="n-cell n-wide" data-zl-msg>${preview(text(b.whatsapp_phone))}</div>`;

  const sheet = formSheet({
    title: 'ابعت الدفعة على واتساب',
    subtitle: pkg,
    icon: 'wa',
    fields: raw(fields),
    label: 'احفظ وابعت',
    trigger,
    validate: (values) => (phoneDigits(values.whatsapp_phone).length < 10 ? { whatsapp_phone: 'اكتب رقم واتساب صحيح' } : null),
    submit: async (values) => {
      const srvid = assetId(b.srvid);
      if (!srvid) throw new Error('الباقة بتاعة الدفعة دي مش معروفة');
      const phone = latinDigits(text(values.whatsapp_phone)).trim();
      // A browser counts only a window opened during the press as the user's: open it now and
      // send into it later. The desktop bridge swallows an empty window, so there the address
      // goes to the host once the number is saved (the host takes it that soon after the press).
      let win = null;
      if (!isDesktop()) {
        win = window.open('', '_blank');
        if (win) {
          try {
            win.opener = null;
          } catch {
            // Nothing to cut.
          }
        }
      }
      let res;
      try {
        res = await api(`/services/contacts/${encodeURIComponent(srvid)}`, { method: 'PUT', body: { whatsapp_phone: phone, contact_name: pkg } });
      } catch (err) {
        if (win && !win.closed) win.close();
        throw err;
      }
      const saved = text(res.whatsapp_phone) || phone;
      batch.whatsapp_phone = saved;
      storeBatchField(text(b.series), 'whatsapp_phone', saved);
      toast('رقم الكافيه اتحفظ', 'success');
      sheet.close();
      reloadBundles(ctx);
      sendBatchMessage({ ...b, whatsapp_phone: saved }, saved, win);
    },
  });
  const msg = sheet.form.querySelector('[data-zl-msg]');
  sheet.scope.listen(sheet.form, 'input', () => patch(msg, preview(text(sheet.form.elements.whatsapp_phone?.value))));
  return sheet;
}

// ---------------------------------------------------------------------------------------
// PDF export

function templateTile(template, selected, disabled) {
  const mark = template.is_mine === true ? ' · تصميمي' : template.def === true ? ' · افتراضي' : '';
  const name = `${text(template.name) || 'تصميم'}${mark}`;
  const attrs = `type="button" class="n-tpl-tile${selected ? ' n-on' : ''}" data-n-action="pdf-template" data-n-id="${esc(text(template.id))}" aria-pressed="${selected}"${disabled ? ' disabled' : ''}`;
  return `<button ${attrs}><span class="n-tpl-pv">${templatePreview(template)}</span><b>${esc(name)}</b></button>`;
}

// A paper preview repeats one card up to 300 times: its markup is made once per template.
const paperCache = new WeakMap();

function paperPreview(template) {
  const venue = venueName();
  const cached = paperCache.get(template);
  if (cached && cached.venue === venue) return cached.markup;
  const markup = paperMarkup(template, venue);
  paperCache.set(template, { venue, markup });
  return markup;
}

function paperMarkup(template, venue) {
  const layout = paperLayout(template);
  const cells = `<span class="n-paper-cell">${templatePreview(template, venue, { paper: true })}</span>`.repeat(layout.cols * layout.rows);
  const cls = `n-pdf-paper n-paper-${layout.roll ? 'roll' : 'sheet'}${layout.landscape ? ' n-paper-land' : ''}`;
  return `<figure class="n-pdf-pv" data-zl-paper="${esc(layout.kind)}"><div class="${cls}" style="--n-cols:${layout.cols}">${cells}</div><figcaption>${esc(layout.caption)}</figcaption></figure>`;
}

export function openBatchPdfSheet(batch, ctx, { trigger } = {}) {
  const b0 = currentBatch(batch);
  const locked = isLocked(b0);
  const st = {
    templateId: text(b0.template_id) || null,
    templates: null,
    loadError: '',
    loadingList: true,
    exportError: '',
    warning: '',
    lastAction: null,
    pending: null,
    range: false,
    start: '1',
    length: '',
    next: 0,
    lastCount: null,
    cache: null,
  };
  const shown = () => currentBatch(batch);
  const sheet = openSheet({
    title: 'اطبع الكروت',
    subtitle: `مجموعة ${text(b0.series)}`,
    icon: 'print',
    size: 'large',
    body: raw('<div data-zl-pdf></div>'),
    footer: raw('<div class="n-actions n-pdf-ft" data-zl-pdf-ft></div>'),
    trigger,
  });
  const host = sheet.element.querySelector('[data-zl-pdf]');
  const foot = sheet.element.querySelector('[data-zl-pdf-ft]');
  const paint = templateAssets(sheet.scope);

  const chosen = () => (st.templates || []).find((t) => text(t.id) === st.templateId) || null;

  function bodyMarkup() {
    const b = shown();
    const printable = printableCount(b);
    const out = [];
    const dispensed = count(b.thermal_dispensed);
    out.push(banner(dispensed > 0
      ? `هنطبع الكروت المتاحة بس. ${formatNumber(dispensed)} كارت خرجوا قبل كده من المخزون.`
      : 'الكروت اللي بتنزّلها PDF بتتحجز من المخزون عشان الكارت ما يتباعش مرتين.', { icon: 'lock' }));
    out.push(`<div data-zl-printable>${summary('متاح للطباعة', `${formatNumber(printable)} كارت`, { total: true })}</div>`);
    if (locked) out.push(`<p class="n-pdf-lock" data-zl-locked>${icon('lock')}<span>الدفعة دي مرتبطة بتصميم ثابت.</span></p>`);
    if (st.exportError) out.push(`<div data-zl-export-error>${errorState(st.exportError, { retry: 'pdf-retry-export' })}</div>`);
    if (st.warning) out.push(`<div data-zl-warning>${banner(st.warning, { tone: 'warn', icon: 'warn' })}</div>`);

    let list;
    if (st.loadingList) list = loading({ label: 'بنحمّل تصميمات الكروت…', rows: 2 });
    else if (st.loadError) list = errorState(st.loadError, { retry: 'pdf-retry-list' });
    else if (!st.templates.length) list = `<p class="n-hint" data-zl-no-templates>هنستخدم التصميم الافتراضي.</p>`;
    else list = `<div class="n-tpl-tiles">${st.templates.map((t) => templateTile(t, text(t.id) === st.templateId, locked || !!st.pending)).join('')}</div>`;
    const design = locked ? undefined : raw(button('صمّم كارت', { variant: 'out', size: 'sm', icon: 'edit', attrs: { 'data-n-action': 'pdf-design' } }));
    out.push(section('شكل الكارت', raw(list), { end: design }));

    if (printable > 1) {
      const toggle = button(st.range ? 'استخدم الطباعة العادية' : 'اختار جزء من الدفعة', { variant: 'out', icon: st.range ? 'undo' : 'edit', attrs: { 'data-n-action': 'pdf-range' } });
      const parts = [`<div class="n-actions">${toggle}</div>`];
      if (st.range) {
        const field = (label, name, value) => inputCell({ label, name, value, type: 'number', min: 1, max: printable, step: 1, inputmode: 'numeric' });
        parts.push(`<div class="n-grid2">${field('ابدأ من كارت رقم', 'range_start', st.start)}${field('عدد الكروت في الملف', 'range_length', st.length)}</div>`);
      }
      if (hasNext(st.next, printable)) parts.push(`<div class="n-actions">${button('نزّل الجزء اللي بعده', { variant: 'out', icon: 'down', disabled: !!st.pending, attrs: { 'data-n-action': 'pdf-next' } })}</div>`);
      if (st.lastCount !== null) parts.push(`<div data-zl-last-count>${summary('عدد الكروت في آخر ملف', `${formatNumber(st.lastCount)} كارت`)}</div>`);
      out.push(`<section class="n-pdf-range" data-zl-range>${parts.join('')}</section>`);
    } else if (st.lastCount !== null) {
      out.push(`<div data-zl-last-count>${summary('عدد الكروت في آخر ملف', `${formatNumber(st.lastCount)} كارت`)}</div>`);
    }

    const template = chosen();
    const side = template ? paperPreview(template) : '<p class="n-hint n-pdf-pv-none">القالب الافتراضي هيتحدد وقت تنزيل الملف.</p>';
    return `<div class="n-pdf"><div class="n-stack n-pdf-main">${out.join('')}</div><aside class="n-pdf-side">${side}</aside></div>`;
  }

  function footMarkup() {
    const printable = printableCount(shown());
    const ready = !st.pending && (printable > 0 || !!st.cache) && !st.loadingList;
    return button(st.pending === 'download' ? 'بنجهّز الملف…' : 'نزّل PDF', { variant: 'pri', grow: true, icon: 'down', disabled: !ready, attrs: { 'data-n-action': 'pdf-download' } })
      + button(st.pending === 'share' ? 'بنجهّز المشاركة…' : 'شارك', { variant: 'out', grow: true, icon: 'share', disabled: !ready, attrs: { 'data-n-action': 'pdf-share' } });
  }

  // The sheet redraws on every batch update; unchanged markup is left alone.
  let drawn = { body: null, foot: null };
  function render() {
    if (sheet.scope.disposed) return;
    setTitle(sheet, 'اطبع الكروت', `مجموعة ${text(shown().series)}`);
    const next = { body: bodyMarkup(), foot: footMarkup() };
    if (next.body !== drawn.body) patch(host, next.body);
    if (next.foot !== drawn.foot) patch(foot, next.foot);
    drawn = next;
    paint(host);
  }

  async function loadTemplates() {
    st.loadingList = true;
    st.loadError = '';
    render();
    const controller = sheet.scope.abortController();
    try {
      const res = await api('/card-templates', { signal: controller.signal });
      if (sheet.scope.disposed) return;
      let list = (Array.isArray(res.templates) ? res.templates : []).filter((t) => t && typeof t === 'object' && text(t.id));
      if (locked) list = list.filter((t) => text(t.id) === text(shown().template_id));
      else if (!list.some((t) => text(t.id) === st.templateId)) st.templateId = text((list.find((t) => t.def === true) || list[0])?.id) || null;
      st.templates = list;
    } catch (err) {
      if (sheet.scope.disposed || err?.name === 'AbortError') return;
      st.templates = [];
      st.loadError = errorText(err, 'تعذر تحميل تصميمات الكروت');
    }
    st.loadingList = false;
    render();
  }

  function readRangeFields() {
    const start = host.querySelector('input[name="range_start"]');
    const length = host.querySelector('input[name="range_length"]');
    if (start) st.start = start.value;
    if (length) st.length = length.value;
  }

  async function handOver(action, file) {
    const b = shown();
    if (action === 'share' && typeof navigator !== 'undefined' && typeof navigator.share === 'function' && typeof File === 'function') {
      const shared = new File([file.blob], file.name, { type: 'application/pdf' });
      if (typeof navigator.canShare === 'function' && navigator.canShare({ files: [shared] })) {
        await navigator.share({ files: [shared], title: `كروت ${text(b.series)}`, text: `مجموعة كروت ${text(b.series)} (${formatNumber(count(b.qty))} كارت)` });
        return;
      }
    }
    try {
      await downloadFile(file.blob, file.name);
    } catch (err) {
      // The desktop could not save the file: its own reason is the message. The file stays
      // cached, so trying again reserves nothing more.
      const out = new Error(errorText(err, 'تعذر حفظ ملف PDF'));
      out.handOver = true;
      throw out;
    }
    if (action === 'share') {
      openOutside(`https://wa.me/?text=${encodeURIComponent(`مجموعة كروت Zellamo رقم ${text(b.series)} (${formatNumber(count(b.qty))} كارت) — تم تجهيز ملف PDF: ${file.name}`)}`);
    } else {
      toast('ملف الـPDF نزل', 'success');
    }
  }

  async function runExport(action) {
    if (st.pending) return;
    readRangeFields();
    const b = shown();
    const printable = printableCount(b);
    const range = exportRange({ range: st.range, start: st.start, length: st.length, printable });
    st.lastAction = action;
    if (!range.ok) {
      st.exportError = range.error;
      render();
      return;
    }
    const name = pdfFileName(b.series, range.from);
    const key = JSON.stringify([st.templateId || '', range.from ?? null, range.count ?? null]);
    st.pending = action;
    st.exportError = '';
    render();
    try {
      let file = st.cache && st.cache.key === key ? st.cache : null;
      if (!file) {
        let header = null;
        const controller = sheet.scope.abortController();
        const blob = await apiBlob('/card-templates/pdf', {
          body: exportBody({ series: b.series, templateId: st.templateId, locked, from: range.from, count: range.count }),
          signal: controller.signal,
          onResponse: (res) => {
            header = res.headers.get('x-zl-printed-count');
          },
        });
        const cards = cardsInFile(header, range.count);
        file = { key, blob, name, cards };
        st.cache = file;
        st.lastCount = cards;
        st.next = startAfter(st.next, range.from, cards);
        st.warning = range.count !== undefined && cards < range.count
          ? `الملف فيه ${formatNumber(cards)} كارت بس من ${formatNumber(range.count)} طلبتهم، الباقي مبقاش متاح للطباعة.`
          : '';
        refreshCards(ctx).catch(() => {});
      }
      await handOver(action, file);
    } catch (err) {
      if (err?.name === 'AbortError') {
        // A share the user cancelled, or a sheet that closed meanwhile.
      } else {
        const uncertain = !err?.handOver && isUncertain(err);
        const message = uncertain ? UNCERTAIN_EXPORT : errorText(err, 'تعذر تحميل الملف');
        if (uncertain) refreshCards(ctx).catch(() => {});
        if (sheet.scope.disposed) toast(message, 'error');
        else st.exportError = message;
      }
    } finally {
      st.pending = null;
      render();
    }
  }

  async function openDesigner(node) {
    let open = null;
    try {
      const mod = await import('./design.js?v=112');
      open = typeof mod.openDesignerEngine === 'function' ? mod.openDesignerEngine : null;
    } catch {
      open = null;
    }
    if (!open) {
      toast(NOT_IN_BUILD, 'warning');
      return;
    }
    let designer = null;
    designer = open({
      trigger: node,
      onClose: (saved) => {
        if (sheet.scope.disposed) return;
        if (saved && text(saved.id)) st.templateId = text(saved.id);
        loadTemplates();
      },
      onPrint: () => designer?.close?.({ force: true }),
    });
  }

  sheet.scope.listen(host, 'input', readRangeFields);
  sheet.scope.listen(sheet.element, 'click', (event) => {
    const node = event.target.closest?.('[data-n-action]');
    if (!node || node.disabled || !sheet.element.contains(node)) return;
    const action = node.getAttribute('data-n-action');
    const printable = printableCount(shown());
    if (action === 'pdf-template') {
      if (locked || st.pending) return;
      st.templateId = node.getAttribute('data-n-id');
      render();
    } else if (action === 'pdf-retry-list') loadTemplates();
    else if (action === 'pdf-retry-export') runExport(st.lastAction || 'download');
    else if (action === 'pdf-download') runExport('download');
    else if (action === 'pdf-share') runExport('share');
    else if (action === 'pdf-design') openDesigner(node);
    else if (action === 'pdf-range') {
      readRangeFields();
      st.range = !st.range;
      if (st.range) {
        const r = firstRange(printable);
        st.start = String(r.start);
        st.length = String(r.length);
      }
      st.exportError = '';
      render();
    } else if (action === 'pdf-next') {
      const r = nextRange(st.next, printable);
      st.range = true;
      st.start = String(r.start);
      st.length = String(r.length);
      render();
      runExport('download');
    }
  });
  onBundlesUpdated(sheet.scope, render);
  loadTemplates();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Batch picker

export function openBatchListSheet(ctx, { trigger } = {}) {
  const st = { loading: true, error: '', batches: [] };
  const sheet = openSheet({ title: 'اطبع مجموعة', icon: 'print', body: raw('<div data-zl-batches></div>'), trigger });
  const host = sheet.element.querySelector('[data-zl-batches]');

  function render() {
    if (sheet.scope.disposed) return;
    let markup;
    if (st.loading) markup = loading({ label: 'بنحمّل الدفعات…' });
    else if (st.error) markup = errorState(st.error, { retry: 'batches-retry' });
    else if (!st.batches.length) markup = empty('مفيش دفعات متاحة للطباعة', '', { icon: 'print' });
    else {
      markup = `<div class="n-list">${st.batches.map((b, i) => row(text(b.bundle_name) || 'دفعة كروت', `مجموعة ${text(b.series)} · ${formatNumber(printableCount(b))} كارت متاح`, {
        icon: 'print', attrs: { 'data-n-action': 'batch-open', 'data-n-id': String(i) },
      })).join('')}</div>`;
    }
    patch(host, markup);
  }

  async function load() {
    st.loading = true;
    st.error = '';
    render();
    const controller = sheet.scope.abortController();
    try {
      const res = await api('/bundles/orders', { signal: controller.signal });
      const orders = Array.isArray(res.orders) ? res.orders.filter((o) => o && typeof o === 'object') : [];
      state.bundleOrders = orders;
      st.batches = orders.filter((o) => printableCount(o) > 0);
    } catch (err) {
      if (sheet.scope.disposed || err?.name === 'AbortError') return;
      st.error = errorText(err, 'تعذر تحميل الدفعات');
    }
    st.loading = false;
    render();
  }

  sheet.scope.listen(host, 'click', (event) => {
    const node = event.target.closest?.('[data-n-action]');
    if (!node || node.disabled) return;
    const action = node.getAttribute('data-n-action');
    if (action === 'batches-retry') load();
    else if (action === 'batch-open') {
      const batch = st.batches[Number(node.getAttribute('data-n-id'))];
      if (batch) openBatchPdfSheet(batch, ctx, { trigger: node });
    }
  });
  load();
  return sheet;
}
