// The card loaders in Node over a scripted `fetch`: late and foreign answers are dropped,
// answers merge into the shared state as the pages expect, the bundle loader reports each
// failed call without clearing what it had, and an uncertain write is reloaded, never repeated.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { state } from '../../dist/js/state.js?v=112';
import { loadPackages, loadBundleData, refreshCards, checkedWrite } from '../../dist/js/pages/cards/data.js?v=112';

// Each call waits until the test answers it: answer(i, status, body) or fail(i).
let calls;
const realFetch = globalThis.fetch;
beforeEach(() => {
  calls = [];
  globalThis.fetch = (url, init = {}) => new Promise((resolve, reject) => {
    const call = { path: new URL(url).pathname.replace('/api/v1', ''), init, resolve, reject };
    calls.push(call);
    init.signal?.addEventListener('abort', () => reject(Object.assign(new Error('aborted'), { name: 'AbortError' })));
  });
  state.token = 'tok-a';
  state.me = { id: 1, venue_name: 'old', keep: 'yes' };
  state.packages = [{ srvid: 1 }];
  state.stats = { sales_today: 5, cards_today: 1 };
  state.routers = [{ id: 1 }];
  state.bundles = [];
  state.bundleOrders = [{ series: 'old' }];
  state.partnerSummary = { is_partner: true };
});
afterEach(() => {
  globalThis.fetch = realFetch;
});

const answer = (call, body, status = 200) => call.resolve(new Response(JSON.stringify({ ok: status < 400, ...body }), { status }));
const settle = () => new Promise((r) => setTimeout(r, 0));
const until = async (n) => {
  for (let i = 0; i < 50 && calls.length < n; i++) await settle();
  assert.ok(calls.length >= n, `expected ${n} requests, saw ${calls.length}`);
};

test('two overlapping package loads: the earlier answer arriving last is ignored', async () => {
  const first = loadPackages(null);
  const second = loadPackages(null);
  await until(2);
  answer(calls[1], { packages: [{ srvid: 2, name: 'new' }] });
  assert.equal(await second, true);
  answer(calls[0], { packages: [{ srvid: 1, name: 'stale' }], manager: { venue_name: 'stale' } });
  assert.equal(await first, false);
  assert.deepEqual(state.packages, [{ srvid: 2, name: 'new' }]);
  assert.equal(state.me.venue_name, 'old');
});

test('an answer arriving after sign-out or an account switch changes nothing, even a failure', async () => {
  const load = loadPackages(null);
  await until(1);
  state.token = 'tok-b';
  answer(calls[0], { packages: [], manager: { venue_name: 'other account' }, stats: { sales_today: 999 } });
  assert.equal(await load, false);
  assert.deepEqual([state.packages, state.me.venue_name, state.stats.sales_today], [[{ srvid: 1 }], 'old', 5]);

  const failing = loadPackages(null);
  await until(2);
  state.token = '';
  answer(calls[1], { error: 'انتهت' }, 500);
  assert.equal(await failing, false);
});

test('an applied answer merges the manager and stats field by field, replaces lists, and tells the shell', async () => {
  let synced = 0;
  const load = loadPackages({ syncStats: () => synced++ });
  await until(1);
  assert.equal(calls[0].path, '/me');
  answer(calls[0], { manager: { venue_name: 'new' }, stats: { sales_today: 9 }, packages: [{ srvid: 3 }], routers: [] });
  assert.equal(await load, true);
  assert.deepEqual(state.me, { id: 1, venue_name: 'new', keep: 'yes' });
  assert.deepEqual(state.stats, { sales_today: 9, cards_today: 1 });
  assert.deepEqual([state.packages, state.routers, synced], [[{ srvid: 3 }], [], 1]);

  // Missing lists leave the old ones; a failure propagates with the service's text.
  const again = loadPackages(null);
  await until(2);
  answer(calls[1], { manager: 'not a record' });
  await again;
  assert.deepEqual([state.packages, state.me.venue_name], [[{ srvid: 3 }], 'new']);
  const failing = loadPackages(null);
  await until(3);
  answer(calls[2], { error: 'الخدمة واقعة' }, 500);
  await assert.rejects(failing, /الخدمة واقعة/);
});

test('an aborted package load is dropped quietly', async () => {
  const controller = new AbortController();
  const load = loadPackages(null, { signal: controller.signal });
  await until(1);
  controller.abort();
  assert.equal(await load, false);
  assert.deepEqual(state.packages, [{ srvid: 1 }]);
});

test('bundle data: each failed call reports its message and clears nothing; partners also load their summary', async () => {
  const load = loadBundleData(true);
  await until(3);
  assert.deepEqual(calls.map((c) => c.path), ['/bundles', '/bundles/orders', '/partners/summary']);
  answer(calls[0], { bundles: [{ id: 1 }], balance: '120.5', account: { role: 'partner' } });
  answer(calls[1], { error: 'الدفعات مش متاحة' }, 503);
  calls[2].reject(new TypeError('network'));
  assert.deepEqual(await load, { catalog: '', orders: 'الدفعات مش متاحة', partner: 'حدث خطأ في الاتصال' });
  assert.deepEqual([state.bundles, state.bundleBalance, state.bundleAccount, state.bundlesLoaded], [[{ id: 1 }], 120.5, { role: 'partner' }, true]);
  assert.deepEqual(state.bundleOrders, [{ series: 'old' }]);
  assert.deepEqual(state.partnerSummary, { is_partner: true });

  const plain = loadBundleData(false);
  await until(5);
  assert.deepEqual(calls.slice(3).map((c) => c.path), ['/bundles', '/bundles/orders']);
  answer(calls[3], { bundles: [] });
  answer(calls[4], { orders: [{ series: 'B1' }] });
  assert.deepEqual(await plain, { catalog: '', orders: '', partner: '' });
  assert.deepEqual([state.bundleBalance, state.bundleAccount, state.bundleOrders, state.partnerSummary], [0, null, [{ series: 'B1' }], null]);
});

test('bundle data of an older request or another session resolves empty and applies nothing', async () => {
  const older = loadBundleData(false);
  const newer = loadBundleData(false);
  await until(4);
  answer(calls[2], { bundles: [{ id: 'new' }] });
  answer(calls[3], { orders: [] });
  await newer;
  answer(calls[0], { bundles: [{ id: 'old' }] });
  answer(calls[1], { orders: [{ series: 'late' }] });
  assert.deepEqual(await older, {});
  assert.deepEqual([state.bundles, state.bundleOrders], [[{ id: 'new' }], []]);

  const foreign = loadBundleData(false);
  await until(6);
  state.token = 'tok-b';
  answer(calls[4], { bundles: [{ id: 'foreign' }] });
  answer(calls[5], { orders: [] });
  assert.deepEqual(await foreign, {});
  assert.deepEqual(state.bundles, [{ id: 'new' }]);
});

test('refreshCards runs both loaders; without the shell it announces the bundles itself', async () => {
  const events = [];
  state.partnerSummary = null;
  globalThis.window = new EventTarget();
  window.addEventListener('zl:bundles-updated', () => events.push('bundles'));
  try {
    const run = refreshCards({});
    await until(3);
    for (const c of calls) answer(c, c.path === '/me' ? { error: 'مش متاح' } : {}, c.path === '/me' ? 500 : 200);
    assert.deepEqual(await run, { packages: 'مش متاح', catalog: '', orders: '', partner: '' });
    assert.deepEqual(events, ['bundles']);

    let shellLoads = 0;
    const viaShell = refreshCards({ loadBundles: async () => { shellLoads += 1; return { catalog: 'تعذر', orders: '' }; } });
    await until(4);
    answer(calls[3], { packages: [] });
    assert.deepEqual(await viaShell, { packages: '', catalog: 'تعذر', orders: '', partner: '' });
    assert.deepEqual([shellLoads, events.length], [1, 1]);
  } finally {
    delete globalThis.window;
  }
});

test('checkedWrite: an uncertain failure reloads once and warns, a refusal passes as it is, neither repeats', async () => {
  const cases = [
    ['no answer', Object.assign(new Error('حدث خطأ في الاتصال'), { status: undefined }), true],
    ['service failure', Object.assign(new Error('خطأ تجريبي'), { status: 500 }), true],
    ['refusal', Object.assign(new Error('اكتب اسم الباقة'), { status: 400 }), false],
  ];
  for (const [what, failure, uncertain] of cases) {
    let sent = 0;
    let reloads = 0;
    const err = await checkedWrite(async () => { sent += 1; throw failure; }, async () => { reloads += 1; throw new Error('reload failed too'); }).catch((e) => e);
    assert.equal(sent, 1, what);
    assert.equal(reloads, uncertain ? 1 : 0, what);
    assert.equal(err.uncertain === true, uncertain, what);
    assert.ok(err.message.startsWith(failure.message), what);
    if (uncertain) assert.match(err.message, /راجع آخر تحديث قبل ما تكرر العملية/, what);
  }
  assert.equal(await checkedWrite(async () => 'done', () => assert.fail('no reload after success')), 'done');
});
