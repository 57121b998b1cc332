// The gaming lounge's sheets: start, session control (control, canteen, transfer), checkout,
// the station and bulk forms, the confirmations, and the receipt print. Each sheet is given
// the console (`lounge`): its data, the moment it was read, reload and the page's scope.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { raw, button, segmented, summary, tag, empty, chips, banner } from '../../ui2/components.js?v=112';
import { escapeHTML, markupText, delegate, formatNumber } from '../../ui2/helpers.js?v=112';
import { openSheet, confirmDialog, toast, closeThenNavigate } from '../../ui2/sheets.js?v=112';
import { inputCell, moneyCell, selectCell, radioCards, textareaCell, checkboxCell } from '../../ui2/forms.js?v=112';
import { formSheet } from '../manage.js?v=112';
import { idPart, submitMutation, printPopup, openPrintWindow, writePrintWindow, keepSheet, findId, equalsId } from './shared.js?v=112';
import {
  STATION_TYPES, PAYMENT_METHODS, stationMeta, paymentLabel, modeLabel, sessionMode, sessionPlannedMin, itemLabel, itemQty, itemSubtotal,
  computeLiveSession, estimateCheckout, tabSplit, toPiastres, moneyText, startEstimate, startMinutes, currentRate, gamingReceiptHtml, sessionIsTimed,
} from './gaming-data.js?v=112';
import { collectAmount, newTabAmount } from './gaming-ledger.js?v=112';

const e = escapeHTML;
const RECEIPT_FEATURES = 'width=360,height=640';
const RECEIPT_BLOCKED = 'اسمح بالنوافذ المنبثقة لطباعة الإيصال الحراري';
const failure = (err, fallback) => (err && typeof err.message === 'string' && err.message ? err.message : fallback);
const name = (station) => (station?.name === null || station?.name === undefined || station?.name === '' ? 'جهاز' : String(station.name));
const sendMoney = (p) => p / 100;

// Every write carries a request id of its own: the browser itself may send a POST again when
// its connection drops before the answer, and the service answers such a copy with the first
// answer instead of pausing back or checking out twice.
let writeSeq = 0;
export function gamingWrite(path, { method = 'POST', body } = {}) {
  const requestId = `zl-gm-${Date.now().toString(36)}-${(++writeSeq).toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  return api(path, { method, body: { ...(body && typeof body === 'object' ? body : {}), request_id: requestId } });
}

// Closes the sheet (and its history entry), then moves the shell.
function closeThenGo(sheet, route) {
  return closeThenNavigate(sheet, () => {
    const go = typeof window !== 'undefined' ? window._zlAppCtx?.go : null;
    if (typeof go === 'function') go(route);
    else location.hash = `#${route}`;
  });
}

// ---------------------------------------------------------------------------------------
// Receipt

export function venueName() {
  const v = state.me?.venue_name;
  return v === null || v === undefined || String(v).trim() === '' ? 'صالة الجيمينج' : String(v);
}

export function printGamingReceipt(receipt) {
  return printPopup(gamingReceiptHtml(receipt, { venueName: venueName(), printedAt: new Date() }), RECEIPT_FEATURES, RECEIPT_BLOCKED);
}

// ---------------------------------------------------------------------------------------
// Start

const PRESETS = [[30, '30 د'], [60, '1 ساعة'], [90, 'ساعة ونص'], [120, 'ساعتين'], [180, '3 ساعات'], [300, '5 ساعات']];

export function openStartSessionSheet(lounge, station, { trigger } = {}) {
  const meta = stationMeta(station.station_type);
  let minutes = 60;
  const modeOptions = [{ value: 'single', label: 'سنجل (Single)', detail: `${moneyText(toPiastres(station.rate_single))} / ساعة` }];
  if (meta.multi) modeOptions.push({ value: 'multi', label: 'مالتي (Multi)', detail: `${moneyText(currentRate(station, 'multi'))} / ساعة` });
  const timeFields = () => `<div class="n-gm-time" data-gm-timed hidden><p class="n-lab">تحديد المدة</p><div class="n-chips" role="group" aria-label="تحديد المدة">${PRESETS.map(([m, l]) => `<button type="button" class="n-chip" data-gm-preset="${m}" aria-pressed="${m === minutes}">${e(l)}</button>`).join('')}</div>
<div class="n-gm-hm">${inputCell({ label: 'ساعات', name: 'hours', type: 'number', value: 1, min: 0, max: 24 })}${inputCell({ label: 'دقايق', name: 'minutes', type: 'number', value: 0, min: 0, max: 59 })}</div>
<div class="n-gm-bump">${['+60', '-60', '+15', '-15'].map((d) => `<button type="button" class="n-btn n-btn-out n-btn-sm" data-gm-bump="${d}">${e(d.startsWith('+') ? (d === '+60' ? '+ ساعة' : '+15 د') : d === '-60' ? '- ساعة' : '-15 د')}</button>`).join('')}</div>
<p class="n-gm-est">التقديري: <b data-gm-estimate></b></p></div>`;
  const fields = raw([
    radioCards({ label: 'نوع اللعب', name: 'mode', options: modeOptions, value: 'single', cols: 2 }),
    radioCards({ label: 'نظام الوقت', name: 'kind', options: [{ value: 'open', label: 'وقت مفتوح', detail: 'العداد يحسب لحد ما تقفل' }, { value: 'timed', label: 'وقت محدد', detail: 'تنبيه تلقائي لما يخلص' }], value: 'open', cols: 2 }),
    timeFields(),
    `<fieldset class="n-fgroup"><legend class="n-fgroup-t">بيانات اللاعب (اختياري)</legend><div class="n-fgrid">${inputCell({ label: 'اسم اللاعب أو الجروب', name: 'customer_name', maxlength: 80 })}${inputCell({ label: 'الموبايل', name: 'note', type: 'tel', placeholder: '010xxxxxxxx', maxlength: 20 })}</div></fieldset>`,
  ].join(''));
  const sheet = formSheet({
    title: `ابدأ جلسة — ${name(station)}`,
    subtitle: `${meta.label} · اختر النظام والوقت بضغطة واحدة`,
    fields,
    label: 'ابدأ اللعب دلوقتي',
    pendingLabel: 'بنبدأ الجلسة…',
    trigger,
    submit: async (values) => {
      const kind = values.kind === 'timed' ? 'timed' : 'open';
      const mode = values.mode === 'multi' && meta.multi ? 'multi' : 'single';
      try {
        await submitMutation(() => gamingWrite('/gaming/sessions/start', {
          body: { station_id: station.id, mode, session_kind: kind, planned_minutes: kind === 'timed' ? minutes : 0, customer_name: String(values.customer_name || '').trim(), note: String(values.note || '').trim() },
        }), { refresh: lounge.reload, uncertain: true, message: `بدأ اللعب على ${name(station)} ✓` });
      } catch (err) {
        throw new Error(failure(err, 'تعذر بدء الجلسة'));
      }
      sheet.close({ force: true });
    },
  });
  keepSheet(lounge.scope, sheet);
  const root = sheet.element;
  root.dataset.gmSheet = 'start';
  const q = (s) => root.querySelector(s);
  const show = () => {
    const timed = q('input[name="kind"]:checked')?.value === 'timed';
    q('[data-gm-timed]').hidden = !timed;
    const mode = q('input[name="mode"]:checked')?.value === 'multi' ? 'multi' : 'single';
    q('[data-gm-estimate]').textContent = moneyText(startEstimate(minutes, currentRate(station, mode)));
    for (const b of root.querySelectorAll('[data-gm-preset]')) b.setAttribute('aria-pressed', String(Number(b.dataset.gmPreset) === minutes));
  };
  const setMinutes = (m, { boxes = true } = {}) => {
    minutes = Math.min(1440, Math.max(10, m));
    if (boxes) {
      q('input[name="hours"]').value = String(Math.floor(minutes / 60));
      q('input[name="minutes"]').value = String(minutes % 60);
    }
    show();
  };
  sheet.scope.add(delegate(root, 'click', '[data-gm-preset]', (ev, node) => setMinutes(Number(node.dataset.gmPreset))));
  sheet.scope.add(delegate(root, 'click', '[data-gm-bump]', (ev, node) => setMinutes(minutes + Number(node.dataset.gmBump))));
  sheet.scope.listen(root, 'input', (ev) => {
    if (ev.target.name === 'hours' || ev.target.name === 'minutes') setMinutes(startMinutes(q('input[name="hours"]').value, q('input[name="minutes"]').value), { boxes: false });
  });
  sheet.scope.listen(root, 'change', show);
  show();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Session control

function sessionHeader(station, session, live) {
  const stateTag = live.paused ? tag('موقوف مؤقتاً', 'warn') : live.timeUp ? tag('الوقت خلص', 'bad') : tag('شغال دلوقتي', 'ok');
  return `<div class="n-gm-sh">${stateTag}<span>${e(modeLabel(live.mode))} · ${e(moneyText(live.rate))} / ساعة</span>
<b class="n-gm-big" data-gm-s="clock">${e(live.clock)}</b>
<div class="n-gm-sums">${summary('اللعب:', raw(`<span data-gm-s="play">${e(moneyText(live.play))}</span>`))}${summary('الكانتين:', moneyText(live.canteen))}${summary('الإجمالي:', raw(`<span data-gm-s="total">${e(moneyText(live.grand))}</span>`), { total: true })}</div></div>`;
}

function idleStations(lounge) {
  return (lounge.data()?.stations || []).filter((s) => s && !s.active_session);
}

export function openSessionControlSheet(lounge, station, { tab = 'control', trigger } = {}) {
  const meta = stationMeta(station.station_type);
  let current = tab;
  let busy = false;
  let search = '';
  let category = 'الكل';
  const session = () => station.active_session || {};
  const live = () => computeLiveSession(station, session(), lounge.readAt(), Date.now());

  const controlTab = () => {
    const l = live();
    const other = l.mode === 'multi' ? 'single' : 'multi';
    const idle = idleStations(lounge).length;
    const rows = [];
    if (meta.multi) rows.push(button(`تبديل لـ ${modeLabel(other)} (${moneyText(currentRate(station, other))} / ساعة)`, { variant: 'out', wide: true, attrs: { 'data-gm-do': 'switch' } }));
    rows.push(button(l.paused ? 'استكمال الوقت' : 'إيقاف مؤقت', { variant: 'out', wide: true, attrs: { 'data-gm-do': 'pause' } }));
    rows.push(button('إضافة كانتين', { variant: 'out', wide: true, attrs: { 'data-gm-tab': 'canteen' } }));
    rows.push(button(idle ? `نقل لجهاز تاني (${formatNumber(idle)} فاضي)` : 'نقل لجهاز تاني · مفيش أجهزة فاضية', { variant: 'out', wide: true, disabled: !idle, attrs: { 'data-gm-tab': 'transfer' } }));
    if (sessionIsTimed(session())) {
      rows.push(`<p class="n-lab">تمديد الوقت المحدد</p><div class="n-gm-bump">${button('+30 دقيقة', { variant: 'out', attrs: { 'data-gm-do': 'extend', 'data-gm-min': '30' } })}${button('+ساعة', { variant: 'out', attrs: { 'data-gm-do': 'extend', 'data-gm-min': '60' } })}${button('تحويل لوقت مفتوح', { variant: 'out', attrs: { 'data-gm-do': 'make-open' } })}</div>`);
    }
    return `<div class="n-stack">${rows.join('')}</div>`;
  };

  const canteenTab = () => {
    const data = lounge.data() || {};
    const items = Array.isArray(session().items) ? session().items : [];
    const bill = items.length
      ? `<ul class="n-gm-lines">${items.map((i) => `<li><span>${e(`${itemQty(i)} × ${itemLabel(i)}`)}</span><small>${e(moneyText(toPiastres(i.unit_price)))} للواحدة</small><b>${e(moneyText(itemSubtotal(i)))}</b><button type="button" class="n-btn n-btn-out n-btn-sm" data-gm-do="remove-item" data-gm-item="${e(i.id)}" aria-label="احذف ${e(itemLabel(i))}">حذف</button></li>`).join('')}</ul>`
      : '';
    const orders = (Array.isArray(data.hotspot_orders) ? data.hotspot_orders : []).filter((o) => o && typeof o === 'object');
    const orderRows = orders.map((o) => {
      const list = Array.isArray(o.items) ? o.items : [];
      const what = list.length ? list.slice(0, 3).map((i) => `${itemQty(i)} × ${itemLabel(i)}`).join(' · ') : moneyText(toPiastres(o.total_amount));
      return `<li class="n-gm-order"><div><b>${e(`طلب #${o.id ?? ''}`)}</b> <span>${e([o.label, o.customer_name].filter((x) => x !== null && x !== undefined && x !== '').join(' · '))}</span><small>${e(what)}</small></div>${button('ترحيل للجهاز', { variant: 'pri', size: 'sm', attrs: { 'data-gm-do': 'import', 'data-gm-order': String(o.id ?? '') } })}</li>`;
    }).join('');
    const menu = (Array.isArray(data.menu_items) ? data.menu_items : []).filter((m) => m && typeof m === 'object');
    let menuPart;
    if (!menu.length) {
      menuPart = `<div class="n-gm-note">${banner('مفيش أصناف في المنيو لسه. ضيف المشروبات والسناكس مرة واحدة وهتلاقيها هنا بضغطة.', { tone: 'info' })}${button('افتح المنيو', { variant: 'out', attrs: { 'data-gm-do': 'open-menu' } })}</div>`;
    } else {
      const cat = (m) => (m.category === null || m.category === undefined || m.category === '' ? 'مشروبات' : String(m.category));
      const cats = [...new Set(menu.map(cat))];
      const needle = search.trim().toLowerCase();
      const shown = menu.filter((m) => (category === 'الكل' || cat(m) === category) && (!needle || itemLabel(m).toLowerCase().includes(needle))).slice(0, 30);
      // Categories are service text: the buttons carry their place in the list, not the text.
      const chosen = category === 'الكل' ? 'all' : String(cats.indexOf(category));
      menuPart = `${cats.length >= 2 ? chips([{ value: 'all', label: 'الكل', attrs: { 'data-gm-cat': 'all' } }, ...cats.map((c, i) => ({ value: String(i), label: c, attrs: { 'data-gm-cat': String(i) } }))], chosen, { label: 'الأقسام' }) : ''}
<div class="n-search"><input type="search" class="n-in" data-gm-search placeholder="ابحث عن مشروب أو سناك…" aria-label="ابحث عن مشروب أو سناك…" value="${e(search)}" autocomplete="off"></div>
<div class="n-gm-menu" data-gm-menu>${shown.length ? shown.map((m) => `<button type="button" class="n-gm-mi" data-gm-do="add-menu" data-gm-menu-id="${e(m.id)}"><b>${e(itemLabel(m))}</b><span>${e(moneyText(toPiastres(m.price)))}</span></button>`).join('') : `<p class="n-hint">مفيش صنف بالاسم ده</p>`}</div>`;
    }
    const manual = `<form class="n-gm-manual" data-gm-manual novalidate><p class="n-lab">صنف يدوي</p><div class="n-fgrid">${inputCell({ label: 'اسم الصنف', name: 'item_name', maxlength: 120 })}${moneyCell({ label: 'السعر', name: 'unit_price' })}${inputCell({ label: 'الكمية', name: 'qty', type: 'number', value: 1, min: 1 })}</div>${button('إضافة للحساب', { variant: 'pri', submit: true })}</form>`;
    return `<div class="n-stack">${bill}${orderRows ? `<p class="n-lab">طلبات الواي فاي المستنية</p><ul class="n-gm-orders">${orderRows}</ul>` : ''}${menuPart}${manual}</div>`;
  };

  const transferTab = () => {
    const idle = idleStations(lounge);
    if (!idle.length) return empty('مفيش أجهزة فاضية', 'استنى لحد ما جهاز يفضى.', { icon: 'info' });
    return `<div class="n-gm-list">${idle.map((s) => `<button type="button" class="n-gm-pick" data-gm-do="transfer" data-gm-target="${e(s.id)}"><b>${e(name(s))}</b><span>${e(stationMeta(s.station_type).label)} · ${e(moneyText(toPiastres(s.rate_single)))} / ساعة</span></button>`).join('')}</div>`;
  };

  const body = () => `<div data-gm-head>${sessionHeader(station, session(), live())}</div>
${segmented([{ value: 'control', label: 'التحكم' }, { value: 'canteen', label: 'الكانتين', count: (session().items || []).length || undefined }, { value: 'transfer', label: 'نقل جهاز' }], current, { label: 'لوحة الجلسة', wide: true })}
<div data-gm-tabbody>${current === 'canteen' ? canteenTab() : current === 'transfer' ? transferTab() : controlTab()}</div>`;
  const footer = `${button('قفل الحساب والتحصيل', { variant: 'pri', wide: true, attrs: { 'data-gm-do': 'checkout' } })}${button('إلغاء الجلسة نهائياً (بدون حساب)', { variant: 'out', wide: true, attrs: { 'data-gm-do': 'cancel' } })}`;
  const customer = session().customer_name;
  const sheet = openSheet({
    title: `${name(station)} — جلسة شغالة`,
    subtitle: [meta.label, customer].filter((x) => x !== null && x !== undefined && x !== '').join(' · '),
    body: raw(body()),
    footer: raw(footer),
    trigger,
  });
  keepSheet(lounge.scope, sheet);
  const root = sheet.element;
  root.dataset.gmSheet = 'control';
  const redraw = () => {
    const bd = root.querySelector('.n-bd');
    bd.innerHTML = body();
  };
  const redrawTab = () => {
    const box = root.querySelector('[data-gm-tabbody]');
    if (box) box.innerHTML = current === 'canteen' ? canteenTab() : current === 'transfer' ? transferTab() : controlTab();
  };
  // The header ticks with the page; only the texts that changed are written.
  sheet.scope.interval(() => {
    const l = live();
    for (const [key, value] of [['clock', l.clock], ['play', moneyText(l.play)], ['total', moneyText(l.grand)]]) {
      const node = root.querySelector(`[data-gm-s="${key}"]`);
      if (node && node.textContent !== value) node.textContent = value;
    }
  }, 1000);

  const sid = () => idPart(session().id);
  // After a canteen change the sheet opens again on its canteen tab with the fresh session.
  const reopenCanteen = () => {
    const fresh = (lounge.data()?.stations || []).find((s) => s?.active_session && equalsId(s.active_session.id, session().id));
    if (fresh && !lounge.scope.disposed) openSessionControlSheet(lounge, fresh, { tab: 'canteen' });
  };
  const run = async (request, { message, fallback, canteen = false }) => {
    if (busy) return;
    busy = true;
    for (const b of root.querySelectorAll('button')) b.disabled = true;
    try {
      await submitMutation(request, { refresh: lounge.reload, uncertain: true, message });
    } catch (err) {
      toast(failure(err, fallback), 'error');
      busy = false;
      if (!sheet.scope.disposed) for (const b of root.querySelectorAll('button')) b.disabled = false;
      if (err?.uncertain) sheet.close({ force: true });
      return;
    }
    busy = false;
    sheet.close({ force: true });
    if (canteen) reopenCanteen();
  };
  const post = (path, body) => () => gamingWrite(path, { body });

  sheet.scope.add(delegate(root, 'click', '[data-gm-tab], [data-n-tab]', (ev, node) => {
    if (node.disabled) return;
    current = node.dataset.gmTab || node.dataset.nTab || 'control';
    redraw();
  }));
  sheet.scope.add(delegate(root, 'click', '[data-gm-cat]', (ev, node) => {
    const menu = (Array.isArray(lounge.data()?.menu_items) ? lounge.data().menu_items : []).filter((m) => m && typeof m === 'object');
    const cats = [...new Set(menu.map((m) => (m.category === null || m.category === undefined || m.category === '' ? 'مشروبات' : String(m.category))))];
    category = node.dataset.gmCat === 'all' ? 'الكل' : cats[Number(node.dataset.gmCat)] ?? 'الكل';
    redrawTab();
  }));
  sheet.scope.listen(root, 'input', (ev) => {
    if (!ev.target.matches('[data-gm-search]')) return;
    search = ev.target.value;
    const box = root.querySelector('[data-gm-menu]');
    const tmp = document.createElement('div');
    tmp.innerHTML = canteenTab();
    const fresh = tmp.querySelector('[data-gm-menu]');
    if (box && fresh) box.replaceWith(fresh);
  });
  sheet.scope.listen(root, 'submit', (ev) => {
    if (!ev.target.matches('[data-gm-manual]')) return;
    ev.preventDefault();
    const form = ev.target;
    const itemName = String(form.elements.item_name.value || '').trim();
    if (!itemName) {
      toast('اكتب اسم الصنف', 'error');
      return;
    }
    const priceText = String(form.elements.unit_price.value || '').trim();
    const price = priceText === '' ? 0 : toPiastres(priceText);
    if (priceText !== '' && (!/\d/.test(priceText) || price < 0 || (price === 0 && !/^[0٠.,\s]+$/.test(priceText)))) {
      toast('اكتب سعر صحيح', 'error');
      return;
    }
    const qtyN = Math.floor(Number(String(form.elements.qty.value || '').trim()));
    const qty = Number.isFinite(qtyN) && qtyN >= 1 ? qtyN : 1;
    run(post(`/gaming/sessions/${sid()}/items`, { item_name: itemName, unit_price: sendMoney(price), qty }), { message: `اتضاف ${itemName} على الحساب ✓`, fallback: 'تعذر إضافة الصنف', canteen: true });
  });
  sheet.scope.add(delegate(root, 'click', '[data-gm-do]', (ev, node) => {
    if (node.disabled) return;
    const what = node.dataset.gmDo;
    const l = live();
    if (what === 'switch') {
      const mode = l.mode === 'multi' ? 'single' : 'multi';
      run(post(`/gaming/sessions/${sid()}/switch-mode`, { mode }), { message: `تم التحويل إلى ${modeLabel(mode)} ✓`, fallback: 'تعذر التحويل' });
    } else if (what === 'pause') {
      run(post(`/gaming/sessions/${sid()}/pause`), { message: l.paused ? 'تم استكمال العداد ✓' : 'تم إيقاف العداد مؤقتاً', fallback: 'تعذر تنفيذ العملية' });
    } else if (what === 'extend') {
      const add = Number(node.dataset.gmMin);
      run(post(`/gaming/sessions/${sid()}/extend`, { add_minutes: add }), { message: `تم تمديد الوقت +${add} دقيقة ✓`, fallback: 'تعذر التمديد' });
    } else if (what === 'make-open') {
      run(post(`/gaming/sessions/${sid()}/extend`, { make_open: true }), { message: 'تم التحويل لوقت مفتوح ✓', fallback: 'تعذر التمديد' });
    } else if (what === 'add-menu') {
      const item = findId(lounge.data()?.menu_items, node.dataset.gmMenuId);
      if (!item) return;
      run(post(`/gaming/sessions/${sid()}/items`, { menu_item_id: item.id, item_name: itemLabel(item), unit_price: sendMoney(toPiastres(item.price)), qty: 1 }), { message: `اتضاف ${itemLabel(item)} على الحساب ✓`, fallback: 'تعذر إضافة الصنف', canteen: true });
    } else if (what === 'remove-item') {
      run(() => gamingWrite(`/gaming/sessions/${sid()}/items/${idPart(node.dataset.gmItem)}`, { method: 'DELETE' }), { message: 'اتحذف الصنف من الحساب', fallback: 'تعذر الحذف', canteen: true });
    } else if (what === 'import') {
      run(() => gamingWrite(`/gaming/sessions/${sid()}/import-order`, { body: { order_id: node.dataset.gmOrder } }), {
        message: (r) => `تم ترحيل ${formatNumber(Number(r?.imported) || 0)} صنف من طلب الهوت سبوت على حساب الجهاز ✓`, fallback: 'تعذر ترحيل الطلب', canteen: true,
      });
    } else if (what === 'transfer') {
      run(post(`/gaming/sessions/${sid()}/transfer`, { target_station_id: node.dataset.gmTarget }), { message: 'تم نقل الجلسة للجهاز الجديد ✓', fallback: 'تعذر النقل' });
    } else if (what === 'open-menu') {
      closeThenGo(sheet, 'menu/items');
    } else if (what === 'checkout') {
      sheet.close({ force: true });
      openCheckoutSheet(lounge, station);
    } else if (what === 'cancel') {
      sheet.close({ force: true });
      confirmCancelSession(lounge, station);
    }
  }));
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Checkout

export function openCheckoutSheet(lounge, station, { trigger } = {}) {
  const session = station.active_session || {};
  const tabs = (Array.isArray(lounge.tabs()) ? lounge.tabs() : []).filter((t) => t && typeof t === 'object');
  let sending = false;
  const read = (root) => {
    const q = (s) => root.querySelector(s);
    const method = q('input[name="payment_method"]:checked')?.value || 'cash';
    return {
      method,
      discount: q('[name="discount"]')?.value ?? '',
      paid: q('[name="paid_amount"]')?.value ?? '',
      tabId: q('[name="tab_id"]')?.value ?? '',
      tabName: String(q('[name="tab_customer_name"]')?.value ?? '').trim(),
      tabPhone: String(q('[name="tab_phone"]')?.value ?? '').trim(),
      notes: String(q('[name="notes"]')?.value ?? '').trim(),
      print: q('[name="print"]')?.checked !== false,
    };
  };
  const figures = (v) => {
    const est = estimateCheckout(station, session, lounge.readAt(), Date.now(), v.discount);
    const split = v.method === 'tab' ? tabSplit(est.final, v.paid) : { paid: est.final, deferred: 0 };
    return { est, split };
  };
  const billCard = ({ est }) => {
    const items = Array.isArray(session.items) ? session.items : [];
    const rows = [summary(`مدة اللعب (${est.live.clock}${est.step > 1 ? ` · تقريب لأقرب ${est.step} ج` : ''})`, moneyText(est.play))];
    if (items.length) rows.push(summary(`طلبات الكانتين (${formatNumber(items.length)} صنف)`, moneyText(est.canteen)));
    if (est.discount > 0) rows.push(summary('الخصم', `-${moneyText(est.discount)}`));
    rows.push(summary('الصافي المطلوب', raw(`<span data-gm-final>${e(moneyText(est.final))}</span>`), { total: true }));
    const lines = items.map((i) => `<li><span>${e(`${itemQty(i)} × ${itemLabel(i)}`)}</span><b>${e(moneyText(itemSubtotal(i)))}</b></li>`).join('');
    return `<div class="n-gm-bill">${rows.join('')}</div>${lines ? `<ul class="n-gm-lines">${lines}</ul>` : ''}`;
  };
  const confirmLabel = (v, { est, split }) => {
    if (v.method !== 'tab') return `تأكيد التحصيل (${moneyText(est.final)})`;
    return split.paid > 0 ? `تحصيل ${moneyText(split.paid)} وترحيل ${moneyText(split.deferred)} آجل` : `ترحيل ${moneyText(split.deferred)} لدفتر الآجل`;
  };
  const tabOptions = [{ value: '', label: '— عميل جديد —' }, ...tabs.map((t) => ({ value: String(t.id ?? ''), label: `${t.customer_name ?? ''} عليه (${moneyText(toPiastres(t.balance))})` }))];
  const body = `<div data-gm-billbox></div>
${radioCards({ label: 'طريقة الدفع', name: 'payment_method', options: PAYMENT_METHODS.map((m) => ({ value: m.value, label: m.label })), value: 'cash', cols: 3 })}
<fieldset class="n-fgroup" data-gm-tabpart hidden><legend class="n-fgroup-t">ترحيل لدفتر الآجل</legend><p class="n-gm-deferred">المتبقي آجل: <b data-gm-deferred></b></p><div class="n-fgrid">
${tabs.length ? selectCell({ label: 'العميل', name: 'tab_id', options: tabOptions, value: '', wide: true }) : ''}
<div class="n-gm-newtab">${inputCell({ label: 'اسم العميل *', name: 'tab_customer_name', value: session.customer_name ?? '', maxlength: 80 })}${inputCell({ label: 'الموبايل (اختياري)', name: 'tab_phone', type: 'tel', maxlength: 20 })}</div>
${moneyCell({ label: 'دفع جزء الآن كاش؟ (سيبه فاضي لو المبلغ كله آجل)', name: 'paid_amount', wide: true })}</div></fieldset>
<div class="n-fgrid">${moneyCell({ label: 'خصم (ج.م)', name: 'discount' })}${textareaCell({ label: 'ملاحظة (اختياري)', name: 'notes', rows: 2, maxlength: 300 })}</div>
${checkboxCell({ label: 'طباعة الإيصال الحراري تلقائياً بعد التحصيل', name: 'print', checked: true })}`;
  const sheet = openSheet({
    title: `حساب ${name(station)}`,
    subtitle: 'تفصيل اللعب + الكانتين وتأكيد التحصيل أو الترحيل للآجل',
    body: raw(body),
    footer: raw(button('تأكيد التحصيل', { variant: 'pri', wide: true, size: 'lg', attrs: { 'data-gm-confirm': '' } })),
    trigger,
  });
  keepSheet(lounge.scope, sheet);
  const root = sheet.element;
  root.dataset.gmSheet = 'checkout';
  const confirmBtn = root.querySelector('[data-gm-confirm]');
  const draw = () => {
    const v = read(root);
    const f = figures(v);
    root.querySelector('[data-gm-billbox]').innerHTML = billCard(f);
    root.querySelector('[data-gm-tabpart]').hidden = v.method !== 'tab';
    const newTab = root.querySelector('.n-gm-newtab');
    if (newTab) newTab.hidden = v.tabId !== '';
    root.querySelector('[data-gm-deferred]').textContent = moneyText(f.split.deferred);
    if (!sending) confirmBtn.querySelector('.n-btn-l') ? (confirmBtn.querySelector('.n-btn-l').textContent = confirmLabel(v, f)) : (confirmBtn.textContent = confirmLabel(v, f));
    return { v, f };
  };
  sheet.scope.listen(root, 'input', draw);
  sheet.scope.listen(root, 'change', draw);
  draw();

  sheet.scope.add(delegate(root, 'click', '[data-gm-confirm]', async () => {
    if (sending) return;
    const { v, f } = draw();
    const isTab = v.method === 'tab';
    if (isTab && !v.tabId && !v.tabName) {
      toast('اكتب اسم العميل أو اختار عميل من القائمة', 'error');
      return;
    }
    // What the cashier confirmed is what is sent: the discount and the paid part as shown.
    const requestBody = { discount: sendMoney(f.est.discount), payment_method: v.method, notes: v.notes };
    if (isTab) {
      requestBody.paid_amount = sendMoney(f.split.paid);
      if (v.tabId) requestBody.tab_id = v.tabId;
      else {
        requestBody.tab_customer_name = v.tabName;
        requestBody.tab_phone = v.tabPhone;
      }
    }
    // The print window must open inside the click, or the browser blocks it.
    const win = v.print ? openPrintWindow(RECEIPT_FEATURES, RECEIPT_BLOCKED) : null;
    sending = true;
    confirmBtn.disabled = true;
    const label = confirmBtn.querySelector('.n-btn-l') || confirmBtn;
    label.textContent = 'بنقفل الحساب…';
    let answer;
    try {
      answer = await submitMutation(() => gamingWrite(`/gaming/sessions/${idPart(session.id)}/checkout`, { body: requestBody }), {
        refresh: lounge.reload,
        uncertain: true,
        message: (r) => (isTab ? 'تم الترحيل لدفتر الآجل بنجاح ✓' : `تم التحصيل بنجاح (${moneyText(toPiastres(r?.receipt?.final_total))}) ✓`),
      });
    } catch (err) {
      try {
        win?.close();
      } catch {
        // already gone
      }
      toast(failure(err, 'تعذر قفل الحساب'), 'error');
      sending = false;
      if (err?.uncertain) {
        sheet.close({ force: true });
        return;
      }
      confirmBtn.disabled = false;
      draw();
      return;
    }
    const receipt = answer?.receipt && typeof answer.receipt === 'object' ? answer.receipt : null;
    if (receipt) lounge.setLastReceipt(receipt);
    if (win) {
      if (receipt) writePrintWindow(win, gamingReceiptHtml(receipt, { venueName: venueName(), printedAt: new Date() }));
      else win.close();
    }
    sheet.close({ force: true });
  }));
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Confirmations

export async function confirmCancelSession(lounge, station, { trigger } = {}) {
  const yes = await confirmDialog({
    title: `إلغاء جلسة ${name(station)} بدون حساب؟`,
    message: 'هتتلغي الجلسة نهائياً ويرجع الجهاز «فاضي» فوراً بدون تسجيل أي مبلغ أو مبيعات.',
    confirmLabel: 'إلغاء الجلسة وإفراغ الجهاز',
    trigger,
  });
  if (!yes || lounge.scope.disposed || !station.active_session) return false;
  try {
    await submitMutation(() => gamingWrite(`/gaming/sessions/${idPart(station.active_session.id)}/cancel`), {
      refresh: lounge.reload, uncertain: true, message: `تم إلغاء الجلسة وإفراغ ${name(station)} ✓`,
    });
    return true;
  } catch (err) {
    toast(failure(err, 'تعذر إلغاء الجلسة'), 'error');
    return false;
  }
}

export async function confirmDeleteStation(lounge, station, { trigger } = {}) {
  const yes = await confirmDialog({
    title: `حذف ${name(station)}؟`,
    message: 'سيتم إخفاء الجهاز من الصالة مع الاحتفاظ بسجل الجلسات والتقارير السابقة.',
    confirmLabel: 'حذف الجهاز',
    trigger,
  });
  if (!yes || lounge.scope.disposed) return false;
  try {
    await submitMutation(() => gamingWrite(`/gaming/stations/${idPart(station.id)}`, { method: 'DELETE' }), { refresh: lounge.reload, uncertain: true, message: `تم حذف ${name(station)}` });
    return true;
  } catch (err) {
    toast(failure(err, 'تعذر حذف الجهاز'), 'error');
    return false;
  }
}

// ---------------------------------------------------------------------------------------
// Stations

const amount = (v) => Math.max(0, toPiastres(v)) / 100;

export function openStationFormSheet(lounge, station = null, { trigger } = {}) {
  const s = station || {};
  const step = (() => {
    const n = Math.floor(Number(s.round_step ?? s.round_step_min));
    return [1, 5, 10].includes(n) ? n : 5;
  })();
  const fields = raw([
    inputCell({ label: 'اسم الجهاز / الغرفة', name: 'name', value: s.name ?? '', required: 'اكتب اسم الجهاز أو الغرفة', maxlength: 80 }),
    selectCell({ label: 'النوع', name: 'station_type', value: stationMeta(s.station_type).type, options: STATION_TYPES.map((t) => ({ value: t.type, label: `${t.short} — ${t.label}` })) }),
    moneyCell({ label: 'سعر الساعة سنجل (ج.م)', name: 'rate_single', value: station ? s.rate_single ?? '' : 50 }),
    moneyCell({ label: 'سعر الساعة مالتي (ج.م)', name: 'rate_multi', value: station ? s.rate_multi ?? '' : 75 }),
    moneyCell({ label: 'الحد الأدنى للجلسة (ج.م)', name: 'min_charge', value: station ? s.min_charge ?? '' : 15 }),
    selectCell({ label: 'تقريب الحساب لأقرب', name: 'round_step', value: String(step), options: [{ value: '1', label: 'بدون تقريب (بالجنيه)' }, { value: '5', label: 'أقرب 5 جنيه' }, { value: '10', label: 'أقرب 10 جنيه' }] }),
  ].join(''));
  const sheet = formSheet({
    title: station ? `تعديل ${name(station)}` : 'إضافة جهاز أو غرفة',
    subtitle: 'حدّد نوع الجهاز وسعر الساعة سنجل ومالتي والحد الأدنى',
    fields,
    trigger,
    submit: async (values) => {
      const n = Math.floor(Number(values.round_step));
      const body = {
        name: String(values.name || '').trim(), station_type: stationMeta(values.station_type).type, rate_single: amount(values.rate_single),
        rate_multi: amount(values.rate_multi), min_charge: amount(values.min_charge), round_step: Number.isFinite(n) ? Math.max(1, n) : 5,
      };
      const path = station ? `/gaming/stations/${idPart(station.id)}` : '/gaming/stations';
      await submitMutation(() => gamingWrite(path, { method: station ? 'PUT' : 'POST', body }), {
        refresh: lounge.reload, uncertain: true, message: station ? 'تم تحديث بيانات الجهاز ✓' : 'تمت إضافة الجهاز بنجاح ✓',
      });
      sheet.close({ force: true });
    },
  });
  sheet.element.dataset.gmSheet = 'station';
  return keepSheet(lounge.scope, sheet);
}

export async function addStationsInBulk(lounge, body, fallbackCount) {
  try {
    await submitMutation(() => gamingWrite('/gaming/stations/bulk', { body }), {
      refresh: lounge.reload, uncertain: true,
      message: (r) => `تمت إضافة ${formatNumber(Number.isFinite(Number(r?.created)) && r?.created !== null ? Number(r.created) : fallbackCount)} جهاز بنجاح ✓`,
    });
    return true;
  } catch (err) {
    toast(failure(err, 'تعذر إضافة الأجهزة'), 'error');
    return false;
  }
}

export function openBulkStationsSheet(lounge, { trigger } = {}) {
  const fields = raw([
    selectCell({ label: 'نوع الأجهزة', name: 'station_type', value: 'ps5', options: STATION_TYPES.map((t) => ({ value: t.type, label: `${t.short} — ${t.label}` })) }),
    inputCell({ label: 'البادئة (Prefix)', name: 'prefix', value: 'PS5', required: 'اكتب البادئة', maxlength: 40 }),
    inputCell({ label: 'عدد الأجهزة', name: 'count', type: 'number', value: 5, min: 1, max: 40 }),
    moneyCell({ label: 'سعر الساعة سنجل (ج.م)', name: 'rate_single', value: 50 }),
    moneyCell({ label: 'سعر الساعة مالتي (ج.م)', name: 'rate_multi', value: 75 }),
    moneyCell({ label: 'الحد الأدنى للجلسة (ج.م)', name: 'min_charge', value: 15 }),
  ].join(''));
  const sheet = formSheet({
    title: 'إضافة مجموعة أجهزة دفعة واحدة',
    subtitle: 'جهّز الصالة كلها في ثانية واحدة بترقيم تلقائي',
    fields,
    trigger,
    validate: (values) => {
      const n = Number(String(values.count ?? '').trim());
      return Number.isInteger(n) && n >= 1 && n <= 40 ? null : { count: 'العدد لازم يكون من 1 إلى 40' };
    },
    submit: async (values) => {
      const count = Number(values.count);
      const rate = (v, d) => (String(v ?? '').trim() === '' ? d : amount(v));
      const body = {
        prefix: String(values.prefix || '').trim(), station_type: stationMeta(values.station_type).type, count,
        rate_single: rate(values.rate_single, 50), rate_multi: rate(values.rate_multi, 75), min_charge: rate(values.min_charge, 15), round_step: 5,
      };
      await submitMutation(() => gamingWrite('/gaming/stations/bulk', { body }), {
        refresh: lounge.reload, uncertain: true, message: (r) => `تمت إضافة ${formatNumber(Number(r?.created) || count)} جهاز بنجاح ✓`,
      });
      sheet.close({ force: true });
    },
  });
  sheet.element.dataset.gmSheet = 'bulk';
  return keepSheet(lounge.scope, sheet);
}


// ---------------------------------------------------------------------------------------
// Credit ledger

const SETTLE_METHODS = [
  { value: 'cash', label: 'كاش (في الدرج)' },
  { value: 'instapay', label: 'إنستاباي' },
  { value: 'wallet', label: 'فودافون كاش / محفظة' },
];

// A ledger write: never repeated when its answer is lost; the ledger is read again and the
// sheet closes with the warning, so the cashier checks before trying again.
async function ledgerWrite(sheet, request, { onSaved, message }) {
  try {
    await submitMutation(request, { refresh: onSaved, uncertain: true, message });
  } catch (err) {
    if (err?.uncertain) {
      toast(err.message, 'error');
      sheet.close({ force: true });
      return;
    }
    throw err;
  }
  sheet.close({ force: true });
}

export function openNewTabSheet({ trigger, onSaved, scope } = {}) {
  const fields = raw([
    inputCell({ label: 'اسم العميل', name: 'customer_name', required: 'اكتب اسم العميل', maxlength: 80 }),
    inputCell({ label: 'رقم الموبايل (اختياري)', name: 'phone', type: 'tel', maxlength: 20 }),
    moneyCell({ label: 'مبلغ الآجل (ج.م)', name: 'amount' }),
    textareaCell({ label: 'ملاحظة (اختياري)', name: 'note', rows: 2, maxlength: 300 }),
  ].join(''));
  const sheet = formSheet({
    title: 'تسجيل آجل / عميل جديد',
    subtitle: 'سجّل مبلغ آجل على عميل دائم أو افتح له حساب في الدفتر',
    fields,
    label: 'حفظ في دفتر الآجل',
    trigger,
    validate: (values) => {
      if (!String(values.customer_name || '').trim()) return { customer_name: 'اكتب اسم العميل' };
      const a = newTabAmount(values.amount);
      return a.error ? { amount: a.error } : null;
    },
    submit: async (values) => {
      const body = {
        customer_name: String(values.customer_name || '').trim(), phone: String(values.phone || '').trim(),
        amount: sendMoney(newTabAmount(values.amount).piastres || 0), note: String(values.note || '').trim(),
      };
      await ledgerWrite(sheet, () => gamingWrite('/gaming/tabs', { body }), { onSaved, message: 'تم الحفظ في دفتر الآجل ✓' });
    },
  });
  sheet.element.dataset.gmSheet = 'tab-new';
  return scope ? keepSheet(scope, sheet) : sheet;
}

export function openSettleTabSheet({ tab, trigger, onSaved, scope } = {}) {
  const t = tab && typeof tab === 'object' ? tab : {};
  const who = t.customer_name === null || t.customer_name === undefined || t.customer_name === '' ? 'عميل' : String(t.customer_name);
  const balance = Math.max(0, toPiastres(t.balance));
  const fields = raw([
    moneyCell({ label: 'المبلغ المحصّل (ج.م)', name: 'amount', value: balance / 100 }),
    radioCards({ label: 'طريقة الدفع', name: 'payment_method', options: SETTLE_METHODS, value: 'cash', cols: 3 }),
    textareaCell({ label: 'ملاحظة (اختياري)', name: 'note', rows: 2, maxlength: 300 }),
  ].join(''));
  const sheet = formSheet({
    title: `تحصيل من ${who}`,
    subtitle: `إجمالي المستحق الحالي: ${moneyText(balance)} · يُضاف تلقائياً لإجمالي الوردية`,
    fields,
    label: 'تأكيد التحصيل',
    trigger,
    validate: (values) => {
      const a = collectAmount(values.amount);
      return a.error ? { amount: a.error } : null;
    },
    submit: async (values) => {
      const { piastres } = collectAmount(values.amount);
      const method = SETTLE_METHODS.some((m) => m.value === values.payment_method) ? values.payment_method : 'cash';
      // The service refuses more than the balance (409) with its own message, shown in the form.
      await ledgerWrite(sheet, () => gamingWrite(`/gaming/tabs/${idPart(t.id)}/settle`, {
        body: { amount: sendMoney(piastres), payment_method: method, note: String(values.note || '').trim() },
      }), { onSaved, message: `تم تحصيل ${moneyText(piastres)} بنجاح ✓` });
    },
  });
  sheet.element.dataset.gmSheet = 'tab-settle';
  return scope ? keepSheet(scope, sheet) : sheet;
}
