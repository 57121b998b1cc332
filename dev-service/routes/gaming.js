// The gaming lounge: stations (soft delete), play sessions with mode stretches, pauses,
// extensions and transfers on the service clock, the canteen bill, Wi-Fi menu orders moved
// onto a station, checkout with the credit ledger, and what the till's shift sees of it.
//
// Billing is exact: every stretch of play costs sec × rate / 3600 as a fraction, the sum is
// rounded to piastres once (`live_play_cost`); checkout then applies the station's minimum,
// its rounding step and the discount.
import { httpError, HttpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import {
  toFraction, ZERO, plus, minus, times, over, wholeFraction, atLeast, compare, piastresOf, money,
} from '../lib/pricing.js';
import { wallClock } from '../seed/20-shell.js';

const MULTI_KINDS = new Set(['ps5', 'ps4', 'vip']);
const KINDS = new Set(['ps5', 'ps4', 'pc', 'billiard', 'vip']);
const METHODS = new Set(['cash', 'instapay', 'wallet', 'card', 'tab']);
const NO_SESSION = 'الجلسة دي مش شغالة';
const NO_STATION = 'الجهاز ده مش موجود';

const kindOf = (type) => (KINDS.has(String(type ?? '').toLowerCase()) ? String(type).toLowerCase() : 'ps5');
const frac = (v) => toFraction(v) ?? ZERO;
const nonNeg = (v) => atLeast(frac(v), ZERO);
const fromPiastres = (p) => ({ n: BigInt(p), d: 100n });
const text = (v, max = 120) => (typeof v === 'string' ? v.trim().slice(0, max) : '');

function dayStart(ms) {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

// The rounding step in pounds: `round_step`, else an old record's `round_step_min`, else 5.
export function stepOf(station) {
  for (const key of ['round_step', 'round_step_min']) {
    const n = Math.floor(Number(station?.[key]));
    if (Number.isFinite(n) && n >= 1) return n;
  }
  return 5;
}

export const modeOf = (session) => ((session?.mode ?? session?.play_mode) === 'multi' ? 'multi' : 'single');
export const plannedOf = (session) => {
  const n = Number(session?.planned_minutes ?? session?.booked_minutes);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
};

function rateOf(station, mode) {
  const single = nonNeg(station.rate_single);
  if (mode !== 'multi') return single;
  const multi = nonNeg(station.rate_multi);
  return compare(multi, ZERO) > 0 ? multi : single;
}

// Closes the running stretch at `t` (at the station's present rate) and opens none.
function closeStretch(station, session, t) {
  if (session.run_from === null || session.run_from === undefined) return;
  const sec = Math.max(0, Math.floor((t - session.run_from) / 1000));
  const rate = rateOf(station, modeOf(session));
  session.segments.push({ mode: modeOf(session), sec, rate: `${rate.n}/${rate.d}` });
  session.run_from = null;
}

const rateFraction = (text) => {
  const [n, d] = String(text).split('/');
  try {
    return { n: BigInt(n), d: BigInt(d || '1') };
  } catch {
    return ZERO;
  }
};

// Seconds and the exact play cost so far, with the open stretch priced at the station's rate.
export function playSoFar(station, session, t) {
  let seconds = 0;
  let cost = frac(session.base_play_cost ?? 0);
  const byMode = new Map();
  const addPart = (mode, sec, rate) => {
    const part = over(times(wholeFraction(sec), rate), wholeFraction(3600));
    seconds += sec;
    cost = plus(cost, part);
    const row = byMode.get(mode) || { mode, sec: 0, cost: ZERO };
    row.sec += sec;
    row.cost = plus(row.cost, part);
    byMode.set(mode, row);
  };
  seconds += Math.max(0, Math.floor(Number(session.base_elapsed_sec) || 0));
  for (const s of session.segments || []) addPart(s.mode, s.sec, rateFraction(s.rate));
  if (session.run_from !== null && session.run_from !== undefined) {
    addPart(modeOf(session), Math.max(0, Math.floor((t - session.run_from) / 1000)), rateOf(station, modeOf(session)));
  }
  return { seconds, cost, segments: [...byMode.values()] };
}

const itemsTotal = (session) => (session.items || []).reduce((sum, i) => plus(sum, frac(i.total_price)), ZERO);

// The bill as checkout settles it, in fractions rounded to whole piastres.
export function settle(station, session, t, discount) {
  const { seconds, cost, segments } = playSoFar(station, session, t);
  let play = fromPiastres(piastresOf(cost));
  if (seconds > 0) play = atLeast(play, nonNeg(station.min_charge));
  const step = stepOf(station);
  if (step > 1 && compare(play, ZERO) > 0) {
    const unit = BigInt(step * 100);
    const p = BigInt(piastresOf(play));
    play = fromPiastres(((p + unit - 1n) / unit) * unit);
  }
  const canteen = itemsTotal(session);
  const gross = plus(play, canteen);
  let off = nonNeg(discount);
  if (compare(off, gross) > 0) off = gross;
  off = fromPiastres(piastresOf(off));
  const final = atLeast(minus(gross, off), ZERO);
  return { seconds, play, canteen, discount: off, final, segments };
}

function ensure(store) {
  store.gamingStations ||= [];
  store.gamingClosed ||= [];
  store.gamingTabs ||= [];
  store.gamingOrders ||= [];
  store.gamingSeq ||= { station: 100, session: 1000, closed: 5000, tab: 700, item: 1 };
  return store;
}

const liveStations = (store, owner) => ensure(store).gamingStations.filter((s) => s.owner_id === owner.id && !s.deleted);

function stationById(store, owner, id) {
  const station = liveStations(store, owner).find((s) => String(s.id) === String(id));
  if (!station) throw httpError(404, NO_STATION, 'NO_STATION');
  return station;
}

function stationBySession(store, owner, id) {
  const station = liveStations(store, owner).find((s) => s.active_session && String(s.active_session.id) === String(id));
  if (!station) throw httpError(404, NO_SESSION, 'NO_SESSION');
  return station;
}

// The venue's menu for the canteen: the menu page's items when the menu keeps them, else the
// lounge's own list.
function menuFor(store, owner) {
  const source = Array.isArray(store.menuItems) && store.menuItems.some((i) => i?.owner_id === owner.id) ? store.menuItems : store.gamingMenu || [];
  return source.filter((i) => i && i.owner_id === owner.id && i.available !== false)
    .map((i) => ({ id: i.id, name: i.name, price: i.price, category: i.category ?? i.category_name }));
}

function sessionView(station, s, t) {
  const { seconds, cost } = playSoFar(station, s, t);
  const items = (s.items || []).map((i) => ({ id: i.id, qty: i.qty, item_name: i.item_name, unit_price: i.unit_price, total_price: i.total_price }));
  const play = money(cost);
  const canteen = money(itemsTotal(s));
  return {
    id: s.id, status: s.run_from === null ? 'paused' : 'active', mode: modeOf(s), session_kind: s.session_kind === 'timed' ? 'timed' : 'open',
    planned_minutes: plannedOf(s), elapsed_sec: seconds, live_play_cost: play, items_total: canteen, items,
    customer_name: s.customer_name || '', live_total: money(plus(frac(play), frac(canteen))), started_at: wallClock(s.started_at),
  };
}

function stationView(station, t) {
  const out = {
    id: station.id, name: station.name, station_type: station.station_type, rate_single: station.rate_single,
    rate_multi: station.rate_multi, min_charge: station.min_charge, sort_order: station.sort_order ?? 0,
    active_session: station.active_session ? sessionView(station, station.active_session, t) : null,
  };
  if (station.round_step !== undefined) out.round_step = station.round_step;
  if (station.round_step_min !== undefined) out.round_step_min = station.round_step_min;
  return out;
}

// Today's checkouts of a venue, or of one account since a moment (the shift).
function closedSince(store, { ownerId, accountId, from }) {
  return ensure(store).gamingClosed.filter((c) => (ownerId === undefined || c.owner_id === ownerId)
    && (accountId === undefined || c.account_id === accountId) && c.at >= from);
}

// The shift's gaming figures: sessions and what they brought in now, split cash / electronic,
// and what went on credit.
export function shiftGaming(store, accountId, from) {
  const rows = closedSince(store, { accountId, from });
  let collected = ZERO;
  let cash = ZERO;
  let electronic = ZERO;
  let tab = ZERO;
  for (const c of rows) {
    const now = frac(c.paid_now);
    collected = plus(collected, now);
    tab = plus(tab, frac(c.deferred));
    if (c.payment_method === 'cash' || c.payment_method === 'tab') cash = plus(cash, now);
    else electronic = plus(electronic, now);
  }
  return { gaming_count: rows.length, gaming_total: money(collected), gaming_cash: money(cash), gaming_electronic: money(electronic), gaming_tab: money(tab) };
}

function stationFields(body, { partial } = {}) {
  const name = text(body.name, 80);
  if (!name && !partial) throw httpError(400, 'اكتب اسم الجهاز أو الغرفة', 'BAD_STATION');
  const amount = (v, fallback) => {
    const f = toFraction(v);
    if (f === null) return fallback;
    return compare(f, ZERO) < 0 ? 0 : money(f);
  };
  const stepN = Math.floor(Number(body.round_step));
  return {
    name, station_type: kindOf(body.station_type), rate_single: amount(body.rate_single, 0), rate_multi: amount(body.rate_multi, 0),
    min_charge: amount(body.min_charge, 0), round_step: Number.isFinite(stepN) && stepN >= 1 ? stepN : 5,
  };
}

function newSession(store, station, { mode, kind, planned, customer, note }, t) {
  const s = ensure(store).gamingSeq;
  return {
    id: ++s.session, station_id: station.id, mode, session_kind: kind, planned_minutes: planned, customer_name: customer, note,
    started_at: t, run_from: t, segments: [], items: [],
  };
}

// A write carrying a request id answers a repeat of it (the browser resends a POST whose
// connection dropped) with the first answer, so a pause never flips back and a checkout never
// runs twice.
export function once(handler) {
  return (ctx) => {
    const { account, store, body, log } = ctx;
    const id = typeof body?.request_id === 'string' ? body.request_id.slice(0, 80) : '';
    if (!id) return handler(ctx);
    const book = (store.gamingRequests ||= {});
    const key = `${account.id}:${id}`;
    const seen = book[key];
    if (seen) {
      if (typeof log === 'function') log('repeated request: first answer');
      if (seen.error) throw httpError(seen.error.status, seen.error.message, seen.error.code);
      return seen.answer;
    }
    try {
      const answer = handler(ctx);
      book[key] = { answer };
      return answer;
    } catch (err) {
      if (err instanceof HttpError && err.status < 500) book[key] = { error: { status: err.status, message: err.message, code: err.code } };
      throw err;
    }
  };
}

export function register(app) {
  const write = (method) => (path, handler) => app[method](path, once(handler));
  const post = write('post');
  const put = write('put');
  const del = write('delete');

  app.get('/api/v1/gaming/overview', ({ account, store, now }) => {
    const owner = ownerOf(store, account);
    const t = now();
    const stations = liveStations(store, owner).map((s) => stationView(s, t));
    const today = closedSince(store, { ownerId: owner.id, from: dayStart(t) });
    const sum = (key) => money(today.reduce((acc, c) => plus(acc, frac(c[key])), ZERO));
    const orders = ensure(store).gamingOrders.filter((o) => o.owner_id === owner.id && o.status === 'waiting');
    return {
      stations,
      stats: { today_sessions: today.length, today_play: sum('play_cost'), today_canteen: sum('items_total'), today_total: sum('final_total') },
      menu_items: menuFor(store, owner),
      hotspot_orders: orders.map((o) => ({ id: o.id, label: o.label, customer_name: o.customer_name, items: o.items.map((i) => ({ qty: i.qty, name: i.name })), total_amount: o.total_amount })),
      recent_closed: today.slice().reverse().slice(0, 20).map((c) => ({
        id: c.session_id, station_name: c.station_name, customer_name: c.customer_name, duration_sec: c.duration_sec, play_cost: c.play_cost,
        items_total: c.items_total, discount: c.discount, final_total: c.final_total, payment_method: c.payment_method, time: wallClock(c.at).slice(11, 16),
      })),
    };
  });

  // The ledger's reads and writes live in routes/gaming-ledger.js.

  post('/api/v1/gaming/stations', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const fields = stationFields(body);
    const seq = ensure(store).gamingSeq;
    const sortOrder = liveStations(store, owner).reduce((m, s) => Math.max(m, Number(s.sort_order) || 0), 0) + 1;
    const station = { id: ++seq.station, owner_id: owner.id, ...fields, sort_order: sortOrder, active_session: null, deleted: false };
    store.gamingStations.push(station);
    return { station: stationView(station, 0) };
  });

  post('/api/v1/gaming/stations/bulk', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const count = Number(body.count);
    if (!Number.isInteger(count) || count < 1 || count > 40) throw httpError(400, 'العدد لازم يكون من 1 إلى 40', 'BAD_COUNT');
    const prefix = text(body.prefix, 40);
    if (!prefix) throw httpError(400, 'اكتب البادئة', 'BAD_PREFIX');
    const fields = stationFields({ ...body, name: prefix });
    const seq = ensure(store).gamingSeq;
    let sortOrder = liveStations(store, owner).reduce((m, s) => Math.max(m, Number(s.sort_order) || 0), 0);
    for (let i = 1; i <= count; i++) {
      store.gamingStations.push({ id: ++seq.station, owner_id: owner.id, ...fields, name: `${prefix} ${i}`, sort_order: ++sortOrder, active_session: null, deleted: false });
    }
    return { created: count };
  });

  put('/api/v1/gaming/stations/:id', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const station = stationById(store, owner, params.id);
    Object.assign(station, stationFields(body));
    delete station.round_step_min;
    return { station: stationView(station, 0) };
  });

  // Hidden, never removed: the sessions and reports that name it stay whole.
  del('/api/v1/gaming/stations/:id', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const station = stationById(store, owner, params.id);
    if (station.active_session) throw httpError(409, 'الجهاز عليه جلسة شغالة، اقفلها الأول', 'STATION_BUSY');
    station.deleted = true;
    return { deleted: true };
  });

  post('/api/v1/gaming/sessions/start', ({ account, store, body, now }) => {
    const owner = ownerOf(store, account);
    const station = stationById(store, owner, body.station_id);
    if (station.active_session) throw httpError(409, 'الجهاز ده عليه جلسة شغالة', 'STATION_BUSY');
    const kind = body.session_kind === 'timed' ? 'timed' : 'open';
    let planned = 0;
    if (kind === 'timed') {
      planned = Number(body.planned_minutes);
      if (!Number.isInteger(planned) || planned < 10 || planned > 1440) throw httpError(400, 'المدة لازم تكون من 10 دقايق لحد 24 ساعة', 'BAD_MINUTES');
    }
    // A single-player kind has no multi rate: a multi start there runs single.
    const mode = body.mode === 'multi' && MULTI_KINDS.has(kindOf(station.station_type)) ? 'multi' : 'single';
    station.active_session = newSession(store, station, { mode, kind, planned, customer: text(body.customer_name, 80), note: text(body.note, 40) }, now());
    return { session_id: station.active_session.id };
  });

  post('/api/v1/gaming/sessions/:id/switch-mode', ({ account, store, params, body, now }) => {
    const owner = ownerOf(store, account);
    const station = stationBySession(store, owner, params.id);
    const session = station.active_session;
    const mode = body.mode === 'multi' ? 'multi' : 'single';
    if (mode === 'multi' && !MULTI_KINDS.has(kindOf(station.station_type))) throw httpError(400, 'الجهاز ده مالوش نظام مالتي', 'NO_MULTI');
    const t = now();
    const running = session.run_from !== null;
    closeStretch(station, session, t);
    session.mode = mode;
    delete session.play_mode;
    if (running) session.run_from = t;
    return { mode };
  });

  post('/api/v1/gaming/sessions/:id/pause', ({ account, store, params, now }) => {
    const owner = ownerOf(store, account);
    const session = stationBySession(store, owner, params.id).active_session;
    const station = stationBySession(store, owner, params.id);
    const t = now();
    if (session.run_from === null) {
      session.run_from = t;
      return { status: 'active' };
    }
    closeStretch(station, session, t);
    return { status: 'paused' };
  });

  post('/api/v1/gaming/sessions/:id/extend', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const session = stationBySession(store, owner, params.id).active_session;
    if (body.make_open === true) {
      session.session_kind = 'open';
      session.planned_minutes = 0;
      delete session.booked_minutes;
      return { session_kind: 'open' };
    }
    const add = Number(body.add_minutes);
    if (!Number.isInteger(add) || add < 1 || add > 1440) throw httpError(400, 'مدة التمديد مش صحيحة', 'BAD_MINUTES');
    session.planned_minutes = Math.min(2880, plannedOf(session) + add);
    delete session.booked_minutes;
    session.session_kind = 'timed';
    return { planned_minutes: session.planned_minutes };
  });

  post('/api/v1/gaming/sessions/:id/items', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const session = stationBySession(store, owner, params.id).active_session;
    let name = text(body.item_name, 120);
    let price = toFraction(body.unit_price);
    if (body.menu_item_id !== undefined && body.menu_item_id !== null && body.menu_item_id !== '') {
      const item = menuFor(store, owner).find((i) => String(i.id) === String(body.menu_item_id));
      if (!item) throw httpError(404, 'الصنف ده مش في المنيو', 'NO_ITEM');
      name = text(item.name, 120) || name;
      price = toFraction(item.price);
    }
    const qty = Number(body.qty);
    if (!name || price === null || compare(price, ZERO) < 0 || !Number.isInteger(qty) || qty < 1 || qty > 999) throw httpError(400, 'بيانات الصنف ناقصة', 'BAD_ITEM');
    const seq = ensure(store).gamingSeq;
    session.items ||= [];
    session.items.push({ id: ++seq.item, item_name: name, unit_price: money(price), qty, total_price: money(times(price, wholeFraction(qty))) });
    return { session_id: session.id, items_total: money(itemsTotal(session)) };
  });

  del('/api/v1/gaming/sessions/:id/items/:item', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const session = stationBySession(store, owner, params.id).active_session;
    const at = (session.items || []).findIndex((i) => String(i.id) === params.item);
    if (at < 0) throw httpError(404, 'الصنف ده مش على الحساب', 'NO_ITEM');
    session.items.splice(at, 1);
    return { items_total: money(itemsTotal(session)) };
  });

  post('/api/v1/gaming/sessions/:id/import-order', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const session = stationBySession(store, owner, params.id).active_session;
    const order = ensure(store).gamingOrders.find((o) => o.owner_id === owner.id && String(o.id) === String(body.order_id) && o.status === 'waiting');
    if (!order) throw httpError(404, 'الطلب ده مش مستني أو اتنقل قبل كده', 'NO_ORDER');
    const seq = store.gamingSeq;
    session.items ||= [];
    for (const i of order.items) {
      const price = frac(i.price);
      session.items.push({ id: ++seq.item, item_name: text(i.name, 120) || 'صنف', unit_price: money(price), qty: i.qty, total_price: money(times(price, wholeFraction(i.qty))) });
    }
    order.status = 'imported';
    order.session_id = session.id;
    return { imported: order.items.length };
  });

  post('/api/v1/gaming/sessions/:id/transfer', ({ account, store, params, body, now }) => {
    const owner = ownerOf(store, account);
    const from = stationBySession(store, owner, params.id);
    const target = liveStations(store, owner).find((s) => String(s.id) === String(body.target_station_id));
    if (!target) throw httpError(404, NO_STATION, 'NO_STATION');
    if (target.active_session || target === from) throw httpError(409, 'الجهاز ده مش فاضي', 'STATION_BUSY');
    const session = from.active_session;
    const t = now();
    const running = session.run_from !== null;
    closeStretch(from, session, t);
    if (modeOf(session) === 'multi' && !MULTI_KINDS.has(kindOf(target.station_type))) session.mode = 'single';
    if (running) session.run_from = t;
    session.station_id = target.id;
    target.active_session = session;
    from.active_session = null;
    return { station_id: target.id };
  });

  post('/api/v1/gaming/sessions/:id/cancel', ({ account, store, params }) => {
    const owner = ownerOf(store, account);
    const station = stationBySession(store, owner, params.id);
    station.active_session = null;
    return { cancelled: true };
  });

  post('/api/v1/gaming/sessions/:id/checkout', ({ account, store, params, body, now }) => {
    const owner = ownerOf(store, account);
    const station = stationBySession(store, owner, params.id);
    const session = station.active_session;
    const method = METHODS.has(body.payment_method) ? body.payment_method : 'cash';
    const discountIn = toFraction(body.discount ?? 0);
    if (discountIn === null && body.discount !== '' && body.discount !== null) throw httpError(400, 'الخصم مش رقم صحيح', 'BAD_DISCOUNT');
    const t = now();
    let tab = null;
    if (method === 'tab') {
      const tabs = ensure(store).gamingTabs;
      if (body.tab_id !== undefined && body.tab_id !== null && body.tab_id !== '') {
        tab = tabs.find((x) => x.owner_id === owner.id && String(x.id) === String(body.tab_id));
        if (!tab) throw httpError(404, 'الحساب ده مش في دفتر الآجل', 'NO_TAB');
      } else {
        const name = text(body.tab_customer_name, 80);
        if (!name) throw httpError(400, 'اكتب اسم العميل أو اختار عميل من القائمة', 'NO_TAB_NAME');
        tab = { id: ++store.gamingSeq.tab, owner_id: owner.id, customer_name: name, phone: text(body.tab_phone, 20), balance: 0, updated_at: t, entries: [] };
        tabs.push(tab);
      }
    }
    const bill = settle(station, session, t, discountIn === null ? 0 : body.discount);
    let paid = bill.final;
    if (method === 'tab') {
      const asked = toFraction(body.paid_amount ?? 0) ?? ZERO;
      paid = compare(asked, ZERO) < 0 ? ZERO : compare(asked, bill.final) > 0 ? bill.final : fromPiastres(piastresOf(asked));
    }
    const deferred = minus(bill.final, paid);
    closeStretch(station, session, t);
    if (tab) {
      tab.balance = money(plus(frac(tab.balance), deferred));
      tab.updated_at = t;
      (tab.entries ||= []).push({ kind: 'session', session_id: session.id, amount: money(deferred), at: t });
    }
    const segments = bill.segments.map((s) => ({ mode: s.mode, sec: s.sec, cost: money(s.cost) }));
    const receipt = {
      session_id: session.id, station_name: station.name, customer_name: session.customer_name || (tab ? tab.customer_name : ''),
      duration_sec: bill.seconds, play_cost: money(bill.play), items_total: money(bill.canteen), discount: money(bill.discount),
      final_total: money(bill.final), payment_method: method, paid_amount: money(paid), deferred_amount: money(deferred), segments,
      items: (session.items || []).map((i) => ({ id: i.id, qty: i.qty, item_name: i.item_name, unit_price: i.unit_price, total_price: i.total_price })),
    };
    ensure(store).gamingClosed.push({
      ...receipt, owner_id: owner.id, account_id: account.id, at: t, paid_now: money(paid), deferred: money(deferred),
      notes: text(body.notes, 300), tab_id: tab ? tab.id : null,
    });
    station.active_session = null;
    return { receipt };
  });
}
