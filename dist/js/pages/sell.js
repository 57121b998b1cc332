// The till (route `sell`): pick a package, take the money, print. A sale the service recorded
// is always printed, even when the answer says it was incomplete or the seller left the page.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { print58mm } from '../ui.js?v=112';
import { cardQrSvg } from '../qr.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, numberValue, patch, delegate, roundHalfUp } from '../ui2/helpers.js?v=112';
import { icon } from '../ui2/icons.js?v=112';
import {
  raw, button, banner, empty, errorState, loading, tag, row, stats, section, ticket, tickets, miniTicket, voucher, registerTill,
  changeDue, switchButton, pageHeader, actions, split, stack,
} from '../ui2/components.js?v=112';
import { openSheet, toast } from '../ui2/sheets.js?v=112';
import { managePage } from './manage.js?v=112';
import {
  MAX_QUANTITY, formatPackageDuration, paidSuggestions, changeFor, quantityLimit, clampQuantity, tillTotal, newOrdersText,
  isOnDemand, isQuickBundles, isGamingVenue, stockLine, whatsappCardUrl, renderRecentCardRow, openRecentCardsSheet,
  openNoStockSheet, openVoucherDetailSheet, openShiftCloseSheetUI2, voidSwap, saleIdOf,
} from './sell_sheets.js?v=112';
import { stationMeta, formatClock } from './place/gaming-data.js?v=112';
import { openOutside } from './venue_tools.js?v=112';

export const AUTO_PRINT_KEY = 'zl_auto_print';
const INCOMPLETE = 'تعذّر تأكيد الإصدار بالكامل. راجع آخر الكروت قبل البيع تاني.';
const SHORT = 'العدد اللي رجع أقل من المطلوب';

const text = (v) => (v === null || v === undefined ? '' : String(v));
const num = (v) => {
  const n = numberValue(v);
  return Number.isFinite(n) ? n : 0;
};

export function readAutoPrint() {
  try {
    return globalThis.localStorage?.getItem(AUTO_PRINT_KEY) !== '0';
  } catch {
    return true;
  }
}

function writeAutoPrint(on) {
  try {
    globalThis.localStorage?.setItem(AUTO_PRINT_KEY, on ? '1' : '0');
  } catch {
    // The choice then lasts while the page is open.
  }
}

// One id per sale, so a POST the browser resends after a dropped connection is one sale.
function requestId() {
  const random = globalThis.crypto?.randomUUID ? globalThis.crypto.randomUUID() : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  return `sale-${random}`;
}

const isTextField = (node) => !!node && (node.isContentEditable || /^(input|textarea|select)$/i.test(node.tagName || ''));
const overlayOpen = () => !!document.querySelector('.n-sheet, .n-dialog, [role="dialog"][aria-modal="true"]');

export function mount(host, ctx = {}, options = {}) {
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const navigate = typeof options.navigate === 'function' ? options.navigate : (to) => ctx.go?.(to);
  const isStaff = options.shellCtx?.isStaff === true || state.me?.is_staff === true;
  const me = () => state.me || {};
  const venue = () => text(me().venue_name).trim() || 'Zellamo';

  const s = {
    srvid: null, quantity: 1, paid: 0, issuing: false, error: '', issued: [], issuedPaid: 0, station: '',
    newOrders: 0, bundlesLoading: false, bundlesError: '', autoPrint: readAutoPrint(), revision: 0,
  };

  const onDemand = () => isOnDemand(me());
  const quick = () => isQuickBundles(me(), isStaff, state.packages);
  const packages = () => (Array.isArray(state.packages) ? state.packages : []);
  const stockOf = (p) => Math.max(0, Math.floor(num(p?.stock)));
  const selected = () => packages().find((p) => String(p.srvid) === String(s.srvid)) || null;
  const sellable = () => packages().filter((p) => onDemand() || stockOf(p) > 0);

  function pickDefault() {
    if (selected()) return;
    const first = packages().find((p) => stockOf(p) > 0) || packages()[0];
    s.srvid = first ? first.srvid : null;
  }

  // ------------------------------------------------------------------ drawing
  function header() {
    return pageHeader(isStaff ? 'الكاشير' : 'بيع كارت', 'اختار الكارت، خد الفلوس، اطبع', raw(actions(
      raw(button('آخر كارت', { variant: 'out', icon: 'ticket', attrs: { 'data-n-action': 'last-card' } })),
      raw(button('أقفل الوردية', { variant: 'out', icon: 'clock', attrs: { 'data-n-action': 'shift-close' } })),
    )));
  }

  function warnings() {
    if (isStaff) return '';
    const routers = Array.isArray(state.routers) ? state.routers : [];
    const link = button('حالة الراوتر', { variant: 'ghost', size: 'sm', attrs: { 'data-n-shell': 'router' } });
    if (!routers.length) return banner(raw(`${esc('الراوتر لسه ما اتربطش، فالكروت مش هتشتغل.')} ${link}`), { tone: 'warn', icon: 'warn' });
    if (!routers.some((r) => r?.is_online === true)) {
      return banner(raw(`${esc('النت واقف دلوقتي. تقدر تبيع، بس العميل مش هيدخل غير لما النت يرجع.')} ${link}`), { tone: 'bad', icon: 'warn' });
    }
    return '';
  }

  function ordersRow() {
    if (!(s.newOrders > 0)) return '';
    return row(newOrdersText(s.newOrders), 'افتح الطلبات عشان تأكدها', { icon: 'bag', end: raw(tag('جديد', 'ac')), attrs: { 'data-n-action': 'open-orders' } });
  }

  function figures() {
    const st = state.stats || {};
    if (isStaff) {
      return stats([
        { label: 'مبيعاتي اليوم', value: formatMoney(roundHalfUp(num(st.sales_today), 0)) },
        { label: 'كروتي اليوم', value: formatNumber(st.cards_today) },
      ]);
    }
    const routers = Array.isArray(state.routers) ? state.routers : [];
    const online = routers.length && !routers.some((r) => r?.is_online === true) ? 0 : num(st.online_count);
    return stats([
      { label: 'مبيعات النهارده', value: formatMoney(roundHalfUp(num(st.sales_today), 0)) },
      { label: 'كارت اتباع', value: formatNumber(st.cards_today) },
      { label: 'متصل دلوقتي', value: formatNumber(online) },
    ]);
  }

  function recentSection() {
    const recent = Array.isArray(state.recent) ? state.recent : [];
    const st = state.stats || {};
    const end = raw(tag(`${formatNumber(st.cards_today)} كارت · ${formatMoney(st.sales_today)}`)
      + (recent.length ? button('السجل', { variant: 'ghost', size: 'sm', attrs: { 'data-n-action': 'history' } }) : ''));
    let body;
    if (!recent.length) body = empty('لسه مفيش كروت اتباعت', 'أول كارت هتطلعه هيظهر هنا.', { icon: 'ticket' });
    else {
      body = `<div class="n-list" data-sell-recent>${recent.slice(0, 4).map((r, i) => renderRecentCardRow(r, i)).join('')}</div>`;
      if (recent.length > 4) {
        body += button(`عرض كل الكروت (${recent.length})`, { variant: 'out', wide: true, attrs: { 'data-n-action': 'history' } }) + `<small class="n-sell-rest">+${recent.length - 4} كارت</small>`;
      }
    }
    return section('بعت إيه في الوردية دي', raw(body), { end });
  }

  function bundlesSection() {
    const list = Array.isArray(state.bundles) ? state.bundles : [];
    let body;
    if (!list.length && s.bundlesLoading) body = loading({ label: 'بنحمّل باقات التوليد السريع…' });
    else if (!list.length && s.bundlesError) body = errorState(s.bundlesError, { retry: 'bundles-retry' });
    else if (!list.length) body = empty('لا توجد باقات توليد سريع متاحة حالياً', 'تواصل مع الإدارة لتفعيل باقات التوليد السريع.', { icon: 'ticket' });
    else {
      body = tickets(list.map((b, i) => {
        const value = num(b?.duration_val) || 1;
        const d = formatPackageDuration({ duration_value: value, duration_unit: b?.duration_unit });
        return raw(ticket({
          value: formatNumber(value), unit: d.unit, detail: `${text(b?.quota_mb)} MB`, price: `${formatNumber(roundHalfUp(num(b?.base_price), 0))} ج`,
          stock: `${text(b?.base_qty)} كارت`, level: 100, attrs: { 'data-n-action': 'open-bundle', 'data-bundle-idx': String(i) },
        }));
      }));
    }
    return section('باقات التوليد السريع', raw(body), { end: raw(tag(`${list.length} باقة`)) });
  }

  function packageTickets() {
    const all = packages();
    if (!all.length) {
      return isStaff
        ? empty('لسه مفيش باقات مفعّلة', 'اطلب من صاحب المكان إضافة باقات للبيع.', { icon: 'ticket' })
        : empty('لسه مفيش باقات مفعّلة', 'ضيف أول باقة من صفحة الكروت والباقات.', { icon: 'ticket', action: raw(button('ضيف باقة', { variant: 'pri', attrs: { 'data-n-action': 'go', 'data-to': 'cards/pkgs' } })) });
    }
    const od = onDemand();
    const ready = sellable();
    if (!od && !ready.length) {
      return isStaff
        ? empty('مفيش باقات فيها كروت', 'اطلب من صاحب المكان شحن مخزون الكروت.', { icon: 'ticket' })
        : empty('مفيش باقات فيها كروت', 'اشحن مخزون عشان تقدر تبيع.', { icon: 'ticket', action: raw(button('اشحن مخزون', { variant: 'pri', attrs: { 'data-n-action': 'go', 'data-to': 'cards/bundles' } })) });
    }
    const items = ready.map((p, i) => {
      const d = formatPackageDuration(p);
      const line = stockLine(stockOf(p), od);
      return raw(ticket({
        value: d.value, unit: d.unit, detail: `${formatNumber(p.down_mbps)} ميجا`, price: `${formatNumber(roundHalfUp(num(p.price), 0))} ج`,
        stock: line.text, level: line.level, low: line.low, selected: String(p.srvid) === String(s.srvid), shortcut: i < 6 ? String(i + 1) : undefined,
        attrs: { 'data-n-action': 'pick', 'data-srvid': String(p.srvid) },
      }));
    });
    if (!od) {
      for (const p of all.filter((x) => stockOf(x) <= 0)) {
        const d = formatPackageDuration(p);
        items.push(raw(ticket({
          value: d.value, unit: d.unit, detail: 'خلصت من المخزون', stock: 'جهّز كروت', soldOut: true, attrs: { 'data-n-action': 'sold-out', 'data-srvid': String(p.srvid) },
        })));
      }
    }
    return tickets(items);
  }

  function issuedView(pkg) {
    const first = s.issued[0];
    const n = s.issued.length;
    const total = s.issued.reduce((sum, c) => sum + num(c.price), 0);
    const what = n > 1 ? `${n} كروت` : s.station ? 'الكارت' : 'كارت';
    const change = changeFor(total, s.issuedPaid);
    const success = s.station
      ? `تم إصدار ${what} وإضافته على حساب ${s.station} ✓`
      : `اتباع ${what} بـ ${formatMoney(total)}${change > 0 ? ` · رجّع للعميل ${formatMoney(change)}` : ''}`;
    return stack([
      raw(voucher({
        title: `كارت ${text(first.srvname || pkg?.name)}`, code: text(first.cardnum),
        description: text(first.password) ? `كلمة السر: ${text(first.password)}` : '', network: venue(), qr: raw(cardQrSvg(first.cardnum)), issued: true,
      })),
      raw(banner(success, { tone: 'ok', icon: 'check' })),
      s.error ? raw(`<div data-sell-error>${banner(s.error, { tone: 'bad', icon: 'warn' })}</div>`) : '',
      n > 1 ? raw(`<p class="n-sell-hint">${esc(`الكارت ده ومعاه ${n - 1} كروت تانية في الطباعة`)}</p>`) : '',
      raw(actions(
        raw(button('اطبع تاني', { variant: 'out', icon: 'print', attrs: { 'data-n-action': 'reprint' } })),
        raw(button('ابعت واتساب', { variant: 'out', attrs: { 'data-n-action': 'whatsapp' } })),
        raw(button('بيع كارت تاني', { variant: 'pri', attrs: { 'data-n-action': 'sell-again', 'data-sell-again': '' } })),
        saleIdOf(first) ? raw(button('استبدال كارت تالف', { variant: 'ghost', attrs: { 'data-n-action': 'swap' } })) : '',
      )),
    ].filter(Boolean));
  }

  function till() {
    const pkg = selected();
    if (!pkg) return '';
    const od = onDemand();
    const stock = stockOf(pkg);
    const limit = quantityLimit(stock, od);
    s.quantity = clampQuantity(s.quantity, limit);
    const total = tillTotal(pkg.price, s.quantity);
    const d = formatPackageDuration(pkg);
    let body;
    if (s.issued.length) body = issuedView(pkg);
    else {
      const stepper = `<div class="n-sell-step" role="group" aria-label="العدد">${button('−', { variant: 'out', disabled: s.issuing || s.quantity <= 1, attrs: { 'data-n-action': 'qty-minus', 'aria-label': 'أقل' } })}<b data-sell-qty>${s.quantity}</b>${button('+', { variant: 'out', disabled: s.issuing || s.quantity >= limit, attrs: { 'data-n-action': 'qty-plus', 'aria-label': 'أكتر' } })}</div>`;
      const quickMax = od ? MAX_QUANTITY : stock;
      const quickQty = [1, 5, 10].map((q) => `<button type="button" class="n-chip" aria-pressed="${q === s.quantity}" data-n-action="qty" data-qty="${q}"${s.issuing || q > quickMax ? ' disabled' : ''}>${esc(q === 1 ? 'واحد' : `${q} كروت`)}</button>`).join('');
      let paid = '';
      if (total > 0) {
        const sugg = paidSuggestions(total).map((o) => `<button type="button" class="n-chip" aria-pressed="${o.value === s.paid}" data-n-action="paid" data-paid="${o.value}">${esc(o.label)}</button>`).join('');
        paid = `<div class="n-sell-paid"><span>العميل دفع كام؟</span><div class="n-chips">${sugg}</div></div>`;
        if (s.paid > total) paid += changeDue('رجّع للعميل', formatMoney(changeFor(total, s.paid)));
      }
      const label = s.issuing ? 'بنجهّز الكروت…' : s.quantity === 1 ? 'اطبع الكارت' : `اطبع ${s.quantity} كروت`;
      const disabled = s.issuing || (!od && stock <= 0);
      body = stepper + `<div class="n-chips" data-sell-quick>${quickQty}</div>` + paid
        + (s.error ? `<div data-sell-error>${banner(s.error, { tone: 'bad', icon: 'warn' })}</div>` : '')
        + button(label, { variant: 'pri', size: 'lg', wide: true, icon: 'print', disabled, attrs: { 'data-n-action': 'issue', 'data-sell-issue': '' } });
    }
    body += `<div class="n-sell-auto"><span>طباعة تلقائية على طابعة 58 مم</span>${switchButton('الطباعة التلقائية', s.autoPrint, { attrs: { 'data-n-action': 'auto-print' } })}</div>`;
    return registerTill({
      title: text(pkg.name),
      subtitle: `${formatNumber(pkg.down_mbps)} ميجا · ${od && stock === 0 ? 'توليد فوري' : `المتاح ${formatNumber(stock)} كارت`}`,
      visual: raw(miniTicket(d.value, d.unit, `${formatNumber(roundHalfUp(num(pkg.price), 0))} ج`)),
      body: raw(body),
      total: formatNumber(total),
    });
  }

  function draw() {
    if (!page.alive) return;
    pickDefault();
    const top = header() + warnings() + ordersRow() + figures();
    let main;
    if (quick()) main = bundlesSection() + recentSection();
    else main = split(raw(packageTickets() + recentSection()), raw(`<div data-sell-till>${till()}</div>`), { sticky: true, className: 'n-sell' });
    patch(page.view, `<div class="n-sell-page" data-sell-page>${top}${main}</div>`);
  }

  function drawTill() {
    const box = page.view.querySelector('[data-sell-till]');
    if (box) patch(box, till());
    else draw();
  }

  // ------------------------------------------------------------------ data
  async function refresh({ withMe = false } = {}) {
    const rev = ++s.revision;
    const token = state.token;
    const current = () => page.alive && rev === s.revision && state.token === token;
    const jobs = [
      api('/cards/recent').then((r) => {
        if (!current()) return;
        state.recent = Array.isArray(r.items) ? r.items : [];
      }).catch(() => {}),
      api('/menu-orders').then((r) => {
        if (!current()) return;
        s.newOrders = Math.max(0, Math.floor(num(r.new_count)));
        ctx.syncOrdersTab?.(r);
      }).catch(() => {}),
    ];
    if (quick()) {
      s.bundlesLoading = true;
      s.bundlesError = '';
      jobs.push(api('/bundles').then((r) => {
        if (!current()) return;
        state.bundles = Array.isArray(r.bundles) ? r.bundles : [];
        state.bundleBalance = num(r.balance);
        if (r.account && typeof r.account === 'object') state.bundleAccount = r.account;
      }).catch((err) => {
        if (current()) s.bundlesError = text(err?.message) || 'تعذر تحميل الباقات';
      }).finally(() => {
        if (current()) s.bundlesLoading = false;
      }));
    }
    if (withMe) {
      jobs.push(api('/me').then((r) => {
        if (!current()) return;
        if (r.stats && typeof r.stats === 'object') state.stats = { ...state.stats, ...r.stats };
        if (Array.isArray(r.packages)) state.packages = r.packages;
        if (Array.isArray(r.routers)) state.routers = r.routers;
        ctx.syncStats?.();
      }).catch(() => {}));
    }
    draw();
    await Promise.all(jobs);
    if (current()) draw();
  }

  // ------------------------------------------------------------------ issuing
  function printCards(cards) {
    try {
      print58mm(cards);
    } catch {
      toast('تعذر إرسال الكارت للطباعة', 'error');
    }
  }

  async function issue(station) {
    const pkg = selected();
    if (!pkg || s.issuing) return;
    if (!onDemand() && stockOf(pkg) <= 0) {
      openNoStockSheet(pkg, { isStaff, navigate });
      return;
    }
    const n = clampQuantity(s.quantity, MAX_QUANTITY);
    const token = state.token;
    s.issuing = true;
    s.error = '';
    s.station = '';
    drawTill();

    let cards = [];
    let failure = null;
    try {
      const res = await api('/cards/issue', { method: 'POST', body: { srvid: pkg.srvid, quantity: n, request_id: requestId() } });
      cards = Array.isArray(res.cards) ? res.cards : [];
      if (res.remaining_stock !== undefined && res.remaining_stock !== null) pkg.stock = num(res.remaining_stock);
      if (cards.length < n) failure = { message: SHORT };
    } catch (err) {
      failure = err || { message: '' };
      // Cards in a failed answer were still issued: they are shown, recorded and printed.
      const carried = err?.data?.cards;
      cards = Array.isArray(carried) ? carried : [];
      if (err?.data && err.data.remaining_stock !== undefined && err.data.remaining_stock !== null) pkg.stock = num(err.data.remaining_stock);
    }

    let stationName = '';
    if (cards.length && station?.active_session) {
      try {
        await api(`/gaming/sessions/${encodeURIComponent(station.active_session.id)}/items`, {
          method: 'POST',
          body: { item_name: `كارت واي فاي: ${text(pkg.name)}`, unit_price: Math.max(0, num(cards[0]?.price ?? pkg.price) || num(pkg.price)), qty: cards.length },
        });
        stationName = text(station.name);
      } catch (err) {
        toast(`تم إصدار الكارت ولكن تعذّر إضافته لحساب ${text(station.name)}: ${text(err?.message)}`, 'warning');
      }
    }

    s.issuing = false;
    if (state.token !== token) return;

    if (cards.length) {
      const st = state.stats || (state.stats = {});
      st.sales_today = num(st.sales_today) + cards.reduce((sum, c) => sum + num(c.price), 0);
      st.cards_today = num(st.cards_today) + cards.length;
      const records = cards.map((c) => ({
        id: c.sale_id || c.id || 0, srvid: pkg.srvid, srvname: text(c.srvname || pkg.name), cardnum: c.cardnum, password: c.password,
        price: c.price, channel: 'cashier', time: 'الآن', staff_name: isStaff ? text(me().staff_name) : '',
      }));
      state.recent = [...records, ...(Array.isArray(state.recent) ? state.recent : [])];
    }

    if (!page.alive) {
      if (cards.length) {
        printCards(cards);
        ctx.syncStats?.();
      }
      return;
    }

    if (failure && failure.code === 'NO_STOCK' && !cards.length) {
      pkg.stock = 0;
      draw();
      openNoStockSheet(pkg, { isStaff, message: failure.message, navigate });
      refresh({ withMe: true });
      return;
    }
    if (failure) {
      s.error = `${INCOMPLETE} ${text(failure.message)}`.trim();
      toast(s.error, 'error');
    }
    if (cards.length) {
      s.issued = cards;
      s.issuedPaid = s.paid;
      s.paid = 0;
      s.station = stationName;
      ctx.syncStats?.();
      draw();
      if (s.autoPrint) printCards(cards);
      page.view.querySelector('[data-sell-again]')?.focus();
    } else {
      draw();
    }
    refresh({ withMe: true });
  }

  function openStationChoice(trigger) {
    const pkg = selected();
    if (!pkg || s.issuing) return;
    if (!onDemand() && stockOf(pkg) <= 0) {
      openNoStockSheet(pkg, { isStaff, navigate, trigger });
      return;
    }
    const n = clampQuantity(s.quantity, MAX_QUANTITY);
    const total = roundHalfUp(num(pkg.price) * n, 2);
    let mode = 'cash';
    let stations = null;
    let picked = null;
    const drawBody = () => {
      const active = (stations || []).filter((st) => st?.active_session);
      const count = stations === null ? 'بنحمّل الأجهزة…' : `${active.length} جهاز شغال دلوقتي`;
      const choice = (value, title, detail) => `<button type="button" class="n-row n-row-hover" aria-pressed="${mode === value}" data-sell-mode="${value}"><span class="n-row-b"><b class="n-row-t">${esc(title)}</b><span class="n-row-d">${esc(detail)}</span></span></button>`;
      let out = `<p>${esc('هل تريد إضافة الكارت على حساب جهاز شغال؟')}</p><div class="n-list">${choice('cash', 'بيع مباشر (كاش)', 'طباعة بدون ربط بجهاز')}${choice('station', 'على حساب جهاز شغال', count)}</div>`;
      if (mode === 'station') {
        if (stations === null) out += loading({ label: 'بنحمّل الأجهزة…' });
        else if (!active.length) out += empty('مفيش أجهزة شغالة دلوقتي', 'ابدأ جلسة على جهاز الأول أو اختار «بيع مباشر (كاش)» فوق.', { icon: 'info' });
        else {
          if (!picked || !active.includes(picked)) picked = active[0];
          out += `<p>${esc('اختر الجهاز المطلوب إضافة الكارت على حسابه')}</p><div class="n-sell-stations">${active.map((st, i) => {
            const meta = stationMeta(st.station_type);
            const a = st.active_session;
            return `<button type="button" class="n-row n-row-hover" aria-pressed="${st === picked}" data-sell-station="${i}"><span class="n-row-s">${esc(meta.short)}</span><span class="n-row-b"><b class="n-row-t">${esc(text(st.name))}</b><span class="n-row-d">${esc(text(a.customer_name).trim() || meta.label)} · <bdi dir="ltr">${esc(formatClock(a.elapsed_sec))}</bdi></span></span><span class="n-row-e">${esc(formatMoney(a.live_total))}</span></button>`;
          }).join('')}</div>`;
        }
      }
      return out;
    };
    const confirmLabel = () => {
      if (mode === 'station') return picked ? `اطبع وأضف على حساب ${text(picked.name)}` : 'اطبع وأضف على حساب جهاز';
      return n > 1 ? `اطبع ${n} كروت (بيع مباشر)` : 'اطبع الكارت (بيع مباشر)';
    };
    const footerHtml = () => button(confirmLabel(), { variant: 'pri', wide: true, disabled: mode === 'station' && !picked, attrs: { 'data-sell-confirm': '' } });
    const sheet = openSheet({ title: 'تحصيل وإصدار الكارت', subtitle: `${text(pkg.name)} × ${n} · ${formatMoney(total)}`, body: drawBody(), footer: footerHtml(), trigger });
    sheet.element.dataset.sellSheet = 'station';
    const redraw = () => {
      sheet.element.querySelector('.n-bd').innerHTML = drawBody();
      sheet.element.querySelector('.n-ft').innerHTML = footerHtml();
    };
    api('/gaming/overview').then((r) => {
      stations = Array.isArray(r.stations) ? r.stations : [];
    }).catch(() => {
      stations = [];
    }).finally(() => {
      if (!sheet.scope.disposed) redraw();
    });
    sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-mode]', (e, node) => {
      mode = node.getAttribute('data-sell-mode') === 'station' ? 'station' : 'cash';
      redraw();
    }));
    sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-station]', (e, node) => {
      const active = (stations || []).filter((st) => st?.active_session);
      picked = active[Number(node.getAttribute('data-sell-station'))] || picked;
      redraw();
    }));
    sheet.scope.add(delegate(sheet.element, 'click', '[data-sell-confirm]', (e, node) => {
      if (node.disabled) return;
      const station = mode === 'station' ? picked : null;
      sheet.close({ reason: 'confirm' });
      issue(station);
    }));
  }

  // ------------------------------------------------------------------ actions
  function choose(srvid) {
    s.srvid = srvid;
    s.quantity = 1;
    s.paid = 0;
    s.error = '';
    s.issued = [];
    s.station = '';
    draw();
    if (window.innerWidth <= 980) page.view.querySelector('[data-sell-till]')?.scrollIntoView({ block: 'start', behavior: 'smooth' });
  }

  function setQuantity(q) {
    const pkg = selected();
    s.quantity = clampQuantity(q, quantityLimit(stockOf(pkg), onDemand()));
    s.paid = 0;
    s.error = '';
    drawTill();
  }

  async function swapFromTill(trigger) {
    const card = s.issued[0];
    if (!card) return;
    trigger.disabled = true;
    const out = await voidSwap({ ...card, srvname: card.srvname || selected()?.name }, { trigger });
    if (!page.alive) return;
    if (out?.card) {
      s.issued = [out.card, ...s.issued.slice(1)];
      drawTill();
    } else if (out && (out.card === null || out.uncertain)) {
      s.issued = [];
      s.error = '';
      draw();
      if (!out.uncertain) refresh({ withMe: true });
    } else {
      trigger.disabled = false;
    }
  }

  page.actions((action, node) => {
    switch (action) {
      case 'pick': return choose(node.getAttribute('data-srvid'));
      case 'sold-out': {
        const pkg = packages().find((p) => String(p.srvid) === node.getAttribute('data-srvid'));
        return openNoStockSheet(pkg, { isStaff, navigate, trigger: node });
      }
      case 'qty-minus': return setQuantity(s.quantity - 1);
      case 'qty-plus': return setQuantity(s.quantity + 1);
      case 'qty': return setQuantity(Number(node.getAttribute('data-qty')));
      case 'paid': {
        const v = num(node.getAttribute('data-paid'));
        s.paid = s.paid === v ? 0 : v;
        return drawTill();
      }
      case 'issue': return isGamingVenue(me()) ? openStationChoice(node) : issue(null);
      case 'auto-print':
        s.autoPrint = !s.autoPrint;
        writeAutoPrint(s.autoPrint);
        return drawTill();
      case 'reprint':
        printCards(s.issued);
        return toast('تم إرسال الكارت للطباعة ✓', 'success');
      case 'whatsapp': return openOutside(whatsappCardUrl(s.issued, venue()));
      case 'sell-again':
        s.issued = [];
        s.quantity = 1;
        s.paid = 0;
        s.error = '';
        s.station = '';
        return draw();
      case 'swap': return swapFromTill(node);
      case 'last-card': {
        const last = (state.recent || [])[0];
        if (!last) return toast('لسه مفيش كروت اتباعت', 'info');
        return openVoucherDetailSheet(last, { trigger: node, onVoidSwap: () => refresh({ withMe: true }) });
      }
      case 'open-recent': {
        const rec = (state.recent || [])[Number(node.getAttribute('data-recent-idx'))];
        if (rec) openVoucherDetailSheet(rec, { trigger: node, onVoidSwap: () => refresh({ withMe: true }) });
        return undefined;
      }
      case 'history': return openRecentCardsSheet({ trigger: node, onVoidSwap: () => refresh({ withMe: true }) });
      case 'shift-close': return openShiftCloseSheetUI2({ trigger: node, onShiftClosed: () => refresh({ withMe: true }) });
      case 'open-orders': return navigate('orders');
      case 'go': return navigate(node.getAttribute('data-to'));
      case 'bundles-retry': return refresh();
      case 'open-bundle': {
        const bundle = (state.bundles || [])[Number(node.getAttribute('data-bundle-idx'))];
        import('./cards.js?v=112').then((m) => (typeof m.openBundleSheet === 'function' ? m.openBundleSheet(bundle, ctx, { trigger: node }) : toast('الجزء ده مش موجود في النسخة دي لسه', 'warning'))).catch(() => {});
        return undefined;
      }
      default: return undefined;
    }
  });

  // Keys 1–6 press the matching ticket, never while typing or with a sheet open.
  page.scope.listen(document, 'keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey || e.shiftKey || e.defaultPrevented) return;
    if (!/^[1-6]$/.test(e.key) || isTextField(e.target) || isTextField(document.activeElement) || overlayOpen() || quick()) return;
    const pkg = sellable()[Number(e.key) - 1];
    if (!pkg) return;
    e.preventDefault();
    choose(pkg.srvid);
  });
  page.scope.listen(window, 'zl:recent-updated', () => draw());
  page.scope.listen(window, 'zl:stats-updated', () => draw());
  page.scope.listen(window, 'zl:orders-data', (e) => {
    const n = Math.floor(num(e?.detail?.new_count));
    if (Number.isFinite(n)) {
      s.newOrders = Math.max(0, n);
      draw();
    }
  });

  refresh();
  return () => page.scope.dispose();
}
