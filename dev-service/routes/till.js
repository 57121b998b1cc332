// The till: issuing cards from stock (or on demand), the damaged-card swap, the shift and its
// close. The gaming lounge's routes (routes/gaming.js) also serve the till's station sale.
// Staff sell in their owner's venue; their figures and shift are their own.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { cardList, isInStock, makeCards, stockBySrvid } from '../lib/stock.js';
import { wallClock } from '../seed/20-shell.js';
import { shiftGaming } from './gaming.js';
import { shiftCollections } from './gaming-ledger.js';

const ON_DEMAND_VENUES = ['hotel', 'food', 'restaurant', 'work', 'coworking', 'workspace'];
const NO_STOCK = 'مفيش كروت في المخزون للباقة دي';
const round2 = (n) => Math.round(n * 100) / 100;

function onDemand(owner) {
  return owner.is_partner === true || owner.managername === 'admin' || owner.username === 'admin'
    || ON_DEMAND_VENUES.includes(String(owner.venue_type || 'cafe').toLowerCase())
    || String(owner.billing_mode || '').toLowerCase() === 'on_demand';
}

function number(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

function dayStart(ms) {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

const liveSales = (store) => (store.cardSales ||= []).filter((s) => s.state !== 'voided');

export function openShift(store, account, owner, t) {
  store.shifts ||= [];
  let shift = store.shifts.find((s) => s.account_id === account.id && !s.closed_at);
  if (!shift) {
    shift = {
      id: store.shifts.reduce((m, s) => Math.max(m, s.id), 300) + 1, owner_id: owner.id, account_id: account.id,
      staff_name: account.is_staff ? account.staff_name || '' : '', started_at: t, closed_at: null, expenses_total: 0, electronic_total: 0,
    };
    store.shifts.push(shift);
  }
  return shift;
}

function shiftFigures(store, shift) {
  const sales = liveSales(store).filter((s) => s.account_id === shift.account_id && s.channel === 'cashier' && (s.at || 0) >= shift.started_at);
  const byPackage = new Map();
  for (const s of sales) {
    const row = byPackage.get(s.srvname) || { srvname: s.srvname, cards_count: 0, total: 0 };
    row.cards_count += 1;
    row.total = round2(row.total + Number(s.price || 0));
    byPackage.set(s.srvname, row);
  }
  const cardsTotal = round2(sales.reduce((sum, s) => sum + Number(s.price || 0), 0));
  const expenses = Number(shift.expenses_total || 0);
  // Gaming checkouts of this shift: cash (and the cash part of a credit checkout) goes into
  // the drawer, other methods count as electronic, the credit part stays out of both.
  const gaming = shiftGaming(store, shift.account_id, shift.started_at);
  // Credit-ledger collections of this shift: cash into the drawer, the rest electronic.
  const collected = shiftCollections(store, shift.account_id, shift.started_at);
  const electronic = round2(Number(shift.electronic_total || 0) + gaming.gaming_electronic + collected.electronic);
  return {
    id: shift.id,
    staff_name: shift.staff_name,
    started_at: wallClock(shift.started_at),
    cards_count: sales.length,
    cards_total: cardsTotal,
    total_amount: round2(cardsTotal + electronic + gaming.gaming_cash + collected.cash),
    electronic_total: electronic,
    expenses_total: expenses,
    expected_cash: round2(cardsTotal + gaming.gaming_cash + collected.cash - expenses),
    tab_collections_total: collected.total,
    tab_collections_count: collected.count,
    gaming_count: gaming.gaming_count,
    gaming_total: gaming.gaming_total,
    gaming_tab: gaming.gaming_tab,
    breakdown: [...byPackage.values()],
  };
}

const closedView = (s) => ({
  id: s.id, staff_name: s.staff_name, started_at: wallClock(s.started_at), closed_at: wallClock(s.closed_at),
  expected_cash: s.expected_cash, total_amount: s.total_amount, cards_count: s.cards_count, cash_diff: s.cash_diff,
});

export function register(app) {
  // Staff see their own figures, never the owner's.
  app.onMe(({ account, store, now, answer }) => {
    if (!account.is_staff) return;
    const from = dayStart(now());
    const mine = liveSales(store).filter((s) => s.account_id === account.id && (s.at || 0) >= from);
    answer.stats = {
      ...answer.stats,
      sales_today: round2(mine.reduce((sum, s) => sum + Number(s.price || 0), 0)),
      cards_today: mine.length,
    };
  });

  app.post('/api/v1/cards/issue', ({ account, store, body, now, log }) => {
    const owner = ownerOf(store, account);
    const pkg = (store.packages || []).find((p) => p.owner_id === owner.id && String(p.srvid) === String(body.srvid));
    if (!pkg) throw httpError(404, 'الباقة دي مش موجودة في حسابك', 'NO_PACKAGE');
    const quantity = number(body.quantity);
    if (!Number.isInteger(quantity) || quantity < 1 || quantity > 20) throw httpError(400, 'العدد لازم يكون من 1 لحد 20', 'BAD_QUANTITY');
    // A repeated request (the browser resends a POST whose connection dropped) gets the first
    // answer again instead of a second sale.
    const requestId = typeof body.request_id === 'string' ? body.request_id.slice(0, 80) : '';
    store.issueRequests ||= {};
    const seen = requestId ? store.issueRequests[`${account.id}:${requestId}`] : null;
    if (seen) {
      log('repeated request: first answer');
      if (seen.error) throw httpError(409, seen.error, 'NO_STOCK', { cards: seen.cards, remaining_stock: seen.remaining_stock });
      return { cards: seen.cards, remaining_stock: seen.remaining_stock };
    }
    const remember = (answer) => {
      if (requestId) store.issueRequests[`${account.id}:${requestId}`] = answer;
      return answer;
    };
    const t = now();
    const want = Math.max(1, quantity - (Number(store.tillShortBy) || 0));
    let cards;
    if (onDemand(owner)) {
      cards = makeCards(store, pkg, want, { series: 'till', state: 'sold', at: t });
    } else {
      cards = cardList(store).filter((c) => c.owner_id === owner.id && c.srvid === pkg.srvid && isInStock(c)).slice(0, want);
      if (!cards.length) throw httpError(409, NO_STOCK, 'NO_STOCK', { cards: [], remaining_stock: 0 });
    }
    let saleId = (store.cardSales ||= []).reduce((m, s) => Math.max(m, Number(s.id) || 0), 7000);
    const issued = [];
    for (const card of cards) {
      card.state = 'sold';
      const sale = {
        id: ++saleId, owner_id: owner.id, account_id: account.id, card_id: card.id, srvid: pkg.srvid, srvname: pkg.name,
        cardnum: card.code, password: card.pin, price: Number(pkg.price) || 0, channel: 'cashier',
        staff_name: account.is_staff ? account.staff_name || '' : '', time: wallClock(t), at: t, state: 'sold',
      };
      store.cardSales.push(sale);
      issued.push({ sale_id: sale.id, srvname: sale.srvname, cardnum: sale.cardnum, password: sale.password, price: sale.price });
    }
    openShift(store, account, owner, t);
    const stats = (owner.stats ||= {});
    const sum = issued.reduce((s, c) => s + c.price, 0);
    stats.sales_today = round2(Number(stats.sales_today || 0) + sum);
    stats.cards_today = Number(stats.cards_today || 0) + issued.length;
    const remaining = stockBySrvid(store, owner.id).get(pkg.srvid) || 0;
    log(`issued ${issued.length} of ${quantity}`);
    if (!onDemand(owner) && issued.length < quantity && !store.tillShortBy) {
      const error = `المخزون كفّى ${issued.length} كارت بس`;
      remember({ error, cards: issued, remaining_stock: remaining });
      throw httpError(409, error, 'NO_STOCK', { cards: issued, remaining_stock: remaining });
    }
    return remember({ cards: issued, remaining_stock: remaining });
  });

  app.post('/api/v1/cards/void-swap', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const sale = (store.cardSales || []).find((s) => s.owner_id === owner.id && String(s.id) === String(body.sale_id));
    if (!sale || sale.state === 'voided') throw httpError(404, 'البيعة دي مش موجودة أو اتلغت', 'NO_SALE');
    const card = cardList(store).find((c) => c.id === sale.card_id || (c.owner_id === owner.id && c.code === sale.cardnum));
    if (card && card.status === 'active' && (card.used_mb > 0 || card.online)) throw httpError(409, 'الكارت ده اتستخدم، مينفعش يتبدل', 'CARD_USED');
    if (card) card.state = 'voided';
    const spare = body.swap === true
      ? cardList(store).find((c) => c.owner_id === owner.id && c.srvid === sale.srvid && isInStock(c))
      : null;
    if (!spare) {
      sale.state = 'voided';
      return { replacement: null };
    }
    spare.state = 'sold';
    sale.card_id = spare.id;
    sale.cardnum = spare.code;
    sale.password = spare.pin;
    return { replacement: { sale_id: sale.id, id: sale.id, srvid: sale.srvid, srvname: sale.srvname, cardnum: spare.code, password: spare.pin, price: sale.price } };
  });

  // A read opens nothing: `current` is null while the account has no open shift (a sale or a
  // close opens one). Staff see their own closed shifts, an owner the whole team's.
  app.get('/api/v1/shifts/current', ({ account, store }) => {
    const owner = ownerOf(store, account);
    const shifts = store.shifts || [];
    const shift = shifts.find((s) => s.account_id === account.id && !s.closed_at);
    const seen = account.is_staff ? (s) => s.account_id === account.id : (s) => s.owner_id === owner.id;
    const history = shifts.filter((s) => seen(s) && s.closed_at)
      .sort((a, b) => b.closed_at - a.closed_at).map(closedView);
    return { current: shift && !store.noOpenShifts ? shiftFigures(store, shift) : null, history };
  });

  app.post('/api/v1/shifts/close', ({ account, store, body, now }) => {
    const owner = ownerOf(store, account);
    const t = now();
    const shift = openShift(store, account, owner, t);
    const figures = shiftFigures(store, shift);
    const actual = body.actual_cash === undefined || body.actual_cash === null || body.actual_cash === '' ? null : number(body.actual_cash);
    if (actual !== null && (!Number.isFinite(actual) || actual < 0)) throw httpError(400, 'اكتب المبلغ الفعلي صح', 'BAD_AMOUNT');
    const note = typeof body.note === 'string' ? body.note.trim().slice(0, 300) : '';
    Object.assign(shift, {
      closed_at: t, expected_cash: figures.expected_cash, total_amount: figures.total_amount, cards_count: figures.cards_count,
      cards_total: figures.cards_total, breakdown: figures.breakdown, note, actual_cash: actual,
      cash_diff: actual === null ? null : round2(actual - figures.expected_cash),
    });
    openShift(store, account, owner, t + 1);
    return { shift: { ...figures, ...closedView(shift), breakdown: figures.breakdown, note, actual_cash: actual, cash_diff: shift.cash_diff } };
  });

  // Test surface: the next issues answer `by` cards fewer than asked, as a success.
  app.post('/__test/till/short', ({ store, body }) => {
    store.tillShortBy = Math.max(0, Number(body.by) || 0);
    return { by: store.tillShortBy };
  });
}

