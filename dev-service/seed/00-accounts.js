// The seed accounts every other seed builds on: an owner of each venue kind,
// staff of each role, a partner, a reseller, `admin`, owners with no routers
// and with every router offline, a hostile account whose texts all try to
// inject markup, and an owner who has not finished setup. With their
// packages and routers, which GET /me answers.
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';

// One password for every seed account; a developer may choose another.
export const SEED_PASSWORD = process.env.ZL_SEED_PASSWORD || 'zellamo123';

const OWNERS = [
  { id: 1, username: 'cafe', venue_type: 'cafe', venue_name: 'كافيه النيل', owner_name: 'أحمد سمير', balance: 250, stats: { sales_today: 340, cards_today: 28, online_count: 17 } },
  { id: 2, username: 'restaurant', venue_type: 'restaurant', venue_name: 'مطعم بيت الكرم', owner_name: 'محمود عادل', balance: 120 },
  { id: 3, username: 'hotel', venue_type: 'hotel', venue_name: 'فندق الواحة', owner_name: 'هالة فؤاد', balance: 900 },
  { id: 4, username: 'gaming', venue_type: 'gaming', venue_name: 'جيمنج زون', owner_name: 'كريم ناصر', balance: 75.5 },
  { id: 5, username: 'coworking', venue_type: 'coworking', venue_name: 'مساحة فكرة', owner_name: 'سارة يحيى', balance: 40 },
  { id: 6, username: 'admin', venue_type: 'hotel', venue_name: 'إدارة زيلامو', owner_name: 'مدير النظام', balance: 5000 },
  { id: 7, username: 'partner', role: 'partner', is_partner: true, venue_type: 'cafe', venue_name: 'كافيه الشريك', owner_name: 'يوسف الشريك', balance: 1500 },
  { id: 8, username: 'reseller', role: 'reseller', venue_type: 'cafe', venue_name: 'محل الموزع', owner_name: 'طارق الموزع', balance: 300 },
  { id: 9, username: 'norouters', venue_type: 'cafe', venue_name: 'كافيه من غير راوتر', owner_name: 'نادر فهمي', balance: 10 },
  { id: 10, username: 'offline', venue_type: 'cafe', venue_name: 'كافيه الراوترات الواقعة', owner_name: 'عمرو شاكر', balance: 20 },
  {
    id: 11, username: 'hostile', venue_type: hostile('venue_type', 4), venue_name: hostile('venue_name', 0),
    owner_name: hostile('owner_name', 1), managername: hostile('managername', 2), balance: 99,
  },
  { id: 12, username: 'newbie', venue_type: 'cafe', venue_name: 'كافيه جديد', owner_name: 'ليلى حسن', setup_completed: false, balance: 0 },
];

const STAFF = [
  { id: 21, username: 'cashier', staff_role: 'cashier', owner_id: 1, staff_name: 'مينا عادل' },
  { id: 22, username: 'reception', staff_role: 'reception', owner_id: 3, staff_name: 'دينا مراد' },
  { id: 23, username: 'kitchen', staff_role: 'kitchen', owner_id: 2, staff_name: 'شيف حسن' },
  { id: 24, username: 'housekeeping', staff_role: 'housekeeping', owner_id: 3, staff_name: 'أم محمد' },
  { id: 25, username: 'gaming-cashier', staff_role: 'cashier', owner_id: 4, staff_name: 'زياد' },
  { id: 26, username: 'hostile-staff', staff_role: 'cashier', owner_id: 11, staff_name: hostile('staff_name', 3) },
];

// Router layout per owner: true online, false offline.
const ROUTERS = { 1: [true, true], 2: [true], 3: [true, false], 4: [true], 5: [true], 6: [true], 7: [true], 8: [true], 10: [false, false], 11: [true] };

const PACKAGES = [
  { name: 'ساعة واحدة', price: 5, stock: 120, down_mbps: 4, up_mbps: 1, duration_value: 1, duration_unit: 'hour' },
  { name: 'يوم كامل', price: 15, stock: 12, down_mbps: 8, up_mbps: 2, duration_value: 1, duration_unit: 'day' },
  { name: 'أسبوع', price: 60, stock: 45, down_mbps: 10, up_mbps: 3, duration_value: 1, duration_unit: 'week' },
];

export function seed(store, { now }) {
  const t = now();
  store.accounts = [
    ...OWNERS.map((o) => ({
      role: 'owner',
      is_partner: false,
      is_staff: false,
      setup_completed: true,
      managername: o.username,
      phone: `010000000${String(o.id).padStart(2, '0')}`,
      ...o,
      password: SEED_PASSWORD,
      tokens: [],
    })),
    ...STAFF.map((s) => ({ role: s.staff_role, is_staff: true, ...s, password: SEED_PASSWORD, tokens: [] })),
  ];

  store.routers = [];
  let routerId = 0;
  for (const [owner, states] of Object.entries(ROUTERS)) {
    states.forEach((online, i) => {
      routerId += 1;
      const isHostile = Number(owner) === 11;
      store.routers.push({
        id: routerId,
        owner_id: Number(owner),
        shortname: isHostile ? hostile('router', i + 5) : `راوتر ${i === 0 ? 'الصالة' : 'الدور التاني'}`,
        nasname: `10.200.${owner}.${i + 1}`,
        router_type: i === 0 ? 'mikrotik' : 'openwrt',
        router_os: i === 0 ? 'RouterOS 7.14' : 'OpenWrt 23.05',
        is_online: online,
        agent_online: online && i === 0,
        last_seen: wallClock(online ? t - 20_000 : t - 3 * 3600_000),
        wifi_ssids: isHostile ? [{ ssid: hostile('ssid', i) }] : [{ ssid: `${i === 0 ? 'Zellamo' : 'Zellamo-2'}` }, { ssid: `${i === 0 ? 'Zellamo' : 'Zellamo-2'}-5G` }],
      });
    });
  }

  store.packages = [];
  let srvid = 100;
  for (const owner of OWNERS) {
    if (owner.setup_completed === false) continue;
    PACKAGES.forEach((pkg, i) => {
      srvid += 1;
      store.packages.push({
        srvid,
        owner_id: owner.id,
        ...pkg,
        name: owner.id === 11 ? hostile('package', i + 6) : pkg.name,
      });
    });
  }
}
