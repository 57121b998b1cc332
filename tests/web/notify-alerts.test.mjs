// Order alerts: which poll rings, what it says, which bell plays with which
// notes, and the switches that silence it. The browser is a stub world.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  trackAndAlertOrders, resetOrderAlerts, playOrderBell, isSoundEnabled, setSoundEnabled, setAlertHooks, bellNotes,
} from '../../dist/js/alerts.js?v=112';

function fakeWorld({ permission = 'granted', audio = true } = {}) {
  const store = new Map();
  const world = {
    toasts: [], notes: [], notifications: [], contexts: 0,
    localStorage: { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)) },
    addEventListener() {}, removeEventListener() {},
  };
  world.Notification = class {
    static permission = permission;
    constructor(title, options) { world.notifications.push({ title, ...options }); }
  };
  if (audio) {
    world.AudioContext = class {
      constructor() { world.contexts += 1; this.currentTime = 10; this.state = 'running'; this.destination = {}; }
      createOscillator() {
        const note = { type: '', freq: [], start: null, stop: null };
        world.notes.push(note);
        return {
          set type(v) { note.type = v; },
          frequency: { setValueAtTime: (v, t) => note.freq.push([v, t]) },
          connect() {}, start: (t) => { note.start = t; }, stop: (t) => { note.stop = t; },
        };
      }
      createGain() {
        const ramps = [];
        world.notes.at(-1).gain = ramps;
        return { gain: { setValueAtTime: (v, t) => ramps.push(['set', v, t]), exponentialRampToValueAtTime: (v, t) => ramps.push(['ramp', v, t]) }, connect() {} };
      }
    };
  }
  setAlertHooks({ global: () => world, toast: (m, k) => world.toasts.push([m, k]) });
  return world;
}

const round = (x) => Math.round(x * 1000) / 1000;
const menu = (id, extra = {}) => ({ id, status: 'new', table_label: '', ...extra });
const svc = (id, category, extra = {}) => ({ id, status: 'new', category, title: 'نداء ويتر', ...extra });

beforeEach(() => resetOrderAlerts());

test('trackAndAlertOrders: what each poll rings and says', () => {
  const cases = [
    {
      name: 'first call only initialises, even with new orders',
      polls: [[[menu(1)], []]],
      toasts: [], notes: 0, notifs: [],
    },
    {
      name: 'first call with no orders still initialises; the first order of the day rings',
      polls: [[[], []], [[menu(7, { table_label: 'T3' })], []]],
      toasts: [['🔔 طلب منيو جديد — T3', 'info']], notes: 2,
      notifs: [{ title: 'Zellamo — تنبيه فوري', body: 'طلب منيو جديد — T3', tag: 'zl-order-menu-7' }],
    },
    {
      name: 'two new orders: one bell, one toast naming the first, the count in the notification',
      polls: [[[menu(1)], []], [[menu(2, { room_code: '204' }), menu(3), menu(1)], []]],
      toasts: [['🔔 طلب منيو جديد — طاولة / غرفة 204', 'info']], notes: 2,
      notifs: [{ title: 'Zellamo — تنبيه فوري', body: 'يوجد 2 طلبات جديدة في الانتظار', tag: 'zl-order-menu-2' }],
    },
    {
      name: 'an urgent waiter call beside a menu order: four-note bell, names the request, warning',
      polls: [[[], []], [[menu(5)], [svc(5, 'waiter', { table_label: 'A4' })]]],
      toasts: [['🔔 نداء ويتر — A4', 'warning']], notes: 4,
      notifs: [{ title: 'Zellamo — تنبيه فوري', body: 'يوجد 2 طلبات جديدة في الانتظار', tag: 'zl-order-svc-5' }],
    },
    {
      name: 'a non-urgent request without a title: the default bell and text',
      polls: [[[], []], [[], [{ id: 9, status: 'new', category: 'housekeeping' }]]],
      toasts: [['🔔 طلب خدمة جديد', 'info']], notes: 1,
      notifs: [{ title: 'Zellamo — تنبيه فوري', body: 'طلب خدمة جديد', tag: 'zl-order-svc-9' }],
    },
    {
      name: 'orders seen in another status, items without an id and repeats stay silent',
      polls: [[[menu(1, { status: 'preparing' })], []], [[menu(1), { status: 'new' }, menu(1, { status: 'done' })], []]],
      toasts: [], notes: 0, notifs: [],
    },
  ];
  for (const c of cases) {
    resetOrderAlerts();
    const world = fakeWorld();
    for (const [orders, services] of c.polls) trackAndAlertOrders(orders, services);
    assert.deepEqual(world.toasts, c.toasts, c.name);
    assert.equal(world.notes.length, c.notes, c.name);
    assert.deepEqual(world.notifications.map(({ title, body, tag }) => ({ title, body, tag })), c.notifs, c.name);
    for (const n of world.notifications) assert.deepEqual([n.icon, n.dir, n.lang], ['img/mark-192.png', 'rtl', 'ar'], c.name);
  }
});

test('menu order 12 and service request 12 are two alerts with different tags', () => {
  const world = fakeWorld();
  trackAndAlertOrders([], []);
  trackAndAlertOrders([menu(12)], []);
  trackAndAlertOrders([menu(12)], [svc(12, 'housekeeping')]);
  assert.deepEqual(world.notifications.map((n) => n.tag), ['zl-order-menu-12', 'zl-order-svc-12']);
});

test('sound off silences the bell only; browser notifications off leave the toast', () => {
  const world = fakeWorld();
  setSoundEnabled(false);
  world.localStorage.setItem('zl_browser_push', '0');
  assert.equal(isSoundEnabled(), false);
  trackAndAlertOrders([], []);
  trackAndAlertOrders([menu(1)], []);
  assert.equal(world.notes.length, 0);
  assert.equal(world.notifications.length, 0);
  assert.equal(world.toasts.length, 1);
  setSoundEnabled(true);
  assert.equal(world.localStorage.getItem('zl_order_sound'), '1');
  assert.equal(isSoundEnabled(), true);

  const denied = fakeWorld({ permission: 'default' });
  trackAndAlertOrders([menu(2)], []);
  assert.equal(denied.notifications.length, 0, 'no notification without permission');
  assert.equal(denied.toasts.length, 1);
});

test('reset forgets the seen orders: the next call only initialises again', () => {
  const world = fakeWorld();
  trackAndAlertOrders([menu(1)], []);
  trackAndAlertOrders([menu(1), menu(2)], []);
  assert.equal(world.toasts.length, 1);
  resetOrderAlerts();
  trackAndAlertOrders([menu(1), menu(2), menu(3)], []);
  assert.equal(world.toasts.length, 1, 'the first call after a reset is silent');
  trackAndAlertOrders([menu(4)], []);
  assert.equal(world.toasts.length, 2);
});

test('playOrderBell schedules the exact notes of each bell', () => {
  const table = {
    waiter: [[880, 0, 0.14], [1174.66, 0.16, 0.14], [1396.91, 0.32, 0.28], [1396.91, 0.64, 0.28]],
    bill: [[880, 0, 0.14], [1174.66, 0.16, 0.14], [1396.91, 0.32, 0.28], [1396.91, 0.64, 0.28]],
    feedback: [[880, 0, 0.14], [1174.66, 0.16, 0.14], [1396.91, 0.32, 0.28], [1396.91, 0.64, 0.28]],
    menu: [[659.25, 0, 0.16], [987.77, 0.18, 0.32]],
    default: [[783.99, 0, 0.24]],
    housekeeping: [[783.99, 0, 0.24]],
  };
  for (const [kind, notes] of Object.entries(table)) {
    const world = fakeWorld();
    assert.equal(playOrderBell(kind), true, kind);
    const t0 = 10.02;
    assert.deepEqual(world.notes.map((n) => ({ type: n.type, freq: n.freq, start: round(n.start), stop: round(n.stop), gain: n.gain.map(([k, v, t]) => [k, v, round(t)]) })),
      notes.map(([f, s, l]) => ({
        type: 'triangle', freq: [[f, t0 + s]], start: round(t0 + s), stop: round(t0 + s + l + 0.02),
        gain: [['set', 0.001, round(t0 + s)], ['ramp', 0.28, round(t0 + s + 0.02)], ['ramp', 0.001, round(t0 + s + l)]],
      })), kind);
  }
  assert.deepEqual(bellNotes(), bellNotes('menu'), 'menu is the default bell');
});

test('playOrderBell does nothing when muted or without audio', () => {
  let world = fakeWorld();
  world.localStorage.setItem('zl_order_sound', '0');
  assert.equal(playOrderBell('waiter'), false);
  assert.equal(world.notes.length, 0);
  world = fakeWorld({ audio: false });
  assert.equal(playOrderBell('waiter'), false);
  trackAndAlertOrders([], []);
  trackAndAlertOrders([menu(1)], []);
  assert.equal(world.toasts.length, 1, 'without audio the toast still shows');
});
