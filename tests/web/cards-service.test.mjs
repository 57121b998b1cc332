// The stand-in's package endpoints over HTTP: stock counted from the cards, package creation
// with its checks, the default speed applied or not, selling prices, and the bundle reads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { IN_STOCK, makeCards, cardList } from '../../dev-service/lib/stock.js';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();

const call = (username, method, path, body) => session.svc.apiAs(username, method, path, body);
const me = async (username) => (await call(username, 'GET', '/me')).data;
const stockOf = (answer, srvid) => answer.packages.find((p) => p.srvid === srvid)?.stock;

test('stock is the count of ready cards: a sale lowers it, new cards raise it, staff see the same', async () => {
  const cafe = await me('cafe');
  assert.deepEqual(cafe.packages.map((p) => [p.name, p.stock]), [['ساعة واحدة', 120], ['يوم كامل', 12], ['أسبوع', 45], ['باقة 5 جيجا', 0]]);
  const day = cafe.packages[1];
  const card = cardList(session.svc.store).find((c) => c.srvid === day.srvid && c.state === IN_STOCK);
  card.state = 'sold';
  const pkg = session.svc.store.packages.find((p) => p.srvid === day.srvid);
  makeCards(session.svc.store, pkg, 3);
  assert.equal(stockOf(await me('cafe'), day.srvid), 14);
  assert.equal(stockOf(await me('cashier'), day.srvid), 14);
  assert.equal('stock' in pkg, false, 'no second count is kept on the package');

  const catalog = await me('catalog');
  assert.equal(catalog.packages.length, 60);
  assert.ok(catalog.packages.some((p) => p.stock === 0) && catalog.packages.some((p) => p.stock > 0 && p.stock < 20));
  assert.equal(catalog.manager.venue_type, 'cyber');
});

test('POST /packages: refusals name the problem; a new package starts at stock 0', async () => {
  const good = { name: 'باقة المسا', limit_type: 'expiration', down_mbps: 10, up_mbps: 4, duration_value: 3, duration_unit: 'hour', quota_mb: 0, price: 20 };
  const refusals = [
    [{ name: '  ' }, 'NO_NAME'],
    [{ name: 'x'.repeat(61) }, 'NAME_TOO_LONG'],
    [{ limit_type: 'forever' }, 'BAD_LIMIT_TYPE'],
    [{ down_mbps: 0 }, 'BAD_SPEED'],
    [{ up_mbps: 1001 }, 'BAD_SPEED'],
    [{ duration_value: 0 }, 'BAD_DURATION'],
    [{ duration_unit: 'year' }, 'BAD_UNIT'],
    [{ limit_type: 'quota', quota_mb: 0 }, 'BAD_QUOTA'],
    [{ quota_mb: -1 }, 'BAD_QUOTA'],
    [{ price: -5 }, 'BAD_PRICE'],
    [{ price: 'غالي' }, 'BAD_PRICE'],
  ];
  for (const [change, code] of refusals) {
    const { status, data } = await call('cafe', 'POST', '/packages', { ...good, ...change });
    assert.deepEqual([status, data.ok, data.code], [400, false, code], JSON.stringify(change));
    assert.match(data.error, /[\u0600-\u06FF]/, 'an Arabic message');
  }
  assert.equal((await call('cashier', 'POST', '/packages', good)).status, 403);

  const { status, data } = await call('cafe', 'POST', '/packages', { ...good, limit_type: 'quota', quota_mb: 5120, duration_value: 1, duration_unit: 'day' });
  assert.equal(status, 200);
  const after = await me('cafe');
  assert.equal(after.packages.length, 5);
  assert.deepEqual(after.packages.at(-1), { ...data.package, stock: 0 });
  assert.equal(data.package.quota_mb, 5120);
  const ids = session.svc.store.packages.map((p) => p.srvid);
  assert.equal(new Set(ids).size, ids.length, 'ids stay unique');
  assert.equal((await me('restaurant')).packages.some((p) => p.name === 'باقة المسا'), false);

  // The same request id answers the first package; another account's id is its own.
  const first = await call('cafe', 'POST', '/packages', { ...good, request_id: 'pkg-1' });
  const again = await call('cafe', 'POST', '/packages', { ...good, name: 'تاني', request_id: 'pkg-1' });
  assert.deepEqual([again.data.duplicate, again.data.package.srvid, again.data.package.name], [true, first.data.package.srvid, 'باقة المسا']);
  const other = await call('restaurant', 'POST', '/packages', { ...good, request_id: 'pkg-1' });
  assert.notEqual(other.data.package.srvid, first.data.package.srvid);
  assert.equal((await me('cafe')).packages.length, 6);
});

test('PUT /me/default-speed changes every package only when asked', async () => {
  const before = (await me('cafe')).packages.map((p) => [p.down_mbps, p.up_mbps]);
  let res = await call('cafe', 'PUT', '/me/default-speed', { preset: 'turbo', down_mbps: 1, up_mbps: 1, apply_to_existing: false });
  assert.deepEqual(res.data, { ok: true, preset: 'turbo', down_mbps: 25, up_mbps: 10, updated_packages: 0 });
  let now = await me('cafe');
  assert.deepEqual(now.packages.map((p) => [p.down_mbps, p.up_mbps]), before);
  assert.deepEqual([now.manager.default_speed_preset, now.manager.default_down_mbps, now.manager.default_up_mbps], ['turbo', 25, 10]);

  res = await call('cafe', 'PUT', '/me/default-speed', { preset: 'custom', down_mbps: 7.4, up_mbps: 3, apply_to_existing: true });
  assert.deepEqual(res.data, { ok: true, preset: 'custom', down_mbps: 7, up_mbps: 3, updated_packages: 4 });
  now = await me('cafe');
  assert.ok(now.packages.every((p) => p.down_mbps === 7 && p.up_mbps === 3));
  assert.ok((await me('restaurant')).packages.every((p) => p.down_mbps !== 7), 'another venue keeps its speeds');

  for (const body of [{ preset: 'warp' }, { preset: 'custom', down_mbps: 0, up_mbps: 4 }, { preset: 'custom', down_mbps: 10, up_mbps: 'x' }]) {
    assert.equal((await call('cafe', 'PUT', '/me/default-speed', body)).status, 400, JSON.stringify(body));
  }
  assert.equal((await call('cashier', 'PUT', '/me/default-speed', { preset: 'eco' })).status, 403);
});

test('PUT /packages/{srvid}/price: 0 to 100000, a name only when given, only the venue own packages', async () => {
  const [first] = (await me('cafe')).packages;
  assert.equal((await call('cafe', 'PUT', `/packages/${first.srvid}/price`, { price: 100001 })).data.code, 'BAD_PRICE');
  let res = await call('cafe', 'PUT', `/packages/${first.srvid}/price`, { price: 0 });
  assert.equal(res.status, 200);
  res = await call('cafe', 'PUT', `/packages/${first.srvid}/price`, { price: 12.345, name: '  ساعة المسا ' });
  assert.deepEqual([res.data.package.price, res.data.package.name, res.data.package.stock], [12.35, 'ساعة المسا', 120]);
  await call('cafe', 'PUT', `/packages/${first.srvid}/price`, { price: 13, name: '' });
  assert.deepEqual(((await me('cafe')).packages[0]), { ...first, price: 13, name: 'ساعة المسا' });
  assert.equal((await call('restaurant', 'PUT', `/packages/${first.srvid}/price`, { price: 1 })).status, 404);
  assert.equal((await call('cafe', 'PUT', '/packages/99999/price', { price: 1 })).status, 404);
  assert.equal((await call('cashier', 'PUT', `/packages/${first.srvid}/price`, { price: 1 })).status, 403);
});

test('bundle reads: the catalogue each account may see, its own batches, and the partner summary', async () => {
  const cafe = (await call('cafe', 'GET', '/bundles')).data;
  assert.deepEqual(cafe.bundles.map((b) => b.id), [1, 2, 3]);
  assert.equal(cafe.balance, 250);
  assert.deepEqual(cafe.account, { role: 'reseller', credit_limit: 0, tier_discount_pct: 0, free_bundle_gen: false, mgr_overrides: {}, billing_mode: '' });
  const hostile = (await call('hostile', 'GET', '/bundles')).data;
  assert.ok(hostile.bundles.some((b) => b.id === 99 && b.visibility_mode === 'selected' && !('owner_ids' in b)));
  assert.equal((await call('admin', 'GET', '/bundles')).data.account.role, 'saas_owner');

  const orders = (await call('cafe', 'GET', '/bundles/orders')).data.orders;
  const own = new Set((await me('cafe')).packages.map((p) => p.srvid));
  assert.equal(orders.length, 3);
  assert.ok(orders.every((o) => own.has(o.srvid) && o.qty === o.available_thermal + o.used_count && !('owner_id' in o)));
  assert.deepEqual([...orders].sort((a, b) => b.created_at.localeCompare(a.created_at)), orders, 'newest first');

  const partner = (await call('partner', 'GET', '/partners/summary')).data;
  assert.deepEqual([partner.is_partner, partner.cycle.title, partner.recent_expenses.length], [true, 'دورة الشهر الحالي', 2]);
  assert.deepEqual((await call('cafe', 'GET', '/partners/summary')).data, { ok: true, is_partner: false, cycle: null });
});
