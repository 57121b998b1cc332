// Wi-Fi networks, live readings and agent history of the routers made in 00-accounts.js:
// each network gets the interface id, band and radio the agent reports; the café's second
// router runs DD-WRT (one radio per band); agent routers carry readings and a tunnel address;
// the history holds older entries with plain-text params, and the hostile owner's names and
// outputs all try to inject markup.
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';

function networks(router, hostileOwner) {
  const names = (router.wifi_ssids || []).map((w) => w.ssid);
  if (router.router_os && /openwrt/i.test(router.router_os) && router.owner_id === 1) {
    router.router_os = 'DD-WRT v3.0';
    return [
      { id: 'wl0', ssid: names[0] || 'Zellamo-2', band: '2.4GHz', device: 'wl0', disabled: false },
      { id: 'wl0.1', ssid: 'Zellamo-2-Guest', band: '2.4GHz', device: 'wl0', disabled: false },
      { id: 'wl1', ssid: names[1] || 'Zellamo-2-5G', band: '5GHz', device: 'wl1', disabled: true },
    ];
  }
  return names.map((ssid, i) => ({
    id: `wlan${i + 1}`,
    ssid: hostileOwner ? hostile('wifi_ssid', i + 2) : ssid,
    band: hostileOwner ? hostile('band', i + 3) : i === 0 ? '2.4GHz' : '5GHz',
    device: `wlan${i + 1}`,
    disabled: false,
  }));
}

export function seed(store, { now }) {
  const t = now();
  for (const r of store.routers || []) {
    const hostileOwner = r.owner_id === 11;
    r.wifi_ssids = networks(r, hostileOwner);
    if (r.agent_online === true) Object.assign(r, { cpu_pct: 12 + r.id, ram_used_mb: 48, ram_total_mb: 128, wan_ping_ms: 18, active_devices: 9 + r.id });
    r.wg_ip = `10.99.0.${r.id + 1}`;
    r.tunnel_online = r.id === 1;
  }
  store.agentSeq = store.agentSeq || 0;
  const push = (routerId, entry) => {
    const guard = (store.routerGuards || []).find((g) => g.router_id === routerId);
    if (!guard) return;
    store.agentSeq += 1;
    guard.queue.push({ id: store.agentSeq, output: '', created_by: 'cafe', created_at: wallClock(t - 3600_000), executed_at: wallClock(t - 3500_000), ...entry });
  };
  // The café's second router (the first keeps an empty queue for the protection tests).
  push(2, { action: 'set_wifi_ssid', params: 'Nile-Old-Name', status: 'done' });
  push(2, { action: 'set_wifi_enabled', params: JSON.stringify({ id: 'wl1', enabled: false }), status: 'done' });
  push(2, { action: 'reboot', params: '{}', status: 'failed', output: 'timeout', created_by: 'admin' });
  const hostileRouter = (store.routers || []).find((r) => r.owner_id === 11);
  if (hostileRouter) {
    push(hostileRouter.id, { action: 'set_wifi_ssid', params: JSON.stringify({ id: hostile('net_id', 4), ssid: hostile('new_ssid', 0) }), status: hostile('status', 1), output: hostile('output', 5), created_by: hostile('created_by', 7) });
    push(hostileRouter.id, { action: 'set_wifi_ssid', params: hostile('plain_params', 8), status: 'done' });
    push(hostileRouter.id, { action: hostile('action', 9), params: hostile('params', 3), status: 'sent' });
  }
  store.paymentSettings = { 6: { vodafone_cash: '01000000006', instapay: 'zellamo@instapay', notify_daily_digest: true, daily_digest_hour: 9 } };
}

export const scenarios = {
  // The administrator manages 200 routers (the control bench and its search).
  'router-admin-200': (store, { now }) => {
    const t = now();
    let id = store.routers.reduce((m, r) => Math.max(m, r.id), 0);
    for (let i = 0; i < 200; i++) {
      id += 1;
      const on = i % 4 !== 0;
      store.routers.push({
        id, owner_id: 6, shortname: `فرع ${i + 1}`, nasname: `10.201.${Math.floor(i / 250)}.${(i % 250) + 1}`, router_type: 'mikrotik', router_os: 'RouterOS 7.14',
        is_online: on, agent_online: on && i % 3 !== 0, tunnel_online: i % 10 === 0, last_seen: wallClock(t - (on ? 20_000 : 7200_000)), wg_ip: `10.99.1.${i + 2}`,
        cpu_pct: 10 + (i % 70), ram_used_mb: 40 + (i % 60), ram_total_mb: 128, wan_ping_ms: 9 + (i % 40), active_devices: i % 35,
        wifi_ssids: [{ id: 'wlan1', ssid: `Branch-${i + 1}`, band: '2.4GHz', device: 'wlan1', disabled: false }, { id: 'wlan2', ssid: `Branch-${i + 1}-5G`, band: '5GHz', device: 'wlan2', disabled: i % 9 === 0 }],
      });
      store.routerGuards.push({ router_id: id, anti_tether_enabled: false, queue: [] });
    }
  },
};
