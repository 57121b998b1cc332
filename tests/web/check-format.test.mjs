import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatData, formatRemaining, describeCard } from '../../dist/check/format.js?v=112';

test('data amounts: GB with two decimals from 1024 MB, whole MB below', () => {
  const cases = [
    [1536, '1.50 GB'],
    [1023.6, '1024 MB'],
    [1024, '1.00 GB'],
    [1023.4, '1023 MB'],
    [0, '0 MB'],
    [512, '512 MB'],
    [10 * 1024 * 1024, '10240.00 GB'],
    ['2048', '2.00 GB'],
    [null, '0 MB'],
    ['<b>x</b>', '0 MB'],
  ];
  for (const [mb, want] of cases) assert.equal(formatData(mb), want, JSON.stringify(mb));
});

test('remaining time wording', () => {
  const cases = [
    [90061, '1 يوم 1 ساعة'],
    [3660, '1 ساعة 1 د'],
    [59, 'أقل من دقيقة'],
    [0, 'منتهي'],
    [-5, 'منتهي'],
    [0.4, 'أقل من دقيقة'],
    [60, '1 دقيقة'],
    [3599, '59 دقيقة'],
    [7200, '2 ساعة'],
    [86400, '1 يوم'],
    [86400 * 3 + 59 * 60, '3 يوم'],
    ['3660', '1 ساعة 1 د'],
    [undefined, 'منتهي'],
  ];
  for (const [sec, want] of cases) assert.equal(formatRemaining(sec), want, JSON.stringify(sec));
});

test('card description: badge, bar, cells and device by status', () => {
  const cells = (d) => Object.fromEntries(d.cells.map((c) => [c.label, c.value]));
  const cases = [
    {
      card: { status: 'active', is_online: true, srvname: 'باقة 5 جيجا', total_mb: 5120, remaining_mb: 1536, used_mb: 3584, remaining_time_sec: 90061, expires_at: '2025-02-01 10:00', device_label: 'Laptop', device_mac: 'AA:BB:CC:DD:EE:FF', device_type: 'desktop' },
      badge: ['متصل الآن ✓', true], percent: 30,
      want: { 'الرصيد المتبقي': '1.50 GB / 5.00 GB', 'المستخدم': '3.50 GB', 'الوقت المتبقي': '1 يوم 1 ساعة', 'ينتهي في': '2025-02-01 10:00' },
      device: { icon: '💻', name: 'Laptop', mac: 'AA:BB:CC:DD:EE:FF' },
    },
    {
      card: { status: 'active', is_online: false, total_mb: 0, remaining_mb: 0, used_mb: 700, remaining_time_sec: 0, device_mac: '11:22:33:44:55:66', device_type: 'phone' },
      badge: ['يعمل وساري ✓', true], percent: null,
      want: { 'الرصيد المتبقي': 'غير محدود', 'المستخدم': '700 MB', 'الوقت المتبقي': 'غير محدود', 'ينتهي في': 'عند الاستخدام' },
      device: { icon: '📱', name: 'جهاز متصل', mac: '11:22:33:44:55:66' },
    },
    {
      card: { status: 'unused', total_mb: 1024, remaining_mb: 1024, used_mb: 0, remaining_time_sec: 0 },
      badge: ['جديد لم يُستخدم ✓', true], percent: 100,
      want: { 'الوقت المتبقي': 'حسب الباقة', 'ينتهي في': 'عند الاستخدام' }, device: null,
    },
    {
      card: { status: 'expired', total_mb: 100, remaining_mb: -20, used_mb: 120, remaining_time_sec: -30 },
      badge: ['منتهي الصلاحية ✕', false], percent: 0, want: { 'الوقت المتبقي': 'منتهي' }, device: null,
    },
    {
      card: { status: 'revoked', total_mb: 100, remaining_mb: 250, remaining_time_sec: 0 },
      badge: ['كارت موقوف / ملغي ✕', false], percent: 100, want: { 'الوقت المتبقي': 'غير محدود' }, device: null,
    },
    {
      card: { status: 'suspended-by-radius' },
      badge: ['منتهي الصلاحية ✕', false], percent: null, want: { 'الرصيد المتبقي': 'غير محدود' }, device: null,
    },
  ];
  for (const { card, badge, percent, want, device } of cases) {
    const d = describeCard(card);
    assert.deepEqual([d.badge.text, d.badge.positive], badge, card.status);
    assert.equal(d.percent, percent, `${card.status} bar`);
    assert.deepEqual(d.cells.map((c) => c.label), ['الرصيد المتبقي', 'المستخدم', 'الوقت المتبقي', 'ينتهي في']);
    for (const [label, value] of Object.entries(want)) assert.equal(cells(d)[label], value, `${card.status}: ${label}`);
    if (device) assert.deepEqual({ icon: d.device.icon, name: d.device.name, mac: d.device.mac }, device);
    else assert.equal(d.device, null);
  }
  assert.equal(describeCard({ status: 'active' }).packageName, 'باقة واي فاي');
});
