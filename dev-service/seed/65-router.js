// The router page's records besides the routers of 00-accounts.js: access points
// (`store.apDevices`, plus the unclaimed stickers in `store.apStock`), the protection state of
// each router (`store.routerGuards`, with the agent's command queue) and the configuration
// backups (`store.routerBackups`). Telemetry is computed per request (routes/router.js) from
// `store.telemetryKinds`. The hotel has dozens of access points; the hostile owner's texts all
// try to inject markup.
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';

const ssid = (owner, i) => [`Zellamo-${owner}-${i}`, `Zellamo-${owner}-${i}-5G`];

function device(owner, i, t, fields = {}) {
  const [s2, s5] = ssid(owner, i);
  return {
    code: `ZL-A${String(owner).padStart(3, '0')}-${String(i).padStart(4, '0')}`,
    owner_id: owner, model: i % 2 ? 'zl-ap-dual' : 'zl-ap-lite', state: 'linked', nas_id: null, nas_name: '', last_nas_name: '',
    ssid_2g: s2, ssid_5g: s5, online: true, last_seen: wallClock(t - (i + 1) * 60_000), loads_left: 0, ...fields,
  };
}

// Exact sizes of the stand-in's own backup texts, so the sizes shown can be checked.
export const BACKUP_SIZES = [1023, 1024, 1536, 1_048_576];

export function seed(store, { now }) {
  const t = now();
  const networks = store.networks || [];
  const netOf = (owner) => networks.find((n) => n.owner_id === owner) || null;

  store.apDevices = [];
  const add = (owner, i, fields) => {
    const net = netOf(owner);
    store.apDevices.push(device(owner, i, t, { nas_id: net?.id ?? null, nas_name: net?.name ?? '', ...fields }));
  };
  // The café: linked devices, one factory-reset, one in a state this build does not know.
  add(1, 1, { model: 'zl-ap-dual', ssid_2g: 'Nile-Hall', ssid_5g: 'Nile-Hall-5G' });
  add(1, 2, { state: 'reset_pending', nas_id: null, nas_name: '', last_nas_name: 'واي فاي النيل', ssid_2g: 'Nile-Garden', ssid_5g: 'Nile-Garden-5G', online: false });
  add(1, 3, { state: 'updating', model: 'cpe-x9', online: false, last_seen: '' });
  // The hotel: dozens of access points over its two networks.
  for (let i = 1; i <= 36; i++) {
    const net = networks.filter((n) => n.owner_id === 3)[i % 2] || netOf(3);
    add(3, i, { nas_id: net?.id ?? null, nas_name: net?.name ?? '', online: i % 7 !== 0, ssid_2g: `Waha-Room-${100 + i}`, ssid_5g: `Waha-Room-${100 + i}-5G` });
  }
  add(11, 1, { model: hostile('model', 0), nas_name: hostile('nas_name', 1), ssid_2g: hostile('ssid_2g', 2), ssid_5g: hostile('ssid_5g', 3), state: hostile('state', 5) });
  add(11, 2, { state: 'reset_pending', last_nas_name: hostile('last_nas_name', 4), ssid_2g: hostile('ssid', 6) });

  // Stickers not claimed by anyone yet, and one whose network already has a router.
  store.apStock = [
    { code: 'ZL-7K3M-Q9XP', model: 'zl-ap-dual' },
    { code: 'ZL-NEW1-0002', model: 'zl-ap-lite' },
    { code: 'ZL-NEW1-0003', model: 'zl-ap-lite' },
    { code: 'ZL-BUSY-0409', model: 'zl-ap-lite', conflict: true },
  ];

  store.routerGuards = (store.routers || []).map((r) => ({ router_id: r.id, anti_tether_enabled: r.id === 1, queue: [] }));

  store.routerBackups = [];
  let id = 0;
  const backup = (routerId, name, size, source, ago) => {
    id += 1;
    store.routerBackups.push({ id, router_id: routerId, backup_name: name, size_bytes: size, source, created_at: wallClock(t - ago * 3600_000) });
  };
  // The café's main router: ten backups, every source, the size boundaries and a name that
  // tries to leave the Downloads folder.
  const sources = ['agent', 'mikrotik', 'manual'];
  const sizes = [...BACKUP_SIZES, 2048, 4096, 8192, 512, 700];
  sizes.forEach((size, i) => backup(1, `weekly-${i + 1}.rsc`, size, sources[i % 3], (i + 1) * 24));
  backup(1, '../../evil.rsc', 900, 'manual', 2);
  backup(13, hostile('backup_name', 0), 1200, hostile('source', 1), 3);

  store.telemetryKinds = {};
  for (const r of store.routers || []) store.telemetryKinds[r.id] = r.is_online === false ? 'outages' : 'normal';
  store.agentSeq = 0;
}

const cafeRouters = (store) => (store.routers || []).filter((r) => r.owner_id === 1);

export const scenarios = {
  // The service does not say whether the café's routers are online.
  'router-unknown': (store) => {
    for (const r of cafeRouters(store)) delete r.is_online;
  },
  // The café's first router is down and its second answers.
  'router-offline-first': (store) => {
    const [a, b] = cafeRouters(store);
    if (a) a.is_online = false;
    if (b) b.is_online = true;
  },
  // GET /me without `stats.online_count` for the café.
  'router-no-count': (store) => {
    const cafe = store.accounts.find((a) => a.id === 1);
    cafe.stats = { ...(cafe.stats || {}), online_count: null };
  },
  // Telemetry: 720 samples a day (the bench), or nothing at all.
  'telemetry-720': (store) => {
    for (const key of Object.keys(store.telemetryKinds)) store.telemetryKinds[key] = 'dense';
  },
  'telemetry-empty': (store) => {
    for (const key of Object.keys(store.telemetryKinds)) store.telemetryKinds[key] = 'empty';
  },
  // A device being linked: the list polls faster until it is linked.
  'ap-linking': (store) => {
    const d = store.apDevices.find((x) => x.owner_id === 1 && x.state === 'linked');
    d.state = 'link_ready';
    d.loads_left = 1000;
  },
};
