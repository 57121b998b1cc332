// The gaming lounge's credit ledger (`tabs`), today's closed sessions (`history`) and the
// revenue report (`reports`): pure readers of the service's answers in whole piastres, and
// the views the console's mount draws. Imports nothing that touches the page at load, so
// Node tests read the rules directly.
import { raw, button, stats, empty, tag, section, row, chips, chart, rank, iconTile } from '../../ui2/components.js?v=112';
import { escapeHTML, formatNumber, latinDigits } from '../../ui2/helpers.js?v=112';
import { dayLabel, detail as joinDetail } from './shared.js?v=112';
import { toPiastres, moneyText, paymentLabel, formatDurationAr } from './gaming-data.js?v=112';

const e = escapeHTML;
const text = (v) => (v === null || v === undefined ? '' : String(v));
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
const count = (v) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

export const POSITIVE = 'اكتب مبلغ أكبر من صفر';
export const NOT_NEGATIVE = 'المبلغ مينفعش يكون بالسالب';
export const PERIODS = Object.freeze([[7, '7 أيام'], [30, '30 يوم'], [90, '90 يوم']]);

// ---------------------------------------------------------------------------------------
// Money rules

// Average revenue per session in piastres, half a piastre up; 0 without sessions.
export function averagePiastres(totalPiastres, sessions) {
  const n = count(sessions);
  if (!n) return 0;
  const t = Math.floor(Number(totalPiastres) || 0);
  return Math.floor((2 * t + n) / (2 * n));
}

// An account owes when its balance reads above 0 piastres: a service residue such as
// 5.6e-17 is settled.
export function balanceState(balance) {
  const p = toPiastres(balance);
  return p > 0
    ? { owes: true, piastres: p, tag: `عليه ${moneyText(p)}`, action: 'تحصيل' }
    : { owes: false, piastres: Math.max(0, p), tag: 'خالص ✓', action: 'حذف' };
}

const blankText = (v) => latinDigits(text(v)).trim() === '';

// The collected amount typed in the collect sheet: above 0 piastres after reading.
export function collectAmount(value) {
  if (blankText(value) || !isNumeric(value)) return { error: POSITIVE };
  const p = toPiastres(value);
  return p > 0 ? { piastres: p } : { error: POSITIVE };
}

// The amount of a new account: empty is 0, a negative one is refused.
export function newTabAmount(value) {
  if (blankText(value)) return { piastres: 0 };
  if (!isNumeric(value)) return { error: 'اكتب المبلغ بالأرقام' };
  const p = toPiastres(value);
  return p < 0 ? { error: NOT_NEGATIVE } : { piastres: p };
}

function isNumeric(value) {
  const t = latinDigits(text(value)).replace(/[\u066C,\s]/g, '').replace(/\u066B/g, '.');
  return /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(t);
}

// A ledger movement as shown: a collection adds "+" and names its method.
export function movementView(tx, cache) {
  const t = tx && typeof tx === 'object' ? tx : {};
  const who = text(t.customer_name) || 'عميل';
  const payment = t.tx_type === 'payment';
  const p = Math.max(0, toPiastres(t.amount));
  return {
    label: `${who} · ${payment ? 'تحصيل' : 'ترحيل آجل'}`,
    sign: payment ? '+' : '',
    method: payment ? paymentLabel(t.payment_method) : '',
    amount: `${payment ? '+' : ''}${cache ? cache.money(p) : moneyText(p)}`,
    payment,
  };
}

// ---------------------------------------------------------------------------------------
// The report

// The report in one shape whatever the service's age: `summary` or the older `kpis`,
// `sessions` or `sessions_count`, `hours` or `total_hours`, daily `revenue` or `total`.
// Amounts in piastres; anything missing is 0.
export function normalizeGamingReport(answer, days = 30) {
  const r = answer && typeof answer === 'object' ? answer : {};
  const s = (r.summary && typeof r.summary === 'object' ? r.summary : null) || (r.kpis && typeof r.kpis === 'object' ? r.kpis : {});
  const hoursRaw = Number(s.hours ?? s.total_hours);
  const sessions = count(s.sessions ?? s.sessions_count);
  const total = Math.max(0, toPiastres(s.total_revenue));
  const period = count(r.days) || count(days) || 30;
  return {
    days: period,
    sessions,
    total,
    play: Math.max(0, toPiastres(s.play_revenue)),
    canteen: Math.max(0, toPiastres(s.canteen_revenue)),
    hours: Number.isFinite(hoursRaw) && hoursRaw > 0 ? hoursRaw : 0,
    average: averagePiastres(total, sessions),
    daily: list(r.daily).map((d) => ({ date: text(d.date), total: Math.max(0, toPiastres(d.revenue ?? d.total)) })),
    top: list(r.top_stations).map((t) => {
      const h = Number(t.hours);
      return { name: text(t.name) || 'جهاز', sessions: count(t.sessions), hours: Number.isFinite(h) && h > 0 ? h : 0, revenue: Math.max(0, toPiastres(t.revenue)) };
    }),
  };
}

// ---------------------------------------------------------------------------------------
// Views (markup; every service text goes through the kit's escaping)

// A ledger of hundreds of accounts repeats few amounts and days: one draw formats each once.
function drawCache() {
  const money = new Map();
  const days = new Map();
  const leads = new Map();
  return {
    money(p) {
      if (!money.has(p)) money.set(p, moneyText(p));
      return money.get(p);
    },
    stamp(value) {
      const t = text(value);
      if (!t) return '';
      const day = t.slice(0, 10);
      if (!days.has(day)) days.set(day, dayLabel(day));
      return joinDetail(days.get(day), t.slice(11, 16));
    },
    lead(name, tone) {
      const key = `${name}:${tone || ''}`;
      if (!leads.has(key)) leads.set(key, raw(iconTile(name, tone)));
      return leads.get(key);
    },
  };
}

export function tabsView(data) {
  const d = data && typeof data === 'object' ? data : {};
  const k = drawCache();
  const tabs = list(d.tabs);
  const outstanding = d.total_outstanding !== undefined ? Math.max(0, toPiastres(d.total_outstanding)) : tabs.reduce((a, t) => a + Math.max(0, toPiastres(t.balance)), 0);
  const open = d.open_count !== undefined ? count(d.open_count) : tabs.filter((t) => balanceState(t.balance).owes).length;
  const figures = stats([
    { label: 'إجمالي الآجل المستحق', value: moneyText(outstanding), detail: 'مبالغ طرف العملاء' },
    { label: 'عملاء عليهم رصيد', value: formatNumber(open), detail: `من إجمالي ${formatNumber(tabs.length)} عميل مسجل` },
  ]);
  const note = 'أي مبلغ يتم تحصيله من هنا بيسمّع أوتوماتيك في تقفيل الشيفت والدرج';
  const accounts = tabs.length
    ? `<div class="n-gm-list n-gm-long" data-gm-tabs>${tabs.map((t) => tabRow(t, k)).join('')}</div>`
    : empty('دفتر الآجل فاضي', 'تقدر ترحّل حساب أي جلسة للآجل أو تضيف عميل جديد بضغطة واحدة.', {
      icon: 'wallet', action: raw(button('تسجيل أول عميل آجل', { variant: 'pri', attrs: { 'data-n-action': 'gm-tab-new' } })),
    });
  const moves = list(d.recent_tx);
  const movesBody = moves.length
    ? `<div class="n-gm-list n-gm-long" data-gm-moves>${moves.map((m) => moveRow(m, k)).join('')}</div>`
    : empty('مفيش حركات لسه', '', { icon: 'info' });
  return `${figures}${section('حسابات العملاء (دفتر الآجل)', raw(accounts), { description: note })}${section('آخر حركات دفتر الآجل', raw(movesBody))}`;
}

function tabRow(t, k) {
  const p = toPiastres(t.balance);
  const state = p > 0 ? { owes: true, tag: `عليه ${k.money(p)}` } : balanceState(0);
  const last = text(t.updated_at) ? `آخر حركة ${k.stamp(t.updated_at)}` : 'عميل دائم';
  const detail = [text(t.phone), last].filter(Boolean).join(' · ');
  const act = state.owes
    ? button('تحصيل', { variant: 'pri', size: 'sm', attrs: { 'data-n-action': 'gm-tab-settle', 'data-n-id': text(t.id) } })
    : button('حذف', { variant: 'out', size: 'sm', attrs: { 'data-n-action': 'gm-tab-del', 'data-n-id': text(t.id) } });
  return `<div data-gm-tab="${e(text(t.id))}">${row(text(t.customer_name) || 'عميل', detail, {
    start: k.lead('users'), wrap: true, end: raw(`<span class="n-gm-tab-e">${tag(state.tag, state.owes ? 'warn' : 'ok')}${act}</span>`),
  })}</div>`;
}

function moveRow(tx, k) {
  const v = movementView(tx, k);
  const detail = [text(tx.note), v.method, k.stamp(tx.created_at)].filter(Boolean).join(' · ');
  return row(v.label, detail, { start: v.payment ? k.lead('cash', 'ok') : k.lead('wallet'), end: raw(`<b class="n-n" dir="ltr">${e(v.amount)}</b>`) });
}

export function historyView(data) {
  const d = data && typeof data === 'object' ? data : {};
  const s = d.stats && typeof d.stats === 'object' ? d.stats : {};
  const closed = list(d.recent_closed);
  const figures = stats([
    { label: 'جلسات النهارده', value: formatNumber(count(s.today_sessions)), detail: 'جلسات مقفولة' },
    { label: 'إيراد اللعب', value: moneyText(toPiastres(s.today_play)), detail: 'ساعات وجلسات' },
    { label: 'إيراد الكانتين', value: moneyText(toPiastres(s.today_canteen)), detail: 'مشروبات وسناكس' },
    { label: 'الإجمالي اليوم', value: moneyText(toPiastres(s.today_total)), detail: 'صافي بعد الخصومات' },
  ]);
  const body = closed.length
    ? `<div class="n-gm-list" data-gm-history>${closed.map((c, i) => closedRow(c, i)).join('')}</div>`
    : empty('مفيش جلسات مقفولة لسه', 'أول ما تقفل أول جلسة هتظهر هنا بكل تفاصيلها وتقدر تطبع إيصالها تاني.', { icon: 'clock' });
  return `${figures}${section('آخر الجلسات المقفولة', raw(body))}`;
}

function closedRow(c, index) {
  const canteen = toPiastres(c.items_total);
  const title = `${text(c.station_name) || 'جهاز'} · ${text(c.customer_name) || 'لاعب'}`;
  const detail = [
    formatDurationAr(c.duration_sec),
    `لعب ${moneyText(toPiastres(c.play_cost))}${canteen > 0 ? ` + كانتين ${moneyText(canteen)}` : ''}`,
    paymentLabel(c.payment_method),
    text(c.time),
  ].filter(Boolean).join(' · ');
  const end = raw(`<span class="n-gm-tab-e"><b class="n-n">${e(moneyText(toPiastres(c.final_total)))}</b>${button('طباعة', { variant: 'out', size: 'sm', icon: 'print', attrs: { 'data-n-action': 'gm-h-print', 'data-n-id': String(index) } })}</span>`);
  return row(title, detail, { icon: 'gamepad', wrap: true, end });
}

// The receipt of a closed session, from its stored totals only.
export function historyReceipt(c) {
  return {
    session_id: c?.id, station_name: c?.station_name, customer_name: c?.customer_name, duration_sec: c?.duration_sec, play_cost: c?.play_cost,
    items_total: c?.items_total, discount: c?.discount, final_total: c?.final_total, payment_method: c?.payment_method, segments: [], items: [],
  };
}

export function periodChips(days) {
  return chips(PERIODS.map(([value, label]) => ({ value, label, attrs: { 'data-n-action': 'gm-period', 'data-n-id': value } })), days, { label: 'الفترة' });
}

export function gamingReportView(answer, days) {
  const r = normalizeGamingReport(answer, days);
  const figures = stats([
    { label: 'إجمالي الإيراد', value: moneyText(r.total), detail: `آخر ${formatNumber(r.days)} يوم` },
    { label: 'إيراد اللعب', value: moneyText(r.play), detail: `${formatNumber(r.hours)} ساعة لعب` },
    { label: 'إيراد الكانتين', value: moneyText(r.canteen) },
    { label: 'عدد الجلسات', value: formatNumber(r.sessions), detail: `متوسط ${moneyText(r.average)} / جلسة` },
  ]);
  const daily = chart(r.daily.map((d) => d.total / 100), { labels: r.daily.map((d) => d.date.slice(5)), label: 'الإيراد اليومي' });
  const top = r.top.length
    ? rank(r.top.map((t) => ({ label: `${t.name} · ${formatNumber(t.sessions)} جلسة · ${formatNumber(t.hours)} ساعة`, value: t.revenue, display: moneyText(t.revenue) })))
    : empty('مفيش بيانات كافية في الفترة دي', 'ابدأ شغّل الجلسات وهتلاقي تحليل مفصل لأكثر الأجهزة ربحاً هنا.', { icon: 'chart' });
  return `<div data-gm-report="${e(String(r.days))}">${figures}${section('الإيراد اليومي', raw(daily))}${section('أكثر الأجهزة تحقيقاً للإيراد', raw(top))}</div>`;
}

