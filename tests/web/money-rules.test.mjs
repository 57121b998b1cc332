// The money rules as tables: sub-page names, the payment methods a record offers, top-up
// amounts, the net profit, the drawer tag of a closed shift and the store's sums in piastres.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  amountProblem, chosenMethod, drawerTag, methodRows, moneySub, netProfit, offeredMethods, sentAmount, storeSums, walletBalance, growthOf,
  AMOUNT_MISSING, ONLINE_TOO_SMALL,
} from '../../dist/js/pages/money/logic.js?v=112';
import { overviewView } from '../../dist/js/pages/money/views.js?v=112';

test('sub-page names: the five, the two old names, anything else is the overview', () => {
  const cases = [
    ['overview', 'overview'], ['cards', 'cards'], ['shifts', 'shifts'], ['wallet', 'wallet'], ['store', 'store'],
    ['reports', 'overview'], ['transfers', 'wallet'], ['WALLET', 'wallet'], ['', 'overview'], [undefined, 'overview'],
    ['toString', 'overview'], ['__proto__', 'overview'], ['partner', 'overview'],
  ];
  for (const [sub, want] of cases) assert.equal(moneySub(sub), want, String(sub));
});

test('offered methods: missing, all disabled without online, a text "true", and a chosen method that is gone', () => {
  const off = { enabled: false };
  const cases = [
    ['all missing', undefined, ['vodafone_cash', 'instapay', 'bank']],
    ['not an object', 'x', ['vodafone_cash', 'instapay', 'bank']],
    ['three disabled, no online', { vodafone_cash_info: off, instapay_info: off, bank_info: off }, ['vodafone_cash']],
    ['three disabled, online on', { vodafone_cash_info: off, instapay_info: off, bank_info: off, kashier: { available: true } }, ['kashier']],
    ['available as text', { kashier: { available: 'true' } }, ['vodafone_cash', 'instapay', 'bank']],
    ['online on', { bank_info: off, kashier: { available: true, mode: 'test' } }, ['vodafone_cash', 'instapay', 'kashier']],
  ];
  for (const [name, methods, want] of cases) assert.deepEqual(offeredMethods(methods), want, name);
  assert.equal(chosenMethod('kashier', ['vodafone_cash', 'instapay']), 'vodafone_cash');
  assert.equal(chosenMethod('bank', ['instapay', 'bank']), 'bank');
  assert.equal(chosenMethod('bank', []), 'vodafone_cash');
});

test('method rows: info first, the plain entry as fallback, empty values dropped, copy labels', () => {
  assert.deepEqual(methodRows({ vodafone_cash: '0100', vodafone_cash_info: { name: 'زيلامو' } }, 'vodafone_cash'), [['رقم المحفظة', '0100', 'رقم فودافون كاش'], ['باسم', 'زيلامو', '']]);
  assert.deepEqual(methodRows({ instapay: 'a@b' }, 'instapay'), [['عنوان إنستا باي', 'a@b', 'حساب إنستا باي']]);
  assert.deepEqual(methodRows({ bank_info: { iban: 'EG1', bank_name: { bad: 1 } } }, 'bank'), [['IBAN', 'EG1', 'الـ IBAN']]);
  assert.deepEqual(methodRows({}, 'vodafone_cash'), []);
});

test('amounts: 9.99 refused online, 10 taken, Arabic digits and the Arabic decimal point read', () => {
  const cases = [
    ['9.99', 'kashier', ONLINE_TOO_SMALL], ['10', 'kashier', ''], ['١٠', 'kashier', ''], ['10٫5', 'kashier', ''], ['9٫999', 'kashier', ONLINE_TOO_SMALL],
    ['0.004', 'vodafone_cash', AMOUNT_MISSING], ['0', 'bank', AMOUNT_MISSING], ['', 'bank', AMOUNT_MISSING], ['abc', 'bank', AMOUNT_MISSING],
    ['-5', 'bank', AMOUNT_MISSING], ['0.01', 'instapay', ''], ['٥٠٠', 'bank', ''],
  ];
  for (const [value, method, want] of cases) assert.equal(amountProblem(value, method), want, `${value} ${method}`);
  assert.equal(sentAmount('10٫5'), 10.5);
  assert.equal(sentAmount('1.005'), 1.01);
  assert.equal(sentAmount('١٠'), 10);
});

test('net profit: the service figure when given (0 too), else sales less expenses, negative allowed', () => {
  const cases = [
    [{ net_profit: 0, this_month_total: 900, month_expenses: 100 }, 0],
    [{ net_profit: '125.5', this_month_total: 900 }, 125.5],
    [{ this_month_total: 900, month_expenses: 100 }, 800],
    [{ this_month_total: 100, month_expenses: 250.75 }, -150.75],
    [{ this_month_total: 0.3, month_expenses: 0.1 }, 0.2],
    [{ net_profit: null, this_month_total: 5 }, 5],
    [null, 0],
  ];
  for (const [summary, want] of cases) assert.equal(netProfit(summary), want, JSON.stringify(summary));
});

test('drawer tag: none without a difference; even below one piastre; shortage and surplus with their size', () => {
  const cases = [
    [-0.004, { kind: 'even', tone: 'ok' }], [0.0099, { kind: 'even', tone: 'ok' }], [0, { kind: 'even', tone: 'ok' }],
    [-0.01, { kind: 'short', tone: 'bad', size: 0.01 }], [-12.5, { kind: 'short', tone: 'bad', size: 12.5 }], [7, { kind: 'over', tone: 'info', size: 7 }],
    ['7', { kind: 'over', tone: 'info', size: 7 }], [undefined, null], [null, null], ['', null], ['x', null],
  ];
  for (const [diff, want] of cases) assert.deepEqual(drawerTag(diff), want, String(diff));
});

test('store sums in piastres: 6.1 + 1.95 + 1.95 is 10 and may be withdrawn; 8 may not; two of 6 go to the first network', () => {
  const nets = (...b) => ({ networks: b.map((v, i) => ({ nas_id: i + 1, available_balance: v, total_sales: v, pending_withdrawals: 0.1 })) });
  const cases = [
    [nets(8), { available: 8, canWithdraw: false, target: 1 }],
    [nets(6.1, 1.95, 1.95), { available: 10, canWithdraw: true, target: 1 }],
    [nets(6, 6), { available: 12, canWithdraw: true, target: 1 }],
    [nets(3, 12), { available: 15, canWithdraw: true, target: 2 }],
    [{ networks: [] }, { available: 0, canWithdraw: false, target: null }],
    [null, { available: 0, canWithdraw: false, target: null }],
  ];
  for (const [overview, want] of cases) {
    const s = storeSums(overview);
    assert.deepEqual({ available: s.available, canWithdraw: s.canWithdraw, target: s.target ? s.target.nas_id : null }, want, JSON.stringify(overview));
  }
  assert.equal(storeSums(nets(0.1, 0.2)).pending, 0.2);
});

test('wallet balance falls back only when missing; growth 0 is none', () => {
  assert.equal(walletBalance({ balance: 0 }, { stats: { balance: 99 } }), 0);
  assert.equal(walletBalance({}, { bundlesLoaded: true, bundleBalance: 40, stats: { balance: 99 } }), 40);
  assert.equal(walletBalance({}, { bundlesLoaded: false, bundleBalance: 40, stats: { balance: 99 } }), 99);
  assert.equal(walletBalance(null, {}), 0);
  assert.deepEqual(growthOf({ growth_pct: 0, last_month_total: 700 }), { kind: 'last', value: 700, trend: '' });
  assert.deepEqual(growthOf({ growth_pct: -3.2 }), { kind: 'growth', value: 3.2, trend: 'down' });
  assert.deepEqual(growthOf({}), { kind: 'none', value: null, trend: '' });
});

test('overview markup keeps service text inert', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const html = overviewView({
    summary: { this_month_total: 1, recent_expenses: [{ id: '"><b>', title: evil, amount: 1, category: evil, note: evil }], top_packages: [{ srvname: evil, revenue: 1 }], partner_monthly_cycles: [{ title: evil, net_profit: -1 }] },
    appState: { stats: {} },
  });
  assert.ok(!html.includes('<img src=x'), 'no markup from the service');
  assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;'));
  assert.ok(html.includes('مصروف عام'), 'an unknown category reads as a general expense');
});
