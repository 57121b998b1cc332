// The stand-in's generation endpoints over HTTP: the charge with balance and credit limit,
// exempt accounts, coupons, the request id index (repeats, a repeat while the first is still
// running, refusals not remembered), package generation, and the sales week.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stockBySrvid } from '../../dev-service/lib/stock.js';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();

const call = (username, method, path, body) => session.svc.apiAs(username, method, path, body);
const owner = (username) => session.svc.store.accounts.find((a) => a.username === username);
const srvidOf = (username, name) => session.svc.store.packages.find((p) => p.owner_id === owner(username).id && p.name === name).srvid;
const batchesOf = (username) => session.svc.store.bundleOrders.filter((o) => o.owner_id === owner(username).id);
const stock = (username, srvid) => stockBySrvid(session.svc.store, owner(username).id).get(srvid) || 0;
const hourBody = (username, extra = {}) => ({ bundle_id: 1, srvid: srvidOf(username, 'ساعة واحدة'), qty: 100, quota_mb: 0, ...extra });

test('a bundle batch charges the balance, makes the cards and answers the batch', async () => {
  const srvid = srvidOf('cafe', 'ساعة واحدة');
  const before = stock('cafe', srvid);
  const { status, data } = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { qty: 150, request_id: 'r-1' }));
  assert.equal(status, 200);
  assert.deepEqual([data.qty, data.total_price, data.new_balance, data.duplicate, data.srvid, data.bundle_id], [150, 45, 205, false, srvid, 1]);
  assert.match(data.series, /^B\d{4}$/);
  assert.equal(owner('cafe').balance, 205);
  assert.equal(stock('cafe', srvid), before + 150);
  assert.ok(session.svc.store.cards.filter((c) => c.series === data.series).length === 150);
  const listed = (await call('cafe', 'GET', '/bundles/orders')).data.orders.find((o) => o.series === data.series);
  assert.deepEqual([listed.qty, listed.total_price, listed.bundle_name], [150, 45, 'كروت ساعة — 1000 كارت']);
  assert.equal((await call('cafe', 'GET', '/bundles')).data.balance, 205);

  const second = (await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { request_id: 'r-2' }))).data;
  assert.notEqual(second.series, data.series, 'every batch has its own series');
});

test('balance and credit limit: the last piastre of credit may be spent, not one more', async () => {
  // norouters: balance 10, credit limit 50.
  const batches = batchesOf('norouters').length;
  const refused = await call('norouters', 'POST', '/bundles/generate', hourBody('norouters', { qty: 250 }));
  assert.deepEqual([refused.status, refused.data.code, refused.data.error], [402, 'LOW_BALANCE', 'الرصيد والآجل مش كفاية للدفعة دي']);
  assert.equal(owner('norouters').balance, 10, 'a refusal charges nothing');
  assert.equal(batchesOf('norouters').length, batches);
  const spent = await call('norouters', 'POST', '/bundles/generate', hourBody('norouters', { qty: 200 }));
  assert.deepEqual([spent.status, spent.data.total_price, spent.data.new_balance], [200, 60, -50]);
  assert.equal((await call('norouters', 'POST', '/bundles/generate', hourBody('norouters'))).status, 402);
});

test('exempt accounts, the account price rules and coupons as the service charges them', async () => {
  const admin = await call('admin', 'POST', '/bundles/generate', hourBody('admin', { qty: 5000 }));
  assert.deepEqual([admin.status, admin.data.total_price, admin.data.new_balance], [200, 0, 5000]);
  const partner = await call('partner', 'POST', '/bundles/generate', hourBody('partner', { qty: 1000, sold_price: 350 }));
  assert.deepEqual([partner.data.total_price, partner.data.new_balance, partner.data.sold_price], [300, 1500, 350], 'a partner settles in the partnership, not from the balance');
  const cafeSold = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { sold_price: 99 }));
  assert.equal(cafeSold.data.sold_price, undefined, 'only a partner records a selling price');

  const reseller = [
    [{ bundle_id: 2, srvid: srvidOf('reseller', 'ساعة واحدة'), qty: 1000, quota_mb: 0 }, 0],
    [{ bundle_id: 1, srvid: srvidOf('reseller', 'يوم كامل'), qty: 1000, quota_mb: 0 }, 216],
    [{ bundle_id: 3, srvid: srvidOf('reseller', 'أسبوع'), qty: 50, quota_mb: 5420 }, 183],
  ];
  for (const [body, total] of reseller) assert.equal((await call('reseller', 'POST', '/bundles/generate', body)).data.total_price, total, JSON.stringify(body));

  const percent = await call('cafe', 'POST', '/coupons/validate', { code: 'nile10', scope: 'bundles', amount: 45 });
  assert.deepEqual([percent.status, percent.data.discount], [200, 4.5]);
  assert.equal((await call('cafe', 'POST', '/coupons/validate', { code: 'SAVE25', scope: 'bundles', amount: 20 })).data.discount, 20);
  const refusals = [
    [{ code: 'NOPE', scope: 'bundles', amount: 45 }, 404, 'BAD_COUPON'],
    [{ code: 'OLD5', scope: 'bundles', amount: 45 }, 400, 'COUPON_EXPIRED'],
    [{ code: 'MENU15', scope: 'bundles', amount: 45 }, 400, 'COUPON_SCOPE'],
    [{ code: '', scope: 'bundles', amount: 45 }, 400, 'NO_COUPON'],
    [{ code: 'NILE10', scope: 'bundles', amount: -1 }, 400, 'BAD_AMOUNT'],
  ];
  for (const [body, status, code] of refusals) {
    const res = await call('cafe', 'POST', '/coupons/validate', body);
    assert.deepEqual([res.status, res.data.code], [status, code], JSON.stringify(body));
  }
  const withCoupon = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { qty: 150, coupon_code: 'save25' }));
  assert.deepEqual([withCoupon.data.total_price, withCoupon.data.coupon_discount, withCoupon.data.new_balance], [20, 25, 200]);
  assert.equal((await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { coupon_code: 'OLD5' }))).status, 400, 'a bad coupon refuses the batch');
});

test('the bundle checks: visibility, target package, quantity rules, quota bounds, staff', async () => {
  const cases = [
    ['cafe', { ...hourBody('cafe'), bundle_id: 99 }, 404, 'NO_BUNDLE'],
    ['cafe', { ...hourBody('cafe'), srvid: srvidOf('restaurant', 'ساعة واحدة') }, 400, 'NO_PACKAGE'],
    ['cafe', hourBody('cafe', { qty: 120 }), 400, 'BAD_QTY'],
    ['cafe', hourBody('cafe', { qty: 50 }), 400, 'BAD_QTY'],
    ['cafe', hourBody('cafe', { qty: 5050 }), 400, 'BAD_QTY'],
    ['cafe', hourBody('cafe', { qty: '100.5' }), 400, 'BAD_QTY'],
    ['cafe', { bundle_id: 3, srvid: srvidOf('cafe', 'باقة 5 جيجا'), qty: 10, quota_mb: 30000 }, 400, 'BAD_QUOTA'],
    ['cafe', { bundle_id: 3, srvid: srvidOf('cafe', 'باقة 5 جيجا'), qty: 10, quota_mb: 500 }, 400, 'BAD_QUOTA'],
    ['cashier', hourBody('cafe'), 403, 'FORBIDDEN'],
  ];
  for (const [username, body, status, code] of cases) {
    const res = await call(username, 'POST', '/bundles/generate', body);
    assert.deepEqual([res.status, res.data.code], [status, code], JSON.stringify(body));
  }
  assert.equal(owner('cafe').balance, 250);
  // A fixed quota ignores what is sent.
  const fixed = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { quota_mb: 99999 }));
  assert.deepEqual([fixed.status, fixed.data.quota_mb, fixed.data.total_price], [200, 0, 30]);
});

test('the request id: a repeat answers the same batch without a charge; a refusal is not remembered', async () => {
  const first = (await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { request_id: 'same' }))).data;
  const again = (await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { request_id: 'same' }))).data;
  assert.deepEqual([again.series, again.duplicate, again.new_balance, again.total_price], [first.series, true, 220, 30]);
  assert.equal(batchesOf('cafe').filter((o) => o.series === first.series).length, 1);
  assert.equal(owner('cafe').balance, 220);
  const other = (await call('reseller', 'POST', '/bundles/generate', hourBody('reseller', { request_id: 'same' }))).data;
  assert.equal(other.duplicate, false, 'ids are kept per account');

  const refused = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { qty: 120, request_id: 'fix-me' }));
  assert.equal(refused.status, 400);
  const fixed = await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { qty: 150, request_id: 'fix-me' }));
  assert.deepEqual([fixed.status, fixed.data.duplicate, fixed.data.total_price], [200, false, 45]);

  await session.svc.injectFault('POST /bundles/generate', { kind: 'apply-then-500' });
  assert.equal((await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { request_id: 'lost' }))).status, 500);
  const found = (await call('cafe', 'POST', '/bundles/generate', hourBody('cafe', { request_id: 'lost' }))).data;
  assert.deepEqual([found.duplicate, found.new_balance], [true, 145]);
});

test('a repeat that arrives while the first is still running waits and answers the same batch', async () => {
  await session.svc.reset({ scenario: 'slow-generation' });
  const body = hourBody('cafe', { request_id: 'twice' });
  const [a, b] = await Promise.all([call('cafe', 'POST', '/bundles/generate', body), call('cafe', 'POST', '/bundles/generate', body)]);
  assert.equal(a.data.series, b.data.series);
  assert.deepEqual([a.data.duplicate, b.data.duplicate].sort(), [false, true]);
  assert.equal(owner('cafe').balance, 220);
  assert.equal(batchesOf('cafe').filter((o) => o.series === a.data.series).length, 1);

  // When the running first is refused, the waiting repeat is judged on its own.
  const low = hourBody('norouters', { qty: 250, request_id: 'low' });
  const [x, y] = await Promise.all([call('norouters', 'POST', '/bundles/generate', low), call('norouters', 'POST', '/bundles/generate', low)]);
  assert.deepEqual([x.status, y.status], [402, 402]);
  const [p, q] = await Promise.all([
    call('hotel', 'POST', `/packages/${srvidOf('hotel', 'أسبوع')}/generate`, { qty: 40, request_id: 'pk' }),
    call('hotel', 'POST', `/packages/${srvidOf('hotel', 'أسبوع')}/generate`, { qty: 40, request_id: 'pk' }),
  ]);
  assert.equal(p.data.series, q.data.series);
});

test('package generation: free for on-demand and exempt accounts, refused in bundle mode, repeats found', async () => {
  const srvid = srvidOf('hotel', 'يوم كامل');
  const before = stock('hotel', srvid);
  const made = await call('hotel', 'POST', `/packages/${srvid}/generate`, { qty: 250, request_id: 'zl-pkg-1' });
  assert.deepEqual([made.status, made.data.qty, made.data.total_price, made.data.discount_pct, made.data.balance, made.data.duplicate], [200, 250, 0, 0, 900, false]);
  assert.equal(stock('hotel', srvid), before + 250);
  const batch = batchesOf('hotel').find((o) => o.series === made.data.series);
  assert.deepEqual([batch.bundle_id, batch.bundle_name, batch.srvname], [0, 'كروت يوم كامل', 'يوم كامل']);
  const again = await call('hotel', 'POST', `/packages/${srvid}/generate`, { qty: 250, request_id: 'zl-pkg-1' });
  assert.deepEqual([again.data.series, again.data.duplicate], [made.data.series, true]);
  assert.equal(stock('hotel', srvid), before + 250);

  assert.equal((await call('partner', 'POST', `/packages/${srvidOf('partner', 'أسبوع')}/generate`, { qty: 10 })).status, 200);
  const cases = [
    ['cafe', srvidOf('cafe', 'أسبوع'), 10, 403, 'BUNDLES_ONLY'],
    ['hotel', srvidOf('cafe', 'أسبوع'), 10, 404, 'NO_PACKAGE'],
    ['hotel', srvid, 0, 400, 'BAD_QTY'],
    ['hotel', srvid, 5001, 400, 'BAD_QTY'],
    ['reception', srvid, 10, 403, 'FORBIDDEN'],
  ];
  for (const [username, id, qty, status, code] of cases) {
    const res = await call(username, 'POST', `/packages/${id}/generate`, { qty });
    assert.deepEqual([res.status, res.data.code], [status, code], `${username} ${id} ${qty}`);
  }
});

test('GET /sales/summary counts the cards sold at the till per day, today from the live figure', async () => {
  await session.svc.reset({ clock: '2026-03-10T10:00:00Z' });
  const days = (await call('cafe', 'GET', '/sales/summary')).data.days;
  assert.deepEqual(days.map((d) => d.count), [45, 0, 28, 40, 21, 34, 28]);
  assert.deepEqual((await call('restaurant', 'GET', '/sales/summary')).data.days.map((d) => d.count), [0, 0, 0, 0, 0, 0, 0]);
});
