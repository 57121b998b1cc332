// The gaming lounge of `gaming` (and its cashier `gaming-cashier`): stations in every state
// (running single with a canteen bill, a timed multi session near its end, an old paused
// record with `play_mode`, `booked_minutes` and `round_step_min`, idle ones of each kind), the
// canteen menu, a waiting Wi-Fi menu order, two credit accounts and two checkouts of today.
// `hostile-gaming` is a lounge whose every text tries to inject markup. Scenarios:
// `gaming-empty` (no station yet) and `gaming-big` (60 stations, 50 of them running).
//
// Station record (store.gamingStations): `id`, `owner_id`, `name`, `station_type`,
// `rate_single`, `rate_multi`, `min_charge`, `round_step` (old records `round_step_min`),
// `sort_order`, `deleted`, `active_session`. Session: `id`, `mode` (old `play_mode`),
// `session_kind`, `planned_minutes` (old `booked_minutes`), `customer_name`, `note`,
// `started_at` (ms), `run_from` (ms of the running stretch; null while paused), `segments`
// (closed stretches: `mode`, `sec`, `rate` as an exact "n/d" of pounds an hour), `items`.
import { hostile } from '../lib/hostile.js';
import { SEED_PASSWORD } from './00-accounts.js';

const MIN = 60_000;
// Far above the other seeds' fixed ids.
const HOSTILE_ID = 4013;

const rate = (pounds) => `${Math.round(pounds * 100)}/100`;

function lounge(ownerId, t, name = (i) => `جهاز ${i}`, customer = (k) => k) {
  return [
    {
      id: 40, owner_id: ownerId, name: name(1), station_type: 'ps5', rate_single: 50, rate_multi: 75, min_charge: 15, round_step: 5, sort_order: 1,
      active_session: {
        id: 900, mode: 'single', session_kind: 'open', planned_minutes: 0, customer_name: customer('عمر'), note: '', started_at: t - 37 * MIN,
        run_from: t - 37 * MIN, segments: [], items: [{ id: 1, item_name: customer('بيبسي'), unit_price: 15, qty: 2, total_price: 30 }],
      },
    },
    {
      id: 41, owner_id: ownerId, name: name(2), station_type: 'ps5', rate_single: 50, rate_multi: 75, min_charge: 15, round_step: 5, sort_order: 2,
      active_session: {
        id: 901, mode: 'multi', session_kind: 'timed', planned_minutes: 60, customer_name: customer('يوسف'), note: '', started_at: t - 52 * MIN,
        run_from: t - 40 * MIN, segments: [{ mode: 'single', sec: 12 * 60, rate: rate(50) }], items: [],
      },
    },
    {
      id: 42, owner_id: ownerId, name: name(3), station_type: 'ps4', rate_single: 35, rate_multi: 55, min_charge: 10, round_step_min: 10, sort_order: 3,
      active_session: {
        id: 902, play_mode: 'multi', session_kind: 'timed', booked_minutes: 90, customer_name: '', note: '', started_at: t - 40 * MIN,
        run_from: null, segments: [{ mode: 'multi', sec: 25 * 60, rate: rate(55) }], items: [],
      },
    },
    { id: 43, owner_id: ownerId, name: name(4), station_type: 'pc', rate_single: 20, rate_multi: 20, min_charge: 10, round_step: 5, sort_order: 4, active_session: null },
    { id: 44, owner_id: ownerId, name: name(5), station_type: 'billiard', rate_single: 60, rate_multi: 0, min_charge: 20, round_step: 5, sort_order: 5, active_session: null },
    { id: 45, owner_id: ownerId, name: name(6), station_type: 'vip', rate_single: 120, rate_multi: 150, min_charge: 50, round_step: 10, sort_order: 6, active_session: null },
  ];
}

const MENU = [
  ['بيبسي', 15, 'مشروبات'], ['شاي', 10, 'مشروبات'], ['قهوة تركي', 20, 'مشروبات'], ['شيبسي', 10, 'سناكس'], ['إندومي', 25, 'أكل'], ['مياه', 7.5, null],
];

export function seed(store, { now }) {
  const t = now();
  const midnight = new Date(t);
  midnight.setHours(0, 0, 0, 0);
  const earlier = (min) => Math.max(midnight.getTime(), t - min * MIN);

  const hostileOwner = {
    id: HOSTILE_ID, username: 'hostile-gaming', role: 'owner', is_partner: false, is_staff: false, setup_completed: true,
    managername: 'hostile-gaming', venue_type: 'gaming', venue_name: hostile('gaming_venue', 0), owner_name: hostile('gaming_owner', 1),
    phone: '01000004013', balance: 10, password: SEED_PASSWORD, tokens: [],
  };
  store.accounts = [...(store.accounts || []).filter((a) => a.id !== HOSTILE_ID), hostileOwner];

  store.gamingStations = [];
  store.gamingMenu = [];
  store.gamingOrders = [];
  store.gamingTabs = [];
  store.gamingClosed = [];
  store.gamingSeq = { station: 100, session: 1000, closed: 5000, tab: 800, item: 100 };

  const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
  const owners = [[gaming?.id, (i) => `جهاز ${i}`, (k) => k], [HOSTILE_ID, (i) => hostile(`station_${i}`, i), (k) => hostile(`customer_${k}`, k.length)]];
  let menuId = 600;
  for (const [ownerId, name, text] of owners) {
    if (!ownerId) continue;
    const own = ownerId === HOSTILE_ID;
    for (const station of lounge(ownerId, t, name, text)) {
      if (own) {
        station.id += 100;
        if (station.active_session) station.active_session.id += 100;
      }
      store.gamingStations.push(station);
    }
    MENU.forEach(([item, price, category], i) => {
      store.gamingMenu.push({ id: ++menuId, owner_id: ownerId, name: own ? hostile(`menu_${i}`, i) : item, price, category: own && category ? hostile('category', i + 2) : category });
    });
    store.gamingOrders.push({
      id: own ? 3201 : 3101, owner_id: ownerId, status: 'waiting', label: own ? hostile('order_label', 5) : 'طاولة 2', customer_name: own ? hostile('order_customer', 6) : 'مازن',
      items: [{ qty: 2, name: own ? hostile('order_item', 7) : 'شاي', price: 10 }, { qty: 1, name: own ? hostile('order_item2', 8) : 'كرواسون', price: 30 }], total_amount: 50,
    });
    store.gamingTabs.push(
      { id: own ? 801 : 701, owner_id: ownerId, customer_name: own ? hostile('tab', 9) : 'حمادة', phone: '01012345678', balance: 120, updated_at: earlier(300), entries: [] },
      { id: own ? 802 : 702, owner_id: ownerId, customer_name: own ? hostile('tab2', 3) : 'أبو علي', phone: '', balance: 35.5, updated_at: earlier(600), entries: [] },
    );
    [[95, 'cash', 47, 20, 0, 70], [40, 'wallet', 25, 0, 5, 20]].forEach(([ago, method, play, items, discount, final], i) => {
      store.gamingClosed.push({
        session_id: (own ? 880 : 780) + i, station_name: name(4 + i), customer_name: own ? hostile('closed_customer', i) : '', duration_sec: 3600 + i * 600,
        play_cost: play + (final - play - items + discount), items_total: items, discount, final_total: final, payment_method: method, paid_amount: final, deferred_amount: 0,
        segments: [], items: [], owner_id: ownerId, account_id: ownerId, at: earlier(ago), paid_now: final, deferred: 0, notes: '', tab_id: null,
      });
    });
  }
}

export const scenarios = {
  'gaming-empty': (store) => {
    const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
    store.gamingStations = (store.gamingStations || []).filter((s) => s.owner_id !== gaming?.id);
  },
  // A big evening: 60 stations, 50 of them running (some timed, some paused, some multi).
  'gaming-big': (store, { now }) => {
    const t = now();
    const gaming = (store.accounts || []).find((a) => a.username === 'gaming');
    if (!gaming) return;
    const kinds = ['ps5', 'ps4', 'pc', 'billiard', 'vip'];
    store.gamingStations = (store.gamingStations || []).filter((s) => s.owner_id !== gaming.id);
    for (let i = 0; i < 60; i++) {
      const kind = kinds[i % kinds.length];
      const running = i < 50;
      store.gamingStations.push({
        id: 2000 + i, owner_id: gaming.id, name: `جهاز ${i + 1}`, station_type: kind, rate_single: 20 + (i % 7) * 5, rate_multi: 40 + (i % 5) * 5,
        min_charge: 10, round_step: 5, sort_order: i + 1,
        active_session: running ? {
          id: 9000 + i, mode: i % 3 === 0 && kind !== 'pc' && kind !== 'billiard' ? 'multi' : 'single', session_kind: i % 4 === 0 ? 'timed' : 'open',
          planned_minutes: i % 4 === 0 ? 120 : 0, customer_name: i % 2 ? `لاعب ${i + 1}` : '', note: '', started_at: t - (5 + i * 3) * MIN,
          run_from: i % 9 === 0 ? null : t - (5 + i * 3) * MIN, segments: i % 9 === 0 ? [{ mode: 'single', sec: 600, rate: '2000/100' }] : [],
          items: i % 5 === 0 ? [{ id: i + 1, item_name: 'شاي', unit_price: 10, qty: 2, total_price: 20 }] : [],
        } : null,
      });
    }
  },
};
