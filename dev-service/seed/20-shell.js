// What the shell reads besides /me: menu orders, service requests, recent
// card sales, branch networks with their venue records, online sessions and
// notifications. Every owner gets different figures so a test can tell whose
// data it sees; the hostile owner's texts all try to inject markup.
import { hostile } from '../lib/hostile.js';

const pad = (n) => String(n).padStart(2, '0');
// Local wall-clock text, as the service writes order times.
const clockFormats = new Map();

// "YYYY-MM-DD HH:MM:SS" on the wall clock of the owner's zone (the service's venues are in
// Cairo unless an account says otherwise), never the zone of the machine running the stand-in.
export function wallClock(ms, zone = 'Africa/Cairo') {
  let f = clockFormats.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-CA', {
      timeZone: zone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit',
    });
    clockFormats.set(zone, f);
  }
  const p = Object.fromEntries(f.formatToParts(new Date(ms)).map((x) => [x.type, x.value]));
  return `${p.year}-${p.month}-${p.day} ${p.hour}:${p.minute}:${p.second}`;
}

// owner id → menu orders as [status, order_type, place, minutes ago, customer]
const ORDERS = {
  1: [['new', 'table', 'T3', 2, 'منى'], ['new', 'takeaway', '', 6, 'كريم'], ['preparing', 'table', 'T1', 14, 'هشام'], ['done', 'table', 'T2', 90, 'سلمى']],
  2: [['new', 'delivery', '', 1, 'عمر'], ['new', 'table', 'A4', 3, 'نور'], ['new', 'table', 'B2', 8, 'رامي'], ['delivering', 'delivery', '', 25, 'إيمان']],
  3: [['new', 'room', '204', 4, 'مستر جون'], ['preparing', 'room', '512', 12, 'مدام ليلى']],
  4: [['new', 'table', 'PS-2', 5, 'زياد']],
  6: [['new', 'room', '101', 7, 'ضيف الإدارة']],
  11: [['new', 'table', hostile('table_label', 3), 3, hostile('customer_name', 0)]],
};

// owner id → service requests as [status, category, title, room, minutes ago]
const REQUESTS = {
  2: [['new', 'waiter', 'نداء ويتر', 'A4', 2]],
  3: [['new', 'housekeeping', 'تنظيف الغرفة', '204', 9], ['in_progress', 'supplies', 'فوط زيادة', '512', 30]],
  11: [['new', 'bill', hostile('request_title', 1), hostile('room_code', 2), 1]],
};

// owner id → number of online sessions (the hotel has more than the list cap)
const ONLINE = { 1: 17, 2: 6, 3: 130, 4: 9, 5: 4, 6: 3, 7: 2, 8: 1, 11: 2 };

const NETWORKS = {
  1: [{ name: 'واي فاي النيل', menu_enabled: false }],
  2: [{ name: 'شبكة بيت الكرم', menu_enabled: true }],
  3: [{ name: 'واي فاي الواحة', menu_enabled: true }, { name: 'مبنى الحديقة', menu_enabled: false }],
  4: [{ name: 'جيمنج زون', menu_enabled: false }],
  5: [{ name: 'مساحة فكرة', menu_enabled: false }],
  6: [{ name: 'شبكة الإدارة', menu_enabled: true }],
  7: [{ name: 'شبكة الشريك', menu_enabled: false }],
  11: [{ name: hostile('network', 5), menu_enabled: true }],
};

// network owner → venue record; accounts without one have never switched the venue system on.
const VENUES = {
  2: { venue_mode: 'restaurant', enabled: true, rooms: [['A1', 0], ['A4', 1], ['B2', 1]] },
  3: { venue_mode: 'hotel', enabled: true, rooms: [['101', 0], ['204', 1], ['512', 1], ['513', 0]] },
  6: { venue_mode: 'hotel', enabled: true, rooms: [['101', 1]] },
  11: { venue_mode: 'hotel', enabled: true, rooms: [[hostile('room', 4), 1]] },
};

const NOTIFS = {
  1: [['menu_order', 'طلب جديد من ترابيزة 3', 'منى طلبت 2 شاي', false, 'orders'], ['low_stock', 'الكروت قربت تخلص', 'باقة يوم كامل فاضل منها 12 كارت', false, 'cards/stock'], ['general', 'أهلاً بيك', 'ابدأ ببيع أول كارت', true, '']],
  3: [['menu_order', 'روم سيرفس 204', 'طلب جديد من غرفة 204', false, 'orders']],
  10: [['outage', 'الراوتر فاصل', 'راوتر الصالة مش بيرد من 3 ساعات', false, 'router/status']],
  11: [['general', hostile('notif_title', 2), hostile('notif_body', 7), false, hostile('action', 4)]],
};

const PACKAGE_NAMES = ['ساعة واحدة', 'يوم كامل', 'أسبوع'];
const SALES = { 1: 6, 2: 2, 3: 3, 4: 4, 5: 1, 6: 2, 7: 1, 8: 1, 11: 2 };

export function seed(store, { now }) {
  const t = now();
  const ownerIds = (store.accounts || []).filter((a) => !a.is_staff).map((a) => a.id);

  // A staff login whose role the app does not know (the service may add
  // roles before the app does): the shell must still give it an allowed page.
  const template = (store.accounts || []).find((a) => a.is_staff);
  if (template && !store.accounts.some((a) => a.username === 'waiter')) {
    store.accounts.push({ ...template, id: 27, username: 'waiter', role: 'waiter', staff_role: 'waiter', owner_id: 2, staff_name: 'ويتر الصالة', tokens: [] });
  }

  store.menuOrders = [];
  let orderId = 500;
  for (const [owner, rows] of Object.entries(ORDERS)) {
    for (const [status, type, place, ago, customer] of rows) {
      orderId += 1;
      const room = type === 'room' ? place : '';
      store.menuOrders.push({
        id: orderId,
        owner_id: Number(owner),
        nas_id: Number(owner) * 10 + 1,
        nas_name: NETWORKS[owner]?.[0]?.name || '',
        status,
        order_type: type === 'room' || type === 'table' ? 'dine_in' : type,
        room_code: room,
        table_label: type === 'table' ? place : '',
        customer_name: customer,
        guest_phone: `0112233${String(orderId).slice(-4)}`,
        items: [{ name: Number(owner) === 11 ? hostile('item', 6) : 'شاي بالنعناع', qty: 2, line_total: 30 }],
        total_amount: 30,
        prep_minutes: 15,
        created_at: wallClock(t - ago * 60_000),
      });
    }
  }

  store.serviceRequests = [];
  let requestId = 900;
  for (const [owner, rows] of Object.entries(REQUESTS)) {
    for (const [status, category, title, room, ago] of rows) {
      requestId += 1;
      store.serviceRequests.push({
        id: requestId, owner_id: Number(owner), status, category, title,
        room_code: Number(owner) === 2 ? '' : room, table_label: Number(owner) === 2 ? room : '',
        customer_name: '', note: '', created_at: wallClock(t - ago * 60_000),
      });
    }
  }

  store.cardSales = [];
  let saleId = 7000;
  for (const [owner, count] of Object.entries(SALES)) {
    for (let i = 0; i < count; i++) {
      saleId += 1;
      const pkg = (store.packages || []).filter((p) => p.owner_id === Number(owner))[i % 3];
      store.cardSales.push({
        id: saleId, owner_id: Number(owner),
        srvid: pkg?.srvid ?? 0,
        srvname: pkg?.name ?? PACKAGE_NAMES[i % 3],
        cardnum: `${owner}${String(48213 + i * 7919).padStart(8, '0')}`,
        password: String(1000 + ((i * 37) % 9000)),
        price: pkg?.price ?? 5,
        channel: i % 5 === 4 ? 'store' : 'cashier',
        staff_name: Number(owner) === 11 ? hostile('seller', 8) : 'الكاشير',
        time: wallClock(t - (i + 1) * 11 * 60_000),
      });
    }
  }

  store.networks = [];
  for (const [owner, list] of Object.entries(NETWORKS)) {
    list.forEach((n, i) => {
      store.networks.push({
        id: Number(owner) * 10 + 1 + i, owner_id: Number(owner), name: n.name,
        nasname: `10.200.${owner}.${i + 1}`, menu_enabled: n.menu_enabled, has_brand: false,
      });
    });
  }
  // The administrator's list starts with the default brand of every network (id 0), which
  // is no network: pages that pick a network must pass over it.
  store.networks.unshift({ id: 0, owner_id: 6, name: 'الافتراضي لكل الشبكات', nasname: '', menu_enabled: false, has_brand: true });

  store.venues = [];
  for (const [owner, v] of Object.entries(VENUES)) {
    const network = store.networks.find((n) => n.owner_id === Number(owner) && n.id > 0);
    if (!network) continue;
    store.venues.push({
      network_id: network.id, owner_id: Number(owner), venue_mode: v.venue_mode,
      settings: { enabled: v.enabled },
      rooms: v.rooms.map(([code, stays], i) => ({ id: network.id * 100 + i, room_code: code, floor_label: '', active_stays: stays, online_devices: stays * 2 })),
    });
  }

  store.onlineSessions = [];
  let acct = 30000;
  for (const [owner, count] of Object.entries(ONLINE)) {
    for (let i = 0; i < count; i++) {
      acct += 1;
      store.onlineSessions.push({
        id: acct, owner_id: Number(owner),
        username: `${owner}${String(51000 + i).padStart(7, '0')}`,
        device_label: Number(owner) === 11 ? hostile('device', i) : `موبايل ${i + 1}`,
        device_type: i % 3 === 0 ? 'laptop' : 'mobile',
        mac: `AA:BB:${pad(Number(owner) % 100)}:00:${pad(Math.floor(i / 100))}:${pad(i % 100)}`,
        ip: `10.5.${owner}.${i + 10}`, mb: 20 + i * 3, duration_sec: 600 + i * 60,
      });
    }
  }

  store.notifications = [];
  let notifId = 0;
  for (const owner of ownerIds) {
    for (const [kind, title, body, read, action] of NOTIFS[owner] || []) {
      notifId += 1;
      store.notifications.push({
        id: notifId, owner_id: owner, kind, title, body, is_read: read,
        action_url: action, created_at: wallClock(t - notifId * 17 * 60_000),
      });
    }
  }
}
