// Markup of the live board: stage and kind chips, the service requests' task rows, the
// columns of menu orders with their cards, and the state and preparation buttons shared
// with the details sheet. Builders only (escaped by the kit); pure at import.
import { raw, board, orderCard, taskRow, tag, chips, banner, empty, summary, button } from '../../ui2/components.js?v=112';
import { escapeHTML, formatNumber, formatMoney } from '../../ui2/helpers.js?v=112';
import { actionButton } from '../manage.js?v=112';
import {
  active, ageView, isFeedback, matchesStage, nextActions, orderIcon, orderKey, orderPlace, orderTitle, orderTotal,
  paymentText, PREP_PRESETS, STAGES, statusLabel, stateTone,
} from './data.js?v=112';

export { matchesStage };

const text = (v) => (v === null || v === undefined ? '' : String(v));
const trimmed = (v) => text(v).trim();

// The state buttons of an entry; all disabled while a change of it is in flight.
export function orderStatusActions(entry, { busy = false, size = 'sm' } = {}) {
  const key = orderKey(entry);
  return nextActions(entry).map((a) => (a.driver
    ? actionButton(a.label, 'order-driver', { id: key, variant: a.primary ? 'pri' : 'out', size, icon: 'truck', disabled: busy })
    : actionButton(a.label, 'order-status', { id: `${key}:${a.status}`, variant: a.primary ? 'pri' : 'out', size, disabled: busy }))).join('');
}

const prepOf = (entry) => {
  const n = Math.floor(Number(entry && entry.prep_minutes));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

// The preparation time section of an order in `new` or `preparing`.
export function preparation(entry, { busy = false } = {}) {
  if (!entry || entry.kind === 'svc' || (entry.status !== 'new' && entry.status !== 'preparing')) return '';
  const key = orderKey(entry);
  const current = prepOf(entry);
  const presets = PREP_PRESETS.map((m) => actionButton(`${m} د`, 'order-prep', {
    id: `${key}:${m}`, size: 'sm', variant: m === current ? 'pri' : 'out', disabled: busy,
    attrs: { 'aria-pressed': String(m === current) },
  })).join('');
  const now = current ? `${formatNumber(current)} دقيقة` : 'حدد الوقت اللي العميل هيشوفه';
  const other = actionButton('وقت تاني', 'order-prep-custom', { id: key, size: 'sm', variant: 'txt', icon: 'clock', disabled: busy });
  return `<section class="n-ord-prep" data-ord-prep><h3>وقت التحضير</h3><p>${escapeHTML(now)}</p><div class="n-actions">${presets}${other}</div></section>`;
}

function distinct(values) {
  const out = [];
  for (const v of values) {
    const t = trimmed(v);
    if (t && !out.includes(t)) out.push(t);
  }
  return out;
}

export function orderSubtitle(entry, venue) {
  return distinct([entry.customer_name, orderPlace(entry, venue), `#${text(entry.id)}`]).join(' · ');
}

function summaryLine(entry) {
  const end = trimmed(entry.driver_name) ? `الطيار: ${trimmed(entry.driver_name)}`
    : trimmed(entry.delivery_address) ? trimmed(entry.delivery_address) : paymentText(entry);
  return `<div class="n-ord-sum">${summary(end, formatMoney(orderTotal(entry)))}</div>`;
}

export function orderCardView(entry, { venue, now, busy } = {}) {
  const key = orderKey(entry);
  const age = ageView(entry, now);
  const items = (Array.isArray(entry.items) ? entry.items : []).filter((x) => x && typeof x === 'object')
    .map((it) => ({ quantity: formatNumber(it.qty ?? 1), name: text(it.name) }));
  const print = actionButton('', 'order-print', { id: key, size: 'sm', variant: 'txt', icon: 'print', attrs: { 'aria-label': 'اطبع', title: 'اطبع' } });
  const controls = summaryLine(entry) + orderStatusActions(entry, { busy }) + print;
  const card = orderCard({
    title: orderTitle(entry, venue),
    subtitle: orderSubtitle(entry, venue),
    icon: orderIcon(entry, venue),
    // The age tag stands in for the state while the order is active; the state stays readable beside it.
    status: raw(age.bar ? `<small class="n-ord-st">${escapeHTML(statusLabel(entry))}</small> ${tag(age.tag, age.tone)}` : tag(age.tag, age.tone)),
    items,
    controls: raw(controls),
    attrs: { 'data-n-action': 'order-open', 'data-n-id': key },
    fresh: entry.status === 'new',
    progress: age.bar ? age.bar.percent : undefined,
    progressTone: age.bar ? age.bar.tone : undefined,
    progressLabel: age.bar ? age.bar.label : undefined,
  });
  return `<div class="n-ord-wrap" data-n-key="${escapeHTML(key)}" data-ord="${escapeHTML(key)}" data-ord-status="${escapeHTML(entry.status)}">${card}</div>`;
}

// A card's markup again only when the order, its age in minutes or its busy state changed:
// each poll brings every order anew, and most of them have not moved. `cache` is a Map the
// caller keeps between draws; entries not drawn this time are let go by `settleCache`.
function cachedCard(cache, entry, options) {
  if (!cache) return orderCardView(entry, options);
  const key = orderKey(entry);
  const sig = `${JSON.stringify(entry)}|${ageView(entry, options.now).tag}|${options.busy ? 1 : 0}|${options.venue}`;
  const hit = cache.get(key);
  cache.used ||= new Set();
  cache.used.add(key);
  if (hit && hit.sig === sig) return hit.html;
  const html = orderCardView(entry, options);
  cache.set(key, { sig, html });
  return html;
}

export function settleCache(cache) {
  if (!cache || !cache.used) return;
  for (const key of cache.keys()) if (!cache.used.has(key)) cache.delete(key);
  cache.used = new Set();
}

// Task rows of service requests, each with its state buttons and the details.
export function servicesList(entries, { venue, now, busy } = {}) {
  const rows = (Array.isArray(entries) ? entries : []).map((entry) => {
    const key = orderKey(entry);
    const age = ageView(entry, now);
    const detail = distinct([entry.customer_name, orderPlace(entry, venue), `#${text(entry.id)}`]).join(' · ');
    const controls = tag(age.tag, age.tone) + orderStatusActions(entry, { busy: busy && busy.has(key) })
      + actionButton('التفاصيل', 'order-open', { id: key, size: 'sm', variant: 'txt' });
    return `<div data-n-key="${escapeHTML(key)}" data-ord="${escapeHTML(key)}" data-ord-status="${escapeHTML(entry.status)}">${taskRow(orderTitle(entry, venue), detail, {
      icon: orderIcon(entry, venue), controls: raw(controls), hot: entry.status === 'new', tone: stateTone(entry.status),
    })}</div>`;
  });
  return rows.length ? `<div class="n-stack n-ord-svc" data-ord-services>${rows.join('')}</div>` : '';
}

const COLUMNS = [
  ['new', 'جديد', 'bell'], ['preparing', 'بيتحضّر', 'fire'], ['delivering', 'جاهز / في الطريق', 'truck'],
  ['done', 'اتسلّم', 'check'], ['cancelled', 'اتلغى', 'ban'],
];

function columnsFor(stage, orders) {
  if (stage === 'all') return COLUMNS.filter(([s]) => s !== 'cancelled' || orders.some((o) => o.status === 'cancelled'));
  if (stage === 'active') return COLUMNS.slice(0, 3);
  const one = stage === 'in_progress' ? 'preparing' : stage;
  return COLUMNS.filter(([s]) => s === one);
}

function kindLabel(venue) {
  return venue === 'rest' ? 'ويتر وشيك' : 'الخدمات';
}

// The whole live view for a working list. `list` is the page's working list; feedback never
// shows here.
// A column draws this many cards at first and as many more per press of its "more" button:
// a busy evening's hundreds of orders would otherwise cost every redraw of the board.
export const COLUMN_PAGE = 12;

export function liveOrdersView(list, { stage = 'active', kind = 'all', venue, now = Date.now(), busy = new Set(), error = '', shown: limits = {}, cache = null } = {}) {
  const entries = (Array.isArray(list) ? list : []).filter((e) => !isFeedback(e));
  const hasServices = entries.some((e) => e.kind === 'svc');
  const showKinds = !(venue === 'cafe' && !hasServices);
  const kindNow = showKinds ? kind : 'all';
  const ofKind = entries.filter((e) => kindNow === 'all' || e.kind === kindNow);
  const stageChips = chips(STAGES.map(([value, label]) => ({
    value, label, count: ofKind.filter((e) => matchesStage(e, value)).length, attrs: { 'data-n-action': 'order-stage', 'data-n-id': value },
  })), stage, { label: 'المرحلة' });
  const kindChips = showKinds ? chips([['all', 'كل الأنواع'], ['menu', 'المنيو'], ['svc', kindLabel(venue)]].map(([value, label]) => ({
    value, label, attrs: { 'data-n-action': 'order-kind', 'data-n-id': value },
  })), kindNow, { label: 'النوع', outline: true }) : '';

  const shown = ofKind.filter((e) => matchesStage(e, stage));
  const services = shown.filter((e) => e.kind === 'svc');
  const orders = shown.filter((e) => e.kind === 'menu');
  const isBusy = (e) => busy.has(orderKey(e));
  let body = '';
  if (kindNow === 'svc') {
    body = services.length ? servicesList(services, { venue, now, busy }) : empty('مفيش طلبات خدمة هنا', '', { icon: 'bell' });
  } else {
    const cols = columnsFor(stage, ofKind.filter((e) => e.kind === 'menu')).map(([status, title, ic]) => {
      const inCol = orders.filter((o) => (status === 'preparing' ? o.status === 'preparing' || o.status === 'in_progress' : o.status === status));
      const sum = inCol.reduce((s, o) => s + orderTotal(o), 0);
      const count = inCol.length;
      const limit = Math.max(COLUMN_PAGE, Number(limits[status]) || 0);
      const more = count > limit
        ? `<div class="n-board-more">${button(`اعرض كمان (${formatNumber(count - limit)})`, { variant: 'txt', size: 'sm', wide: true, attrs: { 'data-n-action': 'order-more', 'data-n-id': status } })}</div>`
        : '';
      return {
        title: raw(`${escapeHTML(title)}${sum ? ` <small class="n-board-sum">${escapeHTML(formatMoney(sum))}</small>` : ''}`),
        icon: ic,
        count: status === 'new' && count > 0 ? raw(`<span class="n-t-ac n-board-hot">${formatNumber(count)}</span>`) : count,
        items: raw(inCol.slice(0, limit).map((o) => cachedCard(cache, o, { venue, now, busy: isBusy(o) })).join('') + more),
        emptyText: status === 'new' ? 'أول ما ييجي طلب هتسمع الجرس وهتلاقيه هنا' : 'مفيش طلبات في المرحلة دي',
      };
    });
    body = servicesList(services, { venue, now, busy }) + board(cols);
  }
  const failed = error ? `<div data-ord-error>${banner(raw(`${escapeHTML(error)} ${button('جرّب تاني', { variant: 'out', size: 'sm', icon: 'undo', attrs: { 'data-n-action': 'orders-retry' } })}`), { tone: 'bad', icon: 'warn' })}</div>` : '';
  return `${failed}<div class="n-ord-filters" data-ord-filters>${stageChips}${kindChips}</div><div class="n-ord-live" data-ord-live>${body}</div>`;
}

// One history row: finished and cancelled entries.
export function historyRows(list, { venue } = {}) {
  const done = (Array.isArray(list) ? list : []).filter((e) => !isFeedback(e) && !active(e) && (e.status === 'done' || e.status === 'cancelled'));
  return done.map((e) => {
    const title = e.kind === 'menu' ? `${orderTitle(e, venue)} · ${formatMoney(orderTotal(e))}` : orderTitle(e, venue);
    const who = trimmed(e.customer_name) || orderPlace(e, venue);
    const detail = distinct([`طلب ${text(e.id)}`, who, text(e.created_at)]).join(' · ');
    return { key: orderKey(e), title, detail, tag: tag(statusLabel(e), e.status === 'done' ? 'ok' : 'bad'), icon: orderIcon(e, venue) };
  });
}
