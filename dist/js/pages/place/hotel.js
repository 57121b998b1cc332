// The hotel and restaurant floor (place page, sub-page `list`): the networks, the venue
// record, the places with their state and live requests, access codes, check-out and
// delete. The orders come from the shell's snapshot and every `zl:orders-data` event.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { raw, button, stats, chips, empty, room as roomTile, floorLegend, tag, banner, errorState } from '../../ui2/components.js?v=112';
import { escapeHTML, formatMoney, formatNumber } from '../../ui2/helpers.js?v=112';
import { toast, openSheet } from '../../ui2/sheets.js?v=112';
import { managePage, actionButton, searchInput } from '../manage.js?v=112';
import { resource, placeTabs, idPart, findId, mutationButtons, noNetwork, localQr, copyPlace, keepSheet } from './shared.js?v=112';
import {
  summarizeHotel, isRestaurantAccount, placeWords, venueMode, groupFloors, requestsByRoom, requestsOf, placeState, tabOf, isOpenRequest,
  planPages, switchOnBody, placeNetworks, networkLabel,
} from './hotel-data.js?v=112';
import { openAddRooms, openRoomQr, openManualPass, passResult, openPlaceRequests, requestRow } from './hotel-sheets.js?v=112';

const e = escapeHTML;
export const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const fold = (v) => text(v).trim().toLowerCase();

const STYLE = `
.n-ht{display:flex;flex-direction:column;gap:var(--n-s4,16px)}
.n-ht-main{display:grid;grid-template-columns:minmax(0,1fr);gap:16px}
@media (min-width:1024px){.n-ht-main{grid-template-columns:minmax(0,1fr) 340px}}
.n-ht-side{display:none}@media (min-width:1024px){.n-ht-side{display:block}}
.n-ht-panel{display:flex;flex-direction:column;gap:10px;padding:14px;border-radius:16px;background:var(--n-sf);border:1px solid var(--n-line,rgba(0,0,0,.08))}
.n-ht-panel h3{margin:0;display:flex;gap:8px;align-items:center;justify-content:space-between}
.n-ht-qr svg,.n-ht-qr img{width:140px;height:140px}.n-ht-qr-big svg,.n-ht-qr-big img{width:min(300px,80vw);height:auto;display:block;margin:auto}
.n-ht-link{word-break:break-all;font-size:12px;color:var(--n-mut)}
.n-ht-btns{display:flex;flex-wrap:wrap;gap:6px}
.n-ht-reqs{list-style:none;margin:0;padding:0;display:flex;flex-direction:column;gap:6px}
.n-ht-req{display:flex;justify-content:space-between;gap:8px;padding:8px;border-radius:12px;background:var(--n-bg)}
.n-ht-req div{display:flex;flex-direction:column}.n-ht-req small{color:var(--n-mut)}.n-ht-req-new{outline:1px solid var(--n-ac)}
.n-ht-plan{position:relative;height:320px;border-radius:16px;background:var(--n-bg);margin-block-end:8px}
.n-ht-plan>.n-room{position:absolute;transform:translate(50%,-50%);min-width:78px}
.n-ht-plan>.n-room.n-ht-wide{min-width:120px}.n-ht-plan>.n-room.n-ht-round{border-radius:999px}
.n-ht-wa{display:flex;gap:8px;align-items:center;justify-content:space-between;flex-wrap:wrap;padding:10px 14px;border-radius:14px;background:var(--n-sf)}
.n-ht-tags{display:flex;flex-wrap:wrap;gap:4px}.n-ht-range{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.n-ht-code{font:800 22px/1 var(--n-mono,monospace);direction:ltr}
.n-ht-off ol{margin:0;padding-inline-start:20px}
`;
function ensureStyle() {
  if (document.getElementById('n-hotel-style')) return;
  const style = document.createElement('style');
  style.id = 'n-hotel-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

export function mountHotel(host, ctx = {}, options = {}) {
  ensureStyle();
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const { scope, view } = page;
  const me = state.me || {};
  const st = {
    sub: options.sub === 'settings' ? 'settings' : 'list', nas: null, filter: 'all', search: '', selected: null, codes: new Map(), fresh: [],
    snapshot: typeof ctx.getOrdersData === 'function' ? ctx.getOrdersData() : null,
  };
  const wanted = options.params && options.params.nasId !== undefined ? options.params.nasId : state.hotelNas;

  const networks = resource(scope, async (signal) => placeNetworks((await api('/hotspot-studio/networks', { signal }))?.networks), () => {
    if (networks.data && st.nas === null) {
      const list = networks.data;
      const pick = list.find((n) => String(n.id) === String(wanted)) || list[0];
      if (pick) {
        st.nas = pick.id;
        venue.load();
      }
    }
    draw();
  });
  let venueToken = 0;
  const venue = resource(scope, async (signal) => {
    const nas = st.nas;
    const token = ++venueToken;
    const record = await api(`/hotel/${idPart(nas)}`, { signal });
    // A late answer of another network is never drawn.
    if (token !== venueToken || nas !== st.nas) throw Object.assign(new Error('stale'), { name: 'AbortError' });
    const rec = record && typeof record === 'object' ? record : {};
    state.hotelNas = nas;
    const summary = summarizeHotel(rec, nas, me);
    state.hotelSummary = summary;
    if (typeof ctx.syncHotelTab === 'function') ctx.syncHotelTab(summary);
    return { ...rec, rooms: Array.isArray(rec.rooms) ? rec.rooms.filter((r) => r && typeof r === 'object') : [] };
  }, () => draw());

  const mode = () => venueMode(venue.data, isRestaurantAccount(me));
  const rooms = () => venue.data?.rooms || [];
  const byRoom = () => requestsByRoom(st.snapshot, st.nas);
  const reload = () => venue.load();
  const run = mutationButtons(scope, reload);
  const sheets = new Set();

  const floor = {
    scope,
    mode,
    rooms,
    reload,
    networkId: () => st.nas,
    requestsOf: (room) => requestsOf(room, byRoom()),
    setFresh: (ids) => {
      st.fresh = ids;
    },
    notInBuild: () => toast(NOT_IN_BUILD, 'info'),
    async issueCode(room, guestName = '') {
      const nas = st.nas;
      const { submitMutation } = await import('./shared.js?v=112');
      const res = await submitMutation(() => api(`/hotel/${idPart(nas)}/rooms/${idPart(room.id)}/manual-pass`, { method: 'POST', body: guestName ? { guest_name: guestName } : {} }), {
        refresh: reload, uncertain: true, message: 'كود الدخول اتجهّز',
      });
      if (nas === st.nas) await passResult(res, { remember: (code) => st.codes.set(String(room.id), code) });
      draw();
      return res;
    },
  };

  // ---- drawing
  const headActions = () => {
    if (!page.actionsHost) return;
    const w = placeWords(mode());
    const parts = [];
    if (st.sub === 'list' && venue.data?.settings?.enabled) {
      parts.push(actionButton(w.restaurant ? 'ضيف طاولات' : 'ضيف غرف', 'ht-add', { variant: 'pri', icon: 'plus' }));
      parts.push(actionButton('اطبع QR', 'ht-print', { variant: 'out', disabled: !rooms().length }));
    }
    parts.push(actionButton('تحديث', 'ht-reload', { variant: 'out', icon: 'undo' }));
    page.actionsHost.innerHTML = parts.join('');
  };

  const stateOf = (room, map) => placeState(room, requestsOf(room, map).filter(isOpenRequest), mode());
  const matches = (room, s) => {
    if (st.filter !== 'all' && tabOf(s) !== st.filter) return false;
    const q = fold(st.search);
    return !q || fold(room.room_code).includes(q) || fold(room.guest_name).includes(q);
  };

  const tile = (room, s, open, extra = {}) => roomTile({
    label: text(room.room_code),
    status: s.status,
    detail: open.length ? s.label : text(room.guest_name) || s.label,
    time: !open.length && room.guest_name ? s.label : '',
    attrs: { 'data-n-action': 'ht-pick', 'data-n-id': room.id, 'data-ht-room': room.id, 'data-ht-state': s.key, 'aria-pressed': String(String(st.selected) === String(room.id)), ...(extra.attrs || {}) },
  });

  const details = (room, map) => {
    const w = placeWords(mode());
    const s = stateOf(room, map);
    const all = requestsOf(room, map);
    const open = all.filter(isOpenRequest);
    const busy = Number(room.active_stays) > 0 || Number(room.online_devices) > 0;
    const max = Number(venue.data?.settings?.max_devices_per_room) || 6;
    const openTotal = open.filter((r) => r.kind === 'menu').reduce((sum, r) => sum + (Number(r.total_amount) || 0), 0);
    const code = st.codes.get(String(room.id));
    const qr = localQr(room.qr_url, room.qr_svg);
    const id = room.id;
    return `<div class="n-ht-panel" data-n-mutation-panel data-ht-details="${e(id)}">
<h3><span>${e(`${w.one} ${text(room.room_code)}`)}</span>${tag(s.label, s.key === 'call' ? 'ac' : s.key === 'free' ? 'ok' : 'mut')}</h3>
<p>${e(text(room.floor_label) || '')}${room.last_checkout_at ? ` · ${e(`آخر خروج ${text(room.last_checkout_at).slice(0, 16)}`)}` : ''}</p>
${busy ? `<p><b>${e(text(room.guest_name) || 'أجهزة متصلة')}</b>${room.guest_phone ? ` · <bdi dir="ltr">${e(text(room.guest_phone))}</bdi>` : ''}<br>${e(`${formatNumber(Number(room.online_devices) || 0)} من ${formatNumber(max)} أجهزة`)}</p>` : ''}
${open.length ? `<h4>طلبات دلوقتي</h4><ul class="n-ht-reqs">${open.map(requestRow).join('')}</ul>${openTotal > 0 ? `<p>حساب الطلبات المفتوحة <b>${e(formatMoney(openTotal))}</b></p>` : ''}` : ''}
${qr ? `<div class="n-ht-qr">${qr}<p>${e(`QR ${w.one}`)} · للواي فاي والخدمات</p></div>` : ''}
${busy ? actionButton(w.restaurant ? 'فضّي الطاولة' : 'سجّل المغادرة', 'ht-checkout', { id, variant: 'pri', wide: true }) : actionButton(w.restaurant ? 'افتح الطاولة' : 'سكّن نزيل', 'ht-checkin', { id, variant: 'pri', wide: true })}
<div class="n-ht-btns">${actionButton('طلّع كود دخول', 'ht-code', { id, variant: 'out' })}${actionButton('اعرض QR', 'ht-qr', { id, variant: 'out', disabled: !qr })}${actionButton('الطلبات', 'ht-requests', { id, variant: 'out' })}</div>
${code ? `<div class="n-ht-code-box" data-ht-code><p>كود الدخول</p><b class="n-ht-code">${e(code)}</b>${actionButton('انسخ الكود', 'ht-copy-code', { id, variant: 'out', size: 'sm' })}</div>` : ''}
${actionButton(`احذف ${w.one}`, 'ht-delete', { id, variant: 'out' })}
<div data-n-mutation-error></div></div>`;
  };

  const offPanel = () => {
    const w = placeWords(mode());
    return `<section class="n-ht-panel n-ht-off" data-ht-off><h3>${e(w.restaurant ? 'خلّي لكل طاولة QR' : 'خلّي الواي فاي يخدم نزلاءك')}</h3>
<p>${e(w.restaurant ? 'العميل يمسح الـ QR ويفتح الواي فاي والمنيو ويقدر ينادي الجرسون.' : 'كل أوضة ليها QR. النزيل يمسحه عشان يدخل النت ويطلب خدمة.')}</p>
<ol><li>${e(w.restaurant ? 'ضيف أرقام الطاولات' : 'ضيف أرقام الغرف')}</li><li>اطبع كروت QR</li><li>العميل يمسح ويدخل</li></ol>
${actionButton(w.restaurant ? 'فعّل وضع المطعم' : 'فعّل وضع الفندق', 'ht-enable', { variant: 'pri' })}<div data-n-mutation-error></div></section>`;
  };

  const waRow = (bot) => {
    const phone = text(bot?.phone).replace(/[^\d]/g, '');
    if (bot && bot.status === 'connected' && phone) return `<div class="n-ht-wa" data-ht-wa="on"><span>واتساب المكان شغّال <bdi dir="ltr">+${e(phone)}</bdi></span>${tag('متصل', 'ok')}</div>`;
    return `<div class="n-ht-wa" data-ht-wa="off"><span><b>واتساب المكان مش مربوط</b><br><small>اربط رقم المكان عشان يفعّل الواي فاي للعملاء</small></span>${actionButton('اربطه', 'ht-wa', { variant: 'out', size: 'sm' })}</div>`;
  };

  const floorView = (data) => {
    const w = placeWords(mode());
    if (!data.settings?.enabled) return offPanel();
    const map = byRoom();
    const list = rooms();
    const states = new Map(list.map((r) => [r, stateOf(r, map)]));
    const count = (k) => list.filter((r) => tabOf(states.get(r)) === k).length;
    const tabs = placeTabs([['all', `كل ${w.many}`, list.length], ['call', 'طالب خدمة', count('call')], ['busy', 'مشغولة', count('busy')], ['free', 'فاضية', count('free')]], { action: 'ht-filter', selected: st.filter, label: 'حالة الأماكن' });
    const shown = list.filter((r) => matches(r, states.get(r)));
    const online = list.reduce((s, r) => s + (Number(r.online_devices) || 0), 0);
    const openCount = [...map.values()].flat().filter(isOpenRequest).length;
    const figures = stats([{ label: 'أجهزة متصلة', value: formatNumber(online) }, { label: 'طلبات مفتوحة', value: formatNumber(openCount) }]);
    const ordersError = st.snapshot && (st.snapshot.ordersError || st.snapshot.servicesError);
    let body;
    if (!list.length) body = empty(`لسه ما ضفتش ${w.many}`, 'ابدأ بإضافة الأرقام من الزر اللي فوق.', { icon: 'door' });
    else if (!shown.length) body = empty('مفيش نتيجة للتصفية دي', '', { icon: 'info' });
    else if (w.restaurant) {
      body = groupFloors(list, mode()).map((area) => planPages(area.rooms, (r) => shown.includes(r)).map((p) => `<h3>${e(`خريطة ${area.title}`)}</h3><div class="n-ht-plan" data-ht-plan>${p.map((spot) => {
        const s = states.get(spot.room);
        const open = requestsOf(spot.room, map).filter(isOpenRequest);
        return tile(spot.room, s, open, { attrs: { class: undefined, style: `top:${spot.top}%;inset-inline-end:${spot.left}%`, 'data-ht-pos': spot.position } });
      }).join('')}</div>`).join('')).join('');
    } else {
      body = groupFloors(shown, mode()).map((f) => {
        const m = /^الدور (\d+)$/.exec(f.title);
        const title = m ? `${m[1]} الدور` : f.title;
        return `<section class="n-floor" data-ht-floor="${e(f.title)}"><h3 class="n-floor-t">${e(title)}</h3><div class="n-rooms">${f.rooms.map((r) => tile(r, states.get(r), requestsOf(r, map).filter(isOpenRequest))).join('')}</div></section>`;
      }).join('');
    }
    const sel = findId(shown, st.selected) || shown.find((r) => tabOf(states.get(r)) === 'call') || shown[0];
    const side = sel ? `<aside class="n-ht-side">${details(sel, map)}</aside>` : '';
    return `${figures}${waRow(data.wa_bot)}${ordersError ? errorState(text(ordersError), { retry: 'ht-orders-retry' }) : ''}${tabs}${searchInput('ht-search', `رقم ${w.one} أو الاسم`, st.search)}
${floorLegend([{ status: 'free', label: 'فاضية' }, { status: 'busy', label: 'مشغولة' }, { status: 'call', label: 'فيها طلب' }])}
<div class="n-ht-main"><div data-ht-floorview>${body}</div>${side}</div>`;
  };

  function draw() {
    if (!page.alive) return;
    headActions();
    const focusSearch = document.activeElement && document.activeElement.name === 'ht-search';
    let body;
    if (networks.error || !networks.data) body = networks.view(() => '', { retry: 'ht-nets-retry', label: 'بنحمّل الشبكات…' });
    else if (!networks.data.length) body = noNetwork();
    else {
      const w = placeWords(mode());
      const netChips = networks.data.length > 1 ? chips(networks.data.map((n) => ({ value: String(n.id), label: networkLabel(n), attrs: { 'data-n-action': 'ht-net', 'data-n-id': n.id } })), String(st.nas), { label: 'الشبكة' }) : '';
      const inner = st.sub === 'settings'
        ? empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' })
        : venue.view((data) => raw(floorView(data)), { retry: 'ht-retry', label: `بنحمّل ${w.many}…` });
      body = `${netChips}${inner}`;
    }
    view.innerHTML = `<div class="n-ht" data-ht-page="${e(st.sub)}" data-ht-nas="${e(st.nas ?? '')}">${body}</div>`;
    if (focusSearch) {
      const input = view.querySelector('[name="ht-search"]');
      if (input) {
        input.focus();
        input.setSelectionRange(input.value.length, input.value.length);
      }
    }
    // A place gone from a reload closes its sheets.
    for (const sheet of [...sheets]) {
      const id = sheet.element.dataset.htRoom;
      if (!sheet.element.isConnected) sheets.delete(sheet);
      else if (venue.data && id && !findId(rooms(), id)) {
        sheets.delete(sheet);
        sheet.close({ force: true });
      } else if (typeof sheet.redraw === 'function') sheet.redraw();
    }
  }
  const track = (sheet) => {
    if (sheet) sheets.add(sheet);
    return sheet;
  };

  const switchNetwork = (id) => {
    if (String(id) === String(st.nas)) return;
    st.nas = findId(networks.data || [], id)?.id ?? st.nas;
    Object.assign(st, { filter: 'all', search: '', selected: null, fresh: [] });
    st.codes = new Map();
    venueToken += 1;
    venue.load();
  };

  const roomDetailsSheet = (room, trigger) => {
    const w = placeWords(mode());
    const sheet = openSheet({ title: `${w.one} ${text(room.room_code)}`, body: raw(`<div data-ht-sheet-details>${details(room, byRoom())}</div>`), trigger });
    keepSheet(scope, sheet);
    sheet.element.dataset.htSheet = 'details';
    sheet.element.dataset.htRoom = String(room.id);
    sheet.redraw = () => {
      const fresh = findId(rooms(), room.id);
      const box = sheet.element.querySelector('[data-ht-sheet-details]');
      if (fresh && box) box.innerHTML = details(fresh, byRoom());
    };
    sheet.scope.listen(sheet.element, 'click', (event) => {
      const node = event.target.closest('[data-n-action]');
      if (node) handle(node.getAttribute('data-n-action'), node);
    });
    return track(sheet);
  };

  function handle(action, node) {
    const room = node.dataset.nId !== undefined ? findId(rooms(), node.dataset.nId) : null;
    const w = placeWords(mode());
    const nas = st.nas;
    switch (action) {
      case 'ht-reload':
      case 'ht-retry':
        reload();
        break;
      case 'ht-nets-retry':
        networks.load();
        break;
      case 'ht-orders-retry':
        ctx.refreshOrdersData?.({ force: true });
        break;
      case 'ht-net':
        switchNetwork(node.dataset.nId);
        break;
      case 'ht-filter':
        st.filter = node.dataset.nId || 'all';
        draw();
        break;
      case 'ht-add':
        openAddRooms(floor, { trigger: node });
        break;
      case 'ht-print':
      case 'ht-wa':
        floor.notInBuild();
        break;
      case 'ht-enable':
        run('enable', node, {
          request: () => api(`/hotel/${idPart(nas)}/settings`, { method: 'PUT', body: switchOnBody(venue.data?.settings) }),
          uncertain: true, message: 'نظام المكان اشتغل',
        });
        break;
      case 'ht-pick':
        if (!room) break;
        st.selected = room.id;
        if (window.matchMedia && !window.matchMedia('(min-width: 1024px)').matches) roomDetailsSheet(room, node);
        else draw();
        break;
      case 'ht-checkin':
        if (room) track(openManualPass(floor, room, { trigger: node }));
        break;
      case 'ht-code':
        if (room) run(`room:${room.id}`, node, { request: () => floor.issueCode(room), message: '' });
        break;
      case 'ht-copy-code': {
        const code = room && st.codes.get(String(room.id));
        if (code) copyPlace(code, 'كود الدخول اتنسخ');
        break;
      }
      case 'ht-qr':
        if (room) track(openRoomQr(floor, room, { trigger: node }));
        break;
      case 'ht-requests':
        if (room) track(openPlaceRequests(floor, room, { trigger: node }));
        break;
      case 'ht-checkout':
        if (!room) break;
        run(`room:${room.id}`, node, {
          confirm: { title: w.restaurant ? 'تفضّي الطاولة؟' : 'تسجّل خروج النزيل؟', message: 'الأجهزة هتتفصل والأكواد هتتلغي، وتبقى جاهزة لعميل جديد.', confirmLabel: w.restaurant ? 'فضّيها' : 'سجّل الخروج' },
          request: () => api(`/hotel/${idPart(nas)}/rooms/${idPart(room.id)}/checkout`, { method: 'POST', body: {} }),
          uncertain: true,
          after: () => st.codes.delete(String(room.id)),
          message: `${w.one} ${text(room.room_code)} جاهزة لعميل جديد`,
        });
        break;
      case 'ht-delete':
        if (!room) break;
        run(`room:${room.id}`, node, {
          confirm: { title: `تحذف ${w.one}؟`, message: `${w.one} ${text(room.room_code)} هتتمسح والـ QR هيقف.`, confirmLabel: 'احذف' },
          request: () => api(`/hotel/${idPart(nas)}/rooms/${idPart(room.id)}`, { method: 'DELETE' }),
          uncertain: true,
          after: () => st.codes.delete(String(room.id)),
          message: `${w.one} اتمسحت`,
        });
        break;
      default:
        break;
    }
  }
  page.actions((action, node) => handle(action, node));
  scope.listen(view, 'input', (event) => {
    if (event.target.name !== 'ht-search') return;
    st.search = event.target.value;
    draw();
  });
  scope.listen(window, 'zl:orders-data', (event) => {
    st.snapshot = event.detail || st.snapshot;
    if (st.sub === 'list') draw();
  });
  if (typeof options.setSubHandler === 'function') {
    options.setSubHandler((sub) => {
      st.sub = sub === 'settings' ? 'settings' : 'list';
      draw();
    });
  }
  draw();
  networks.load();
  // Without a shell snapshot the page reads the orders once itself.
  if (!st.snapshot) {
    import('../orders/data.js?v=112').then(async ({ fetchOrders, ordersSnapshot }) => {
      const controller = scope.abortController();
      const results = await fetchOrders(controller.signal, me);
      if (!controller.signal.aborted && !st.snapshot) {
        st.snapshot = ordersSnapshot(results, null);
        draw();
      }
    }).catch(() => {});
  }
  return () => scope.dispose();
}
