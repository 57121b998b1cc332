// The money page's views as markup: overview, shifts, wallet and store earnings. Each takes the
// page's data and answers escaped markup, so the page redraws a view in one write and the bench
// can time a draw without the page around it.
import { escapeHTML, formatMoney, formatNumber, raw } from '../../ui2/helpers.js?v=112';
import {
  banner, button, chart, empty, liveStatus, rank, row, section, stats, summary, switchButton, tag,
} from '../../ui2/components.js?v=112';
import { actionButton } from '../manage.js?v=112';
import { stamp } from '../place/shared.js?v=112';
import { requestRows } from './account.js?v=112';
import {
  amountOf, drawerTag, finiteOr, growthOf, lastTopup, methodLabel, netProfit, pendingCount, requestState, storeSums, walletBalance,
} from './logic.js?v=112';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const list = (v) => (Array.isArray(v) ? v.filter(isRecord) : []);
const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const money = (v) => formatMoney(finiteOr(v, 0));

// Long lists show a page at a time; "عرض المزيد" adds the next page.
export const PAGE = 30;
const moreButton = (list, shown, total) => (total > shown
  ? `<div class="n-actions">${actionButton(`عرض المزيد (${formatNumber(total - shown)})`, 'money-more', { id: list, variant: 'out', wide: true })}</div>`
  : '');

// Dates repeat across a long list and formatting one costs more than the rest of its row.
const stamps = new Map();
const when = (value) => {
  const key = text(value);
  let out = stamps.get(key);
  if (out === undefined) {
    out = stamp(key);
    if (stamps.size > 2000) stamps.clear();
    stamps.set(key, out);
  }
  return out;
};

export const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
export const LATER = 'هيتضاف مع تحديث قريب للتطبيق.';

const CATEGORIES = {
  supplies: 'خامات ومشتريات', utilities: 'فواتير وإنترنت', wages: 'يوميات ورواتب', maintenance: 'صيانة', other: 'مصروف عام',
};
export const CATEGORY_OPTIONS = Object.entries(CATEGORIES).map(([value, label]) => ({ value, label }));
export const categoryLabel = (c) => (Object.hasOwn(CATEGORIES, text(c)) ? CATEGORIES[text(c)] : CATEGORIES.other);

// ---------------------------------------------------------------------------------------
// Overview

function figures(summaryData, account, appState) {
  const s = isRecord(summaryData) ? summaryData : null;
  const month = s ? finiteOr(s.this_month_total) : null;
  const g = growthOf(s);
  let detail = 'مبيعات الشهر الحالي';
  if (g.kind === 'growth') detail = `${g.trend === 'up' ? '↑' : '↓'} ${formatNumber(g.value)}% عن الشهر اللي فات`;
  else if (g.kind === 'last') detail = `الشهر اللي فات: ${formatMoney(g.value)}`;
  const st = isRecord(appState?.stats) ? appState.stats : {};
  return stats([
    { label: 'مبيعات الشهر', value: month === null ? '—' : formatMoney(month), detail, trend: g.trend },
    { label: 'صافي الربح', value: s ? formatMoney(netProfit(s)) : '—', detail: `مصاريف الشهر: ${money(s?.month_expenses)}` },
    { label: 'مبيعات اليوم', value: money(st.sales_today), detail: `${formatNumber(finiteOr(st.cards_today, 0))} كارت النهاردة` },
    { label: 'رصيد المحفظة', value: formatMoney(walletBalance(account, appState)) },
  ]);
}

function streams(s, venue) {
  if (!isRecord(s?.streams)) return '';
  const st = s.streams;
  const n = (k) => finiteOr(st[k], 0);
  const rows = [['كروت الكاشير', n('pos_cards')]];
  if (n('bulk_activated_cards') > 0) rows.push(['كروت مفعّلة من PDF', n('bulk_activated_cards')]);
  rows.push(['المتجر الأونلاين', n('online_store')], ['طلبات المنيو', n('menu_orders')], ['مساحات العمل', n('coworking')]);
  if (n('gaming') > 0 || venue === 'gaming') rows.push(['صالة البلايستيشن', n('gaming')]);
  const body = rows.map(([label, value]) => summary(label, formatMoney(value))).join('') + summary('صافي الشهر بعد المصاريف', formatMoney(netProfit(s)), { total: true });
  return section('مصادر الدخل', raw(`<div class="n-surface n-pad" data-money-streams>${body}</div>`));
}

function week(s, appState) {
  const shared = list(appState?.salesDays);
  const days = shared.length ? shared : list(s?.days);
  const values = days.map((d) => finiteOr(d.total, 0));
  const total = values.reduce((sum, v) => sum + Math.round(v * 100), 0) / 100;
  const body = values.length && values.some((v) => v !== 0)
    ? `${chart(values, { labels: days.map((d) => text(d.date).slice(-5)), label: 'نشاط آخر 7 أيام' })}<p class="n-hint" data-money-week>${escapeHTML(formatMoney(total))} إجمالي الأسبوع</p>`
    : empty('لا توجد مبيعات في آخر 7 أيام', 'أول ما تبيع كروت، الرسم البياني هيظهر هنا.', { icon: 'chart' });
  return section('نشاط آخر 7 أيام', raw(`<div class="n-surface n-pad">${body}</div>`));
}

function topPackages(s) {
  const items = list(s?.top_packages)
    .map((p) => ({ label: text(p.srvname), value: finiteOr(p.revenue, 0), cards: finiteOr(p.cards_count, 0) }))
    .sort((a, b) => b.value - a.value)
    .map((p) => ({ label: p.label, value: p.value, display: `${formatMoney(p.value)} · ${formatNumber(p.cards)} كارت` }));
  const body = items.length ? rank(items) : empty('لسه مفيش مبيعات كاشير', 'بيانات الباقات هتظهر هنا مع أول مبيعات.', { icon: 'ticket' });
  return section('الأكثر مبيعاً (آخر 30 يوم)', raw(`<div class="n-surface n-pad" data-money-top>${body}</div>`));
}

function expenseRows(s, deleting, limit) {
  const all = list(s?.recent_expenses);
  const items = all.slice(0, limit);
  if (!items.length) {
    return empty('لم يتم تسجيل مصاريف هذا الشهر', 'سجّل مصاريف المكان علشان يتحسب صافي الربح الحقيقي أوتوماتيك.', {
      icon: 'money', action: raw(actionButton('تسجيل أول مصروف', 'expense-add', { variant: 'pri', icon: 'plus' })),
    });
  }
  return `<div class="n-group" data-money-expenses>${items.map((e) => {
    const id = text(e.id);
    const busy = deleting.has(id);
    const detail = [categoryLabel(e.category), when(e.created_at), text(e.note)].filter(Boolean).join(' · ');
    const controls = `<b class="n-n">-${escapeHTML(money(e.amount))}</b>${actionButton(busy ? 'بنمسح…' : 'حذف', 'expense-del', { id, variant: 'txt', size: 'sm', icon: 'trash', disabled: busy })}`;
    return row(text(e.title) || 'مصروف', detail, { icon: 'money', wrap: true, end: raw(controls) });
  }).join('')}</div>${moreButton('expenses', items.length, all.length)}`;
}

function ads(data, switching) {
  const a = isRecord(data) ? data : {};
  const on = a.enabled !== false;
  const toggle = switchButton('تشغيل الإعلانات الممولة', on, { attrs: { 'data-n-action': 'ads-toggle' }, disabled: switching });
  const body = `${row('تشغيل الإعلانات على صفحة الدخول', 'عائد مشاركة الظهور والنقرات يُضاف تلقائياً لمحفظتك', { icon: 'spark', wrap: true, end: raw(toggle) })}${stats([
    { label: 'مشاهدات الشهر', value: formatNumber(finiteOr(a.month_impressions, 0)) },
    { label: 'نقرات الشهر', value: formatNumber(finiteOr(a.month_clicks, 0)) },
    { label: 'أرباح الشهر', value: money(a.month_earnings_egp) },
    { label: 'إجمالي الأرباح', value: money(a.total_earnings_egp) },
  ])}`;
  return section('إعلانات الهوت سبوت الممولة', raw(`<div class="n-surface n-pad n-stack" data-money-ads>${body}</div>`));
}

function cycles(s) {
  const items = list(s?.partner_monthly_cycles);
  if (!items.length) return '';
  const rows = items.map((c) => {
    const net = finiteOr(c.net_profit, 0);
    const title = `${text(c.title) || 'دورة'}${text(c.status) === 'open' ? ' (نشطة)' : ''}`;
    return row(title, `مبيعات: ${money(c.total_sales)} · مصاريف: ${money(c.total_expenses)}`, { icon: 'cal', wrap: true, end: raw(tag(`صافي: ${formatMoney(net)}`, net < 0 ? 'bad' : 'ok')) });
  }).join('');
  return section('دورات الشراكة الشهرية', raw(`<div class="n-group" data-money-cycles>${rows}</div>`));
}

export function overviewView({ summary: s, account, ads: adsData, partner, appState, venue, deleting = new Set(), switching = false, shown = {} } = {}) {
  const partnerPanel = isRecord(partner) && partner.is_partner === true
    ? section('حساب الشراكة', raw(`<div class="n-surface n-pad" data-money-partner>${empty(NOT_IN_BUILD, LATER, { icon: 'info' })}</div>`))
    : '';
  const expenses = section('مصاريف المكان اليومية', raw(expenseRows(s, deleting, shown.expenses || PAGE)), {
    description: 'تُخصم تلقائياً لحساب صافي الربح الحقيقي',
    end: raw(actionButton('تسجيل مصروف', 'expense-add', { variant: 'out', size: 'sm', icon: 'plus' })),
  });
  return `<div class="n-stack n-stack-lg" data-money-view="overview">${figures(s, account, appState)}${streams(s, venue)}${week(s, appState)}${topPackages(s)}${expenses}${ads(adsData, switching)}${partnerPanel}${cycles(s)}</div>`;
}

// ---------------------------------------------------------------------------------------
// Shifts

function drawerText(diff) {
  const t = drawerTag(diff);
  if (!t) return '';
  if (t.kind === 'even') return tag('مضبوط ✓', 'ok');
  if (t.kind === 'short') return tag(`عجز ${formatMoney(t.size)}`, 'bad');
  return tag(`زيادة +${formatMoney(t.size)}`, 'info');
}

export function shiftsView({ shifts, withHeader = false, shown = {} } = {}) {
  const data = isRecord(shifts) ? shifts : {};
  const cur = isRecord(data.current) ? data.current : null;
  let top;
  if (cur) {
    const expected = finiteOr(cur.expected_cash, finiteOr(cur.total_amount, 0));
    const spent = finiteOr(cur.expenses_total, 0);
    const games = finiteOr(cur.gaming_count, 0);
    const countLine = `${formatNumber(finiteOr(cur.cards_count, 0))} كارت${games > 0 ? ` · ${formatNumber(games)} جلسة` : ''}`;
    const live = `${liveStatus('شغالة', 'on')} <b class="n-n">${escapeHTML(money(cur.total_amount))}</b>${withHeader ? '' : actionButton('قفّل الوردية دلوقتي', 'shift-close', { variant: 'pri', size: 'sm' })}`;
    top = `${stats([
      { label: 'الكاش المطلوب في الدرج', value: formatMoney(expected), detail: spent > 0 ? `بعد مصاريف -${formatMoney(spent)}` : 'كاش صافي للتسليم' },
      { label: 'تحويلات إلكترونية', value: money(cur.electronic_total), detail: 'إنستا باي / محفظة / أونلاين' },
      { label: 'إجمالي الوردية الحالية', value: money(cur.total_amount), detail: countLine },
    ])}${section('الوردية الحالية', raw(`<div class="n-group" data-money-current>${row(`مفتوحة من ${text(cur.staff_name)}`.trim(), stamp(cur.started_at), { icon: 'clock', wrap: true, end: raw(live) })}</div>`))}`;
  } else {
    top = banner('مفيش وردية مفتوحة حالياً — أول عملية بيع أو جلسة هتفتح وردية جديدة.', { tone: 'info' });
  }
  const allHistory = list(data.history);
  const history = allHistory.slice(0, shown.shifts || PAGE);
  const past = history.length
    ? `<div class="n-group" data-money-history>${history.map((h) => {
      const expected = finiteOr(h.expected_cash, 0);
      const detail = [when(h.closed_at), `${formatNumber(finiteOr(h.cards_count, 0))} كارت`, expected > 0 ? `درج: ${formatMoney(expected)}` : ''].filter(Boolean).join(' · ');
      return row(`وردية مقفولة ${text(h.staff_name)}`.trim(), detail, { icon: 'clock', wrap: true, end: raw(`<b class="n-n">${escapeHTML(money(h.total_amount))}</b>${drawerText(h.cash_diff)}`) });
    }).join('')}</div>${moreButton('shifts', history.length, allHistory.length)}`
    : empty('لسه مفيش ورديات مقفولة', 'كل وردية تتقفل هتظهر هنا بالإجمالي ونتيجة جرد الدرج.', { icon: 'clock' });
  return `<div class="n-stack n-stack-lg" data-money-view="shifts">${top}${section('الورديات السابقة', raw(past))}</div>`;
}

// ---------------------------------------------------------------------------------------
// Wallet

export function walletView({ account, appState, shown = {} } = {}) {
  const a = isRecord(account) ? account : {};
  const requests = list(a.requests);
  const balance = walletBalance(a, appState);
  const last = lastTopup(requests);
  const card = `<div class="n-wallet" data-money-wallet><div class="n-wallet-h"><span>رصيد المحفظة</span><img src="img/mark-180.png" alt="Zellamo" width="40" height="40" style="border-radius:10px"></div><div class="n-wallet-v"><b>${escapeHTML(formatNumber(balance))}</b><span>ج</span></div><p>الرصيد بيدفع تمن دفعات الكروت وباقات رسايل الواتساب.</p><div class="n-actions">${actionButton('اشحن الرصيد', 'wallet-topup', { variant: 'pri', icon: 'plus' })}${button('دفعات الكروت', { variant: 'out', icon: 'ticket', attrs: { 'data-n-go': 'cards/bundles' } })}</div></div>`;
  const facts = stats([
    { label: 'دفعات متولدة', value: formatNumber(list(appState?.bundleOrders).length) },
    { label: 'طلبات مستنية', value: formatNumber(pendingCount(requests)) },
    { label: 'آخر شحنة', value: last === null ? '—' : formatMoney(last) },
  ]);
  const rows = requestRows(requests.slice(0, shown.requests || PAGE));
  const body = rows ? `<div class="n-group" data-money-requests>${rows}</div>${moreButton('requests', Math.min(requests.length, shown.requests || PAGE), requests.length)}` : empty('لسه مفيش طلبات شحن', 'اضغط «اشحن الرصيد» وابعت التحويل، وهيظهر طلبك هنا لحد ما يتراجع.', { icon: 'wallet' });
  return `<div class="n-stack n-stack-lg" data-money-view="wallet">${card}${facts}${section('سجل طلبات شحن الرصيد', raw(body), { end: raw(tag(`${formatNumber(requests.length)} طلب`, 'ink')) })}</div>`;
}

// ---------------------------------------------------------------------------------------
// Store earnings

export function storeView({ store } = {}) {
  const o = isRecord(store) ? store : {};
  const sums = storeSums(o);
  const card = `<div class="n-wallet" data-money-store><div class="n-wallet-h"><span>أرباح المتجر الأونلاين المتاحة</span></div><div class="n-wallet-v"><b>${escapeHTML(formatNumber(sums.available))}</b><span>ج</span></div><p>أول ما حد يشتري كارت أونلاين من صفحة الدخول أرباحك بتظهر هنا</p><div class="n-actions">${actionButton('اسحب الأرباح', 'store-withdraw', { variant: 'pri', icon: 'cash', disabled: !sums.canWithdraw })}${button('إدارة باقات المتجر', { variant: 'out', icon: 'store', attrs: { 'data-n-go': 'cards/store' } })}</div></div>`;
  const facts = stats([
    { label: 'تحت المراجعة', value: formatMoney(sums.pending) },
    { label: 'إجمالي صافي المبيعات', value: formatMoney(sums.sales) },
    { label: 'عدد الشبكات', value: formatNumber(sums.count) },
  ]);
  const withdrawals = list(o.withdrawals);
  const body = withdrawals.length
    ? `<div class="n-group" data-money-withdrawals>${withdrawals.map((w) => {
      const st = requestState(w.status);
      return row(`${money(w.amount)} · ${methodLabel(w.method)}`, [text(w.account_details), stamp(w.created_at)].filter(Boolean).join(' · '), { icon: 'cash', wrap: true, end: raw(tag(st.label, st.tone)) });
    }).join('')}</div>`
    : empty('لا توجد طلبات سحب مسجلة', 'لما تسحب أرباح المتجر طلباتك هتظهر هنا.', { icon: 'cash' });
  return `<div class="n-stack n-stack-lg" data-money-view="store">${card}${facts}${section('سجل سحب أرباح المتجر', raw(body))}</div>`;
}

export const amountText = (v) => formatMoney(amountOf(v));
