// The link, Wi-Fi names and remote control parts' pure rules: the registration body, the
// technician's text, install systems, command history titles and statuses, the connection tag
// and readings of a managed router, the control search, the walled-garden check and the payment
// settings read-back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setupBody, technicianText } from '../../dist/js/pages/router/link.js?v=112';
import { installButtons, installSystems, paymentBody, paymentMatches, walledGardenProblem, BAD_HOSTS, MAX_HOSTS } from '../../dist/js/pages/router/admin-tools.js?v=112';
import { commandHistory, historyDetail, historyTitle, statusTag } from '../../dist/js/pages/router/wifi.js?v=112';
import { connection, controlSearch, readings } from '../../dist/js/pages/router/control.js?v=112';

const LRI = '\u2066';
const PDI = '\u2069';
const iso = (t) => `${LRI}${t}${PDI}`;

test('setup body: the kind (mikrotik unless a known one), the address in Latin digits or null, no packages', () => {
  const cases = [
    [{ router_type: 'openwrt', nas_ip: '' }, { router_type: 'openwrt', nas_ip: null, packages: [] }],
    [{ router_type: 'mikrotik', nas_ip: '   ' }, { router_type: 'mikrotik', nas_ip: null, packages: [] }],
    [{ nas_ip: null }, { router_type: 'mikrotik', nas_ip: null, packages: [] }],
    [{ router_type: 'cisco', nas_ip: ' ١٩٢.١٦٨.٨٨.١ ' }, { router_type: 'mikrotik', nas_ip: '192.168.88.1', packages: [] }],
    [{ router_type: 'openwrt', nas_ip: '۱۰.0.0.۲' }, { router_type: 'openwrt', nas_ip: '10.0.0.2', packages: [] }],
    [{}, { router_type: 'mikrotik', nas_ip: null, packages: [] }],
  ];
  for (const [values, body] of cases) assert.deepEqual(setupBody(values), body, JSON.stringify(values));
});

test('technician text: one value a line, blanks dropped', () => {
  const cases = [
    [{ id: 3, shortname: 'الصالة', nasname: '10.200.0.3', router_type: 'mikrotik' }, 'الصالة\n10.200.0.3\nmikrotik'],
    [{ id: 3, shortname: 'الصالة', nasname: '10.200.0.3' }, 'الصالة\n10.200.0.3'],
    [{ id: 3, shortname: 'الصالة', nasname: ' ', router_type: null }, 'الصالة'],
    [{ id: 7, nasname: '10.0.0.7', router_type: { x: 1 } }, '10.0.0.7\n10.0.0.7'],
  ];
  for (const [router, expected] of cases) assert.equal(technicianText(router), expected, JSON.stringify(router));
});

test('install systems: the fixed order, only commands that came, one copy button each', () => {
  const cases = [
    [{ mikrotik: '/tool fetch x', openwrt: 'wget y', ddwrt: 'curl z' }, ['openwrt', 'ddwrt', 'mikrotik']],
    [{ mikrotik: '/tool fetch x' }, ['mikrotik']],
    [{ mikrotik: '/tool fetch x', openwrt: '  ', ddwrt: 5 }, ['mikrotik']],
    [{ windows: 'format c:' }, []],
    [null, []],
    ['mikrotik', []],
  ];
  for (const [cmds, keys] of cases) assert.deepEqual(installSystems(cmds).map((s) => s.key), keys, JSON.stringify(cmds));
  const only = installButtons(installSystems({ mikrotik: '/tool fetch secret' }), '10.8.0.4');
  assert.match(only, /انسخ كود MikroTik/);
  assert.doesNotMatch(only, /OpenWrt|DD-WRT/);
  assert.doesNotMatch(only, /secret/, 'the command itself is never drawn, only copied');
  assert.match(only, /عنوان الربط 10\.8\.0\.4/);
  assert.doesNotMatch(installButtons(installSystems({ openwrt: 'x' })), /عنوان الربط/);
});

test('history titles: Wi-Fi actions from JSON or plain params, names mode, walled garden, commands, unknown actions', () => {
  const cases = [
    [{ action: 'set_wifi_ssid', params: '{"id":"wlan0","ssid":"Cafe Free"}' }, {}, `${iso('Cafe Free')} · ${iso('wlan0')}`],
    [{ action: 'set_wifi_ssid', params: { id: 'wlan1', ssid: 'قهوة' } }, {}, `${iso('قهوة')} · ${iso('wlan1')}`],
    [{ action: 'set_wifi_ssid', params: '{"ssid":"OnlyName"}' }, {}, iso('OnlyName')],
    [{ action: 'set_wifi_ssid', params: 'Old Name' }, {}, 'Old Name'],
    [{ action: 'set_wifi_ssid', params: '{}' }, {}, 'تغيير اسم الواي فاي'],
    [{ action: 'set_wifi_ssid' }, {}, 'تغيير اسم الواي فاي'],
    [{ action: 'set_wifi_enabled', params: '{"id":"wlan0","enabled":false}' }, {}, `إيقاف شبكة · ${iso('wlan0')}`],
    [{ action: 'set_wifi_enabled', params: { id: 'wlan0-1', enabled: true } }, {}, `تشغيل شبكة · ${iso('wlan0-1')}`],
    [{ action: 'set_wifi_enabled', params: '{"id":"wlan0","enabled":"yes"}' }, {}, 'تشغيل/إيقاف شبكة'],
    [{ action: 'set_wifi_enabled', params: 'wlan0 off' }, {}, 'تشغيل/إيقاف شبكة'],
    [{ action: 'set_wifi_enabled', params: '{"id":"wlan0","enabled":true}' }, { names: true }, `تشغيل شبكة · ${iso('wlan0')}`],
    [{ action: 'reboot', params: '{"id":"wlan2","ssid":"Guest"}' }, { names: true }, `${iso('Guest')} · ${iso('wlan2')}`],
    [{ action: 'reboot', params: '{}' }, {}, 'ريستارت للراوتر'],
    [{ action: 'reboot', params: { delay: 5 } }, {}, `ريستارت للراوتر · ${iso('{"delay":5}')}`],
    [{ action: 'sync_walled_garden', params: 'zellamo.net,*.zellamo.net' }, {}, `تحديث المواقع المفتوحة · ${iso('zellamo.net,*.zellamo.net')}`],
    [{ action: 'format_disk', params: '' }, {}, 'format_disk'],
    [{ action: '', params: '' }, {}, ''],
  ];
  for (const [entry, opts, title] of cases) assert.equal(historyTitle(entry, opts), title, JSON.stringify([entry, opts]));
});

test('history statuses, details and the empty states', () => {
  const cases = [['done', 'اتنفّذ', 'ok'], ['failed', 'ما اتنفّذش', 'bad'], ['sent', 'اتبعت', 'warn'], ['pending', 'في الانتظار', 'warn'], ['lost', 'الحالة مش معروفة', 'warn'], [undefined, 'الحالة مش معروفة', 'warn']];
  for (const [status, label, tone] of cases) assert.deepEqual(statusTag(status), { label, tone }, String(status));
  assert.match(historyDetail({ output: 'ok', created_by: 'admin', created_at: '2025-03-01 10:05', executed_at: '' }), /^ok · .+ · 10:05$/);
  assert.match(historyDetail({ created_by: 'admin', created_at: '2025-03-01 10:05', executed_at: '2025-03-01 10:06' }), /^admin · .+ · 10:05 · .+ · 10:06$/);
  assert.match(commandHistory([], { names: true }), /مفيش تغييرات في الاسم لسه/);
  assert.match(commandHistory([null, 'x']), /مفيش أوامر اتبعتت لسه/);
  const html = commandHistory([{ action: 'set_wifi_ssid', params: '{"id":"w","ssid":"<img src=x onerror=alert(1)>"}', status: 'failed', output: '<b>boom</b>' }]);
  assert.doesNotMatch(html, /<img|<b>boom/, 'service texts stay text');
  assert.match(html, /&lt;img src=x onerror=alert\(1\)&gt;/);
  assert.match(html, /n-tag[^"]*bad[^>]*>ما اتنفّذش</);
});

test('connection and readings of a managed router: tunnel, agent, online, offline; readings only while something answers', () => {
  const full = { cpu_pct: 12, ram_used_mb: 40, ram_total_mb: 128, wan_ping_ms: 9, active_devices: 14 };
  const cases = [
    [{ tunnel_online: true, agent_online: true, is_online: true, ...full }, 'دخول مباشر متاح', 'ok', ['12%', '40 / 128 ميجا', '9 م.ث', '14']],
    [{ agent_online: true, is_online: false, ...full }, 'برنامج الراوتر متصل', 'ok', ['12%', '40 / 128 ميجا', '9 م.ث', '14']],
    [{ is_online: true, ...full }, 'متصل', 'warn', []],
    [{ is_online: false, agent_online: false, ...full }, 'مفصول', 'bad', []],
    [{ agent_online: 'true', is_online: 'true', ...full }, 'مفصول', 'bad', []],
    [{ agent_online: true, cpu_pct: -1, ram_used_mb: 40, ram_total_mb: 0, wan_ping_ms: 'slow', active_devices: true }, 'برنامج الراوتر متصل', 'ok', ['—', '—', '—', '—']],
    [{ agent_online: true, ram_used_mb: null, ram_total_mb: 128 }, 'برنامج الراوتر متصل', 'ok', ['—', '—', '—', '—']],
    [{}, 'مفصول', 'bad', []],
  ];
  for (const [router, label, tone, values] of cases) {
    const c = connection(router);
    assert.deepEqual([c.label, c.tone], [label, tone], JSON.stringify(router));
    assert.deepEqual(readings(router).map((r) => r.value), values, JSON.stringify(router));
  }
});

test('control search: name, address, tunnel address and network names, any case', () => {
  const routers = [
    { id: 1, shortname: 'Main Hall', nasname: '10.200.0.1', wg_ip: '10.8.0.1', wifi_ssids: [{ id: 'a', ssid: 'Cafe-Free' }] },
    { id: 2, shortname: 'الروف', nasname: '10.200.0.2', wg_ip: '10.8.0.22', wifi_ssids: [{ id: 'b', ssid: 'Roof' }] },
    { id: 3, nasname: '192.168.1.9' },
    null,
  ];
  const cases = [['', [1, 2, 3]], ['  ', [1, 2, 3]], ['main', [1]], ['HALL', [1]], ['الروف', [2]], ['10.8.0.2', [2]], ['cafe-free', [1]], ['roof', [2]], ['192.168', [3]], ['10.200', [1, 2]], ['zzz', []]];
  for (const [query, ids] of cases) assert.deepEqual(controlSearch(routers, query).map((r) => r.id), ids, query);
  assert.deepEqual(controlSearch(null, 'x'), []);
});

test('walled garden: ASCII host letters, at most 250, the required hosts named when missing', () => {
  const ok = 'zellamo.net,*.zellamo.net,8.8.8.8';
  const cases = [
    [ok, ''],
    [' zellamo.net,*.zellamo.net ', ''],
    ['ZELLAMO.NET,*.Zellamo.Net', ''],
    ['zellamo.net', 'صفحة الدخول محتاجة العناوين دي في القائمة: *.zellamo.net'],
    ['8.8.8.8', 'صفحة الدخول محتاجة العناوين دي في القائمة: zellamo.net, *.zellamo.net'],
    ['zellamo.net, *.zellamo.net', BAD_HOSTS],
    ['zellamo.net,*.زيلامو.نت', BAD_HOSTS],
    ['zellamo.net,*.zellamo.net,١٢٣', BAD_HOSTS],
    ['zellamo.net;*.zellamo.net', BAD_HOSTS],
    ['', BAD_HOSTS],
    [null, BAD_HOSTS],
    [`${ok},${'a'.repeat(MAX_HOSTS - ok.length - 1)}`, ''],
    [`${ok},${'a'.repeat(MAX_HOSTS - ok.length)}`, BAD_HOSTS],
  ];
  for (const [hosts, problem] of cases) assert.equal(walledGardenProblem(hosts), problem, JSON.stringify(hosts));
  assert.equal(`${ok},${'a'.repeat(MAX_HOSTS - ok.length)}`.length, 251);
});

test('payment settings read back: 7 and "7" agree, booleans exactly, unsent fields ignored', () => {
  const sent = paymentBody({ vodafone_cash: ' 01012345678 ', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: '٧' });
  assert.deepEqual(sent, { vodafone_cash: '01012345678', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: 7 });
  const cases = [
    [{ vodafone_cash: '01012345678', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: '7' }, true],
    [{ vodafone_cash: '01012345678', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: 7, extra: 1 }, true],
    [{ vodafone_cash: '01012345678', instapay: 'cafe@instapay', notify_daily_digest: 'true', daily_digest_hour: 7 }, false],
    [{ vodafone_cash: '01012345678', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: 8 }, false],
    [{ vodafone_cash: '01000000000', instapay: 'cafe@instapay', notify_daily_digest: true, daily_digest_hour: 7 }, false],
    [null, false],
  ];
  for (const [stored, same] of cases) assert.equal(paymentMatches(sent, stored), same, JSON.stringify(stored));
  assert.equal(paymentMatches({ daily_digest_hour: 7 }, { daily_digest_hour: '7', vodafone_cash: 'x' }), true);
  assert.equal(paymentMatches({ instapay: '' }, { instapay: null }), true, 'blank and missing agree');
});
