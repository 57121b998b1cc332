// The lounge's ledger and report rules in piastres (the report in both shapes, the average,
// tags and actions by balance, movements, the collect and new-account amounts, the views over
// hostile texts), and the stand-in's ledger: joining, collecting into the shift, refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeGamingReport, averagePiastres, balanceState, movementView, collectAmount, newTabAmount, tabsView, historyView, gamingReportView, historyReceipt,
} from '../../dist/js/pages/place/gaming-ledger.js?v=112';
import { HOSTILE } from '../../dev-service/lib/hostile.js';
import { serviceSession } from '../support/page-session.mjs';

test('the report in its current and older shapes, missing fields 0', () => {
  const current = normalizeGamingReport({
    summary: { sessions: 3, total_revenue: 100, play_revenue: 70, hours: 4.5, canteen_revenue: 30 }, days: 7,
    daily: [{ date: '2026-03-01', revenue: 40 }, { date: '2026-03-02', revenue: 60.005 }], top_stations: [{ name: 'PS5 1', sessions: 2, hours: 3, revenue: 80 }],
  });
  assert.deepEqual(current, {
    days: 7, sessions: 3, total: 10000, play: 7000, canteen: 3000, hours: 4.5, average: 3333,
    daily: [{ date: '2026-03-01', total: 4000 }, { date: '2026-03-02', total: 6001 }], top: [{ name: 'PS5 1', sessions: 2, hours: 3, revenue: 8000 }],
  });
  const old = normalizeGamingReport({ kpis: { sessions_count: 2, total_revenue: '1.005', total_hours: 1 }, daily: [{ date: 'd', total: 5 }] }, 90);
  assert.deepEqual([old.days, old.sessions, old.total, old.play, old.canteen, old.hours, old.average, old.daily[0].total], [90, 2, 101, 0, 0, 1, 51, 500]);
  for (const blank of [null, {}, { summary: null, kpis: 'x', daily: 'x', top_stations: [null, 5] }]) {
    const r = normalizeGamingReport(blank, 30);
    assert.deepEqual([r.days, r.sessions, r.total, r.play, r.canteen, r.hours, r.average, r.daily, r.top], [30, 0, 0, 0, 0, 0, 0, [], []]);
  }
});

test('average per session: exact piastres, halves up, 0 without sessions', () => {
  for (const [total, n, want] of [[0, 0, 0], [500, 0, 0], [10000, 3, 3333], [20000, 3, 6667], [101, 1, 101], [29, 1, 29], [1, 2, 1], [1, 3, 0]]) {
    assert.equal(averagePiastres(total, n), want, `${total} over ${n}`);
  }
  // Through the reader: 1.005 over 1 → 1.01, 0.285 over 1 → 0.29.
  assert.equal(normalizeGamingReport({ summary: { sessions: 1, total_revenue: 1.005 } }).average, 101);
  assert.equal(normalizeGamingReport({ summary: { sessions: 1, total_revenue: 0.285 } }).average, 29);
});

test('tag and action by balance', () => {
  for (const [balance, tag, action] of [
    [0, 'خالص ✓', 'حذف'], [5.6e-17, 'خالص ✓', 'حذف'], ['0.004', 'خالص ✓', 'حذف'], [-3, 'خالص ✓', 'حذف'],
    [0.01, 'عليه 0.01 ج', 'تحصيل'], [250, 'عليه 250 ج', 'تحصيل'], ['35.5', 'عليه 35.5 ج', 'تحصيل'],
  ]) {
    const s = balanceState(balance);
    assert.deepEqual([s.tag, s.action], [tag, action], String(balance));
  }
});

test('movement label, sign and method by tx_type', () => {
  for (const [tx, label, amount, method] of [
    [{ customer_name: 'حمادة', tx_type: 'payment', amount: 30, payment_method: 'cash' }, 'حمادة · تحصيل', '+30 ج', 'كاش'],
    [{ customer_name: 'حمادة', tx_type: 'payment', amount: 12.5, payment_method: 'instapay' }, 'حمادة · تحصيل', '+12.5 ج', 'إنستاباي'],
    [{ customer_name: 'أبو علي', tx_type: 'charge', amount: 35.5, payment_method: 'cash' }, 'أبو علي · ترحيل آجل', '35.5 ج', ''],
    [{ customer_name: 'x', tx_type: 'session', amount: 10 }, 'x · ترحيل آجل', '10 ج', ''],
    [{ tx_type: undefined, amount: 'abc' }, 'عميل · ترحيل آجل', '0 ج', ''],
  ]) {
    const v = movementView(tx);
    assert.deepEqual([v.label, v.amount, v.method], [label, amount, method], JSON.stringify(tx));
  }
});

test('the collect amount and the new account amount', () => {
  for (const [input, want] of [['١٢٠٫٥', { piastres: 12050 }], ['120.5', { piastres: 12050 }], ['0.005', { piastres: 1 }], ['0', { error: 'اكتب مبلغ أكبر من صفر' }],
    ['-5', { error: 'اكتب مبلغ أكبر من صفر' }], ['abc', { error: 'اكتب مبلغ أكبر من صفر' }], ['', { error: 'اكتب مبلغ أكبر من صفر' }], ['0.004', { error: 'اكتب مبلغ أكبر من صفر' }]]) {
    assert.deepEqual(collectAmount(input), want, input);
  }
  for (const [input, want] of [['', { piastres: 0 }], ['  ', { piastres: 0 }], ['٥٠', { piastres: 5000 }], ['-1', { error: 'المبلغ مينفعش يكون بالسالب' }], ['x', { error: 'اكتب المبلغ بالأرقام' }]]) {
    assert.deepEqual(newTabAmount(input), want, input);
  }
});

test('views keep every service text as text; the reprint carries stored totals only', () => {
  const evil = HOSTILE[0];
  const html = tabsView({ tabs: [{ id: evil, customer_name: evil, phone: evil, balance: 5, updated_at: evil }], recent_tx: [{ customer_name: evil, note: evil, tx_type: 'payment', payment_method: evil, amount: 1, created_at: evil }] })
    + historyView({ stats: {}, recent_closed: [{ station_name: evil, customer_name: evil, payment_method: evil, time: evil, items_total: 3 }] })
    + gamingReportView({ summary: {}, daily: [{ date: evil, revenue: 1 }], top_stations: [{ name: evil, revenue: 1 }] }, 30);
  assert.ok(!html.includes(evil), 'the hostile text never appears unescaped');
  assert.deepEqual(historyReceipt({ id: 7, play_cost: 20, items_total: 5, final_total: 25 }), {
    session_id: 7, station_name: undefined, customer_name: undefined, duration_sec: undefined, play_cost: 20, items_total: 5, discount: undefined, final_total: 25, payment_method: undefined, segments: [], items: [],
  });
});

const svc = serviceSession();
const as = async (method, path, body) => svc.svc.apiAs('gaming', method, path, body);

test('the stand-in ledger: joins by phone or name, collects into the shift, refuses what it must', async () => {
  let r = await as('POST', '/gaming/tabs', { customer_name: 'HAMADA', phone: '01012345678', amount: 10 });
  assert.equal(r.data.tab.id, 701, 'joined by phone');
  r = await as('POST', '/gaming/tabs', { customer_name: 'أبو علي', amount: 0.1 });
  assert.equal(r.data.tab.id, 702, 'joined by name');
  assert.equal(r.data.tab.balance, 35.6);
  r = await as('POST', '/gaming/tabs', { customer_name: 'جديد', amount: '' });
  assert.equal(r.data.tab.balance, 0);
  const shift = async () => (await as('GET', '/shifts/current')).data.current || {};
  const before = await shift();
  for (const [body, status] of [
    [{ amount: 0, payment_method: 'cash' }, 400], [{ amount: -1, payment_method: 'cash' }, 400], [{ amount: 10, payment_method: 'tab' }, 400],
    [{ amount: 130.01, payment_method: 'cash' }, 409], [{ amount: 'x', payment_method: 'cash' }, 400],
  ]) assert.equal((await as('POST', '/gaming/tabs/701/settle', body)).status, status, JSON.stringify(body));
  assert.equal((await as('POST', '/gaming/tabs/701/settle', { amount: 100.1, payment_method: 'cash' })).status, 200);
  assert.equal((await as('POST', '/gaming/tabs/701/settle', { amount: 29.9, payment_method: 'wallet' })).status, 200);
  const after = await shift();
  assert.equal(after.tab_collections_count - (before.tab_collections_count || 0), 2);
  assert.equal(Math.round((after.tab_collections_total - (before.tab_collections_total || 0)) * 100), 13000);
  assert.equal(Math.round((after.expected_cash - before.expected_cash) * 100), 10010);
  assert.equal(Math.round((after.electronic_total - before.electronic_total) * 100), 2990);
  const ledger = (await as('GET', '/gaming/tabs')).data;
  assert.equal(ledger.tabs.find((t) => t.id === 701).balance, 0);
  assert.equal(ledger.total_outstanding, 35.6);
  assert.equal(ledger.open_count, 1);
  assert.equal(ledger.recent_tx[0].tx_type, 'payment');
  assert.equal((await as('DELETE', '/gaming/tabs/702')).status, 409);
  assert.equal((await as('DELETE', '/gaming/tabs/701')).status, 200);
  assert.equal((await as('DELETE', '/gaming/tabs/701')).status, 404);
});

test('the stand-in report: 7, 30 and 90 days differ; the older shape and an empty period', async () => {
  const sessions = [];
  for (const days of [7, 30, 90]) {
    const r = (await as('GET', `/gaming/analytics?days=${days}`)).data;
    assert.equal(r.daily.length, days);
    sessions.push(r.summary.sessions);
  }
  assert.ok(sessions[0] < sessions[1] && sessions[1] < sessions[2], sessions.join(' < '));
  await svc.svc.reset({ scenario: 'gaming-report-old' });
  assert.ok((await as('GET', '/gaming/analytics?days=7')).data.kpis.sessions_count > 0);
  await svc.svc.reset({ scenario: 'gaming-report-empty' });
  const empty = (await as('GET', '/gaming/analytics?days=30')).data;
  assert.deepEqual([empty.summary.sessions, empty.top_stations], [0, []]);
});
