// Markup builders of the kit. Each returns HTML text in which every value given is escaped,
// unless it is a trusted token made with `raw`. Callers wrap a builder's output with `raw`
// when they nest it in another builder; service text is never wrapped.
import { escapeHTML as esc, raw, content, isRaw, formatNumber, numberValue } from './helpers.js?v=112';
import { icon } from './icons.js?v=112';

export { raw, content };

const c = content;
const TONES = new Set(['ac', 'ok', 'warn', 'bad', 'info', 'ink']);
const toneOf = (t) => (TONES.has(t) ? t : '');
const toneClass = (t) => (TONES.has(t) ? ` n-t-${t}` : '');
const present = (v) => v !== null && v !== undefined && v !== '' && v !== false;
// Text for an attribute value: tokens give their text, which is escaped again like any text.
const attrText = (v) => esc(isRaw(v) ? c(v) : v === null || v === undefined ? '' : v);
const finite = (v, fallback = 0) => {
  const n = numberValue(v);
  return Number.isFinite(n) ? n : fallback;
};
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pct = (v) => Math.round(clamp(finite(v), 0, 100) * 100) / 100;
const list = (v) => (Array.isArray(v) ? v : v === null || v === undefined ? [] : [v]);

// Attribute names a bag may carry: data-* and aria-* with plain name characters, id, title.
const ATTR_NAME = /^(?:data-[a-z0-9](?:[a-z0-9._-]*[a-z0-9])?|aria-[a-z]+|id|title)$/i;

export function attributes(bag) {
  if (!bag || typeof bag !== 'object') return '';
  let out = '';
  for (const key of Object.keys(bag)) {
    const value = bag[key];
    if (value === null || value === undefined || !ATTR_NAME.test(key)) continue;
    out += ` ${key.toLowerCase()}="${attrText(value)}"`;
  }
  return out;
}

const hasAction = (attrs) => !!attrs && typeof attrs === 'object' && present(attrs['data-n-action']);
const INTERACTIVE = /<(?:button|a|input|select|textarea|summary|label)\b|\brole="(?:button|switch|link|checkbox)"|\btabindex="0"/i;
const interactive = (v) => INTERACTIVE.test(c(v));

// ---------------------------------------------------------------------------------------
// Buttons and frame

const VARIANTS = new Set(['pri', 'ink', 'out', 'bad', 'wa', 'txt']);

export function button(label, { icon: ic, variant, size, wide, grow, submit, form, disabled, attrs } = {}) {
  const cls = ['n-btn'];
  if (VARIANTS.has(variant)) cls.push(`n-btn-${variant}`);
  if (size === 'sm' || size === 'lg') cls.push(`n-btn-${size}`);
  if (wide) cls.push('n-wide');
  if (grow) cls.push('n-grow');
  const text = present(label) ? `<span class="n-btn-l">${c(label)}</span>` : '';
  return `<button type="${submit ? 'submit' : 'button'}" class="${cls.join(' ')}"${present(form) ? ` form="${attrText(form)}"` : ''}${disabled ? ' disabled' : ''}${attributes(attrs)}>${ic ? icon(ic) : ''}${text}</button>`;
}

export function iconButton(label, name, { dot, close, attrs } = {}) {
  return `<button type="button" class="n-ib${close ? ' n-ib-close' : ''}" aria-label="${attrText(label)}" title="${attrText(label)}"${close ? ' data-n-close' : ''}${attributes(attrs)}>${icon(name)}${dot ? '<span class="n-dot"></span>' : ''}</button>`;
}

export function actions(...items) {
  return `<div class="n-actions">${c(items)}</div>`;
}

export function pageHeader(title, description, controls) {
  return `<header class="n-head"><div class="n-head-t"><h1 tabindex="-1">${c(title)}</h1>${present(description) ? `<p>${c(description)}</p>` : ''}</div>${present(controls) ? `<div class="n-actions">${c(controls)}</div>` : ''}</header>`;
}

const safeClasses = (v) =>
  String(v || '')
    .split(/\s+/)
    .filter((k) => /^n-[A-Za-z0-9_-]+$/.test(k))
    .map((k) => ` ${k}`)
    .join('');

export function surface(body, { pad, className, attrs } = {}) {
  return `<div class="n-surface${pad ? ' n-pad' : ''}${safeClasses(className)}"${attributes(attrs)}>${c(body)}</div>`;
}

export function group(...items) {
  return `<div class="n-group">${c(items)}</div>`;
}

export function section(title, body, { end, description } = {}) {
  return `<section class="n-section"><div class="n-sec-h"><div class="n-sec-t"><h2>${c(title)}</h2>${present(description) ? `<p>${c(description)}</p>` : ''}</div>${present(end) ? `<div class="n-sec-e">${c(end)}</div>` : ''}</div>${c(body)}</section>`;
}

export function card(title, body, end) {
  return `<div class="n-card"><div class="n-card-h"><h3>${c(title)}</h3>${present(end) ? `<div class="n-card-e">${c(end)}</div>` : ''}</div><div class="n-card-b">${c(body)}</div></div>`;
}

export function stack(items, size) {
  const mod = size === 'large' ? ' n-stack-lg' : size === 'small' ? ' n-stack-sm' : '';
  return `<div class="n-stack${mod}">${c(items)}</div>`;
}

export function columns(items, { compact, stretch } = {}) {
  const cols = list(items)
    .map((it) => {
      const span = Math.round(finite(it?.span, NaN));
      const spanClass = span >= 3 && span <= 9 ? ` n-span-${span}` : '';
      return `<div class="n-col${spanClass}${it?.stack ? ' n-stack' : ''}">${c(it?.body)}</div>`;
    })
    .join('');
  return `<div class="n-cols${compact ? ' n-cols-compact' : ''}${stretch ? ' n-cols-stretch' : ''}">${cols}</div>`;
}

export function split(body, aside, { wide, nav, sticky = true, className } = {}) {
  return `<div class="n-split${wide ? ' n-split-wide' : ''}${nav ? ' n-split-nav' : ''}${safeClasses(className)}"><div class="n-split-main">${c(body)}</div><aside class="n-split-side${sticky ? ' n-sticky' : ''}">${c(aside)}</aside></div>`;
}

export function deck(body) {
  return `<div class="n-deck">${c(body)}</div>`;
}

export function iconTile(name, tone) {
  return `<span class="n-it${toneClass(tone)}">${icon(name)}</span>`;
}

// ---------------------------------------------------------------------------------------
// Rows and small parts

export function row(title, subtitle, { icon: ic, start, end, tone, attrs, current, chevron, wrap, hover } = {}) {
  const asButton = !!attrs && !interactive(start) && !interactive(end);
  const tag = asButton ? 'button' : 'div';
  const lead = present(start) ? c(start) : ic ? iconTile(ic, tone) : '';
  const cls = `n-row${wrap ? ' n-row-wrap' : ''}${hover || asButton ? ' n-row-hover' : ''}${toneClass(tone)}`;
  return `<${tag}${asButton ? ' type="button"' : ''} class="${cls}"${current ? ' aria-current="true"' : ''}${attributes(attrs)}>${lead ? `<span class="n-row-s">${lead}</span>` : ''}<span class="n-row-b"><b class="n-row-t">${c(title)}</b>${present(subtitle) ? `<span class="n-row-d">${c(subtitle)}</span>` : ''}</span>${present(end) ? `<span class="n-row-e">${c(end)}</span>` : ''}${asButton && chevron !== false ? `<span class="n-row-chev">${icon('chev')}</span>` : ''}</${tag}>`;
}

export function taskRow(title, detail, { icon: ic, start, controls, visual, hot, tone } = {}) {
  const lead = present(start) ? c(start) : ic ? iconTile(ic, tone) : '';
  return `<div class="n-task${hot ? ' n-hot' : ''}${toneClass(tone)}">${lead ? `<span class="n-row-s">${lead}</span>` : ''}<div class="n-row-b"><b class="n-row-t">${c(title)}</b>${present(detail) ? `<span class="n-row-d">${c(detail)}</span>` : ''}</div>${present(visual) ? `<div class="n-task-v">${c(visual)}</div>` : ''}${present(controls) ? `<div class="n-task-c">${c(controls)}</div>` : ''}</div>`;
}

export function tag(label, tone) {
  return `<span class="n-tag${toneClass(tone)}">${c(label)}</span>`;
}

export function liveStatus(label, status) {
  const s = status === 'off' ? 'off' : status === 'none' ? 'none' : 'on';
  return `<span class="n-live n-live-${s}"><span class="n-live-d" aria-hidden="true"></span>${c(label)}</span>`;
}

const AVATAR_TONES = ['ac', 'info', 'ok', 'warn', 'ink'];

export function avatarLetter(name) {
  const text = String(name ?? '').trim();
  if (!text) return '؟';
  const chars = Array.from(text.startsWith('ال') && text.length > 2 ? text.slice(2) : text);
  return chars[0];
}

export function avatar(name, size) {
  const text = String(isRaw(name) ? c(name) : name ?? '').trim();
  let sum = 0;
  for (const ch of text) sum += ch.codePointAt(0);
  const tone = AVATAR_TONES[sum % 5];
  const sz = size === 'sm' || size === 'xl' ? ` n-av-${size}` : '';
  return `<span class="n-av n-t-${tone}${sz}" aria-hidden="true">${esc(avatarLetter(text))}</span>`;
}

export function banner(message, { tone, icon: ic = 'info' } = {}) {
  const t = toneOf(tone);
  return `<div class="n-banner${toneClass(t)}"${t === 'bad' ? ' role="alert"' : ''}>${icon(ic)}<div class="n-banner-m">${c(message)}</div></div>`;
}

export function empty(title, description, { icon: ic = 'info', action } = {}) {
  return `<div class="n-empty">${iconTile(ic)}<h3>${c(title)}</h3>${present(description) ? `<p>${c(description)}</p>` : ''}${present(action) ? `<div class="n-actions">${c(action)}</div>` : ''}</div>`;
}

export function loading({ label = 'بنحمّل…', rows = 3 } = {}) {
  const n = clamp(Math.floor(finite(rows, 3)) || 1, 1, 12);
  const skel = '<div class="n-skel"><span class="n-skel-a"></span><span class="n-skel-b"><i></i><i></i></span></div>'.repeat(n);
  return `<div class="n-loading" role="status" aria-live="polite"><span class="n-sr">${c(label)}</span>${skel}</div>`;
}

export function errorState(message, { retry = 'retry', label = 'جرّب تاني', description } = {}) {
  const msg = present(message) ? message : 'حصلت مشكلة وإحنا بنحمّل';
  const action = retry === null || retry === undefined || retry === false ? '' : raw(button(label, { variant: 'out', icon: 'undo', attrs: { 'data-n-action': retry } }));
  return `<div class="n-empty n-error" role="alert">${iconTile('warn', 'bad')}<h3>${c(msg)}</h3>${present(description) ? `<p>${c(description)}</p>` : ''}${action ? `<div class="n-actions">${c(action)}</div>` : ''}</div>`;
}

// ---------------------------------------------------------------------------------------
// Tabs, chips and figures

const same = (a, b) => a !== null && a !== undefined && String(a) === String(b);
const countBadge = (n) => (present(n) ? `<span class="n-count">${c(typeof n === 'number' ? formatNumber(n) : n)}</span>` : '');

export function segmented(items, current, { label = 'الأقسام', wide, tabs = true } = {}) {
  const all = list(items);
  let chosen = all.find((it) => !it.disabled && same(it.value, current));
  if (!chosen) chosen = all.find((it) => !it.disabled);
  const buttons = all
    .map((it) => {
      const on = it === chosen;
      const state = tabs ? ` role="tab" aria-selected="${on}" tabindex="${on ? 0 : -1}"` : ` aria-pressed="${on}"`;
      return `<button type="button" class="n-seg-b"${state} data-n-tab="${attrText(it.value)}"${it.disabled ? ' disabled' : ''}${attributes(it.attrs)}><span>${c(it.label)}</span>${countBadge(it.count)}</button>`;
    })
    .join('');
  return `<div class="n-seg${wide ? ' n-seg-wide' : ''}" role="${tabs ? 'tablist' : 'group'}" aria-label="${attrText(label)}"${tabs ? ' data-n-tabs' : ''}>${buttons}</div>`;
}

export function chips(items, selected, { outline, label = 'تصفية' } = {}) {
  const sel = list(selected).map(String);
  const buttons = list(items)
    .map((it) => {
      const on = it.value !== null && it.value !== undefined && sel.includes(String(it.value));
      return `<button type="button" class="n-chip" data-n-chip="${attrText(it.value)}" aria-pressed="${on}"${it.disabled ? ' disabled' : ''}${attributes(it.attrs)}><span>${c(it.label)}</span>${countBadge(it.count)}</button>`;
    })
    .join('');
  return `<div class="n-chips${outline ? ' n-chips-out' : ''}" role="group" aria-label="${attrText(label)}">${buttons}</div>`;
}

export function stats(items) {
  const cells = list(items)
    .map((it) => {
      const trend = it.trend === 'up' || it.trend === 'down' ? it.trend : '';
      const detail = present(it.detail) ? `<span class="n-stat-d${trend ? ` n-${trend}` : ''}">${trend ? icon(trend === 'up' ? 'up' : 'dn', 14) : ''}${c(it.detail)}</span>` : '';
      return `<div class="n-stat"><span class="n-stat-l">${c(it.label)}</span><b class="n-stat-v">${c(it.value)}</b>${detail}</div>`;
    })
    .join('');
  return `<div class="n-stats">${cells}</div>`;
}

export function statTabs(items, selected, label = 'الأرقام') {
  const cells = list(items)
    .map((it) => {
      const on = same(it.value, selected);
      return `<button type="button" class="n-stat n-stat-tab" data-n-chip="${attrText(it.value)}" aria-pressed="${on}"${attributes(it.attrs)}><span class="n-stat-l">${c(it.label)}</span><b class="n-stat-v">${c(typeof it.count === 'number' ? formatNumber(it.count) : it.count)}</b></button>`;
    })
    .join('');
  return `<div class="n-stats n-stat-tabs" role="group" aria-label="${attrText(label)}">${cells}</div>`;
}

export function summary(label, value, { total } = {}) {
  return `<div class="n-sum${total ? ' n-sum-total' : ''}"><span>${c(label)}</span><b>${c(value)}</b></div>`;
}

export function bigValue(value, unit) {
  return `<div class="n-big"><b>${c(value)}</b>${present(unit) ? `<span>${c(unit)}</span>` : ''}</div>`;
}

// ---------------------------------------------------------------------------------------
// Tables and boards

export function table(cols, rows, { responsive = true, label, emptyMessage = 'مفيش بيانات' } = {}) {
  const columnsList = list(cols);
  const head = columnsList.map((col) => `<th scope="col"${col?.align === 'end' ? ' class="n-end"' : ''}>${c(col?.label)}</th>`).join('');
  const body = list(rows)
    .map((r) => {
      const isObj = r && !Array.isArray(r) && typeof r === 'object' && !isRaw(r);
      const cells = list(isObj ? r.cells : r);
      const attrs = isObj ? r.attrs : null;
      const clickable = isObj && (r.clickable ?? hasAction(attrs));
      const hasProgress = isObj && present(r.progress) && Number.isFinite(numberValue(r.progress));
      const tds = cells
        .map((cell, i) => {
          const col = columnsList[i] || {};
          const cls = [col.align === 'end' && 'n-end', col.mobileFull && 'n-mfull'].filter(Boolean).join(' ');
          const mlabel = col.mobileLabel ?? col.label;
          return `<td${cls ? ` class="${cls}"` : ''}${present(mlabel) ? ` data-label="${attrText(mlabel)}"` : ''}>${c(cell)}</td>`;
        })
        .join('');
      const cls = [clickable && 'n-tr-click', hasProgress && 'n-tr-prog'].filter(Boolean).join(' ');
      return `<tr${cls ? ` class="${cls}"` : ''}${hasProgress ? ` style="--n-p:${pct(r.progress)}%"` : ''}${clickable ? ' data-n-row-action tabindex="0"' : ''}${attributes(attrs)}>${tds}</tr>`;
    })
    .join('');
  const rowsMarkup = body || `<tr class="n-tr-empty"><td colspan="${Math.max(1, columnsList.length)}">${c(emptyMessage)}</td></tr>`;
  return `<div class="n-table-wrap"><table class="n-table${responsive ? ' n-table-r' : ''}"${present(label) ? ` aria-label="${attrText(label)}"` : ''}><thead><tr>${head}</tr></thead><tbody>${rowsMarkup}</tbody></table></div>`;
}

export function board(cols, label = 'حالة الطلبات') {
  const sections = list(cols)
    .map((col) => {
      const items = list(col.items);
      const bodyMarkup = items.length ? c(items) : `<p class="n-board-empty">${c(col.emptyText ?? 'مفيش طلبات')}</p>`;
      return `<section class="n-board-col"><header class="n-board-h">${col.icon ? icon(col.icon) : ''}<h3>${c(col.title)}</h3>${countBadge(col.count ?? items.length)}</header><div class="n-board-list">${bodyMarkup}</div></section>`;
    })
    .join('');
  return `<div class="n-board" role="region" aria-label="${attrText(label)}">${sections}</div>`;
}

export function orderCard({ title, subtitle, icon: ic = 'bag', status, items, controls, attrs, fresh, progress, progressTone, progressLabel = 'الوقت' } = {}) {
  const headTag = attrs ? 'button' : 'div';
  const head = `<${headTag}${attrs ? ' type="button"' : ''} class="n-ord-h"${attributes(attrs)}>${iconTile(ic)}<span class="n-ord-t"><b>${c(title)}</b>${present(subtitle) ? `<span>${c(subtitle)}</span>` : ''}</span>${present(status) ? `<span class="n-ord-s">${c(status)}</span>` : ''}</${headTag}>`;
  const lines = list(items)
    .map((it) => `<li>${present(it.visual) ? `<span class="n-ord-vis">${c(it.visual)}</span>` : ''}<span class="n-ord-q">${c(it.quantity ?? 1)}×</span><span class="n-ord-n">${c(it.name)}</span>${present(it.detail) ? `<span class="n-ord-d">${c(it.detail)}</span>` : ''}</li>`)
    .join('');
  let bar = '';
  if (present(progress) && Number.isFinite(numberValue(progress))) {
    const p = pct(progress);
    const pt = progressTone === 'bad' || progressTone === 'warn' ? ` n-t-${progressTone}` : '';
    bar = `<div class="n-ord-p${pt}" role="progressbar" aria-label="${attrText(progressLabel)}" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${p}"><i style="width:${p}%"></i></div>`;
  }
  return `<article class="n-ord${fresh ? ' n-fresh' : ''}">${head}${lines ? `<ul class="n-ord-items">${lines}</ul>` : ''}${bar}${present(controls) ? `<div class="n-ord-c">${c(controls)}</div>` : ''}</article>`;
}

export function tileGrid(items, { cols = 3, row: asRow, singleMobile, price } = {}) {
  const n = clamp(Math.round(finite(cols, 3)) || 3, 1, 6);
  return `<div class="n-tiles n-tiles-${n}${asRow ? ' n-tiles-row' : ''}${singleMobile ? ' n-tiles-single' : ''}${price ? ' n-tiles-price' : ''}">${c(items)}</div>`;
}

export function tile(title, detail, { icon: ic, visual, attrs, selected } = {}) {
  const tagName = attrs ? 'button' : 'div';
  const pressed = attrs && selected !== undefined && selected !== null ? ` aria-pressed="${!!selected}"` : '';
  const lead = present(visual) ? `<span class="n-tile-v">${c(visual)}</span>` : ic ? iconTile(ic) : '';
  return `<${tagName}${attrs ? ' type="button"' : ''} class="n-tile${selected ? ' n-on' : ''}"${pressed}${attributes(attrs)}>${lead}<b class="n-tile-t">${c(title)}</b>${present(detail) ? `<span class="n-tile-d">${c(detail)}</span>` : ''}</${tagName}>`;
}

export function timeline(items) {
  const lis = list(items)
    .map((it) => `<li class="n-tl-i${toneClass(it.tone)}"><span class="n-tl-m">${present(it.marker) ? c(it.marker) : icon(it.icon || 'clock')}</span><div class="n-tl-b"><b>${c(it.title)}</b>${present(it.detail) ? `<span>${c(it.detail)}</span>` : ''}</div>${present(it.end) ? `<span class="n-tl-e">${c(it.end)}</span>` : ''}</li>`)
    .join('');
  return `<ol class="n-tl">${lis}</ol>`;
}

export function steps(items, current) {
  const cur = current === undefined || current === null ? -1 : Math.floor(finite(current, -1));
  const lis = list(items)
    .map((it, i) => {
      const state = cur < 0 ? '' : i < cur ? ' n-done' : i === cur ? ' n-cur' : '';
      return `<li class="n-step${state}"${i === cur ? ' aria-current="step"' : ''}><span class="n-step-n">${i < cur ? icon('check', 16) : i + 1}</span><div><b>${c(it.title)}</b>${present(it.detail) ? `<span>${c(it.detail)}</span>` : ''}</div></li>`;
    })
    .join('');
  return `<ol class="n-steps">${lis}</ol>`;
}

export function calendar(items, { label, timeline: asTimeline } = {}) {
  const days = list(items)
    .map((it) => {
      const s = it.status === 'down' || it.status === 'warn' ? ` n-${it.status}` : '';
      return `<span class="n-cal-d${s}" role="listitem">${c(it.label)}</span>`;
    })
    .join('');
  return `<div class="n-cal${asTimeline ? ' n-cal-tl' : ''}" role="list"${present(label) ? ` aria-label="${attrText(label)}"` : ''}>${days}</div>`;
}

export function gantt(rows, hours, { now, label = 'الحجوزات' } = {}) {
  const hourCells = list(hours).map((h) => `<span>${c(h)}</span>`).join('');
  const nowMark = present(now) && Number.isFinite(numberValue(now)) ? `<i class="n-gantt-now" style="inset-inline-start:${pct(now)}%"></i>` : '';
  const lines = list(rows)
    .map((r) => {
      const bookings = list(r.bookings)
        .map((b) => {
          const start = pct(b.start);
          const width = Math.min(pct(b.width), 100 - start);
          const tagName = b.attrs ? 'button' : 'span';
          return `<${tagName}${b.attrs ? ' type="button"' : ''} class="n-gantt-b${b.accent ? ' n-ac' : ''}" style="inset-inline-start:${start}%;width:${width}%"${attributes(b.attrs)}><span>${c(b.label)}</span></${tagName}>`;
        })
        .join('');
      return `<div class="n-gantt-row"><b class="n-gantt-l">${c(r.label)}</b><div class="n-gantt-track">${bookings}${nowMark}</div></div>`;
    })
    .join('');
  return `<div class="n-gantt" role="group" aria-label="${attrText(label)}"><div class="n-gantt-row n-gantt-hours"><span class="n-gantt-l"></span><div class="n-gantt-track">${hourCells}</div></div>${lines}</div>`;
}

export function meter(value, { label = 'التقدّم', tone } = {}) {
  const v = pct(value);
  const t = ['ok', 'bad', 'a', 'b2'].includes(tone) ? ` n-meter-${tone}` : '';
  return `<div class="n-meter${t}" role="progressbar" aria-label="${attrText(label)}" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${v}"><i style="width:${v}%"></i></div>`;
}

export function networkPath(nodes) {
  const lis = list(nodes)
    .map((n) => {
      const s = n.status === 'bad' || n.status === 'idle' ? ` n-${n.status}` : '';
      const tagName = n.attrs ? 'button' : 'span';
      return `<li class="n-net-n${s}${n.cut ? ' n-cut' : ''}"><${tagName}${n.attrs ? ' type="button"' : ''} class="n-net-b"${attributes(n.attrs)}>${iconTile(n.icon || 'info', n.status === 'bad' ? 'bad' : n.status === 'idle' ? 'ink' : 'ok')}<b>${c(n.label)}</b>${present(n.detail) ? `<span>${c(n.detail)}</span>` : ''}</${tagName}></li>`;
    })
    .join('');
  return `<ol class="n-net">${lis}</ol>`;
}

// ---------------------------------------------------------------------------------------
// Charts

export function barHeights(values) {
  const nums = values.map((v) => Math.max(0, finite(v)));
  const largest = Math.max(0, ...nums) || 1;
  return nums.map((v) => Math.round((v / largest) * 125));
}

export function bars(items, { selected, label } = {}) {
  const all = list(items);
  const heights = barHeights(all.map((it) => it.value));
  const cols = all
    .map((it, i) => `<div class="n-bar${i === selected ? ' n-on' : ''}"><span class="n-bar-v">${esc(formatNumber(it.value))}</span><i style="height:${heights[i]}px"></i><span class="n-bar-l">${c(it.label)}</span></div>`)
    .join('');
  const name = all.map((it) => `${attrText(it.label)} ${esc(formatNumber(it.value))}`).join('، ');
  return `<div class="n-bars" role="img" aria-label="${present(label) ? `${attrText(label)}: ` : ''}${name}">${cols}</div>`;
}

export function rank(items) {
  const all = list(items);
  const largest = Math.max(0, ...all.map((it) => Math.max(0, finite(it.value)))) || 1;
  const lis = all
    .map((it, i) => {
      const w = pct((Math.max(0, finite(it.value)) / largest) * 100);
      return `<li class="n-rank-i${i === 0 ? ' n-ac' : ''}"><span class="n-rank-n">${i + 1}</span><span class="n-rank-l">${c(it.label)}</span><span class="n-rank-v">${c(present(it.display) ? it.display : formatNumber(it.value))}</span><span class="n-rank-m"><i style="width:${w}%"></i></span></li>`;
    })
    .join('');
  return `<ol class="n-rank">${lis}</ol>`;
}

const CW = 600;
const CH = 200;
const CPAD = 10;

// The geometry of a line chart, separate from its markup so that it can be checked in Node.
export function chartGeometry(values, comparison = []) {
  const main = list(values).map((v) => finite(v));
  const comp = list(comparison).map((v) => finite(v));
  const n = Math.max(main.length, comp.length);
  const all = [...main, ...comp];
  const lo = Math.min(0, ...all);
  const hi = Math.max(0, ...all);
  const span = hi - lo || 1;
  const top = hi + span * 0.12;
  const bottom = lo < 0 ? lo - span * 0.12 : lo;
  const range = top - bottom;
  // First value on the right edge, the last on the left; a lone point sits on the right edge.
  const x = (i) => (n <= 1 ? CW - CPAD : CW - CPAD - (i * (CW - 2 * CPAD)) / (n - 1));
  const y = (v) => CPAD + ((top - v) / range) * (CH - 2 * CPAD);
  return { n, top, bottom, main: main.map((v, i) => [x(i), y(v)]), comp: comp.map((v, i) => [x(i), y(v)]), zero: y(0) };
}

const fmtPt = ([px, py]) => `${Math.round(px * 10) / 10} ${Math.round(py * 10) / 10}`;

export function chart(values, { labels, axis, comparison, label = 'رسم بياني', comparisonLabel, unit = 'ج', height = 170 } = {}) {
  const main = list(values);
  const comp = list(comparison);
  if (!main.length && !comp.length) return empty('مفيش بيانات للرسم البياني', '', { icon: 'chart' });
  const h = clamp(Math.round(finite(height, 170)) || 170, 40, 800);
  const g = chartGeometry(main, comp);
  const labelsList = list(labels);
  let line = '';
  let area = '';
  if (g.main.length === 1) {
    // A single figure still draws: a level line across the chart at its height.
    const [, py] = g.main[0];
    line = `M${CPAD} ${Math.round(py * 10) / 10}L${CW - CPAD} ${Math.round(py * 10) / 10}`;
    area = `${line}L${CW - CPAD} ${g.zero}L${CPAD} ${g.zero}Z`;
  } else if (g.main.length > 1) {
    line = 'M' + g.main.map(fmtPt).join('L');
    area = `${line}L${fmtPt([g.main.at(-1)[0], g.zero])}L${fmtPt([g.main[0][0], g.zero])}Z`;
  }
  let compLine = '';
  if (g.comp.length === 1) compLine = `M${CPAD} ${Math.round(g.comp[0][1] * 10) / 10}L${CW - CPAD} ${Math.round(g.comp[0][1] * 10) / 10}`;
  else if (g.comp.length > 1) compLine = 'M' + g.comp.map(fmtPt).join('L');

  const unitText = present(unit) ? ` ${unit}` : '';
  const readings = [];
  for (let i = 0; i < g.n; i++) {
    const parts = [];
    if (present(labelsList[i])) parts.push(String(labelsList[i]));
    if (i < main.length) parts.push(`${formatNumber(main[i])}${unitText}`);
    if (i < comp.length) parts.push(`${present(comparisonLabel) ? `${comparisonLabel} ` : ''}${formatNumber(comp[i])}${unitText}`);
    readings.push(parts.join('، '));
  }
  const xs = (g.main.length >= g.comp.length ? g.main : g.comp).map(([px]) => px / CW);
  const points = readings.map((r, i) => `<li data-x="${Math.round(xs[i] * 10000) / 10000}" data-y="${Math.round(((g.main[i] || g.comp[i])[1] / CH) * 10000) / 10000}">${esc(r)}</li>`).join('');
  const axisLabels = present(axis) ? list(axis) : labelsList.length ? [...new Set([labelsList[0], labelsList[Math.floor((labelsList.length - 1) / 2)], labelsList.at(-1)])] : [];
  const last = g.main.length ? g.main.at(-1) : g.comp.at(-1);
  const marker = last ? `<span class="n-chart-dot" style="left:${Math.round((last[0] / CW) * 10000) / 100}%;top:${Math.round((last[1] / CH) * 10000) / 100}%"></span>` : '';
  const name = `${attrText(label)}: ${readings.map(esc).join('؛ ')}`;
  return `<figure class="n-chart" data-n-chart tabindex="0" role="img" aria-label="${name}"><span class="n-chart-top">${esc(formatNumber(Math.abs(g.top) >= 10 ? Math.round(g.top) : g.top))}</span><div class="n-chart-plot" style="height:${h}px"><svg viewBox="0 0 ${CW} ${CH}" preserveAspectRatio="none" aria-hidden="true" focusable="false">${area ? `<path class="n-chart-area" d="${area}"/>` : ''}${compLine ? `<path class="n-chart-cmp" d="${compLine}" vector-effect="non-scaling-stroke"/>` : ''}${line ? `<path class="n-chart-line" d="${line}" vector-effect="non-scaling-stroke"/>` : ''}</svg>${marker}<span class="n-chart-x" hidden></span><span class="n-chart-hl" hidden></span></div>${axisLabels.length ? `<div class="n-chart-axis">${axisLabels.map((a) => `<span>${c(a)}</span>`).join('')}</div>` : ''}<div class="n-chart-read" aria-live="polite"></div><ol class="n-chart-pts" hidden>${points}</ol></figure>`;
}

// ---------------------------------------------------------------------------------------
// Menu catalogue

// Item pictures: absolute http(s) and blob addresses, or a relative path. A relative path
// never carries a scheme, so "javascript:" and "data:" addresses are refused outright.
export function safeImageUrl(value) {
  if (typeof value !== 'string') return '';
  const url = value.trim();
  if (!url) return '';
  if (/^(?:https?:\/\/[^\s\\]+|blob:[^\s\\]+)$/i.test(url) && !/[\u0000-\u001f\u007f]/.test(url)) return url;
  if (/[\s\\\u0000-\u001f\u007f]/.test(url) || url.startsWith('//')) return '';
  if (/^[a-z][a-z0-9+.-]*:/i.test(url)) return '';
  return url;
}

const FOOD = {
  pizza: '<path d="M32 56 10 16c14-7 30-7 44 0z" fill="#f6b44b"/><path d="M10 16c14-7 30-7 44 0l-3 6c-12-6-26-6-38 0z" fill="#d9822b"/><circle cx="27" cy="26" r="4" fill="#d9432b"/><circle cx="37" cy="33" r="4" fill="#d9432b"/><circle cx="31" cy="43" r="3.5" fill="#d9432b"/><circle cx="38" cy="22" r="2" fill="#4d9a3a"/>',
  burger: '<path d="M12 30c0-10 9-16 20-16s20 6 20 16z" fill="#e9a03b"/><rect x="10" y="33" width="44" height="5" rx="2.5" fill="#4d9a3a"/><rect x="11" y="38" width="42" height="7" rx="3" fill="#7a3e22"/><rect x="10" y="45" width="44" height="4" rx="2" fill="#f2c744"/><path d="M12 49h40c0 5-4 8-9 8H21c-5 0-9-3-9-8z" fill="#e9a03b"/><circle cx="26" cy="21" r="1" fill="#fff6dc"/><circle cx="34" cy="19" r="1" fill="#fff6dc"/><circle cx="40" cy="23" r="1" fill="#fff6dc"/>',
  wrap: '<path d="M18 12h22l10 40H26z" fill="#f0d49b"/><path d="M22 16h16l6 26H28z" fill="#6cae4e"/><path d="M26 20h10l3 14h-9z" fill="#d9532b"/><path d="M18 12 26 52h24l-4 6H22z" fill="#e3bd74"/>',
  coffee: '<path d="M14 24h30v16a12 12 0 0 1-12 12h-6a12 12 0 0 1-12-12z" fill="#8a5a3c"/><path d="M44 28h4a6 6 0 0 1 0 12h-4" fill="none" stroke="#8a5a3c" stroke-width="4"/><ellipse cx="29" cy="24" rx="15" ry="3.5" fill="#c89f7b"/><path d="M24 8c-3 4 3 6 0 10M33 8c-3 4 3 6 0 10" stroke="#b9a89a" stroke-width="2.5" fill="none" stroke-linecap="round"/><rect x="10" y="54" width="40" height="3" rx="1.5" fill="#c8b4a4"/>',
  cola: '<path d="M20 14h24l-3 42a3 3 0 0 1-3 3H26a3 3 0 0 1-3-3z" fill="#c8322b"/><rect x="18" y="10" width="28" height="6" rx="2" fill="#e8e2dc"/><path d="M36 4l-3 12" stroke="#3d3d3d" stroke-width="2.5" stroke-linecap="round"/><path d="M22 30h20l-1 10H23z" fill="#fff" opacity=".85"/>',
  juice: '<path d="M18 18h28l-4 38a3 3 0 0 1-3 3H25a3 3 0 0 1-3-3z" fill="#f59b1c"/><path d="M18 18h28l-1 8H19z" fill="#fbc36b"/><circle cx="44" cy="16" r="7" fill="#f7c948"/><circle cx="44" cy="16" r="4" fill="#fbe39a"/><path d="M30 4l4 14" stroke="#3d9a5a" stroke-width="2.5" stroke-linecap="round"/>',
  fries: '<path d="M22 10l3 22M28 8l2 24M34 9l1 23M40 11l-1 21M46 14l-3 18M18 14l5 18" stroke="#f2c744" stroke-width="5" stroke-linecap="round"/><path d="M14 28h36l-5 28a3 3 0 0 1-3 3H22a3 3 0 0 1-3-3z" fill="#d9432b"/><path d="M24 40a8 6 0 0 0 16 0" fill="none" stroke="#fff" stroke-width="2.5"/>',
  salad: '<path d="M8 32h48a24 20 0 0 1-48 0z" fill="#e8e2dc"/><circle cx="22" cy="28" r="8" fill="#5cae4a"/><circle cx="34" cy="25" r="9" fill="#7cc35a"/><circle cx="45" cy="29" r="7" fill="#4d9a3a"/><circle cx="28" cy="30" r="3.5" fill="#d9432b"/><circle cx="40" cy="31" r="3" fill="#f2c744"/><path d="M8 32h48" stroke="#c8b4a4" stroke-width="2"/>',
  pasta: '<path d="M8 34h48a24 20 0 0 1-48 0z" fill="#e8e2dc"/><path d="M14 33c4-10 12-14 18-14s14 4 18 14" fill="#f2c744"/><path d="M18 32c3-6 8-9 14-9s11 3 14 9M22 32c2-4 6-6 10-6s8 2 10 6" fill="none" stroke="#e3a92b" stroke-width="2"/><circle cx="30" cy="24" r="4" fill="#d9432b"/><circle cx="38" cy="27" r="3" fill="#d9432b"/><path d="M44 8 34 26M50 10 38 27" stroke="#a58a74" stroke-width="2.5" stroke-linecap="round"/>',
};

export const FOOD_KINDS = Object.freeze(Object.keys(FOOD));

export function foodDrawing(kind) {
  const k = Object.prototype.hasOwnProperty.call(FOOD, kind) ? kind : 'pasta';
  return `<svg class="n-food" viewBox="0 0 64 64" aria-hidden="true" focusable="false">${FOOD[k]}</svg>`;
}

export function menuItem({ name, description, price, image, kind, available = true, tag: label, attrs, controls } = {}) {
  const src = safeImageUrl(image);
  const picture = src ? `<img class="n-mi-img" src="${esc(src)}" alt="" loading="lazy" decoding="async">` : foodDrawing(kind);
  const tagName = attrs ? 'button' : 'div';
  const priceText = present(price) ? (typeof price === 'number' || Number.isFinite(numberValue(price)) ? formatNumber(price) + ' ج' : price) : '';
  return `<article class="n-menu-item${available === false ? ' n-off' : ''}"><${tagName}${attrs ? ' type="button"' : ''} class="n-menu-item-b"${attributes(attrs)}><span class="n-menu-pic">${picture}</span><span class="n-menu-t"><b>${c(name)}</b>${present(description) ? `<span>${c(description)}</span>` : ''}</span>${present(priceText) ? `<span class="n-menu-price">${c(priceText)}</span>` : ''}${present(label) ? `<span class="n-tag n-t-ac">${c(label)}</span>` : ''}</${tagName}>${present(controls) ? `<div class="n-menu-c">${c(controls)}</div>` : ''}</article>`;
}

export function menuItems(items) {
  return `<div class="n-menu-items">${c(items)}</div>`;
}

export function category({ title, count, icon: ic, attrs, current } = {}) {
  const tagName = attrs ? 'button' : 'span';
  return `<${tagName}${attrs ? ' type="button"' : ''} class="n-catg${current ? ' n-on' : ''}"${current ? ' aria-current="true"' : ''}${attributes(attrs)}>${ic ? icon(ic, 18) : ''}<span>${c(title)}</span>${countBadge(count)}</${tagName}>`;
}

// ---------------------------------------------------------------------------------------
// Tickets and till

// A sold-out ticket stays a live button (marked `n-out`): pressing it, by pointer or key,
// is how the seller learns what to do about the stock. Only `disabled` disables.
export function ticket({ value, unit, detail, price, stock, level, selected, disabled, low, soldOut, shortcut, attrs } = {}) {
  const cls = `n-tk${selected ? ' n-on' : ''}${low ? ' n-low' : ''}${soldOut ? ' n-out' : ''}`;
  const gauge = present(level) ? `<span class="n-tk-lv"><i style="width:${pct(level)}%"></i></span>` : '';
  return `<button type="button" class="${cls}" aria-pressed="${!!selected}"${disabled ? ' disabled' : ''}${attributes(attrs)}>${present(shortcut) ? `<kbd class="n-tk-k">${c(shortcut)}</kbd>` : ''}<span class="n-tk-v"><b>${c(value)}</b>${present(unit) ? `<span>${c(unit)}</span>` : ''}</span>${present(detail) ? `<span class="n-tk-d">${c(detail)}</span>` : ''}<span class="n-tk-f">${present(price) ? `<span class="n-tk-p">${c(price)}</span>` : ''}${present(stock) ? `<span class="n-tk-s">${c(stock)}</span>` : ''}</span>${gauge}</button>`;
}

export function tickets(items) {
  return `<div class="n-tks">${c(items)}</div>`;
}

export function miniTicket(value, unit, price, { accent } = {}) {
  return `<span class="n-mtk${accent ? ' n-ac' : ''}"><b>${c(value)}</b>${present(unit) ? `<span>${c(unit)}</span>` : ''}${present(price) ? `<em>${c(price)}</em>` : ''}</span>`;
}

export function bigTicket({ venue, value, unit, description, price, currency = 'جنيه', qr } = {}) {
  return `<div class="n-btk"><div class="n-btk-h"><span>${c(venue)}</span>${icon('wifi', 18)}</div><div class="n-btk-v"><b>${c(value)}</b>${present(unit) ? `<span>${c(unit)}</span>` : ''}</div>${present(description) ? `<p class="n-btk-d">${c(description)}</p>` : ''}<div class="n-btk-f">${present(price) ? `<span class="n-btk-p"><b>${c(price)}</b> ${c(currency)}</span>` : ''}${present(qr) ? `<span class="n-btk-qr">${c(qr)}</span>` : ''}</div></div>`;
}

export function voucher({ title, code, description, network, qr, issued } = {}) {
  return `<div class="n-vch${issued ? ' n-issued' : ''}">${present(qr) ? `<div class="n-vch-qr">${c(qr)}</div>` : ''}<div class="n-vch-b"><b class="n-vch-t">${c(title)}</b><code class="n-vch-c" dir="ltr">${c(code)}</code>${present(description) ? `<span class="n-vch-d">${c(description)}</span>` : ''}${present(network) ? `<span class="n-vch-n">الواي فاي <bdi>${c(network)}</bdi></span>` : ''}</div></div>`;
}

export function registerTill({ title, subtitle, visual, body, total, unit = 'جنيه', controls } = {}) {
  return `<section class="n-till"><header class="n-till-h">${present(visual) ? `<span class="n-till-v">${c(visual)}</span>` : ''}<div><h2>${c(title)}</h2>${present(subtitle) ? `<p>${c(subtitle)}</p>` : ''}</div></header>${present(body) ? `<div class="n-till-b">${c(body)}</div>` : ''}<div class="n-till-t"><span>المطلوب</span><b>${c(total)} <small>${c(unit)}</small></b></div>${present(controls) ? `<div class="n-till-c">${c(controls)}</div>` : ''}</section>`;
}

export function changeDue(label, value, { negative } = {}) {
  return `<div class="n-change${negative ? ' n-neg' : ''}"><span>${c(label)}</span><b>${c(value)}</b></div>`;
}

export function shelfCells(count, max = 150) {
  const m = finite(max, 150) > 0 ? finite(max, 150) : 150;
  const n = Math.max(0, finite(count));
  return Math.min(9, Math.ceil((n / m) * 9));
}

export function stockShelf(items) {
  const buttons = list(items)
    .map((it) => {
      const count = Math.max(0, finite(it.count));
      const filled = shelfCells(count, it.max ?? 150);
      const state = count === 0 ? ' n-out' : it.low || count < 20 ? ' n-low' : '';
      const cells = Array.from({ length: 9 }, (_, i) => `<i${i < filled ? ' class="n-f"' : ''}></i>`).join('');
      const tagName = it.attrs ? 'button' : 'div';
      return `<${tagName}${it.attrs ? ' type="button"' : ''} class="n-shelf-i${state}"${attributes(it.attrs)}><b>${c(it.title)}</b><span class="n-shelf-g" aria-hidden="true">${cells}</span><span class="n-shelf-d">${c(present(it.detail) ? it.detail : formatNumber(count))}</span></${tagName}>`;
    })
    .join('');
  return `<div class="n-shelf">${buttons}</div>`;
}

// ---------------------------------------------------------------------------------------
// Venue units

const ROOM_STATES = new Set(['free', 'busy', 'call']);

export function room({ label, status, detail, time, icon: ic, attrs, badge } = {}) {
  const s = ROOM_STATES.has(status) ? status : 'free';
  const tagName = attrs ? 'button' : 'div';
  return `<${tagName}${attrs ? ' type="button"' : ''} class="n-room n-room-${s}"${attributes(attrs)}><span class="n-room-h">${icon(ic || 'door', 18)}<b>${c(label)}</b>${present(badge) ? `<span class="n-room-bd">${c(badge)}</span>` : ''}</span>${present(detail) ? `<span class="n-room-d">${c(detail)}</span>` : ''}${present(time) ? `<span class="n-room-tm">${c(time)}</span>` : ''}</${tagName}>`;
}

export function roomGrid(items) {
  return `<div class="n-rooms">${c(items)}</div>`;
}

export function floorPlan(floors) {
  return `<div class="n-floors">${list(floors)
    .map((f) => `<section class="n-floor"><h3 class="n-floor-t">${c(f.title)}</h3><div class="n-rooms">${c(f.rooms)}</div></section>`)
    .join('')}</div>`;
}

export function floorLegend(items = [{ status: 'free', label: 'فاضي' }, { status: 'busy', label: 'مشغول' }, { status: 'call', label: 'نداء' }]) {
  return `<ul class="n-legend">${list(items)
    .map((it) => `<li class="n-room-${ROOM_STATES.has(it.status) ? it.status : 'free'}"><span class="n-legend-d" aria-hidden="true"></span>${c(it.label)}</li>`)
    .join('')}</ul>`;
}

// ---------------------------------------------------------------------------------------
// Offers, loyalty, hours

export function coupon({ code, title, detail, value, expires, active = true, attrs } = {}) {
  return `<div class="n-coupon${active ? '' : ' n-off'}"${attributes(attrs)}><div class="n-coupon-v">${c(value)}</div><div class="n-coupon-b"><b>${c(title)}</b>${present(detail) ? `<span>${c(detail)}</span>` : ''}${present(code) ? `<code dir="ltr">${c(code)}</code>` : ''}${present(expires) ? `<small>${c(expires)}</small>` : ''}</div></div>`;
}

export function coupons(items) {
  return `<div class="n-coupons">${c(items)}</div>`;
}

export function loyaltyCard({ title, stamps = 0, total = 10, reward } = {}) {
  const t = clamp(Math.round(finite(total, 10)) || 10, 1, 20);
  const s = clamp(Math.round(finite(stamps)), 0, t);
  const cells = Array.from({ length: t }, (_, i) => `<i${i < s ? ' class="n-f"' : ''}>${i < s ? icon('cup', 16) : ''}</i>`).join('');
  return `<div class="n-loyal"><div class="n-loyal-h"><b>${c(title)}</b><span>${s}/${t}</span></div><div class="n-loyal-g" role="img" aria-label="${s} من ${t}">${cells}</div>${present(reward) ? `<p>${c(reward)}</p>` : ''}</div>`;
}

export function weekOverview(days) {
  return `<ul class="n-week">${list(days)
    .map((d) => `<li class="${d.closed ? 'n-off' : ''}${d.today ? ' n-today' : ''}"><b>${c(d.label)}</b><span>${d.closed ? 'مقفول' : `${c(d.open)} – ${c(d.close)}`}</span></li>`)
    .join('')}</ul>`;
}

// ---------------------------------------------------------------------------------------
// Staff, receipts, previews

export function staffBadge({ venue, name, role, code, caption = 'كود الواي فاي', inactive, icon: ic = 'wifi', attrs } = {}) {
  const tagName = attrs ? 'button' : 'div';
  return `<${tagName}${attrs ? ' type="button"' : ''} class="n-badge${inactive ? ' n-off' : ''}"${attributes(attrs)}><span class="n-badge-h">${icon(ic, 18)}<span>${c(venue)}</span></span><span class="n-badge-b">${avatar(name)}<span class="n-badge-n"><b>${c(name)}</b>${present(role) ? `<span>${c(role)}</span>` : ''}</span></span><span class="n-badge-c"><small>${c(caption)}</small><code dir="ltr">${c(code)}</code></span></${tagName}>`;
}

export function badges(items) {
  return `<div class="n-badges">${c(items)}</div>`;
}

export function receipt({ venue, subtitle, items, total, totalLabel = 'الإجمالي', qr } = {}) {
  const lines = list(items)
    .map((it) => {
      const [l, v] = Array.isArray(it) ? it : [it?.label, it?.value];
      return `<div class="n-rc-row"><span>${c(l)}</span><b>${c(v)}</b></div>`;
    })
    .join('');
  return `<div class="n-rc"><div class="n-rc-h"><b>${c(venue)}</b>${present(subtitle) ? `<span>${c(subtitle)}</span>` : ''}</div><div class="n-rc-b">${lines}</div>${present(total) ? `<div class="n-rc-row n-rc-tot"><span>${c(totalLabel)}</span><b>${c(total)}</b></div>` : ''}${present(qr) ? `<div class="n-rc-qr">${c(qr)}</div>` : ''}</div>`;
}

const HEX = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;
export const hexColor = (v, fallback) => (typeof v === 'string' && HEX.test(v.trim()) ? v.trim() : fallback);

function previewStyle({ background, accent, foreground } = {}) {
  return `--n-pv-bg:${hexColor(background, '#1a232c')};--n-pv-ac:${hexColor(accent, '#ff7a1a')};--n-pv-fg:${hexColor(foreground, '#1c0d00')}`;
}

const variantOf = (v) => (['modern', 'classic', 'portal'].includes(v) ? v : 'modern');

export function phonePreview(body, { variant, template, ...colors } = {}) {
  const tpl = String(template) === '2' ? 2 : 1;
  return `<div class="n-phone n-pv-${variantOf(variant)} n-pv-t${tpl}" style="${previewStyle(colors)}"><div class="n-phone-s"><span class="n-phone-notch"></span><div class="n-phone-b">${c(body)}</div></div></div>`;
}

export function wifiPreview({ title, subtitle, network, button: buttonLabel = 'دخول', variant, template, ...colors } = {}) {
  return phonePreview(
    raw(`<div class="n-wifi-pv">${icon('wifi', 34)}<b>${c(title)}</b>${present(subtitle) ? `<span>${c(subtitle)}</span>` : ''}${present(network) ? `<small dir="auto">${c(network)}</small>` : ''}<span class="n-wifi-in"></span><span class="n-wifi-in"></span><span class="n-wifi-btn">${c(buttonLabel)}</span></div>`),
    { variant, template, ...colors },
  );
}

export function stage(body, { variant, template, ...colors } = {}) {
  return `<div class="n-stage n-pv-${variantOf(variant)}" style="${previewStyle(colors)}">${c(body)}</div>`;
}

export function messagePreview({ name, subtitle, messages } = {}) {
  const bubbles = list(messages)
    .map((m) => `<div class="n-msg${m.outgoing ? ' n-msg-out' : ''}"><p>${c(m.text)}</p>${present(m.time) ? `<small>${c(m.time)}</small>` : ''}</div>`)
    .join('');
  return `<div class="n-chatpv"><div class="n-chatpv-h">${avatar(name, 'sm')}<div><b>${c(name)}</b>${present(subtitle) ? `<span>${c(subtitle)}</span>` : ''}</div></div><div class="n-chatpv-b">${bubbles}</div></div>`;
}

// ---------------------------------------------------------------------------------------
// Commands, wallet, plans, reviews, permissions

export function commandTile({ title, detail, icon: ic = 'bolt', tone, attrs, disabled } = {}) {
  const tagName = attrs ? 'button' : 'div';
  return `<${tagName}${attrs ? ' type="button"' : ''} class="n-cmd${toneClass(tone)}"${disabled && attrs ? ' disabled' : ''}${attributes(attrs)}>${iconTile(ic, tone)}<b>${c(title)}</b>${present(detail) ? `<span>${c(detail)}</span>` : ''}</${tagName}>`;
}

export function commandGrid(items) {
  return `<div class="n-cmds">${c(items)}</div>`;
}

export function commandBox(text, { label } = {}) {
  return `<div class="n-cmdbox">${present(label) ? `<span class="n-cmdbox-l">${c(label)}</span>` : ''}<pre dir="ltr"><code>${c(text)}</code></pre></div>`;
}

export function wallet({ label, value, unit, detail, brand, controls } = {}) {
  return `<div class="n-wallet"><div class="n-wallet-h"><span>${c(label)}</span>${present(brand) ? `<b class="n-wallet-brand">${c(brand)}</b>` : icon('wallet')}</div><div class="n-wallet-v"><b>${c(value)}</b>${present(unit) ? `<span>${c(unit)}</span>` : ''}</div>${present(detail) ? `<p>${c(detail)}</p>` : ''}${present(controls) ? `<div class="n-actions">${c(controls)}</div>` : ''}</div>`;
}

export function plans(items) {
  return `<div class="n-plans">${list(items)
    .map((p) => `<div class="n-plan${p.current ? ' n-on' : ''}"><div class="n-plan-h"><b>${c(p.title)}</b>${present(p.status) ? c(p.status) : ''}</div>${present(p.price) ? `<div class="n-plan-p">${c(p.price)}</div>` : ''}<ul>${list(p.features)
      .map((f) => `<li>${icon('check', 16)}<span>${c(f)}</span></li>`)
      .join('')}</ul>${present(p.controls) ? `<div class="n-actions">${c(p.controls)}</div>` : ''}</div>`)
    .join('')}</div>`;
}

export function stars(rating) {
  const r = clamp(Math.round(finite(rating)), 0, 5);
  const cells = Array.from({ length: 5 }, (_, i) => `<span class="${i < r ? 'n-f' : ''}">${icon('star', 16)}</span>`).join('');
  return `<span class="n-stars" role="img" aria-label="${r} من 5">${cells}</span>`;
}

export function quote({ name, detail, message, rating, attrs } = {}) {
  return `<figure class="n-quote"${attributes(attrs)}><figcaption>${avatar(name, 'sm')}<span><b>${c(name)}</b>${present(detail) ? `<small>${c(detail)}</small>` : ''}</span>${present(rating) ? stars(rating) : ''}</figcaption>${present(message) ? `<blockquote>${c(message)}</blockquote>` : ''}</figure>`;
}

export function permissionMatrix(columnTitles, rows, label = 'الصلاحيات') {
  const cols = list(columnTitles);
  const head = `<tr><th scope="col"></th>${cols.map((t) => `<th scope="col">${c(t)}</th>`).join('')}</tr>`;
  const body = list(rows)
    .map((r) => {
      const title = isRaw(r.title) ? c(r.title) : String(r.title ?? '');
      const cells = cols
        .map((col, i) => {
          const p = list(r.permissions)[i] || {};
          const name = [title, isRaw(col) ? c(col) : String(col ?? ''), p.checked ? 'مسموح' : 'مقفول'].join('، ');
          const mark = icon(p.checked ? 'check' : 'lock', 18);
          return p.attrs
            ? `<td><button type="button" class="n-perm${p.checked ? ' n-on' : ''}" aria-pressed="${!!p.checked}" aria-label="${esc(name)}"${attributes(p.attrs)}>${mark}</button></td>`
            : `<td><span class="n-perm${p.checked ? ' n-on' : ''}" role="img" aria-label="${esc(name)}">${mark}</span></td>`;
        })
        .join('');
      return `<tr><th scope="row"><b>${c(r.title)}</b>${present(r.detail) ? `<small>${c(r.detail)}</small>` : ''}</th>${cells}</tr>`;
    })
    .join('');
  return `<div class="n-table-wrap"><table class="n-table n-perms" aria-label="${attrText(label)}"><thead>${head}</thead><tbody>${body}</tbody></table></div>`;
}

export function summaryFooter(label, value) {
  return `<div class="n-sumfoot"><span>${c(label)}</span><b>${c(value)}</b></div>`;
}

export function menuList(items, { label = 'اختيارات', command } = {}) {
  const entries = list(items)
    .map((it, i) => {
      if (!it) return '';
      if (present(it.heading)) return `<div class="n-mh" role="presentation">${c(it.heading)}</div>`;
      return `<button type="button" class="n-mi${it.danger ? ' n-bad' : ''}" role="${command ? 'option' : 'menuitem'}" data-n-menu-item="${i}"${it.current ? ' aria-current="true"' : ''}${command ? ` aria-selected="${!!it.current}"` : ''}${it.disabled ? ' disabled' : ''}${attributes(it.attrs)}>${it.icon ? iconTile(it.icon, it.danger ? 'bad' : '') : ''}<span class="n-mi-b"><b>${c(it.label)}</b>${present(it.detail) ? `<span>${c(it.detail)}</span>` : ''}</span>${it.current ? `<span class="n-mi-cur">${icon('check', 18)}</span>` : ''}</button>`;
    })
    .join('');
  return `<div class="n-mlist" role="${command ? 'listbox' : 'menu'}" aria-label="${attrText(label)}">${entries}</div>`;
}

export function wizardProgress(total, completed, label = 'خطوات الإعداد') {
  const t = clamp(Math.round(finite(total)), 0, 30);
  const done = clamp(Math.round(finite(completed)), 0, t);
  const cells = Array.from({ length: t }, (_, i) => `<i${i < done ? ' class="n-f"' : ''}></i>`).join('');
  return `<div class="n-wiz" role="progressbar" aria-label="${attrText(label)}" aria-valuemin="0" aria-valuemax="${t}" aria-valuenow="${done}">${cells}</div>`;
}

export function switchButton(label, checked, { attrs, disabled } = {}) {
  return `<button type="button" class="n-switch" role="switch" aria-checked="${!!checked}"${disabled ? ' disabled' : ''}${attributes(attrs)}><span class="n-switch-l">${c(label)}</span><span class="n-switch-t" aria-hidden="true"><i></i></span></button>`;
}

export function qrStand({ title, description, qr, variant } = {}) {
  const v = variant === 'dark' ? 'dark' : 'accent';
  return `<div class="n-qrs n-qrs-${v}"><h2>${c(title)}</h2><div class="n-qrs-code">${c(qr)}</div>${present(description) ? `<p>${c(description)}</p>` : ''}</div>`;
}

// ---------------------------------------------------------------------------------------
// Behaviour of drawn components: tooltips, chart read-outs, clickable table rows, tab keys.

function showChartPoint(chart, index) {
  const points = chart.querySelectorAll('.n-chart-pts li');
  if (!points.length) return;
  const i = clamp(index, 0, points.length - 1);
  const p = points[i];
  const x = Number(p.dataset.x) * 100;
  const y = Number(p.dataset.y) * 100;
  const cross = chart.querySelector('.n-chart-x');
  const dot = chart.querySelector('.n-chart-hl');
  if (cross) {
    cross.hidden = false;
    cross.style.left = `${x}%`;
  }
  if (dot) {
    dot.hidden = false;
    dot.style.left = `${x}%`;
    dot.style.top = `${y}%`;
  }
  const read = chart.querySelector('.n-chart-read');
  if (read) read.textContent = p.textContent;
  chart.dataset.nIndex = String(i);
  chart.classList.add('n-reading');
}

function hideChartPoint(chart) {
  for (const sel of ['.n-chart-x', '.n-chart-hl']) {
    const node = chart.querySelector(sel);
    if (node) node.hidden = true;
  }
  chart.classList.remove('n-reading');
}

function nearestPoint(chart, clientX) {
  const plot = chart.querySelector('.n-chart-plot') || chart;
  const box = plot.getBoundingClientRect();
  if (!box.width) return 0;
  const fx = (clientX - box.left) / box.width;
  let best = 0;
  let bestD = Infinity;
  chart.querySelectorAll('.n-chart-pts li').forEach((li, i) => {
    const d = Math.abs(Number(li.dataset.x) - fx);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  });
  return best;
}

export function bindComponents(root, scope) {
  if (!root) return () => {};
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  const offs = [];
  const on = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    offs.push(() => target.removeEventListener(type, fn, opts));
  };
  const closestIn = (node, selector) => {
    const start = node && node.nodeType === 1 ? node : node?.parentElement;
    const hit = start?.closest?.(selector);
    return hit && root.contains(hit) ? hit : null;
  };

  let tip = null;
  let tipFor = null;
  const hideTip = () => {
    tipFor = null;
    if (tip) tip.hidden = true;
  };
  const showTip = (target) => {
    const text = target.getAttribute('data-n-tip');
    if (!text) return hideTip();
    if (!tip) {
      tip = doc.createElement('div');
      tip.className = 'n-tip';
      tip.setAttribute('role', 'tooltip');
      doc.body.appendChild(tip);
    }
    tipFor = target;
    tip.textContent = text;
    tip.hidden = false;
    const box = target.getBoundingClientRect();
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    const vw = win.innerWidth;
    let left = box.left + box.width / 2 - w / 2;
    left = Math.max(8, Math.min(left, vw - 8 - w));
    let top = box.top - 12 - h;
    if (top < 8) top = Math.min(box.bottom + 12, win.innerHeight - 8 - h);
    tip.style.left = `${Math.round(left)}px`;
    tip.style.top = `${Math.round(top)}px`;
  };

  on(root, 'pointerover', (e) => {
    const t = closestIn(e.target, '[data-n-tip]');
    if (t && t !== tipFor) showTip(t);
  });
  on(root, 'pointerout', (e) => {
    if (tipFor && !(e.relatedTarget && tipFor.contains(e.relatedTarget))) hideTip();
    const chart = closestIn(e.target, '[data-n-chart]');
    if (chart && !(e.relatedTarget && chart.contains(e.relatedTarget)) && doc.activeElement !== chart) hideChartPoint(chart);
  });
  on(root, 'pointermove', (e) => {
    const chart = closestIn(e.target, '[data-n-chart]');
    if (chart) showChartPoint(chart, nearestPoint(chart, e.clientX));
  });
  on(root, 'focusin', (e) => {
    const t = closestIn(e.target, '[data-n-tip]');
    if (t) showTip(t);
    if (e.target.matches?.('[data-n-chart]') && root.contains(e.target)) showChartPoint(e.target, 0);
  });
  on(root, 'focusout', (e) => {
    if (tipFor && e.target === tipFor) hideTip();
    if (e.target.matches?.('[data-n-chart]')) hideChartPoint(e.target);
  });

  on(root, 'keydown', (e) => {
    const target = e.target;
    if (!(target instanceof win.Element) || !root.contains(target)) return;
    if (target.matches('[data-n-chart]')) {
      const count = target.querySelectorAll('.n-chart-pts li').length;
      if (!count) return;
      const cur = Number(target.dataset.nIndex || 0);
      // Points run right to left: ArrowLeft moves to the next point, ArrowRight back.
      const next = { ArrowLeft: cur + 1, ArrowRight: cur - 1, Home: 0, End: count - 1 }[e.key];
      if (next === undefined) return;
      e.preventDefault();
      showChartPoint(target, clamp(next, 0, count - 1));
      return;
    }
    if (target.matches('tr[data-n-row-action]') && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      target.click();
      return;
    }
    if (target.matches('[role="tab"]')) {
      const listEl = target.closest('[data-n-tabs]');
      if (!listEl || !root.contains(listEl)) return;
      const tabs = Array.from(listEl.querySelectorAll('[role="tab"]')).filter((t) => !t.disabled);
      const i = tabs.indexOf(target);
      if (i < 0) return;
      const rtl = win.getComputedStyle(listEl).direction === 'rtl';
      const forward = rtl ? 'ArrowLeft' : 'ArrowRight';
      const back = rtl ? 'ArrowRight' : 'ArrowLeft';
      let j;
      if (e.key === forward) j = (i + 1) % tabs.length;
      else if (e.key === back) j = (i - 1 + tabs.length) % tabs.length;
      else if (e.key === 'Home') j = 0;
      else if (e.key === 'End') j = tabs.length - 1;
      else return;
      e.preventDefault();
      const next = tabs[j];
      for (const t of tabs) {
        t.setAttribute('aria-selected', String(t === next));
        t.tabIndex = t === next ? 0 : -1;
      }
      next.focus();
      next.click();
    }
  });

  let done = false;
  const cleanup = () => {
    if (done) return;
    done = true;
    for (const off of offs.splice(0)) off();
    tip?.remove();
    tip = null;
  };
  if (scope && typeof scope.add === 'function') {
    const remove = scope.add(cleanup);
    return () => {
      remove();
      cleanup();
    };
  }
  return cleanup;
}
