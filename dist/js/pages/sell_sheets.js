// The till's sheets (card details, sale history, no stock, shift close) and the small rules
// behind the till (durations, quantities, paid amounts, change, share text). The rules are pure
// so Node tests read them; the sheets touch the page only when opened.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { print58mm, printShift58mm } from '../ui.js?v=112';
import { cardQrSvg } from '../qr.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, latinDigits, numberValue, delegate, roundHalfUp } from '../ui2/helpers.js?v=112';
import { icon } from '../ui2/icons.js?v=112';
import {
  raw, button, banner, chips, empty, errorState, loading, tag, row, stack, stats, section, summary, voucher, miniTicket,
} from '../ui2/components.js?v=112';
import { moneyCell, inputCell, formSection } from '../ui2/forms.js?v=112';
import { openSheet, toast, confirmDialog, closeThenNavigate } from '../ui2/sheets.js?v=112';
import { formSheet, isUncertain } from './manage.js?v=112';
import { openOutside } from './venue_tools.js?v=112';

export const MAX_QUANTITY = 20;
export const HISTORY_PAGE = 30;
export const SWAP_REASON = 'كارت تالف';
export const UNCERTAIN_CHECK = 'مش متأكدين إن العملية تمت. حدّثنا البيانات، راجعها قبل ما تكرر.';
const NO_SALES = ['لسه مفيش كروت اتباعت', 'أول كارت هتطلعه هيظهر هنا.'];

const text = (v) => (v === null || v === undefined ? '' : String(v));
const finite = (v, d = 0) => {
  const n = numberValue(v);
  return Number.isFinite(n) ? n : d;
};

// ---------------------------------------------------------------------------------------
// Pure rules

const UNITS = {
  minute: ['دقيقة', 'دقايق'],
  hour: ['ساعة', 'ساعات'],
  day: ['يوم', 'أيام'],
  week: ['أسبوع', 'أسابيع'],
  month: ['شهر', 'شهور'],
};

export function formatPackageDuration(pkg) {
  const value = numberValue(pkg?.duration_value);
  const words = UNITS[text(pkg?.duration_unit)];
  if (Number.isFinite(value) && value > 0 && words) {
    return { value: formatNumber(value), unit: value >= 3 && value <= 10 ? words[1] : words[0] };
  }
  return { value: text(pkg?.name).trim() || 'كارت', unit: '' };
}

// What the customer may have handed over: the total, the next 50, 100 and 200, none below
// the total, each once, in that order.
export function paidSuggestions(total) {
  const t = finite(total);
  if (!(t > 0)) return [];
  const up50 = Math.ceil(t / 50) * 50 || 50;
  const out = [];
  for (const v of [t, up50, 100, 200]) {
    if (v >= t && v > 0 && !out.some((o) => o.value === v)) out.push({ value: v, label: v === t ? 'بالظبط' : formatMoney(v) });
  }
  return out.slice(0, 4);
}

export function changeFor(total, paid) {
  const t = finite(total);
  const p = finite(paid);
  return p > t ? roundHalfUp(p - t, 2) : 0;
}

// Stock mode sells no more than is in stock (at least 1, so the till still draws); on demand, 20.
export function quantityLimit(stock, onDemand) {
  if (onDemand) return MAX_QUANTITY;
  return Math.min(MAX_QUANTITY, Math.max(1, Math.floor(finite(stock))));
}

export function clampQuantity(quantity, limit = MAX_QUANTITY) {
  const n = Math.floor(finite(quantity, 1));
  return Math.min(Math.max(1, limit), Math.max(1, n));
}

export function tillTotal(price, quantity) {
  return roundHalfUp(finite(price) * clampQuantity(quantity), 0);
}

export function newOrdersText(n) {
  const count = Math.floor(finite(n));
  if (count <= 0) return '';
  if (count === 1) return 'طلب جديد مستني تأكيدك';
  if (count === 2) return 'طلبين جداد مستنيين تأكيدك';
  return `${count} طلبات جديدة مستنية تأكيدك`;
}

const lower = (v) => text(v).trim().toLowerCase();
const ON_DEMAND_VENUES = ['hotel', 'food', 'restaurant', 'work', 'coworking', 'workspace'];
export const GAMING_VENUES = ['gaming', 'ps', 'playstation', 'cyber'];

export function isOnDemand(me) {
  if (!me) return false;
  return me.is_partner === true || lower(me.managername || me.username) === 'admin'
    || ON_DEMAND_VENUES.includes(lower(me.venue_type) || 'cafe') || lower(me.billing_mode) === 'on_demand';
}

export function isQuickBundles(me, isStaff, packages) {
  if (!me || isStaff) return false;
  return me.is_partner === true || lower(me.managername || me.username) === 'admin' || (Array.isArray(packages) && packages.length > 8);
}

export const isGamingVenue = (me) => GAMING_VENUES.includes(lower(me?.venue_type));

export function stockLine(stock, onDemand) {
  const n = Math.max(0, Math.floor(finite(stock)));
  if (onDemand && n === 0) return { text: 'توليد فوري', level: 100, low: false };
  return { text: n < 20 ? `باقي ${n}` : `متاح ${n}`, level: Math.min(100, n / 1.5), low: n < 20 };
}

const searchable = (v) => latinDigits(text(v)).toLowerCase();

// History search: any part of the card number, package, seller or time, whatever digits typed.
export function filterHistory(records, { query = '', pkg = '' } = {}) {
  const q = searchable(query).trim();
  return (Array.isArray(records) ? records : []).filter((r) => {
    if (pkg && text(r?.srvname) !== pkg) return false;
    if (!q) return true;
    return [r?.cardnum, r?.srvname, r?.staff_name, r?.time].some((f) => searchable(f).includes(q));
  });
}

const venueName = (given) => text(given).trim() || text(state.me?.venue_name).trim() || 'Zellamo';

export function whatsappCardUrl(cards, venue) {
  const list = (Array.isArray(cards) ? cards : [cards]).filter(Boolean);
  let lines;
  if (list.length === 1) {
    const c = list[0];
    lines = [`كارت واي فاي ${venueName(venue)}`, `الباقة: ${text(c.srvname)}`, `الكود: ${text(c.cardnum)}`];
    if (text(c.password)) lines.push(`الرقم السري: ${text(c.password)}`);
  } else {
    lines = list.map((c) => `كارت ${text(c.srvname)} · ${text(c.cardnum)}${text(c.password) ? ` · PIN ${text(c.password)}` : ''}`);
  }
  return `https://wa.me/?text=${encodeURIComponent(lines.join('\n'))}`;
}

export const saleIdOf = (card) => card?.sale_id || card?.id || 0;

// ---------------------------------------------------------------------------------------
// Rows and the damaged-card swap

export function renderRecentCardRow(record, index, { action = 'open-recent' } = {}) {
  const pkg = (state.packages || []).find((p) => String(p.srvid) === String(record?.srvid));
  const d = pkg ? formatPackageDuration(pkg) : null;
  const badge = d ? miniTicket(d.value, d.unit) : icon('ticket');
  const sub = [record?.srvname, record?.staff_name, record?.time].map(text).filter((s) => s.trim()).join(' · ');
  return row(raw(`<bdi dir="ltr">${esc(text(record?.cardnum))}</bdi>`), sub, {
    start: raw(badge),
    end: formatMoney(record?.price),
    attrs: { 'data-n-action': action, 'data-recent-idx': String(index) },
  });
}

// After an outcome we cannot read, the recent sales and figures are read again and the user
// checks before trying again; the write is never repeated on its own.
async function reloadAfterDoubt() {
  try {
    const [recent, me] = await Promise.all([api('/cards/recent'), api('/me')]);
    if (Array.isArray(recent.items)) state.recent = recent.items;
    if (me.stats && typeof me.stats === 'object') Object.assign(state.stats, me.stats);
    if (Array.isArray(me.packages)) state.packages = me.packages;
  } catch {
    // The warning already tells the user to look again.
  }
  globalThis.dispatchEvent?.(new CustomEvent('zl:recent-updated'));
  globalThis.dispatchEvent?.(new CustomEvent('zl:stats-updated'));
}

// Confirm, then void the card and take a replacement. Answers { card } (the replacement, or
// null when cancelled without one), or null when the user backed out or it failed.
export async function voidSwap(card, { trigger } = {}) {
  const ok = await confirmDialog({
    title: 'استبدال كارت تالف',
    message: `سيتم إلغاء الكارت (${text(card?.cardnum)}) وإصدار كارت بديل مجاناً من المخزون (بشرط عدم استخدام الكارت).`,
    confirmLabel: 'استبدال الآن',
    cancelLabel: 'رجوع',
    danger: true,
    trigger,
  });
  if (!ok) return null;
  const saleId = saleIdOf(card);
  try {
    const res = await api('/cards/void-swap', { method: 'POST', body: { sale_id: saleId, swap: true, reason: SWAP_REASON } });
    const next = res.replacement || res.new_card || null;
    if (next) {
      const merged = { ...card, ...next, id: saleId, sale_id: saleId };
      state.recent = (state.recent || []).map((r) => (String(r.id) === String(saleId) ? { ...r, ...merged } : r));
      toast(`تم الاستبدال بكارت جديد: ${text(next.cardnum)} ✓`, 'success');
      globalThis.dispatchEvent?.(new CustomEvent('zl:recent-updated'));
      return { card: merged };
    }
    state.recent = (state.recent || []).filter((r) => String(r.id) !== String(saleId));
    toast('تم إلغاء الكارت ✓', 'success');
    globalThis.dispatchEvent?.(new CustomEvent('zl:recent-updated'));
    return { card: null };
  } catch (err) {
    if (isUncertain(err)) {
      toast(`${text(err?.message) || 'تعذر الاستبدال'} ${UNCERTAIN_CHECK}`.trim(), 'error');
      await reloadAfterDoubt();
      return { uncertain: true };
    }
    toast(text(err?.message) || 'تعذر الاستبدال', 'error');
    return null;
  }
}

// ---------------------------------------------------------------------------------------
// Sheets

export function openVoucherDetailSheet(card, { onVoidSwap, trigger } = {}) {
  let current = card;
  const draw = () => {
    const desc = [text(current.password) ? `كلمة السر: ${text(current.password)}` : '', formatMoney(current.price), text(current.time)]
      .filter((s) => s && s !== '—').join(' · ');
    return stack([
      raw(voucher({
        title: `كارت ${text(current.srvname)}`, code: text(current.cardnum), description: desc,
        network: venueName(), qr: raw(cardQrSvg(current.cardnum)), issued: true,
      })),
      saleIdOf(current) ? raw(button('استبدال كارت تالف من المخزون', { variant: 'out', icon: 'undo', wide: true, attrs: { 'data-sell-swap': '' } })) : '',
    ].filter(Boolean));
  };
  const sheet = openSheet({
    title: 'تفاصيل الكارت',
    subtitle: text(card?.srvname),
    body: draw(),
    footer: button('طباعة 58mm', { variant: 'out', icon: 'print', attrs: { 'data-sell-print': '' } })
      + button('إرسال واتساب', { variant: 'pri', attrs: { 'data-sell-wa': '' } }),
    trigger,
  });
  const body = sheet.element.querySelector('.n-bd');
  sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-print]', () => {
    print58mm(current);
    toast('تم إرسال الكارت للطباعة ✓', 'success');
    sheet.close({ reason: 'printed' });
  }));
  sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-wa]', () => {
    openOutside(whatsappCardUrl(current));
    sheet.close({ reason: 'whatsapp' });
  }));
  sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-swap]', async (event, node) => {
    node.disabled = true;
    node.textContent = 'جاري الاستبدال...';
    const out = await voidSwap(current, { trigger: node });
    if (out?.card) {
      current = out.card;
      body.innerHTML = draw();
      onVoidSwap?.(out);
    } else if (out && (out.card === null || out.uncertain)) {
      onVoidSwap?.(out);
      sheet.close({ reason: 'voided' });
    } else if (node.isConnected) {
      body.innerHTML = draw();
    }
  }));
  return sheet;
}

export function openNoStockSheet(pkg, { isStaff, message, navigate, trigger } = {}) {
  const msg = text(message).trim() || (isStaff
    ? 'لا يوجد مخزون كروت متاح لهذه الباقة حالياً. اطلب من صاحب المكان شراء مخزون جديد من باقات التوليد السريع.'
    : 'لا يوجد مخزون كروت متاح لهذه الباقة حالياً. اشترِ مخزوناً أولاً من باقات التوليد السريع للكروت لتتمكن من البيع الفردي والطباعة الحرارية.');
  const buy = !isStaff && typeof navigate === 'function'
    ? raw(button('شراء مخزون من باقات التوليد السريع', { variant: 'pri', attrs: { 'data-sell-buy': '' } }))
    : undefined;
  const sheet = openSheet({
    title: pkg ? `مخزون ${text(pkg.name)}` : 'المخزون خلص',
    body: empty('لا يوجد مخزون كروت متاح', msg, { icon: 'ticket', action: buy }),
    footer: button('إغلاق', { variant: 'out', attrs: { 'data-n-close': '' } }),
    trigger,
  });
  sheet.element.dataset.sellSheet = 'no-stock';
  sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-buy]', () => closeThenNavigate(sheet, () => navigate('cards/bundles'))));
  return sheet;
}

export function openRecentCardsSheet({ onVoidSwap, trigger } = {}) {
  let query = '';
  let pkg = '';
  let shown = HISTORY_PAGE;
  const records = () => (Array.isArray(state.recent) ? state.recent : []);
  const sum = (list) => list.reduce((s, r) => s + finite(r?.price), 0);
  const drawList = () => {
    const all = records();
    const names = [...new Set(all.map((r) => text(r?.srvname)))];
    if (pkg && !names.includes(pkg)) pkg = '';
    const hits = filterHistory(all, { query, pkg });
    const filtering = !!(query.trim() || pkg);
    let out = '';
    if (names.length > 1) {
      out += chips([{ value: '', label: 'الكل', count: all.length }, ...names.map((n) => ({ value: n, label: n, count: all.filter((r) => text(r?.srvname) === n).length }))], pkg, { label: 'الباقات' });
    }
    out += `<p class="n-sell-count">${esc(filtering ? `النتائج: ${hits.length} من ${all.length} · ${formatMoney(sum(hits))}` : `آخر ${all.length} كارت مباع · ${formatMoney(sum(all))}`)}</p>`;
    if (!all.length) return out + empty(NO_SALES[0], NO_SALES[1], { icon: 'ticket' });
    if (!hits.length) return out + empty('مفيش كروت مطابقة للبحث', 'جرّب تكتب جزء تاني من الكود أو اختار «الكل».', { icon: 'search' });
    out += `<div class="n-list">${hits.slice(0, shown).map((r) => renderRecentCardRow(r, all.indexOf(r), { action: 'open-history' })).join('')}</div>`;
    const rest = hits.length - shown;
    if (rest > 0) out += button(`عرض ${Math.min(HISTORY_PAGE, rest)} كارت إضافي`, { variant: 'out', wide: true, attrs: { 'data-sell-more': '', title: `متبقي ${rest}` } }) + `<small class="n-sell-rest">متبقي ${rest}</small>`;
    return out;
  };
  const all0 = records();
  const sheet = openSheet({
    title: 'سجل الكروت المباعة',
    subtitle: `${all0.length} كارت · إجمالي ${formatMoney(sum(all0))}`,
    body: `<div class="n-sell-search">${inputCell({ label: 'ابحث بكود الكارت أو الباقة أو الموظف…', name: 'q', type: 'search', placeholder: 'ابحث بكود الكارت أو الباقة أو الموظف…', autocomplete: 'off', icon: 'search' })}${button('مسح البحث', { variant: 'ghost', size: 'sm', attrs: { 'data-sell-clear': '' } })}</div><div data-sell-hist></div>`,
    footer: button('إغلاق', { variant: 'out', attrs: { 'data-n-close': '' } }),
    size: 'lg',
    trigger,
  });
  sheet.element.dataset.sellSheet = 'history';
  const listEl = sheet.element.querySelector('[data-sell-hist]');
  const input = sheet.element.querySelector('input[name="q"]');
  const redraw = () => {
    listEl.innerHTML = drawList();
  };
  redraw();
  sheet.scope.listen(input, 'input', () => {
    query = input.value;
    shown = HISTORY_PAGE;
    redraw();
  });
  sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-clear]', () => {
    input.value = '';
    query = '';
    shown = HISTORY_PAGE;
    redraw();
  }));
  sheet.scope.add(delegate(listEl, 'click', '[data-n-chip]', (e, node) => {
    pkg = node.getAttribute('data-n-chip') || '';
    shown = HISTORY_PAGE;
    redraw();
  }));
  sheet.scope.add(delegate(listEl, 'click', '[data-sell-more]', () => {
    shown += HISTORY_PAGE;
    redraw();
  }));
  sheet.scope.add(delegate(listEl, 'click', '[data-n-action="open-history"]', (e, node) => {
    const rec = records()[Number(node.getAttribute('data-recent-idx'))];
    if (!rec) return;
    openVoucherDetailSheet(rec, {
      trigger: node,
      onVoidSwap: (out) => {
        redraw();
        onVoidSwap?.(out);
      },
    });
  }));
  const onRecent = () => redraw();
  sheet.scope.listen(globalThis, 'zl:recent-updated', onRecent);
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Shift close

export function cashCheck(actual, expected) {
  const typed = text(actual).trim();
  if (!typed) return null;
  const n = numberValue(latinDigits(typed));
  if (!Number.isFinite(n)) return null;
  const diff = roundHalfUp(n - finite(expected), 2);
  if (Math.abs(diff) <= 0.01) return { tone: 'ok', text: '✅ الجرد مطابق تماماً للمطلوب في الدرج' };
  if (diff < 0) return { tone: 'bad', text: `⚠️ يوجد عجز في الدرج بقيمة ${formatMoney(-diff)}` };
  return { tone: 'warn', text: `🟢 يوجد زيادة في الدرج بقيمة +${formatMoney(diff)}` };
}

function diffTag(diff) {
  if (diff === null || diff === undefined || diff === '') return '';
  const d = finite(diff, NaN);
  if (!Number.isFinite(d)) return '';
  if (Math.abs(d) <= 0.01) return tag('مضبوط ✓', 'ok');
  return d < 0 ? tag(`عجز ${formatMoney(-d)}`, 'bad') : tag(`زيادة +${formatMoney(d)}`, 'warn');
}

function shiftBody(cur, history) {
  const expected = finite(cur.expected_cash ?? cur.total_amount);
  const lines = [summary(`كروت الكاشير (${formatNumber(cur.cards_count)} كارت)`, formatMoney(cur.cards_total ?? cur.total_amount))];
  if (finite(cur.gaming_total) > 0 || finite(cur.gaming_count) > 0) lines.push(summary(`صالة البلايستيشن (${formatNumber(cur.gaming_count)} جلسة)`, formatMoney(cur.gaming_total)));
  if (finite(cur.tab_collections_total) > 0) lines.push(summary(`تحصيلات دفتر الآجل (${formatNumber(cur.tab_collections_count)})`, formatMoney(cur.tab_collections_total)));
  if (finite(cur.menu_total) > 0) lines.push(summary(`طلبات المنيو (${formatNumber(cur.menu_count)})`, formatMoney(cur.menu_total)));
  if (finite(cur.coworking_total) > 0) lines.push(summary('مساحات العمل', formatMoney(cur.coworking_total)));
  if (finite(cur.expenses_total) > 0) lines.push(summary('مصاريف الوردية (تُخصم من الدرج)', `-${formatMoney(cur.expenses_total)}`));
  if (finite(cur.gaming_tab) > 0) lines.push(summary('آجل مُرحّل (غير داخل في الدرج)', formatMoney(cur.gaming_tab)));
  lines.push(summary('المطلوب تسليمه كاش في الدرج', formatMoney(expected), { total: true }));
  const breakdown = (Array.isArray(cur.breakdown) ? cur.breakdown : [])
    .map((b) => summary(text(b?.srvname), `${formatNumber(b?.cards_count)} · ${formatMoney(b?.total)}`)).join('');
  const closed = (Array.isArray(history) ? history : []).slice(0, 6)
    .map((h) => row(text(h?.staff_name).trim() || 'صاحب المكان', text(h?.closed_at), { icon: 'clock', end: raw(diffTag(h?.cash_diff) + ' ' + esc(formatMoney(h?.expected_cash ?? h?.total_amount))) })).join('');
  const gamingDetail = finite(cur.gaming_count) > 0 ? ` · ${formatNumber(cur.gaming_count)} جلسة` : '';
  return [
    stats([
      { label: 'الكاش المطلوب في الدرج', value: formatMoney(expected), detail: finite(cur.expenses_total) > 0 ? `بعد خصم مصاريف ${formatMoney(cur.expenses_total)}` : 'كاش صافي للتسليم' },
      { label: 'إنستا باي / محفظة', value: formatMoney(cur.electronic_total), detail: 'تحويلات إلكترونية' },
      { label: 'إجمالي الوردية', value: formatMoney(cur.total_amount), detail: `${formatNumber(cur.cards_count)} كارت${gamingDetail}` },
    ]),
    section('ملخص مصادر الوردية الشامل', raw(lines.join(''))),
    breakdown ? section('تفصيل الباقات والأقسام', raw(breakdown)) : '',
    formSection('جرد الدرج والتقفيل', '', raw(
      moneyCell({ label: 'المبلغ الفعلي الموجود في الدرج (اختياري)', name: 'actual_cash', placeholder: formatNumber(expected), wide: true })
      + '<div data-sell-cash aria-live="polite"></div>'
      + inputCell({ label: 'ملاحظة التقفيل', name: 'note', placeholder: 'مثال: تسليم درج المساء', wide: true, optional: true })
      + banner('عند التقفيل يُرسل التقرير تلقائياً لصاحب المكان على واتساب وتليجرام وإشعار التطبيق.', { tone: 'info' }),
    )),
    closed ? section('آخر الشيفتات المقفولة', raw(`<div class="n-list">${closed}</div>`)) : '',
  ].filter(Boolean).join('');
}

// Loads the open shift, then the form. A close with an unknown outcome reloads the shift and
// asks the user to look before closing again; it is never sent twice on its own.
export function openShiftCloseSheetUI2({ onShiftClosed, trigger } = {}) {
  const host = openSheet({ title: 'تقفيل الوردية', subtitle: 'الشيفت الحالي', body: loading({ rows: 4 }), trigger, size: 'lg' });
  host.element.dataset.sellSheet = 'shift-loading';
  let done = false;
  const load = async () => {
    host.element.querySelector('.n-bd').innerHTML = loading({ rows: 4 });
    try {
      const res = await api('/shifts/current');
      if (done) return;
      done = true;
      host.close({ reason: 'loaded', force: true });
      await host.closed;
      openForm(res);
    } catch (err) {
      if (done) return;
      host.element.querySelector('.n-bd').innerHTML = errorState(text(err?.message) || 'تعذر تحميل بيانات الشيفت', { retry: 'shift-retry' });
    }
  };
  host.scope.add(delegate(host.element, 'click', '[data-n-action="shift-retry"]', load));
  host.closed.then(() => {
    done = true;
  });

  function openForm(res) {
    const cur = res?.current && typeof res.current === 'object' ? res.current : {};
    const expected = finite(cur.expected_cash ?? cur.total_amount);
    const sheet = formSheet({
      title: 'تقفيل الوردية',
      subtitle: `بدأ في: ${text(cur.started_at).slice(0, 16)}`,
      fields: shiftBody(cur, res?.history),
      label: 'تقفيل الشيفت وإرسال التقرير',
      pendingLabel: 'جاري التقفيل وإرسال التقرير…',
      size: 'lg',
      trigger,
      submit: async (values) => {
        const ok = await confirmDialog({
          title: 'تأكيد تقفيل الوردية الشاملة',
          message: `الكاش المطلوب في الدرج: ${formatMoney(expected)} · إجمالي الوردية: ${formatMoney(cur.total_amount)}. سيتم إرسال التقرير فوراً لصاحب المكان.`,
          confirmLabel: 'تقفيل الآن',
          cancelLabel: 'رجوع',
          danger: false,
        });
        if (!ok) return false;
        const body = { note: text(values.note).trim() };
        const actual = numberValue(latinDigits(text(values.actual_cash).trim()));
        if (text(values.actual_cash).trim() && Number.isFinite(actual)) body.actual_cash = actual;
        let answer;
        try {
          answer = await api('/shifts/close', { method: 'POST', body });
        } catch (err) {
          if (isUncertain(err)) {
            sheet.close({ force: true, reason: 'uncertain' });
            toast(`${text(err?.message) || 'تعذر تقفيل الوردية'} ${UNCERTAIN_CHECK}`, 'error');
            openShiftCloseSheetUI2({ onShiftClosed, trigger });
            return false;
          }
          throw err;
        }
        toast('تم تقفيل الوردية وإرسال التقرير لصاحب المكان ✓', 'success');
        if (answer?.shift) printShift58mm(answer.shift);
        sheet.close({ reason: 'closed' });
        onShiftClosed?.(answer);
        return true;
      },
    });
    sheet.element.dataset.sellSheet = 'shift';
    const input = sheet.element.querySelector('input[name="actual_cash"]');
    const line = sheet.element.querySelector('[data-sell-cash]');
    if (input && line) {
      sheet.scope.listen(input, 'input', () => {
        const check = cashCheck(input.value, expected);
        line.innerHTML = check ? banner(check.text, { tone: check.tone }) : '';
      });
    }
  }
  load();
  return host;
}
