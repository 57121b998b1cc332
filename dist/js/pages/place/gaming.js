// The gaming lounge console (place page of a gaming venue): the station grid with its live
// one-second clock, quick actions, the station menu, timed-session alerts, the last receipt,
// and the header actions. Sub-pages other than `live` share the mount (overview, alerts,
// last receipt); the ledger, history and reports draw from place/gaming-ledger.js.
import { api } from '../../api.js?v=112';
import { raw, button, stats, chips, empty, iconButton } from '../../ui2/components.js?v=112';
import { escapeHTML, delegate, formatNumber } from '../../ui2/helpers.js?v=112';
import { toast, actionMenu } from '../../ui2/sheets.js?v=112';
import { openContextMenu } from '../../ui2/context-menu.js?v=112';
import { managePage, actionButton } from '../manage.js?v=112';
import { resource, placeTabs, submitMutation, idPart, findId } from './shared.js?v=112';
import {
  stationMeta, modeLabel, formatDurationAr, computeLiveSession, toPiastres, moneyText, currentRate, sessionIsTimed, sessionPlannedMin,
  dueAlert, alertMessage, notifyGamingAlert,
} from './gaming-data.js?v=112';
import {
  openStartSessionSheet, openSessionControlSheet, openCheckoutSheet, confirmCancelSession, openStationFormSheet, openBulkStationsSheet,
  confirmDeleteStation, printGamingReceipt, addStationsInBulk, gamingWrite, openNewTabSheet, openSettleTabSheet,
} from './gaming-sheets.js?v=112';
import { tabsView, historyView, gamingReportView, periodChips, historyReceipt, PERIODS } from './gaming-ledger.js?v=112';

const e = escapeHTML;
export const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const SUBS = new Set(['live', 'tabs', 'history', 'reports']);
const name = (s) => (s?.name === null || s?.name === undefined || s?.name === '' ? 'جهاز' : String(s.name));

const PRESETS = [
  { key: 'ps5', title: '5 أجهزة PS5', detail: '50 ج سنجل · 75 ج مالتي', body: { prefix: 'PS5', station_type: 'ps5', count: 5, rate_single: 50, rate_multi: 75, min_charge: 15, round_step: 5 } },
  { key: 'ps4', title: '5 أجهزة PS4', detail: '35 ج سنجل · 55 ج مالتي', body: { prefix: 'PS4', station_type: 'ps4', count: 5, rate_single: 35, rate_multi: 55, min_charge: 10, round_step: 5 } },
  { key: 'pc', title: '10 أجهزة PC سايبر', detail: '20 ج / ساعة · تقريب 5 د', body: { prefix: 'PC', station_type: 'pc', count: 10, rate_single: 20, rate_multi: 20, min_charge: 10, round_step: 5 } },
];

const STYLE = `
.n-gm{display:flex;flex-direction:column;gap:var(--n-s4,16px)}
.n-gm-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(240px,1fr));gap:12px}
.n-gm-card{position:relative;display:flex;flex-direction:column;gap:8px;padding:12px;border-radius:16px;background:var(--n-sf);border:1px solid var(--n-line,rgba(0,0,0,.08));box-shadow:0 1px 2px rgba(0,0,0,.04)}
.n-gm-card.n-gm-run{border-color:var(--n-ok,#16a34a)}.n-gm-card.n-gm-paused{border-color:var(--n-warn,#d97706)}
.n-gm-card.n-gm-up{border-color:var(--n-bad,#dc2626);background:linear-gradient(180deg,var(--n-bad-soft,rgba(220,38,38,.08)),var(--n-sf) 70%)}
.n-gm-top{display:flex;gap:10px;align-items:center;text-align:start;background:none;border:0;padding:0;color:inherit;font:inherit;cursor:pointer;width:100%}
.n-gm-top img{width:56px;height:56px;border-radius:12px;object-fit:cover;flex:none;background:var(--n-bg)}
.n-gm-id{display:flex;flex-direction:column;gap:2px;min-width:0;flex:1}
.n-gm-id b{font-size:16px;color:var(--n-ink);overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.n-gm-id span{font-size:12px;color:var(--n-mut);overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.n-gm-st{display:inline-flex;gap:6px;align-items:center;font-size:11px;font-weight:800}
.n-gm-st i{font-style:normal;padding:2px 8px;border-radius:999px;background:var(--n-bg);color:var(--n-mut)}
.n-gm-run .n-gm-st i{background:var(--n-ok-soft,rgba(22,163,74,.12));color:var(--n-ok,#16a34a)}
.n-gm-paused .n-gm-st i{background:var(--n-warn-soft,rgba(217,119,6,.12));color:var(--n-warn,#d97706)}
.n-gm-up .n-gm-st i{background:var(--n-bad-soft,rgba(220,38,38,.12));color:var(--n-bad,#dc2626)}
.n-gm-menu-b{position:absolute;inset-inline-end:6px;top:6px}
.n-gm-fig{display:flex;justify-content:space-between;gap:8px}
.n-gm-fig div{display:flex;flex-direction:column;gap:2px}.n-gm-fig span{font-size:11px;color:var(--n-mut)}
.n-gm-fig b{font:800 20px/1.1 var(--n-mono,monospace);color:var(--n-ink);unicode-bidi:isolate}.n-gm-fig b[data-gm-clock]{direction:ltr}
.n-gm-chips{display:flex;flex-wrap:wrap;gap:4px}.n-gm-chips span{font-size:11px;padding:2px 8px;border-radius:999px;background:var(--n-bg);color:var(--n-mut)}
.n-gm-bar{height:6px;border-radius:999px;background:var(--n-bg);overflow:hidden}.n-gm-bar i{display:block;height:100%;background:var(--n-ac);transition:width .9s linear}
.n-gm-up .n-gm-bar i{background:var(--n-bad,#dc2626)}
.n-gm-q{display:grid;grid-template-columns:repeat(3,1fr);gap:6px}.n-gm-q .n-btn{min-width:0}
.n-gm-idle{display:flex;justify-content:space-between;font-size:12px;color:var(--n-mut)}.n-gm-idle b{color:var(--n-ink)}
.n-gm-last{display:flex;align-items:center;gap:12px;justify-content:space-between;padding:10px 14px;border-radius:14px;background:var(--n-ac-soft);flex-wrap:wrap}
.n-gm-onb{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:10px}
.n-gm-onb button{display:flex;flex-direction:column;gap:4px;text-align:start;padding:14px;border-radius:14px;border:1px solid var(--n-line,rgba(0,0,0,.1));background:var(--n-sf);color:var(--n-ink);font:inherit;cursor:pointer}
.n-gm-onb span{font-size:12px;color:var(--n-mut)}
.n-gm-sh{display:flex;flex-direction:column;gap:6px;align-items:flex-start}.n-gm-big{font:800 30px/1 var(--n-mono,monospace);direction:ltr}
.n-gm-sums{width:100%}.n-gm-lines{list-style:none;margin:0;padding:0;display:flex;flex-direction:column;gap:6px}
.n-gm-lines li{display:flex;gap:8px;align-items:center}.n-gm-lines li span{flex:1}.n-gm-lines small{color:var(--n-mut)}
.n-gm-orders{list-style:none;margin:0;padding:0;display:flex;flex-direction:column;gap:8px}
.n-gm-order{display:flex;gap:8px;align-items:center;justify-content:space-between;padding:8px;border-radius:12px;background:var(--n-bg)}
.n-gm-order div{display:flex;flex-direction:column}.n-gm-order small{color:var(--n-mut)}
.n-gm-menu{display:grid;grid-template-columns:repeat(auto-fill,minmax(120px,1fr));gap:6px}
.n-gm-mi,.n-gm-pick{display:flex;flex-direction:column;gap:2px;padding:10px;border-radius:12px;border:1px solid var(--n-line,rgba(0,0,0,.1));background:var(--n-sf);color:var(--n-ink);font:inherit;cursor:pointer;text-align:start}
.n-gm-mi span,.n-gm-pick span{font-size:12px;color:var(--n-mut)}.n-gm-list{display:flex;flex-direction:column;gap:6px}
.n-gm-bump{display:flex;flex-wrap:wrap;gap:6px}.n-gm-hm{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.n-gm-bill{display:flex;flex-direction:column;gap:4px;padding:10px;border-radius:12px;background:var(--n-bg)}
.n-gm-tab-e{display:inline-flex;gap:8px;align-items:center;flex-wrap:wrap;justify-content:flex-end}
.n-gm-long>*{content-visibility:auto;contain-intrinsic-size:auto 64px}
@media (max-width:720px){.n-gm>.n-stats{grid-template-columns:repeat(2,1fr);gap:8px}.n-gm>.n-stats .n-stat{padding:10px 12px}
.n-gm .n-place-scroll .n-stats{display:flex;overflow-x:auto;gap:8px}.n-gm .n-place-scroll .n-stat{flex:1 0 84px;padding:8px 12px}
.n-gm .n-place-scroll .n-stat-v{font-size:18px}}
`;

function ensureStyle() {
  if (document.getElementById('n-gaming-style')) return;
  const style = document.createElement('style');
  style.id = 'n-gaming-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

// Running first, then paused, then idle; within each by sort order, then id.
function orderStations(list) {
  const rank = (s) => (!s.active_session ? 2 : s.active_session.status === 'paused' ? 1 : 0);
  return list.slice().sort((a, b) => rank(a) - rank(b) || (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0) || String(a.id).localeCompare(String(b.id), 'en', { numeric: true }));
}

function statusOf(station) {
  if (!station.active_session) return 'idle';
  return station.active_session.status === 'paused' ? 'paused' : 'active';
}

export function mountGaming(host, ctx, options = {}) {
  ensureStyle();
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const { scope, view } = page;
  const st = {
    sub: SUBS.has(options.sub) ? options.sub : 'live', status: 'all', kind: 'all', readAt: Date.now(), lastReceipt: null, quick: null,
    warned: new Set(), ended: new Set(), days: 30, deleting: new Set(),
  };

  const overview = resource(scope, async (signal) => {
    const answer = await api('/gaming/overview', { signal });
    st.readAt = Date.now();
    return answer && typeof answer === 'object' ? answer : {};
  }, () => draw());
  const tabs = resource(scope, (signal) => api('/gaming/tabs', { signal }), () => {
    if (st.sub === 'tabs') draw();
  });
  const report = resource(scope, (signal) => api(`/gaming/analytics?days=${st.days}`, { signal }), () => {
    if (st.sub === 'reports') draw();
  });
  // Overview first, then the report when it is shown, then the ledger.
  const reloadAll = () => {
    const reads = [overview.load()];
    if (st.sub === 'reports') reads.push(report.load());
    reads.push(tabs.load());
    return Promise.all(reads);
  };
  const reloadLedger = () => tabs.load();
  const stations = () => (Array.isArray(overview.data?.stations) ? overview.data.stations.filter((s) => s && typeof s === 'object') : []);
  const lounge = {
    scope,
    data: () => overview.data,
    readAt: () => st.readAt,
    tabs: () => (Array.isArray(tabs.data?.tabs) ? tabs.data.tabs : []),
    reload: reloadAll,
    setLastReceipt: (r) => {
      st.lastReceipt = r;
      draw();
    },
  };

  // ---- drawing
  const headActions = () => {
    if (!page.actionsHost) return;
    const parts = [];
    if (st.sub === 'live' && overview.data) {
      parts.push(actionButton('جهاز جديد', 'gm-new', { variant: 'pri', icon: 'plus' }));
      parts.push(actionButton('إضافة مجموعة', 'gm-bulk', { variant: 'out' }));
    }
    if (st.sub === 'tabs') parts.push(actionButton('تسجيل آجل جديد', 'gm-tab-new', { variant: 'pri', icon: 'plus' }));
    parts.push(actionButton('تحديث', 'gm-reload', { variant: 'out', icon: 'undo', disabled: overview.pending }));
    page.actionsHost.innerHTML = parts.join('');
  };

  const liveOf = (s) => computeLiveSession(s, s.active_session, st.readAt, Date.now());

  const stateLabel = (s, live) => {
    if (!s.active_session) return 'فاضي';
    if (live.paused) return 'موقوف مؤقتاً';
    if (live.timeUp) return 'الوقت خلص';
    return `شغال · ${modeLabel(live.mode)}`;
  };
  const cardClass = (s, live) => (!s.active_session ? 'n-gm-idle-c' : live.paused ? 'n-gm-paused' : live.timeUp ? 'n-gm-up' : 'n-gm-run');
  const clockLabel = (live) => (live.timed ? (live.timeUp ? 'وقت إضافي' : 'الوقت المتبقي') : 'الوقت الشغال');

  const card = (s) => {
    const meta = stationMeta(s.station_type);
    const a = s.active_session;
    const live = a ? liveOf(s) : null;
    const sub = a && a.customer_name ? String(a.customer_name) : meta.label;
    const top = `<button type="button" class="n-gm-top" data-n-action="gm-open" data-n-id="${e(s.id)}"><img src="${e(meta.image)}" alt="" loading="lazy" width="56" height="56"><span class="n-gm-id"><span class="n-gm-st"><i data-gm-state>${e(stateLabel(s, live))}</i>${e(meta.short)}</span><b>${e(name(s))}</b><span>${e(sub)}</span></span></button>`;
    const menuBtn = `<span class="n-gm-menu-b">${iconButton('اختيارات الجهاز', 'more', { attrs: { 'data-n-action': 'gm-menu', 'data-n-id': s.id } })}</span>`;
    let rest;
    if (a) {
      const chipsRow = [sessionIsTimed(a) ? `محدد ${formatNumber(sessionPlannedMin(a))} د` : 'وقت مفتوح', `${moneyText(live.rate)}/س`];
      const count = Array.isArray(a.items) ? a.items.length : 0;
      if (live.canteen > 0) chipsRow.push(`كانتين ${moneyText(live.canteen)}`);
      const quick = st.quick !== null;
      const other = live.mode === 'multi' ? 'single' : 'multi';
      const first = meta.multi
        ? button(modeLabel(other), { variant: 'out', size: 'sm', disabled: quick, attrs: { 'data-n-action': 'gm-q-mode', 'data-n-id': s.id } })
        : button(live.paused ? 'استكمال' : 'إيقاف', { variant: 'out', size: 'sm', disabled: quick, attrs: { 'data-n-action': 'gm-q-pause', 'data-n-id': s.id } });
      rest = `<div class="n-gm-fig"><div><span data-gm-clock-l>${e(clockLabel(live))}</span><b data-gm-clock>${e(live.clock)}</b></div><div><span>الحساب الآن</span><b data-gm-cost>${e(moneyText(live.grand))}</b></div></div>
<div class="n-gm-chips">${chipsRow.map((t) => `<span>${e(t)}</span>`).join('')}</div>
${live.timed ? `<div class="n-gm-bar" role="progressbar" aria-label="الوقت" aria-valuemin="0" aria-valuemax="100" aria-valuenow="${Math.round(live.progress * 100)}"><i data-gm-progress style="width:${Math.round(live.progress * 100)}%"></i></div>` : ''}
<div class="n-gm-q">${first}${button(count ? `كانتين (${formatNumber(count)})` : 'كانتين', { variant: 'out', size: 'sm', disabled: quick, attrs: { 'data-n-action': 'gm-q-canteen', 'data-n-id': s.id } })}${button('حساب', { variant: 'pri', size: 'sm', disabled: quick, attrs: { 'data-n-action': 'gm-q-checkout', 'data-n-id': s.id } })}</div>`;
    } else {
      const second = meta.multi ? ['ساعة مالتي', moneyText(currentRate(s, 'multi'))] : ['الحد الأدنى', moneyText(Math.max(0, toPiastres(s.min_charge)))];
      rest = `<div class="n-gm-idle"><span>ساعة سنجل <b>${e(moneyText(Math.max(0, toPiastres(s.rate_single))))}</b></span><span>${e(second[0])} <b>${e(second[1])}</b></span></div>
${button('ابدأ جلسة جديدة', { variant: 'pri', wide: true, size: 'sm', disabled: st.quick !== null, attrs: { 'data-n-action': 'gm-start', 'data-n-id': s.id } })}`;
    }
    return `<article class="n-gm-card ${cardClass(s, live || {})}" data-gm-station="${e(s.id)}">${top}${menuBtn}${rest}</article>`;
  };

  const liveView = (data) => {
    const all = stations();
    const stat = data.stats && typeof data.stats === 'object' ? data.stats : {};
    const busy = all.filter((s) => s.active_session).length;
    const idle = all.length - busy;
    const figures = stats([
      { label: 'شغال دلوقتي', value: formatNumber(busy), detail: `من أصل ${formatNumber(all.length)} جهاز` },
      { label: 'أجهزة فاضية', value: formatNumber(idle), detail: idle ? 'جاهز لاستقبال لاعبين' : 'الصالة كاملة' },
      { label: 'جلسات النهارده', value: formatNumber(Number(stat.today_sessions) || 0), detail: `لعب ${moneyText(toPiastres(stat.today_play))}` },
      { label: 'إيراد النهارده', value: moneyText(toPiastres(stat.today_total)), detail: `كانتين ${moneyText(toPiastres(stat.today_canteen))}` },
    ]);
    const last = st.lastReceipt
      ? `<div class="n-gm-last" data-gm-last><span><b>${e(`آخر إيصال — ${st.lastReceipt.station_name || 'جهاز'}`)}</b> · ${e(moneyText(toPiastres(st.lastReceipt.final_total)))} · ${e(formatDurationAr(st.lastReceipt.duration_sec))}</span>${actionButton('اطبع تاني', 'gm-reprint', { variant: 'out', size: 'sm' })}</div>`
      : '';
    if (!all.length) {
      return `${figures}${last}<section class="n-gm-empty" data-gm-onboarding><h2>جهّز صالة البلايستيشن أو السايبر في ثواني</h2><div class="n-gm-onb">${PRESETS.map((p) => `<button type="button" data-n-action="gm-preset" data-n-id="${p.key}"><b>${e(p.title)}</b><span>${e(p.detail)}</span></button>`).join('')}<button type="button" data-n-action="gm-new"><b>+ جهاز واحد مخصص</b><span>غرفة VIP أو بلياردو أو غيره</span></button></div></section>`;
    }
    const paused = all.filter((s) => statusOf(s) === 'paused').length;
    const tabsList = [['all', 'كل الأجهزة', all.length], ['active', 'شغال', all.filter((s) => statusOf(s) === 'active').length]];
    if (paused) tabsList.push(['paused', 'موقوف', paused]);
    tabsList.push(['idle', 'فاضي', idle]);
    if (st.status === 'paused' && !paused) st.status = 'all';
    const kinds = [...new Set(all.map((s) => stationMeta(s.station_type).type))];
    if (kinds.length < 2) st.kind = 'all';
    const kindChips = kinds.length > 1
      ? chips([{ value: 'all', label: 'كل الأنواع', attrs: { 'data-n-action': 'gm-kind', 'data-n-id': 'all' } }, ...kinds.map((k) => ({ value: k, label: stationMeta(k).short, attrs: { 'data-n-action': 'gm-kind', 'data-n-id': k } }))], st.kind, { label: 'نوع الجهاز' })
      : '';
    const shown = orderStations(all.filter((s) => (st.status === 'all' || statusOf(s) === st.status) && (st.kind === 'all' || stationMeta(s.station_type).type === st.kind)));
    const grid = shown.length
      ? `<div class="n-gm-grid" data-gm-grid>${shown.map(card).join('')}</div>`
      : empty('مفيش أجهزة في الفلتر ده', 'غيّر الفلتر فوق عشان تشوف باقي الأجهزة.', { icon: 'info' });
    return `${figures}${placeTabs(tabsList, { action: 'gm-status', selected: st.status, label: 'حالة الأجهزة' })}${kindChips}${last}${grid}`;
  };

  function draw() {
    if (!page.alive) return;
    headActions();
    if (st.sub === 'tabs') {
      view.innerHTML = `<div class="n-gm" data-gm-page="tabs">${tabs.view((data) => raw(tabsView(data)), { retry: 'gm-tab-retry', label: 'بنحمّل دفتر الآجل…' })}</div>`;
      return;
    }
    if (st.sub === 'history') {
      view.innerHTML = `<div class="n-gm" data-gm-page="history">${overview.view((data) => raw(historyView(data)), { retry: 'gm-retry', label: 'بنحمّل الصالة…' })}</div>`;
      return;
    }
    if (st.sub === 'reports') {
      const body = report.view((data) => raw(gamingReportView(data, st.days)), { retry: 'gm-report-retry', label: 'بنجهّز تقارير الصالة…' });
      view.innerHTML = `<div class="n-gm" data-gm-page="reports">${periodChips(st.days)}${body}</div>`;
      return;
    }
    const body = overview.view((data) => raw(liveView(data)), { retry: 'gm-retry', label: 'بنحمّل الصالة…' });
    view.innerHTML = `<div class="n-gm" data-gm-page="live">${body}</div>`;
  }

  // ---- the one-second tick: alerts on every sub-page, card texts only on `live`
  const setText = (node, text) => {
    if (node && node.textContent !== text) node.textContent = text;
  };
  function tick() {
    if (!page.alive || !overview.data) return;
    const onLive = st.sub === 'live';
    const cards = new Map();
    if (onLive) for (const el of view.querySelectorAll('[data-gm-station]')) cards.set(el.dataset.gmStation, el);
    for (const s of stations()) {
      if (!s.active_session) continue;
      const live = liveOf(s);
      const due = dueAlert(s.active_session, live, st.warned, st.ended);
      if (due) {
        const msg = alertMessage(due, name(s), live);
        toast(msg.body, due === 'end' ? 'error' : 'info');
        notifyGamingAlert(msg.title, msg.body, due);
      }
      if (!onLive) continue;
      const el = cards.get(String(s.id));
      if (!el) continue;
      setText(el.querySelector('[data-gm-clock]'), live.clock);
      setText(el.querySelector('[data-gm-cost]'), moneyText(live.grand));
      setText(el.querySelector('[data-gm-clock-l]'), clockLabel(live));
      setText(el.querySelector('[data-gm-state]'), stateLabel(s, live));
      const want = `n-gm-card ${cardClass(s, live)}`;
      if (el.className !== want) el.className = want;
      const bar = el.querySelector('[data-gm-progress]');
      if (bar) {
        const pct = `${Math.round(live.progress * 100)}%`;
        if (bar.style.width !== pct) {
          bar.style.width = pct;
          bar.parentElement.setAttribute('aria-valuenow', String(Math.round(live.progress * 100)));
        }
      }
    }
  }
  scope.interval(tick, 1000);

  // ---- quick actions: one at a time for the whole console, reload after each
  const setQuick = (id) => {
    st.quick = id;
    for (const b of view.querySelectorAll('.n-gm-q .n-btn, [data-n-action="gm-start"]')) b.disabled = id !== null;
  };
  async function quick(station, request, { message, fallback }) {
    if (st.quick !== null || scope.disposed) return;
    setQuick(station.id);
    try {
      await submitMutation(request, { uncertain: true, message });
    } catch (err) {
      toast(err && err.message ? err.message : fallback, 'error');
    } finally {
      st.quick = null;
      await lounge.reload();
      if (!scope.disposed) setQuick(null);
    }
  }
  const startNow = (s, mode, kind, minutes) => quick(s, () => gamingWrite('/gaming/sessions/start', {
    body: { station_id: s.id, mode, session_kind: kind, planned_minutes: minutes, customer_name: '', note: '' },
  }), { message: `بدأ اللعب على ${name(s)} (${modeLabel(mode)}) ✓`, fallback: 'تعذر بدء الجلسة' });
  const switchMode = (s) => {
    const mode = computeLiveSession(s, s.active_session, st.readAt, Date.now()).mode === 'multi' ? 'single' : 'multi';
    return quick(s, () => gamingWrite(`/gaming/sessions/${idPart(s.active_session.id)}/switch-mode`, { body: { mode } }), { message: `${name(s)} ← ${modeLabel(mode)} ✓`, fallback: 'تعذر التحويل' });
  };
  const pause = (s) => {
    const paused = s.active_session.status === 'paused';
    return quick(s, () => gamingWrite(`/gaming/sessions/${idPart(s.active_session.id)}/pause`), {
      message: (r) => (r?.status === 'paused' || !paused ? `تم إيقاف ${name(s)} مؤقتاً` : `تم استكمال ${name(s)} ✓`), fallback: 'تعذر التنفيذ',
    });
  };

  function stationMenu(s, event, trigger) {
    const meta = stationMeta(s.station_type);
    const items = [];
    if (s.active_session) {
      const live = liveOf(s);
      const orders = Array.isArray(overview.data?.hotspot_orders) ? overview.data.hotspot_orders.length : 0;
      const idle = stations().some((x) => !x.active_session);
      items.push({ label: 'فتح لوحة التحكم', icon: 'gamepad', run: () => openSessionControlSheet(lounge, s, { trigger }) });
      if (meta.multi) items.push({ label: `تبديل إلى ${modeLabel(live.mode === 'multi' ? 'single' : 'multi')}`, icon: 'undo', run: () => switchMode(s) });
      items.push({ label: live.paused ? 'استكمال الوقت' : 'إيقاف مؤقت', icon: 'clock', run: () => pause(s) });
      items.push({ label: orders ? `إضافة كانتين (${formatNumber(orders)} طلب وارد)` : 'إضافة كانتين / منيو', icon: 'bag', run: () => openSessionControlSheet(lounge, s, { tab: 'canteen', trigger }) });
      items.push({ label: 'نقل لجهاز فاضي', icon: 'out', disabled: !idle, run: () => openSessionControlSheet(lounge, s, { tab: 'transfer', trigger }) });
      items.push({ label: 'قفل الحساب والتحصيل', icon: 'cash', run: () => openCheckoutSheet(lounge, s, { trigger }) });
      items.push({ label: 'إلغاء الجلسة (بدون حساب)', icon: 'x', danger: true, run: () => confirmCancelSession(lounge, s, { trigger }) });
    } else {
      items.push({ label: 'ابدأ جلسة (تحديد التفاصيل)', icon: 'play', run: () => openStartSessionSheet(lounge, s, { trigger }) });
      items.push({ label: 'تشغيل فوري: سنجل مفتوح', icon: 'bolt', run: () => startNow(s, 'single', 'open', 0) });
      if (meta.multi) items.push({ label: 'تشغيل فوري: مالتي مفتوح', icon: 'bolt', run: () => startNow(s, 'multi', 'open', 0) });
      items.push({ label: 'تشغيل فوري: ساعة محددة', icon: 'clock', run: () => startNow(s, 'single', 'timed', 60) });
      items.push({ label: 'تعديل الجهاز والأسعار', icon: 'edit', run: () => openStationFormSheet(lounge, s, { trigger }) });
      items.push({ label: 'حذف الجهاز', icon: 'trash', danger: true, run: () => confirmDeleteStation(lounge, s, { trigger }) });
    }
    if (event && event.type === 'contextmenu') {
      openContextMenu(event, items.map((it) => ({ label: it.label, icon: it.icon, disabled: it.disabled, tone: it.danger ? 'bad' : '', run: it.run })), { title: name(s), subtitle: meta.label });
      return;
    }
    actionMenu({ title: name(s), items: items.map((it, i) => ({ label: it.label, icon: it.icon, disabled: it.disabled, danger: it.danger, value: i })), trigger })
      .then((i) => {
        if (i !== null && i !== undefined && !scope.disposed) items[i]?.run();
      });
  }

  // A settled account goes without a confirmation; one delete per account at a time.
  async function deleteTab(id, node) {
    const key = String(id ?? '');
    if (st.deleting.has(key) || scope.disposed) return;
    st.deleting.add(key);
    if (node) node.disabled = true;
    try {
      await submitMutation(() => api(`/gaming/tabs/${idPart(id)}`, { method: 'DELETE' }), {
        refresh: reloadLedger, uncertain: true, message: 'تم حذف الحساب من دفتر الآجل ✓',
      });
    } catch (err) {
      toast(err && err.message ? err.message : 'تعذر الحذف', 'error');
      if (!err?.uncertain) reloadLedger();
    } finally {
      st.deleting.delete(key);
      if (node && node.isConnected) node.disabled = false;
    }
  }

  const find = (id) => findId(stations(), id);
  page.actions((action, node, event) => {
    const s = node.dataset.nId !== undefined ? find(node.dataset.nId) : null;
    switch (action) {
      case 'gm-reload':
      case 'gm-retry':
        lounge.reload();
        break;
      case 'gm-tab-retry':
        reloadLedger();
        break;
      case 'gm-report-retry':
        report.load();
        break;
      case 'gm-period': {
        const days = Number(node.dataset.nId);
        if (!PERIODS.some(([d]) => d === days) || days === st.days) break;
        st.days = days;
        report.load();
        break;
      }
      case 'gm-tab-new':
        openNewTabSheet({ trigger: node, onSaved: reloadLedger, scope });
        break;
      case 'gm-tab-settle': {
        const tab = findId(lounge.tabs(), node.dataset.nId);
        if (tab) openSettleTabSheet({ tab, trigger: node, onSaved: reloadLedger, scope });
        break;
      }
      case 'gm-tab-del':
        deleteTab(node.dataset.nId, node);
        break;
      case 'gm-h-print': {
        const closed = Array.isArray(overview.data?.recent_closed) ? overview.data.recent_closed : [];
        const c = closed[Number(node.dataset.nId)];
        if (c && typeof c === 'object') printGamingReceipt(historyReceipt(c));
        break;
      }
      case 'gm-new':
        openStationFormSheet(lounge, null, { trigger: node });
        break;
      case 'gm-bulk':
        openBulkStationsSheet(lounge, { trigger: node });
        break;
      case 'gm-preset': {
        const p = PRESETS.find((x) => x.key === node.dataset.nId);
        if (p && st.quick === null) {
          st.quick = 'preset';
          node.disabled = true;
          addStationsInBulk(lounge, p.body, p.body.count).finally(() => {
            st.quick = null;
          });
        }
        break;
      }
      case 'gm-status':
        st.status = node.dataset.nId || 'all';
        draw();
        break;
      case 'gm-kind':
        st.kind = node.dataset.nId || 'all';
        draw();
        break;
      case 'gm-reprint':
        if (st.lastReceipt) printGamingReceipt(st.lastReceipt);
        break;
      case 'gm-open':
        if (!s) break;
        if (s.active_session) openSessionControlSheet(lounge, s, { trigger: node });
        else openStartSessionSheet(lounge, s, { trigger: node });
        break;
      case 'gm-start':
        if (s) openStartSessionSheet(lounge, s, { trigger: node });
        break;
      case 'gm-menu':
        if (s) stationMenu(s, event, node);
        break;
      case 'gm-q-mode':
        if (s?.active_session) switchMode(s);
        break;
      case 'gm-q-pause':
        if (s?.active_session) pause(s);
        break;
      case 'gm-q-canteen':
        if (s?.active_session) openSessionControlSheet(lounge, s, { tab: 'canteen', trigger: node });
        break;
      case 'gm-q-checkout':
        if (s?.active_session) openCheckoutSheet(lounge, s, { trigger: node });
        break;
      default:
        break;
    }
  });
  scope.add(delegate(view, 'contextmenu', '[data-gm-station]', (event, node) => {
    const s = find(node.dataset.gmStation);
    if (!s) return;
    event.preventDefault();
    stationMenu(s, event, node);
  }));

  // A sub-page switch keeps this mount: the overview, the alert marks and the last receipt.
  if (typeof options.setSubHandler === 'function') {
    options.setSubHandler((sub) => {
      st.sub = SUBS.has(sub) ? sub : 'live';
      draw();
      if (st.sub === 'reports' && !report.data && !report.pending) report.load();
    });
  }

  draw();
  overview.load();
  if (st.sub === 'reports') report.load();
  // The ledger is read at mount whatever the sub-page: checkout offers its accounts.
  tabs.load();
  return () => scope.dispose();
}

