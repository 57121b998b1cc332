// The router page's pure rules: known readings, router names and details, who may manage
// routers, the main router, the network path, the stability strip, chart series, device codes,
// Wi-Fi name lengths in bytes, the claim form, backup sizes, the upload limit and the names a
// downloaded backup may be saved under.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { canManageRouters, knownNumber, mainRouter, pathNodes, reading, routerDetails, routerName } from '../../dist/js/pages/router/data.js?v=112';
import { calendarItems, chartSeries, hasTelemetry, stability, MAX_DRAWN } from '../../dist/js/pages/router/telemetry.js?v=112';
import { claimBody, claimDefaults, claimErrorText, networkOptions, normalizeDeviceCode, isDeviceCode, pollDelay, sortDevices, ssidError, validateClaim, deviceNetwork } from '../../dist/js/pages/router/devices.js?v=112';
import { downloadName, formatSize, sourceLabel, uploadTooBig, MAX_UPLOAD_BYTES } from '../../dist/js/pages/router/guard.js?v=112';

test('knownNumber: numbers and numeric texts from 0 up; no booleans, blanks, negatives or junk', () => {
  const cases = [[0, true], [5, true], ['5', true], [' 7.5 ', true], ['٤٢', true], [-1, false], ['-1', false], [true, false], [false, false], ['', false], ['  ', false], [null, false], [undefined, false], [NaN, false], [Infinity, false], ['1e3', false], ['0x10', false], ['5%', false], [[5], false], [{}, false]];
  for (const [value, known] of cases) assert.equal(knownNumber(value), known, JSON.stringify(value));
  assert.equal(reading('1234.5', ' م.ث'), '1,234.5 م.ث');
  assert.equal(reading(-3, '%'), '—');
});

test('routerName and routerDetails: fallbacks, the address as an isolate, empty parts dropped', () => {
  assert.equal(routerName({ id: 4, shortname: ' ', nasname: '10.0.0.1' }), '10.0.0.1');
  assert.equal(routerName({ id: 4 }), 'راوتر 4');
  const cases = [
    [{ nasname: '10.200.1.1', router_os: 'RouterOS 7', router_type: 'mikrotik', last_seen: '2025-03-01 14:05:09' }, /^\u206610\.200\.1\.1\u2069 · RouterOS 7 · آخر ظهور .+ · 14:05$/],
    [{ nasname: '10.200.1.1', router_type: 'openwrt' }, /^\u206610\.200\.1\.1\u2069 · openwrt$/],
    [{ router_os: '', last_seen: '' }, /^$/],
  ];
  for (const [router, pattern] of cases) assert.match(routerDetails(router), pattern);
});

test('canManageRouters: admin and partners, never staff', () => {
  const cases = [[{ managername: 'admin' }, true], [{ managername: 'x', is_partner: true }, true], [{ managername: 'admin', is_staff: true }, false], [{ managername: 'cafe' }, false], [{ is_partner: 'yes' }, false], [null, false]];
  for (const [manager, may] of cases) assert.equal(canManageRouters(manager), may, JSON.stringify(manager));
});

test('main router: the chosen one, else the first online, else the first; ids compare as text', () => {
  const a = { id: 1, is_online: false };
  const b = { id: 2, is_online: true };
  const c = { id: 3 };
  assert.equal(mainRouter([a, b]), b, '[offline A, online B] → B');
  assert.equal(mainRouter([a, b], '1'), a, '"1" chooses id 1');
  assert.equal(mainRouter([{ id: 5 }, { id: '6' }], 6).id, '6', '6 chooses "6"');
  assert.equal(mainRouter([a, c], 99), a, 'an unknown choice falls back');
  assert.equal(mainRouter([]), null);
});

test('path nodes: online, offline, unknown and none; a count of 0 or none', () => {
  const view = (nodes) => nodes.map((n) => [n.detail, n.status, n.cut]);
  const cases = [
    [{ is_online: true }, 12, [['شبكة المكان', 'normal', false], ['متصل', 'normal', false], ['شوف صفحة الواي فاي', 'idle', false], ['12 متصل', 'normal', false]]],
    [{ is_online: false }, 0, [['راوتر مفصول', 'idle', true], ['مفصول', 'bad', false], ['شوف صفحة الواي فاي', 'idle', false], ['0 متصل', 'idle', false]]],
    [{}, null, [['شبكة المكان', 'idle', false], ['الحالة مش معروفة', 'idle', false], ['شوف صفحة الواي فاي', 'idle', false], ['', 'idle', false]]],
    [null, undefined, [['مستني الربط', 'idle', false], ['لسه ما اتربطش', 'idle', false], ['شوف صفحة الواي فاي', 'idle', false], ['', 'idle', false]]],
  ];
  for (const [router, count, expected] of cases) assert.deepEqual(view(pathNodes(router, count)), expected, JSON.stringify(router));
  assert.equal(pathNodes(null)[1].action, 'setup-link');
  assert.equal(pathNodes({ is_online: true })[1].action, 'router-info');
});

test('stability strip: green from 80, yellow from 40, red below; a missing share is never green', () => {
  assert.deepEqual([80, 79, 40, 39, undefined, '', -2, '100'].map(stability), ['ok', 'warn', 'warn', 'down', 'warn', 'warn', 'warn', 'ok']);
  const items = calendarItems([{ ts: '2025-03-01 10:00', online_pct: 80 }, { ts: '2025-03-01 11:00' }]);
  assert.match(items[0].label, / · 10:00 · 80%$/);
  assert.match(items[1].label, / · 11:00 · —$/);
  assert.equal(items[1].status, 'warn');
});

test('chart series: only known values; the axis is first, ⌊n/2⌋ and last', () => {
  const pts = ['a', 'b', 'c', 'd', 'e', 'f'].map((label, i) => ({ ts: `2025-03-01 0${i}:00`, label, cpu_pct: [10, null, -1, '', '30', 40][i] }));
  const s = chartSeries(pts, 'cpu_pct');
  assert.deepEqual(s.values, [10, 30, 40]);
  assert.deepEqual(s.axis, ['a', 'e', 'f'], 'known points a, e, f: index ⌊3/2⌋ = 1 is e');
  assert.match(s.labels[1], / · 04:00 · e$/);
  const four = chartSeries([1, 2, 3, 4].map((v) => ({ label: `p${v}`, ram_pct: v })), 'ram_pct');
  assert.deepEqual(four.axis, ['p1', 'p3', 'p4'], 'the kit’s own default would take p2');
  assert.deepEqual(chartSeries([{ label: 'x', clients: 3 }], 'clients').axis, ['x']);
  assert.deepEqual(chartSeries([], 'clients'), { values: [], labels: [], axis: [] });
  assert.equal(hasTelemetry({ points: [], outages: [], summary: { samples_count: 0 } }), false);
  assert.equal(hasTelemetry({ points: [], outages: [{ ongoing: true }], summary: {} }), true);
  assert.equal(hasTelemetry({ points: [], summary: { samples_count: '3' } }), true);
});

test('a day of 2-minute samples is drawn in spans that keep the worst share and the highest reading', () => {
  const day = Array.from({ length: 720 }, (_, i) => {
    const hh = String(Math.floor(i / 30)).padStart(2, '0');
    const mm = String((i % 30) * 2).padStart(2, '0');
    return { ts: `2025-03-01 ${hh}:${mm}`, label: `${hh}:${mm}`, online_pct: 100, cpu_pct: 10 };
  });
  day[7].online_pct = 35; // inside the second span of six
  day[13].online_pct = undefined; // the third span: unknown, never green
  day[14].online_pct = 60;
  day[500].cpu_pct = 97; // one spike
  day[719].cpu_pct = null;
  const cells = calendarItems(day);
  assert.equal(cells.length, MAX_DRAWN);
  assert.deepEqual(cells.slice(0, 4).map((c) => c.status), ['ok', 'down', 'warn', 'ok']);
  assert.match(cells[1].label, / · 00:14 · 35%$/, 'the span shows its worst sample');
  assert.match(cells[2].label, / · 00:26 · —$/);
  const cpu = chartSeries(day, 'cpu_pct');
  assert.equal(cpu.values.length, MAX_DRAWN);
  assert.equal(Math.max(...cpu.values), 97, 'the spike survives');
  assert.equal(cpu.values.filter((v) => v === 97).length, 1);
  assert.match(cpu.labels[1], / · 00:12 · 00:12$/, 'a span is labelled with its first point');
  assert.deepEqual(cpu.axis, ['00:00', '11:58', '23:56'], 'the axis still spans every known point');
  const few = day.slice(0, MAX_DRAWN);
  assert.equal(chartSeries(few, 'ram_pct').values.length, 0);
  assert.equal(calendarItems(few).length, MAX_DRAWN, 'up to the limit every sample is its own cell');
});

test('normalizeDeviceCode: forgiving input, Arabic-Indic digits made Latin, short codes refused', () => {
  const cases = [
    ['zl7k3mq9xp', 'ZL-7K3M-Q9XP'], ['7K3M Q9XP', 'ZL-7K3M-Q9XP'], ['ZL-7K3M-Q9XP', 'ZL-7K3M-Q9XP'], [' zl-7k3m-q9xp ', 'ZL-7K3M-Q9XP'],
    ['ZL-٧K٣M-Q٩XP', 'ZL-7K3M-Q9XP'], ['ZL-7K3', 'ZL-7K3'], ['', ''],
  ];
  for (const [input, out] of cases) assert.equal(normalizeDeviceCode(input), out, input);
  assert.equal(isDeviceCode(normalizeDeviceCode('ZL-7K3')), false);
});

test('Wi-Fi names are counted in bytes: 12 Arabic letters fit, 17 do not; tabs and emoji', () => {
  const label = 'اسم الواي فاي 2.4';
  const cases = [
    ['ا'.repeat(12), ''],
    ['ا'.repeat(16), ''],
    ['ا'.repeat(17), `${label} لازم ما يزيدش عن 32 بايت`],
    ['Cafe\tNile', `${label} فيه حروف غير مسموحة`],
    ['😀'.repeat(8), ''],
    ['😀'.repeat(8) + 'a', `${label} لازم ما يزيدش عن 32 بايت`],
    ['   ', `اكتب ${label}`],
  ];
  for (const [value, error] of cases) assert.equal(ssidError(label, value), error, JSON.stringify(value));
});

test('claim defaults: networks before routers, 5G follows 2.4, a prefilled network kept only when offered', () => {
  const nets = networkOptions([{ id: 11, name: 'واي فاي النيل' }, { id: 0, name: 'x' }, { id: 12 }], [{ id: 1 }]);
  assert.deepEqual(nets, [{ value: '11', label: 'واي فاي النيل' }, { value: '12', label: 'شبكة 12' }]);
  assert.deepEqual(networkOptions([], [{ id: 1, shortname: 'الصالة' }, { id: -1 }]), [{ value: '1', label: 'الصالة' }]);
  const cases = [
    [{ ssid_2g: 'Cafe' }, nets, { ssid_5g: 'Cafe-5G', nas_id: '', follow: true }],
    [{ ssid_2g: 'Cafe', ssid_5g: 'Own', nas_id: 12 }, nets, { ssid_5g: 'Own', nas_id: '12', follow: false }],
    [{ nas_id: 99 }, nets.slice(0, 1), { ssid_5g: '', nas_id: '11', follow: true }],
    [{}, [], { ssid_5g: '', nas_id: '', follow: true }],
  ];
  for (const [prefill, options, expected] of cases) {
    const d = claimDefaults(prefill, options);
    assert.deepEqual({ ssid_5g: d.ssid_5g, nas_id: d.nas_id, follow: d.follow }, expected, JSON.stringify(prefill));
  }
  assert.deepEqual(validateClaim({ code: '7k3m q9xp', nas_id: '11', ssid_2g: 'A', ssid_5g: 'A-5G' }, true), null);
  assert.deepEqual(Object.keys(validateClaim({ code: 'ZL-7K3', nas_id: '', ssid_2g: '', ssid_5g: 'x' }, true)), ['code', 'nas_id', 'ssid_2g']);
  assert.deepEqual(claimBody({ code: 'zl7k3mq9xp', nas_id: '11', ssid_2g: ' A ', ssid_5g: 'B' }), { code: 'ZL-7K3M-Q9XP', nas_id: 11, ssid_2g: 'A', ssid_5g: 'B' });
});

test('claim refusals: 403 fixed, 409 with the support advice, 400 the message, unknown outcome asks to check', () => {
  const err = (status, message) => Object.assign(new Error(message), { status });
  const cases = [
    [err(403, 'anything'), 'الكود غلط أو الجهاز مربوط بمكان تاني'],
    [err(409, 'الشبكة دي عليها راوتر'), 'الشبكة دي عليها راوتر — تواصل مع الدعم لو محتاج تستبدله.'],
    [err(409, ''), 'الشبكة عليها راوتر شغّال بالفعل — تواصل مع الدعم لو محتاج تستبدله.'],
    [err(400, 'اسم غلط'), 'اسم غلط'],
    [err(400, ''), 'راجع البيانات وجرّب تاني'],
    [err(undefined, 'حدث خطأ في الاتصال'), 'حدث خطأ في الاتصال راجع قائمة الأجهزة قبل ما تحاول تاني.'],
    [err(502, ''), 'الربط ما اتأكدش راجع قائمة الأجهزة قبل ما تحاول تاني.'],
  ];
  for (const [e, text] of cases) assert.equal(claimErrorText(e), text);
});

test('device list order, network column and poll delay', () => {
  const list = sortDevices([{ code: 'a', state: 'linked' }, { code: 'b', state: 'reset_pending' }, { code: 'c', state: 'x' }, { code: 'd', state: 'reset_pending' }]);
  assert.deepEqual(list.map((d) => d.code), ['b', 'd', 'a', 'c']);
  assert.equal(deviceNetwork({ state: 'reset_pending', nas_name: 'now', last_nas_name: 'before' }), 'before');
  assert.equal(deviceNetwork({ state: 'linked', nas_name: '', last_nas_name: 'before' }), 'before');
  assert.equal(deviceNetwork({}), '—');
  assert.equal(pollDelay([{ state: 'linked' }, { state: 'link_ready' }]), 15_000);
  assert.equal(pollDelay([{ state: 'linked' }]), 60_000);
  assert.equal(pollDelay(undefined), 60_000);
});

test('backup sizes, sources, the 2 MiB boundary and download names', () => {
  const sizes = [[0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [1048575, '1024.0 KB'], [1048576, '1.00 MB'], [1572864, '1.50 MB'], ['x', '—'], [-5, '—']];
  for (const [n, text] of sizes) assert.equal(formatSize(n), text, String(n));
  assert.deepEqual(['agent', 'mikrotik', 'manual', undefined].map(sourceLabel), ['تلقائي (Agent)', 'تلقائي (MikroTik)', 'يدوي (.rsc)', 'يدوي (.rsc)']);
  assert.equal(MAX_UPLOAD_BYTES, 2097152);
  assert.deepEqual([2097152, 2097153, 3 * 1024 * 1024, undefined].map(uploadTooBig), [false, true, true, true]);
  const names = [
    ['weekly-1.rsc', 'weekly-1.rsc'], ['  نسخة المطعم.rsc ', 'نسخة المطعم.rsc'], ['../../evil.rsc', 'router-backup.rsc'], ['a/b.rsc', 'router-backup.rsc'],
    ['C:\\x.rsc', 'router-backup.rsc'], ['C:x.rsc', 'router-backup.rsc'], ['.bashrc', 'router-backup.rsc'], ['a\nb.rsc', 'router-backup.rsc'],
    ['a\u0085b.rsc', 'router-backup.rsc'], ['', 'router-backup.rsc'], [null, 'router-backup.rsc'], [{ toString: () => 'x' }, 'router-backup.rsc'],
  ];
  for (const [name, out] of names) assert.equal(downloadName(name), out, JSON.stringify(name));
});
