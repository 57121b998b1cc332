// The gaming lounge's ledger movements and its past: closed sessions spread over the last 90
// days (so 7, 30 and 90 days differ), movements on the two seeded accounts, and for
// `hostile-gaming` movements and a third account whose every text tries to inject markup.
// Scenarios: `gaming-report-old` (the report in its older shape), `gaming-report-empty`
// (no closed session at all), `gaming-ledger-big` (500 accounts and 200 movements).
import { hostile } from '../lib/hostile.js';

const DAY = 86_400_000;
const HOSTILE_ID = 4013;
const STATIONS = ['جهاز 1', 'جهاز 2', 'جهاز 3', 'جهاز 4', 'جهاز 6'];

// A fixed sequence, so every reset seeds the same history.
function sequence(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x / 2 ** 32;
  };
}

function history(store, ownerId, t, names, seed) {
  const rnd = sequence(seed);
  const midnight = new Date(t);
  midnight.setHours(0, 0, 0, 0);
  let id = ownerId === HOSTILE_ID ? 70_000 : 60_000;
  for (let ago = 1; ago < 90; ago++) {
    // Busier lately, so the periods tell apart.
    const count = ago <= 7 ? 4 : ago <= 30 ? 2 : 1;
    for (let k = 0; k < count; k++) {
      const at = midnight.getTime() - ago * DAY + (14 + k * 2) * 3_600_000;
      const minutes = 30 + Math.floor(rnd() * 8) * 15;
      const play = Math.round(minutes * (35 + Math.floor(rnd() * 4) * 5) / 60);
      const items = rnd() < 0.5 ? 15 * (1 + Math.floor(rnd() * 3)) : 0;
      store.gamingClosed.push({
        session_id: ++id, station_name: names[Math.floor(rnd() * names.length)], customer_name: '', duration_sec: minutes * 60,
        play_cost: play, items_total: items, discount: 0, final_total: play + items, payment_method: rnd() < 0.7 ? 'cash' : 'wallet',
        paid_amount: play + items, deferred_amount: 0, segments: [], items: [], owner_id: ownerId, account_id: ownerId, at,
        paid_now: play + items, deferred: 0, notes: '', tab_id: null,
      });
    }
  }
}

export function seed(store, { now }) {
  const t = now();
  store.gamingTabs ||= [];
  store.gamingClosed ||= [];
  store.gamingTabTx = [];
  store.gamingSeq ||= { station: 100, session: 1000, closed: 5000, tab: 800, item: 100 };
  store.gamingSeq.tx = 9000;
  store.gamingReportOld = false;
  const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
  const move = (ownerId, tabId, name, type, amount, method, note, ago) => store.gamingTabTx.push({
    id: ++store.gamingSeq.tx, owner_id: ownerId, account_id: ownerId, tab_id: tabId, customer_name: name, tx_type: type, amount,
    payment_method: method, note, at: t - ago * 60_000 - DAY,
  });
  if (gaming) {
    history(store, gaming.id, t, STATIONS, 7);
    move(gaming.id, 701, 'حمادة', 'charge', 150, '', 'سهرة الخميس', 600);
    move(gaming.id, 701, 'حمادة', 'payment', 30, 'cash', '', 300);
    move(gaming.id, 702, 'أبو علي', 'charge', 35.5, '', '', 200);
  }
  if (store.accounts?.some((a) => a.id === HOSTILE_ID)) {
    history(store, HOSTILE_ID, t, STATIONS.map((_, i) => hostile(`station_${i + 1}`, i + 1)), 11);
    store.gamingTabs.push({ id: 803, owner_id: HOSTILE_ID, customer_name: hostile('tab3', 4), phone: hostile('tab_phone', 5).slice(0, 20), balance: 0, updated_at: t - DAY, entries: [] });
    move(HOSTILE_ID, 801, hostile('tab', 9), 'charge', 150, '', hostile('tab_note', 1), 500);
    move(HOSTILE_ID, 801, hostile('tab', 9), 'payment', 30, hostile('tab_method', 2), hostile('tab_note2', 3), 400);
    move(HOSTILE_ID, 802, hostile('tab2', 3), hostile('tx_type', 6), 35.5, '', hostile('tab_note3', 7), 100);
  }
}

export const scenarios = {
  'gaming-report-old': (store) => {
    store.gamingReportOld = true;
  },
  'gaming-report-empty': (store) => {
    const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
    store.gamingClosed = (store.gamingClosed || []).filter((c) => c.owner_id !== gaming?.id);
  },
  'gaming-ledger-big': (store, { now }) => {
    const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
    if (!gaming) return;
    const t = now();
    store.gamingTabs = (store.gamingTabs || []).filter((x) => x.owner_id !== gaming.id);
    store.gamingTabTx = (store.gamingTabTx || []).filter((x) => x.owner_id !== gaming.id);
    for (let i = 0; i < 500; i++) {
      store.gamingTabs.push({
        id: 20_000 + i, owner_id: gaming.id, customer_name: `عميل ${i + 1}`, phone: `010${String(10_000_000 + i)}`, balance: i % 4 === 0 ? 0 : 10 + (i % 37) * 2.5,
        updated_at: t - i * 60_000, entries: [],
      });
    }
    for (let i = 0; i < 200; i++) {
      store.gamingTabTx.push({
        id: 30_000 + i, owner_id: gaming.id, account_id: gaming.id, tab_id: 20_000 + i, customer_name: `عميل ${i + 1}`, tx_type: i % 3 === 0 ? 'payment' : 'charge',
        amount: 5 + (i % 11), payment_method: i % 3 === 0 ? 'cash' : '', note: i % 5 === 0 ? 'ملاحظة' : '', at: t - i * 120_000,
      });
    }
  },
};
