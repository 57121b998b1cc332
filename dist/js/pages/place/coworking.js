// The coworking floor (place page of a coworking venue): spaces by kind with their live
// session clocks, members, bookings and reports. Sub-pages share one mount: the overview,
// the last receipt and the bookings already checked in survive a switch.
import { api } from '../../api.js?v=112';
import { raw, button, stats, chips, empty, tag, meter, avatar, chart, summary } from '../../ui2/components.js?v=112';
import { escapeHTML, formatNumber } from '../../ui2/helpers.js?v=112';
import { openSheet, toast } from '../../ui2/sheets.js?v=112';
import { managePage, actionButton } from '../manage.js?v=112';
import { openOutside, whatsappLink } from '../venue_tools.js?v=112';
import { resource, placeTabs, noNetwork, findId, copyPlace, keepSheet } from './shared.js?v=112';
import { toPiastres, moneyText } from './gaming-data.js?v=112';
import { types, kindOf, liveCharges, spaceState, spaceFilterOf, bookingToday, reportRows } from './coworking-data.js?v=112';
import {
  NOT_IN_BUILD, openSpace, openSpaceForm, openCheckIn, openMembership, openCoworkBooking, openBookingDetails, bookingStatus,
} from './coworking-forms.js?v=112';
import { printCoworkingReceipt, exportCoworkingReport } from './coworking-print.js?v=112';

const e = escapeHTML;
const SUBS = new Set(['list', 'members', 'bookings', 'reports']);
const STATE_LABEL = { free: 'فاضي', busy: 'مشغول', call: 'حجز أو طلب حساب' };
const PERIODS = [[7, '7 أيام'], [30, '30 يوم'], [90, '90 يوم']];

const STYLE = `
.n-cw{display:flex;flex-direction:column;gap:var(--n-s4,16px)}
.n-cw-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:10px}
.n-cw-card{display:flex;flex-direction:column;gap:4px;padding:12px;border-radius:14px;background:var(--n-sf);border:1px solid var(--n-line,rgba(0,0,0,.08));text-align:start;font:inherit;color:var(--n-ink);cursor:pointer;min-width:0}
.n-cw-card b{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}.n-cw-card span{font-size:12px;color:var(--n-mut);overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.n-cw-card.n-cw-busy{border-color:var(--n-bad,#dc2626)}.n-cw-card.n-cw-call{border-color:var(--n-warn,#d97706)}.n-cw-card.n-cw-free{border-color:var(--n-ok,#16a34a)}
.n-cw-fig{display:flex;justify-content:space-between;gap:6px;font:800 15px/1.2 var(--n-mono,monospace)}.n-cw-fig [data-cw-live="clock"]{direction:ltr;unicode-bidi:isolate}
.n-cw-legend{display:flex;gap:12px;flex-wrap:wrap;font-size:12px;color:var(--n-mut)}.n-cw-legend i{display:inline-block;width:10px;height:10px;border-radius:3px;margin-inline-end:4px}
.n-cw-last{display:flex;align-items:center;gap:12px;justify-content:space-between;padding:10px 14px;border-radius:14px;background:var(--n-ac-soft);flex-wrap:wrap}
.n-cw-detail{display:flex;flex-direction:column;gap:10px}.n-cw-who{display:flex;gap:8px;align-items:center;flex-wrap:wrap}.n-cw-who span{color:var(--n-mut);font-size:12px}
.n-cw-big{font:800 30px/1 var(--n-mono,monospace);direction:ltr;unicode-bidi:isolate}.n-cw-wifi{display:flex;gap:8px;align-items:center}
.n-cw-acts{display:flex;gap:8px;flex-wrap:wrap}.n-cw-pl,.n-cw-am{margin:0;color:var(--n-mut);font-size:13px}
.n-cw-tile,.n-cw-bill{display:flex;flex-direction:column;gap:4px;padding:10px;border-radius:12px;background:var(--n-bg)}
.n-cw-members{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:12px}
.n-cw-member{display:flex;flex-direction:column;gap:8px;padding:12px;border-radius:14px;background:var(--n-sf);border:1px solid var(--n-line,rgba(0,0,0,.08));min-width:0}
.n-cw-member header{display:flex;gap:8px;align-items:center;min-width:0}.n-cw-member header div{display:flex;flex-direction:column;min-width:0;flex:1}
.n-cw-member header b,.n-cw-member header span{overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.n-cw-rows{display:flex;flex-direction:column;gap:8px}.n-cw-row{display:flex;gap:8px;align-items:center;justify-content:space-between;padding:10px;border-radius:12px;background:var(--n-sf);border:1px solid var(--n-line,rgba(0,0,0,.08));flex-wrap:wrap}
.n-cw-row div{display:flex;flex-direction:column;min-width:0}.n-cw-row span{font-size:12px;color:var(--n-mut)}
.n-cw-link{display:flex;gap:8px;align-items:center;flex-wrap:wrap}.n-cw-link code{direction:ltr;overflow-wrap:anywhere}
@media (max-width:720px){.n-cw>.n-stats{grid-template-columns:repeat(2,1fr);gap:8px}.n-cw-grid{grid-template-columns:repeat(2,minmax(0,1fr))}}
`;

function ensureStyle() {
  if (document.getElementById('n-cowork-style')) return;
  const style = document.createElement('style');
  style.id = 'n-cowork-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

const localDate = (ms = Date.now()) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const nameOf = (s) => (s?.name === null || s?.name === undefined || String(s.name).trim() === '' ? 'مساحة' : String(s.name));
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);

export function mountCowork(host, ctx, options = {}) {
  ensureStyle();
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const { scope, view } = page;
  const st = { sub: SUBS.has(options.sub) ? options.sub : 'list', filter: 'all', kind: 'all', readAt: Date.now(), lastReceipt: null, days: 30, open: null, spaceId: options.params?.spaceId ?? options.spaceId ?? null };

  const overview = resource(scope, async (signal) => {
    const answer = await api('/coworking/overview', { signal });
    st.readAt = Date.now();
    return answer && typeof answer === 'object' ? answer : {};
  }, () => {
    draw();
    // A reload redraws an open space sheet, or closes it when its space is gone.
    if (st.open && overview.data && !st.open.refresh(spaces())) st.open = null;
  });
  const report = resource(scope, async (signal) => {
    const days = st.days;
    const answer = await api(`/coworking/analytics?nas_id=${encodeURIComponent(String(overview.data?.nas_id ?? ''))}&days=${days}`, { signal });
    return { ...(answer && typeof answer === 'object' ? answer : {}), days: Number(answer?.days) || days };
  }, () => draw());

  const spaces = () => list(overview.data?.spaces);
  const floor = {
    scope,
    data: () => overview.data,
    readAt: () => st.readAt,
    reload: () => overview.load(),
    spaces,
    services: () => list(overview.data?.services),
    members: () => list(overview.data?.memberships),
    bookings: () => list(overview.data?.bookings),
    today: () => localDate(),
    checkedIn: new Set(),
    setLastReceipt: (r) => {
      st.lastReceipt = r;
      draw();
    },
    go: (sub, spaceId) => {
      st.sub = sub;
      st.spaceId = spaceId ?? null;
      draw();
      if (typeof options.navigate === 'function') options.navigate('place', { sub });
      openPreselected();
    },
  };

  const headActions = () => {
    if (!page.actionsHost) return;
    const parts = [];
    const none = !spaces().length;
    if (st.sub === 'list') {
      parts.push(actionButton('مساحة جديدة', 'cw-new', { variant: 'pri', icon: 'plus' }));
      parts.push(actionButton('اطبع كروت QR', 'cw-qr-all', { variant: 'out', disabled: none }));
    } else if (st.sub === 'members') parts.push(actionButton('مشترك جديد', 'cw-member-new', { variant: 'pri', icon: 'plus' }));
    else if (st.sub === 'bookings') parts.push(actionButton('حجز جديد', 'cw-book-new', { variant: 'pri', icon: 'plus', disabled: none }));
    else if (st.sub === 'reports') parts.push(actionButton('نزّل التقرير', 'cw-export', { variant: 'out', disabled: !report.data || report.data.days !== st.days }));
    parts.push(actionButton('تحديث', 'cw-reload', { variant: 'out', icon: 'undo', disabled: overview.pending }));
    page.actionsHost.innerHTML = parts.join('');
  };

  // ---- the floor
  const card = (s) => {
    const state = spaceState(s, floor.bookings(), floor.today());
    const session = s.active_session;
    let rest;
    if (session) {
      const c = liveCharges(session, { now: Date.now(), readAt: st.readAt });
      rest = `<span>${e(session.guest_name || 'جلسة شغالة')}</span><div class="n-cw-fig"><span data-cw-live="clock" data-cw-for="${e(s.id)}">${e(c.clock)}</span><span data-cw-live="total" data-cw-for="${e(s.id)}">${e(moneyText(c.totalP))}</span></div>`;
    } else {
      const b = bookingToday(s, floor.bookings(), floor.today());
      rest = b ? `<span>${e(`محجوز · ${b.customer_name ?? ''}`)}</span>` : (s.amenities ? `<span>${e(s.amenities)}</span>` : '');
    }
    return `<button type="button" class="n-cw-card n-cw-${state}" data-n-action="cw-open" data-n-id="${e(s.id)}" data-cw-space="${e(s.id)}"><b>${e(nameOf(s))}</b><span data-cw-state>${e(STATE_LABEL[state])}</span>${rest}</button>`;
  };

  const listView = (data) => {
    if (!data.nas_id) return noNetwork();
    const k = data.kpis && typeof data.kpis === 'object' ? data.kpis : {};
    const all = spaces();
    const figures = stats([
      { label: 'المشغول', value: `${formatNumber(Number(k.occupied) || 0)} / ${formatNumber(Number(k.total_spaces) || all.length)}` },
      { label: 'دخل جلسات النهارده', value: moneyText(toPiastres(k.today_revenue)) },
      { label: 'المشتركين', value: formatNumber(Number(k.active_members) || 0) },
      { label: 'حجوزات النهارده', value: formatNumber(Number(k.today_bookings) || 0) },
    ]);
    const last = st.lastReceipt ? `<div class="n-cw-last" data-cw-last><span><b>آخر فاتورة</b> · تقدر تطبعها تاني</span>${actionButton('اطبع', 'cw-reprint', { variant: 'out', size: 'sm' })}</div>` : '';
    if (!all.length) return `${figures}${last}${empty('لسه ما ضفتش مساحات', 'ضيف مكتب أو قاعة اجتماعات من فوق.', { icon: 'desk' })}`;
    const bookings = floor.bookings();
    const today = floor.today();
    const f = all.map((s) => spaceFilterOf(s, bookings, today));
    const busy = f.filter((x) => x === 'busy').length;
    const free = f.filter((x) => x === 'free').length;
    const tabs = placeTabs([['all', 'كل المساحات', all.length], ['booked', 'محجوز', all.length - busy - free], ['busy', 'مشغول', busy], ['free', 'فاضي', free]], { action: 'cw-filter', selected: st.filter, label: 'حالة المساحات' });
    const kinds = chips([{ value: 'all', label: 'كل الأنواع', attrs: { 'data-n-action': 'cw-kind', 'data-n-id': 'all' } }, ...types.map((t) => ({ value: t.value, label: t.label, attrs: { 'data-n-action': 'cw-kind', 'data-n-id': t.value } }))], st.kind, { label: 'نوع المساحة' });
    const shown = all.filter((s, i) => (st.filter === 'all' || f[i] === st.filter) && (st.kind === 'all' || kindOf(s.space_type).value === st.kind));
    const grids = types.map((t) => {
      const of = shown.filter((s) => kindOf(s.space_type).value === t.value);
      return of.length ? `<section><h3>${e(t.label)}</h3><div class="n-cw-grid">${of.map(card).join('')}</div></section>` : '';
    }).join('');
    const legend = `<div class="n-cw-legend"><span><i style="background:var(--n-ok,#16a34a)"></i>فاضي</span><span><i style="background:var(--n-bad,#dc2626)"></i>مشغول</span><span><i style="background:var(--n-warn,#d97706)"></i>حجز أو طلب حساب</span></div>`;
    return `${figures}${tabs}${kinds}${last}${legend}${grids || empty('مفيش مساحات بالتصفية دي', '', { icon: 'info' })}`;
  };

  // ---- members
  const membersView = () => {
    const members = floor.members();
    if (!members.length) return empty('مفيش مشتركين لسه', 'ضيف باقة ساعات أو اشتراك شهري بكود واي فاي ثابت.', { icon: 'users' });
    return `<div class="n-cw-members">${members.map((m) => {
      const active = m.status === 'active';
      const hours = m.plan_type === 'hours';
      const left = hours ? summary('باقي', `${Number(m.remaining_hours) || 0} ساعة`) : summary('صالح لحد', m.expires_at || 'شهري');
      const bar = hours && Number(m.total_hours) > 0 ? meter((100 * (Number(m.remaining_hours) || 0)) / Number(m.total_hours), { label: 'الساعات الباقية' }) : '';
      return `<article class="n-cw-member" data-cw-member="${e(m.id)}"><header>${avatar(m.member_name || '')}<div><b>${e(m.member_name ?? '')}</b><span>${e(m.plan_name ?? '')}</span></div>${active ? tag('شغّال', 'ok') : tag('وقف', 'bad')}</header>
${left}${bar}${summary('كود الواي فاي', m.wifi_code ?? '')}${summary('الموبايل', m.member_phone ?? '')}${summary('المدفوع', moneyText(toPiastres(m.price_paid)))}
<div class="n-cw-acts">${actionButton('جدّد', 'cw-renew', { id: m.id, variant: active ? 'out' : 'pri', size: 'sm' })}${actionButton('انسخ الكود', 'cw-copy-code', { id: m.id, variant: 'out', size: 'sm' })}${actionButton('واتساب', 'cw-wa', { id: m.id, variant: 'out', size: 'sm' })}</div></article>`;
    }).join('')}</div>`;
  };

  // ---- bookings
  const bookingsView = (data) => {
    const link = data.booking_url ? `<div class="n-cw-link"><span>لينك الحجز</span><code>${e(data.booking_url)}</code>${actionButton('انسخ', 'cw-copy-link', { variant: 'out', size: 'sm' })}</div>` : '';
    const rows = floor.bookings().slice().sort((a, b) => `${b.booking_date} ${b.start_time}`.localeCompare(`${a.booking_date} ${a.start_time}`));
    if (!rows.length) return `${link}${empty('مفيش حجوزات لسه', 'الحجوزات من اللينك أو من هنا هتظهر في القايمة دي.', { icon: 'calendar' })}`;
    return `${link}<div class="n-cw-rows">${rows.map((b) => {
      const [label, tone] = bookingStatus(b);
      return `<div class="n-cw-row" data-cw-booking="${e(b.id)}"><div><b>${e(b.customer_name ?? '')}</b><span>${e(`${b.space_name ?? ''} · ${b.booking_date ?? ''} · ${b.start_time ?? ''} – ${b.end_time ?? ''}`)}</span></div>${tag(label, tone)}${actionButton('تفاصيل الحجز', 'cw-booking', { id: b.id, variant: 'out', size: 'sm' })}</div>`;
    }).join('')}</div>`;
  };

  // ---- reports
  const reportsView = () => {
    const period = chips(PERIODS.map(([d, l]) => ({ value: d, label: l, attrs: { 'data-n-action': 'cw-days', 'data-n-id': d } })), st.days, { label: 'الفترة' });
    const r = report.data;
    if (!r || r.days !== st.days) return `${period}${report.state({ retry: 'cw-report-retry', label: 'بنحمّل التقرير…' }) || report.state({ label: 'بنحمّل التقرير…', fallback: '' })}`;
    const s = r.summary && typeof r.summary === 'object' ? r.summary : {};
    const daily = reportRows(r);
    const top = list(r.top_spaces);
    const figures = stats([
      { label: 'دخل المساحات', value: moneyText(toPiastres(s.total_revenue)) },
      { label: 'الجلسات المكتملة', value: formatNumber(Number(s.sessions_count) || 0) },
      { label: 'متوسط القعدة', value: `${Number(s.avg_session_hours) || 0} ساعة` },
      { label: 'الحجوزات', value: formatNumber(Number(s.bookings_count) || 0), detail: `${formatNumber(Number(s.paid_online_bookings) || 0)} مدفوع من النت` },
    ]);
    const days = daily.length
      ? `${chart(daily.map((d) => toPiastres(d.revenue) / 100), { labels: daily.map((d) => String(d.day ?? '').slice(5)), label: 'الدخل كل يوم' })}<div class="n-cw-rows">${daily.map((d) => summary(`${d.day} · ${formatNumber(Number(d.sessions) || 0)} جلسة`, moneyText(toPiastres(d.revenue)))).join('')}</div>`
      : empty('لسه مفيش دخل في الفترة دي', '', { icon: 'chart' });
    const tops = top.length ? top.map((t) => summary(`${t.name ?? ''} · ${formatNumber(Number(t.sessions) || 0)} جلسة`, moneyText(toPiastres(t.revenue)))).join('') : empty('مفيش جلسات مكتملة', '', { icon: 'info' });
    return `${period}${report.state({ retry: 'cw-report-retry' })}${figures}<section><h3>الدخل كل يوم</h3>${days}</section><section><h3>الدخل جه منين</h3>${summary('الجلسات', moneyText(toPiastres(s.sessions_revenue)))}${summary('الاشتراكات', moneyText(toPiastres(s.memberships_revenue)))}</section><section><h3>أعلى المساحات دخلًا</h3>${tops}</section>`;
  };

  function draw() {
    if (!page.alive) return;
    headActions();
    const body = st.sub === 'reports'
      ? reportsView()
      : overview.view((data) => {
        if (!data.nas_id) return raw(noNetwork());
        if (st.sub === 'members') return raw(membersView());
        if (st.sub === 'bookings') return raw(bookingsView(data));
        return raw(listView(data));
      }, { retry: 'cw-retry', label: 'بنحمّل المساحات…' });
    view.innerHTML = `<div class="n-cw" data-cw-page="${e(st.sub)}">${body}</div>`;
  }

  // ---- the one-second tick: only on the floor; clock, time charge and total in place,
  // on the grid and in an open sheet alike.
  function tick() {
    if (!page.alive || !overview.data || st.sub !== 'list') return;
    const now = Date.now();
    const byId = new Map();
    for (const s of spaces()) if (s.active_session) byId.set(String(s.id), s.active_session);
    const cache = new Map();
    for (const node of document.querySelectorAll('[data-cw-live]')) {
      const id = node.getAttribute('data-cw-for');
      const session = byId.get(id);
      if (!session) continue;
      let c = cache.get(id);
      if (!c) {
        c = liveCharges(session, { now, readAt: st.readAt });
        cache.set(id, c);
      }
      const key = node.getAttribute('data-cw-live');
      const text = key === 'clock' ? c.clock : key === 'time' ? moneyText(c.timeP) : moneyText(c.totalP);
      if (node.textContent !== text) node.textContent = text;
    }
  }
  scope.interval(tick, 1000);

  const openSpaceSheet = (s, trigger) => {
    const opened = openSpace(floor, s, { trigger });
    st.open = opened;
    opened.sheet.scope.add(() => {
      if (st.open === opened) st.open = null;
    });
  };
  function openPreselected() {
    if (st.spaceId === null || st.spaceId === undefined || st.sub !== 'list' || !overview.data) return;
    const s = findId(spaces(), st.spaceId);
    st.spaceId = null;
    if (s) openSpaceSheet(s);
  }

  function exportSheet(trigger) {
    const r = report.data;
    if (!r) return;
    const sheet = openSheet({
      title: 'نزّل التقرير', subtitle: `آخر ${r.days} يوم`, trigger,
      body: raw(`<div class="n-cw-rows">${button('CSV', { variant: 'out', wide: true, attrs: { 'data-cw-x': 'csv' } })}<span>افتحه في برنامج الجداول</span>${button('PDF', { variant: 'out', wide: true, attrs: { 'data-cw-x': 'pdf' } })}<span>اطبع التقرير أو احفظه PDF</span></div>`),
    });
    keepSheet(scope, sheet);
    sheet.element.dataset.cwSheet = 'export';
    sheet.scope.listen(sheet.element, 'click', (ev) => {
      const b = ev.target.closest('[data-cw-x]');
      if (!b) return;
      exportCoworkingReport(r, b.dataset.cwX);
      sheet.close({ force: true });
    });
  }

  const find = (id) => findId(spaces(), id);
  const member = (id) => findId(floor.members(), id);
  page.actions((action, node) => {
    const id = node.dataset.nId;
    switch (action) {
      case 'cw-reload':
      case 'cw-retry':
        overview.load();
        if (st.sub === 'reports') report.load();
        break;
      case 'cw-report-retry':
        report.load();
        break;
      case 'cw-new':
        openSpaceForm(floor, null, { trigger: node });
        break;
      case 'cw-qr-all':
        toast(NOT_IN_BUILD, 'info');
        break;
      case 'cw-filter':
        st.filter = id || 'all';
        draw();
        break;
      case 'cw-kind':
        st.kind = id || 'all';
        draw();
        break;
      case 'cw-open': {
        const s = find(id);
        if (s) openSpaceSheet(s, node);
        break;
      }
      case 'cw-reprint':
        if (st.lastReceipt) printCoworkingReceipt(st.lastReceipt.spaceName, st.lastReceipt.session, st.lastReceipt.answer);
        break;
      case 'cw-member-new':
        openMembership(floor, null, { trigger: node });
        break;
      case 'cw-renew':
        if (member(id)) openMembership(floor, member(id), { trigger: node });
        break;
      case 'cw-copy-code':
        copyPlace(member(id)?.wifi_code, 'الكود اتنسخ');
        break;
      case 'cw-wa': {
        const m = member(id);
        if (m) openOutside(whatsappLink(m.member_phone, `كود الواي فاي بتاعك: ${m.wifi_code ?? ''}`));
        break;
      }
      case 'cw-book-new':
        openCoworkBooking(floor, { trigger: node });
        break;
      case 'cw-copy-link':
        copyPlace(overview.data?.booking_url, 'اللينك اتنسخ');
        break;
      case 'cw-booking': {
        const b = findId(floor.bookings(), id);
        if (b) openBookingDetails(floor, b, { trigger: node });
        break;
      }
      case 'cw-days':
        st.days = Number(id) || 30;
        draw();
        report.load();
        break;
      case 'cw-export':
        exportSheet(node);
        break;
      default:
        break;
    }
  });

  if (typeof options.setSubHandler === 'function') {
    options.setSubHandler((sub) => {
      st.sub = SUBS.has(sub) ? sub : 'list';
      draw();
      if (st.sub === 'reports' && overview.data && (!report.data || report.data.days !== st.days)) report.load();
    });
  }

  draw();
  overview.load().then(() => {
    openPreselected();
    if (st.sub === 'reports') report.load();
  });
  return () => scope.dispose();
}

export { printCoworkingReceipt, exportCoworkingReport };
