// Router telemetry: CPU, memory, clients, ping, connection stability and outages over 24
// hours, 7 or 30 days, as a view inside a page or in its own sheet.
import { api } from '../../api.js?v=112';
import { raw, section, chips, stats, card, calendar, chart, columns, tag, row, empty, banner } from '../../ui2/components.js?v=112';
import { createScope } from '../../ui2/helpers.js?v=112';
import { openSheet } from '../../ui2/sheets.js?v=112';
import { attributesFor, closeButton, sheetActions } from '../venue_tools.js?v=112';
import { detail, idPart, resource, stamp as stampText } from '../place/shared.js?v=112';
import { knownNumber, reading, readingValue, routerName } from './data.js?v=112';

export const RANGES = [
  ['24h', '24 ساعة'],
  ['7d', '7 أيام'],
  ['30d', '30 يوم'],
];
const RANGE_LABEL = Object.fromEntries(RANGES);

export const CHARTS = [
  ['cpu_pct', 'ضغط المعالج', '%'],
  ['ram_pct', 'استخدام الذاكرة', '%'],
  ['clients', 'الأجهزة المتصلة', 'جهاز'],
  ['ping_ms', 'سرعة الرد', 'م.ث'],
];

// Formatting a date is the costly part of a 720-sample draw; each day is formatted once.
const dayCache = new Map();
function stamp(value) {
  const t = value === null || value === undefined ? '' : String(value);
  const day = t.slice(0, 10);
  let label = dayCache.get(day);
  if (label === undefined) {
    label = stampText(`${day} 00:00`).split(' · ')[0] || '';
    if (dayCache.size > 400) dayCache.clear();
    dayCache.set(day, label);
  }
  if (!t) return '';
  return label && t.length >= 16 ? `${label} · ${t.slice(11, 16)}` : stampText(t);
}

const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);

export function telemetryPath(routerId, range, admin) {
  return `/${admin ? 'admin' : 'my'}/routers/${idPart(routerId)}/telemetry?range=${encodeURIComponent(range)}`;
}

export function hasTelemetry(answer) {
  if (!answer || typeof answer !== 'object') return false;
  const samples = answer.summary && typeof answer.summary === 'object' ? answer.summary.samples_count : undefined;
  return list(answer.points).length > 0 || (knownNumber(samples) && readingValue(samples) > 0) || list(answer.outages).length > 0;
}

// Stability of one sample: green from 80 %, yellow from 40 %, red below; an unknown share is
// never shown as green.
export function stability(value) {
  if (!knownNumber(value)) return 'warn';
  const n = readingValue(value);
  return n >= 80 ? 'ok' : n >= 40 ? 'warn' : 'down';
}

// More samples than this are drawn in spans: a phone's strip or chart has fewer pixels than a
// day of 2-minute samples, and every drawn sample costs the page a node and a formatted number.
export const MAX_DRAWN = 120;

function spans(items, max) {
  const size = Math.max(1, Math.ceil(items.length / max));
  if (size === 1) return items.map((it) => [it]);
  const out = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

const RANK = { down: 0, warn: 1, ok: 2 };
// Shares repeat (0 to 100), formatting them is not free.
const pctText = new Map();
function pctLabel(value) {
  if (!knownNumber(value)) return '—';
  const n = readingValue(value);
  let t = pctText.get(n);
  if (t === undefined) {
    t = `${reading(n)}%`;
    if (pctText.size > 1000) pctText.clear();
    pctText.set(n, t);
  }
  return t;
}

// One cell per sample, or per span of samples when there are many: a span shows its worst
// sample (its time, share and colour), so a drop or an unknown share is never hidden.
export function calendarItems(points, { max = MAX_DRAWN } = {}) {
  return spans(list(points), max).map((span) => {
    let worst = span[0];
    for (const p of span) if (RANK[stability(p.online_pct)] < RANK[stability(worst.online_pct)]) worst = p;
    return { label: `${stamp(worst.ts)} · ${pctLabel(worst.online_pct)}`, status: stability(worst.online_pct) };
  });
}

// One chart's data: only the points with a known reading, each labelled with its time, and
// the short labels of the first, middle and last of them on the axis. Many points are drawn
// in spans: each the highest reading of its span under the time of its first point, so a spike
// is never smoothed away.
export function chartSeries(points, key, { max = MAX_DRAWN } = {}) {
  const known = list(points).filter((p) => knownNumber(p[key]));
  const n = known.length;
  const shortLabel = (p) => (p.label === null || p.label === undefined ? '' : String(p.label));
  const axisAt = n ? [...new Set([0, Math.floor(n / 2), n - 1])] : [];
  const drawn = spans(known, max);
  return {
    values: drawn.map((span) => Math.max(...span.map((p) => readingValue(p[key])))),
    labels: drawn.map((span) => detail(stamp(span[0].ts), shortLabel(span[0]))),
    axis: axisAt.map((i) => shortLabel(known[i])),
  };
}

export function outageRow(outage) {
  const ongoing = outage.ongoing === true;
  const when = detail(stamp(outage.started_at), outage.ended_at ? `لحد ${stamp(outage.ended_at)}` : '');
  const minutes = knownNumber(outage.duration_min) ? tag(`${reading(outage.duration_min)} دقيقة`, ongoing ? 'bad' : 'warn') : '';
  return row(ongoing ? 'القطع لسه مستمر' : 'الاتصال رجع', when, { icon: ongoing ? 'warn' : 'clock', tone: ongoing ? 'bad' : 'warn', end: minutes ? raw(minutes) : '' });
}

function chartCard(points, [key, title, unit]) {
  const s = chartSeries(points, key);
  if (!s.values.length) return card(title, raw(`<p class="n-muted">مفيش قراءات في الفترة دي.</p>`));
  const last = s.values[s.values.length - 1];
  return card(title, raw(chart(s.values, { labels: s.labels, axis: s.axis, unit, height: 150, label: title })), raw(tag(reading(last, unit === '%' ? '%' : ` ${unit}`), 'info')));
}

export function telemetryBody(answer, range) {
  const summary = answer.summary && typeof answer.summary === 'object' ? answer.summary : {};
  const points = list(answer.points);
  const outages = list(answer.outages);
  const parts = [
    stats([
      { label: 'استقرار الاتصال', value: reading(summary.uptime_pct, '%') },
      { label: 'متوسط ضغط المعالج', value: reading(summary.avg_cpu, '%') },
      { label: 'متوسط سرعة الرد', value: reading(summary.avg_ping_ms, ' م.ث') },
      { label: 'أعلى عدد أجهزة', value: reading(summary.peak_clients) },
    ]),
  ];
  if (points.length) {
    const strip = calendar(calendarItems(points), { label: `اتصال الراوتر في آخر ${RANGE_LABEL[range]}`, timeline: true });
    parts.push(card('استقرار الاتصال', raw(`<p class="n-row-d">اتصال الراوتر في آخر ${RANGE_LABEL[range]}</p>${strip}<p class="n-row-d">أخضر شغّال · أصفر متقطّع · أحمر مفصول</p>`)));
    parts.push(columns(CHARTS.map((c) => ({ span: 6, body: raw(chartCard(points, c)) }))));
  }
  parts.push(
    section('مرات القطع', raw(outages.length ? `<div class="n-group">${outages.map(outageRow).join('')}</div>` : empty('مفيش انقطاعات مسجّلة في الفترة دي', '', { icon: 'check' }))),
  );
  return `<div class="n-stack" data-zl-telemetry-data>${parts.join('')}</div>`;
}

export function mountTelemetry(host, ownerScope, { router, admin = false } = {}) {
  const noop = { act() {}, refresh() {}, dispose() {} };
  if (!host || !router) return noop;
  const scope = createScope();
  const untie = ownerScope && typeof ownerScope.add === 'function' ? ownerScope.add(() => scope.dispose()) : () => {};
  let range = '24h';
  const res = resource(scope, (signal) => api(telemetryPath(router.id, range, admin), { signal }), () => draw());

  function draw() {
    if (scope.disposed) return;
    const rangeChips = chips(
      RANGES.map(([value, label]) => ({ value, label, attrs: attributesFor('telemetry-range', value) })),
      range,
      { label: 'فترة الأداء' },
    );
    const data = res.data;
    let body = res.state({ retry: 'telemetry-retry', label: 'بنحمّل أداء الراوتر…' });
    if (data) {
      if (res.pending) body += banner('بنحدّث القراءات…', { tone: 'info', icon: 'clock' });
      body += hasTelemetry(data)
        ? telemetryBody(data, range)
        : empty('لسه مفيش قراءات للراوتر', 'القراءات هتظهر هنا لما الراوتر يبعت بيانات.', { icon: 'chart' });
    }
    host.innerHTML = section('الأداء والانقطاعات', raw(body), { end: raw(rangeChips) });
  }

  const view = {
    act(action, node) {
      if (scope.disposed) return;
      if (action === 'telemetry-retry') res.load();
      else if (action === 'telemetry-range') {
        const next = node?.getAttribute('data-n-id');
        if (!RANGE_LABEL[next] || next === range) return;
        range = next;
        res.load();
      }
    },
    refresh: () => res.load(),
    dispose() {
      untie();
      scope.dispose();
      host.replaceChildren();
    },
  };
  res.load();
  return view;
}

export function openRouterTelemetry(router, { admin = false, trigger } = {}) {
  const sheet = openSheet({ title: 'أداء الراوتر', subtitle: routerName(router), icon: 'chart', size: 'large', body: '<div data-zl-telemetry></div>', footer: closeButton(), trigger });
  const view = mountTelemetry(sheet.element.querySelector('[data-zl-telemetry]'), sheet.scope, { router, admin });
  sheetActions(sheet, (action, node) => {
    if (action.startsWith('telemetry-')) view.act(action, node);
  });
  return sheet;
}
