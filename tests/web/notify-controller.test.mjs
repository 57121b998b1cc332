// The notification controller under fake timers and a scripted service:
// which polls pop up, that the highest seen id never falls, the long-poll's
// waits and back-off, one request at a time, an old loop ending when a new
// controller starts, and where each destination leads.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../dist/js/state.js?v=112';
import { createScope } from '../../dist/js/ui2/helpers.js?v=112';
import {
  createNotificationController, handleNotificationAction, isInAppDestination, destinationOf, destinationHint,
} from '../../dist/js/shell/notifications.js?v=112';

const settle = async () => {
  for (let i = 0; i < 8; i++) await new Promise((r) => setImmediate(r));
};

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject };
}

// A service whose list answers come from `lists` in turn and whose wait calls
// hang until the test answers them.
function fakeService(lists) {
  const svc = { calls: [], waits: [], toasts: [], browser: [], events: [] };
  let i = 0;
  svc.api = (path, opts = {}) => {
    svc.calls.push(path);
    if (path === '/notifications') {
      const next = lists[Math.min(i++, lists.length - 1)];
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    }
    if (path.startsWith('/notifications/wait')) {
      const d = deferred();
      svc.waits.push({ path, ...d });
      opts.signal?.addEventListener('abort', () => d.reject(Object.assign(new Error('aborted'), { name: 'AbortError' })));
      return d.promise;
    }
    return Promise.reject(new Error(`unexpected ${path}`));
  };
  svc.start = (scope = createScope()) => createNotificationController({
    scope, api: svc.api, toast: (m, k) => svc.toasts.push([m, k]), browserNotify: (item) => svc.browser.push(item.id),
    webPush: async () => null, onUnreadChange: () => {},
  });
  return svc;
}

const list = (ids, { read = [], kinds = {} } = {}) => ({
  items: ids.map((id) => ({ id, kind: kinds[id] || 'general', title: `t${id}`, body: `b${id}`, is_read: read.includes(id) })),
  unread_count: ids.filter((id) => !read.includes(id)).length,
  prefs: { notify_low_stock: false },
});

beforeEach(() => {
  state.token = 'tok';
  state.me = { id: 1 };
  state.notifications = { unread_count: 0, items: [], prefs: { notify_low_stock: true }, last_seen_id: 0 };
  globalThis.dispatchEvent = (e) => events.push(e);
  events.length = 0;
  mock.timers.enable({ apis: ['setTimeout', 'setInterval'] });
});
afterEach(() => mock.timers.reset());
const events = [];

test('pollNotifications: the first list never pops up; later only a newer unread item does', async () => {
  const cases = [
    { name: 'first list of a session', seen: 0, answer: list([5, 4]), toast: true, popped: [] },
    { name: 'newer unread item', seen: 4, answer: list([5, 4]), toast: true, popped: [['t5: b5', 'info']] },
    { name: 'newer but read', seen: 4, answer: list([5, 4], { read: [5] }), toast: true, popped: [] },
    { name: 'no toasts asked', seen: 4, answer: list([5, 4]), toast: false, popped: [] },
    { name: 'warning kinds', seen: 4, answer: list([5], { kinds: { 5: 'low_stock' } }), toast: true, popped: [['t5: b5', 'warning']] },
    { name: 'nothing newer', seen: 5, answer: list([5, 4]), toast: true, popped: [] },
  ];
  for (const c of cases) {
    state.notifications = { ...state.notifications, last_seen_id: c.seen };
    const svc = fakeService([c.answer]);
    state.token = '';
    const ctl = svc.start();
    state.token = 'tok';
    await ctl.pollNotifications(c.toast);
    assert.deepEqual(svc.toasts, c.popped, c.name);
    assert.equal(state.notifications.last_seen_id, Math.max(5, c.seen), c.name);
    ctl.dispose();
  }
  // An older answer arriving late leaves the highest id where it was; missing prefs keep the old ones.
  state.notifications = { ...state.notifications, last_seen_id: 9, prefs: { notify_card_login: false } };
  const svc = fakeService([{ items: [{ id: 3 }], unread_count: 1 }]);
  state.token = '';
  const ctl = svc.start();
  state.token = 'tok';
  await ctl.pollNotifications(true);
  assert.equal(state.notifications.last_seen_id, 9);
  assert.deepEqual(state.notifications.prefs, { notify_card_login: false });
  ctl.dispose();
});

test('staff and signed-out sessions start nothing and poll nothing', async () => {
  for (const [token, me] of [['', { id: 1 }], ['tok', { is_staff: true }]]) {
    state.token = token;
    state.me = me;
    const svc = fakeService([list([1])]);
    const ctl = svc.start();
    await settle();
    mock.timers.tick(30000);
    await settle();
    assert.equal(await ctl.pollNotifications(true), null);
    assert.deepEqual(svc.calls, []);
    ctl.dispose();
  }
});

test('long-poll: waits 4 s without an id, backs off 5 s after a failure, one request at a time', async () => {
  const svc = fakeService([new Error('down'), list([7]), list([7]), list([8, 7])]); // the third answers the 25 s poll
  const scope = createScope();
  const ctl = svc.start(scope);
  await settle();
  assert.deepEqual(svc.calls, ['/notifications'], 'first poll failed: no id yet, no wait');
  mock.timers.tick(3999);
  await settle();
  assert.equal(svc.waits.length, 0);
  await ctl.pollNotifications(false); // the list arrives meanwhile (id 7)
  mock.timers.tick(1);
  await settle();
  assert.equal(svc.waits.length, 1);
  assert.equal(svc.waits[0].path, '/notifications/wait?after_id=7');
  mock.timers.tick(20000);
  await settle();
  assert.equal(svc.waits.length, 1, 'never a second request while one is open');

  svc.waits[0].reject(Object.assign(new Error('gone'), { status: 502 }));
  await settle();
  mock.timers.tick(4999);
  await settle();
  assert.equal(svc.waits.length, 1, 'backs off after a failure');
  mock.timers.tick(1);
  await settle();
  assert.equal(svc.waits.length, 2);

  // Something new: pop-up, order push, and the list polled again without toasts.
  svc.waits[1].resolve({ changed: true, items: [{ id: 8, kind: 'menu_order', title: 'طلب', body: 'ترابيزة 3', is_read: false }] });
  await settle();
  assert.deepEqual(svc.toasts, [['طلب: ترابيزة 3', 'info']]);
  assert.deepEqual(svc.browser, [8]);
  assert.deepEqual(events.map((e) => [e.type, e.detail.id]), [['zl:order-push', 8]]);
  assert.equal(state.notifications.last_seen_id, 8);
  assert.equal(svc.waits.at(-1).path, '/notifications/wait?after_id=8');
  scope.dispose();
});

test('an old loop ends when a new controller starts; disposal stops the 25 s poll', async () => {
  state.notifications.last_seen_id = 3;
  const a = fakeService([list([3])]);
  const ctlA = a.start();
  await settle();
  assert.equal(a.waits.length, 1);
  const b = fakeService([list([3])]);
  const scopeB = createScope();
  b.start(scopeB);
  await settle();
  a.waits[0].resolve({ changed: false, items: [] });
  await settle();
  mock.timers.tick(10000);
  await settle();
  assert.equal(a.waits.length, 1, 'the old loop asked nothing more');
  assert.equal(b.waits.length, 1);

  const before = b.calls.filter((p) => p === '/notifications').length;
  mock.timers.tick(25000);
  await settle();
  assert.equal(b.calls.filter((p) => p === '/notifications').length, before + 1, 'the 25 s poll');
  scopeB.dispose();
  mock.timers.tick(50000);
  await settle();
  assert.equal(b.calls.filter((p) => p === '/notifications').length, before + 1, 'nothing after disposal');
  ctlA.dispose();
});

test('destinations: where each one leads, and what an address or worker message may not open', async () => {
  const run = async (dest, opts = {}) => {
    const log = [];
    state.bundles = opts.bundles || [];
    state.bundlesLoaded = !!opts.bundles;
    const result = await handleNotificationAction(dest, {
      navigate: (r) => log.push(['go', r]),
      toast: (m, k) => log.push(['toast', m, k]),
      openWindow: (u) => log.push(['window', u]),
      accountSheet: async () => (o) => log.push(['account', o]),
      bundleSheet: async () => (b) => log.push(['bundle', b.id]),
      fetchBundles: opts.fetchBundles,
      allowExternal: opts.allowExternal,
    });
    return [result, log];
  };
  const cases = [
    ['', {}, false, []],
    ['  none ', {}, false, []],
    ['orders', {}, true, [['go', 'orders']]],
    [' net/online ', {}, true, [['go', 'net/online']]],
    ['account', {}, true, [['account', {}]]],
    ['https://example.com/x', { allowExternal: true }, true, [['window', 'https://example.com/x']]],
    ['https://evil.example/', {}, false, []],
    ['javascript:alert(1)', {}, false, []],
    ['bundle:0', { allowExternal: true }, false, []],
    ['bundle:', { allowExternal: true }, false, []],
    ['bundle:4', { bundles: [{ id: 4 }] }, true, [['bundle', 4]]],
    ['bundle:5', { bundles: [{ id: 4 }] }, false, [['toast', 'هذه الباقة غير متاحة لحسابك حالياً', 'warning']]],
    ['bundle:4', { fetchBundles: async () => { state.bundles = [{ id: 4 }]; } }, true, [['bundle', 4]]],
    ['bundle:4', { fetchBundles: async () => { throw new Error('x'); } }, false, [['toast', 'تعذر تحميل تفاصيل الباقة', 'warning']]],
  ];
  for (const [dest, opts, result, log] of cases) {
    assert.deepEqual(await run(dest, opts), [result, log], dest);
  }
  assert.deepEqual(['orders', 'cards/stock', 'bundle:3', 'account', 'https://x.y', 'a:b', 'orders/../x'].map(isInAppDestination),
    [true, true, true, true, false, false, false]);
  assert.equal(destinationOf({ kind: 'router_reset', action_url: ' ' }), 'router/status');
  assert.equal(destinationOf({ kind: 'general' }), '');
  assert.deepEqual([['bundle:2', 'general'], ['stock', 'general'], ['https://x', 'promo'], ['weird', 'outage'], ['x', 'nonsense']].map(([d, k]) => destinationHint(d, k)),
    ['توليد الباقة', 'المحفظة والمخزون', 'عرض التفاصيل', 'مراجعة الشبكة', 'فتح']);
});
