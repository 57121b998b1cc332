// The orders board's side of the seed: the order records of 20-shell.js get the rest of
// their fields (bill, payment, delivery, driver, schedule, note, rating), and orders past
// `new` are added so every type, payment and delivery case is on some board. No account's
// count of new orders changes (the shell, Today and the till count them). The hostile
// venue's delivery order carries an attack in every field a receipt prints.
import { hostile } from '../lib/hostile.js';
import { wallClock } from './20-shell.js';
import { driverSig } from '../routes/orders.js';

const MENU = [['شاي بالنعناع', 15], ['قهوة تركي', 25], ['كرواسون', 35], ['بيتزا مارجريتا', 120], ['عصير مانجا', 40], ['ساندوتش فراخ', 85]];
const lines = (seed, count = 2) => Array.from({ length: count }, (_, i) => {
  const [name, price] = MENU[(seed + i * 3) % MENU.length];
  const qty = 1 + ((seed + i) % 3);
  return { name, qty, line_total: qty * price };
});
const sum = (items) => items.reduce((s, it) => s + it.line_total, 0);

// owner → orders added past `new`: [status, order_type, place, minutes ago, customer, extra]
const MORE = {
  2: [
    ['preparing', 'delivery', '', 12, 'حسام', { payment_method: 'online', payment_status: 'unpaid', delivery_address: 'شارع النصر 14، الدور التالت', delivery_zone: 'مدينة نصر', delivery_fee: 20, sig: true }],
    ['delivering', 'takeaway', '', 18, 'دينا', { payment_method: 'cash' }],
    ['preparing', 'dine_in', 'A1', 22, 'يوسف', { note: 'من غير بصل' }],
    ['done', 'delivery', '', 140, 'مروان', { payment_status: 'paid', payment_method: 'online', delivery_address: 'التجمع الخامس، فيلا 7', delivery_zone: 'التجمع', delivery_fee: 25, rating: 5, rating_comment: 'الأكل وصل سخن وفي ميعاده', points_earned: 12, driver_name: 'سعيد الطيار', driver_phone: '01122334455', sig: true }],
    ['cancelled', 'takeaway', '', 200, 'شريف', { note: 'العميل لغى بالتليفون' }],
  ],
  3: [['done', 'dine_in', '513', 300, 'مستر آدم', { payment_method: 'room_charge', rating: 4 }]],
  11: [
    ['preparing', 'delivery', '', 9, hostile('customer_name', 1), { hostileAll: true, sig: true }],
    ['done', 'takeaway', '', 60, hostile('customer_name', 2), { rating: 3, rating_comment: hostile('rating_comment', 5) }],
    ['cancelled', 'dine_in', hostile('table_label', 7), 90, hostile('customer_name', 8), {}],
  ],
};

// What the seed's first orders carry besides 20-shell's fields, by id.
const ENRICH = {
  505: { payment_status: 'paid', payment_method: 'online', delivery_address: 'شارع عباس العقاد 33', delivery_zone: 'مدينة نصر', delivery_fee: 15, coupon_code: 'MENU15', discount_amount: 10, points_redeemed: 20, scheduled_for: '21:30', delivery_timing: '30m', note: 'الجرس بايظ، كلّمني', phone_verified: true, sig: true },
  508: { payment_method: 'cash', delivery_address: 'مكرم عبيد 5', delivery_zone: 'مدينة نصر', delivery_fee: 15, driver_name: 'سعيد الطيار', driver_phone: '01122334455', sig: true },
  509: { payment_method: 'room_charge' },
  510: { payment_method: 'room_charge', note: 'مية ساقعة' },
};

const HOSTILE_FIELDS = ['guest_phone', 'delivery_zone', 'delivery_address', 'scheduled_for', 'driver_name', 'driver_phone', 'note', 'coupon_code', 'rating_comment'];

export function seed(store, { now }) {
  const t = now();
  const orders = store.menuOrders || (store.menuOrders = []);
  const networkOf = (owner) => (store.networks || []).find((n) => n.owner_id === owner);
  let id = orders.reduce((m, o) => Math.max(m, o.id), 500);
  for (const order of orders) {
    const extra = ENRICH[order.id] || {};
    const hostileVenue = order.owner_id === 11;
    const items = hostileVenue ? order.items : lines(order.id, 1 + (order.id % 3));
    Object.assign(order, {
      items,
      total_amount: sum(items),
      delivery_fee: 0,
      discount_amount: 0,
      payment_method: 'cash',
      payment_status: 'unpaid',
      phone_verified: false,
      points_earned: 0,
      ...extra,
    });
    order.total_amount = sum(items) + Number(order.delivery_fee || 0) - Number(order.discount_amount || 0);
    if (extra.sig) order.driver_sig = driverSig(order);
    delete order.sig;
  }
  for (const [owner, rows] of Object.entries(MORE)) {
    const network = networkOf(Number(owner));
    for (const [status, type, place, ago, customer, extra] of rows) {
      id += 1;
      const { sig, hostileAll, ...fields } = extra;
      const items = hostileAll ? [{ name: hostile('item', 2), qty: hostile('qty', 3), line_total: 40 }, { name: hostile('item', 9), qty: 1, line_total: hostile('line_total', 0) }] : lines(id, 2);
      const order = {
        id, owner_id: Number(owner), nas_id: network?.id ?? 0, nas_name: network?.name ?? '',
        status, order_type: type, room_code: type === 'dine_in' && Number(owner) === 3 ? place : '', table_label: type === 'dine_in' && Number(owner) !== 3 ? place : '',
        customer_name: customer, guest_phone: `0100555${String(id).padStart(4, '0')}`, phone_verified: false,
        items, delivery_fee: 0, discount_amount: 0, payment_method: 'cash', payment_status: 'unpaid', points_earned: 0,
        prep_minutes: 20, created_at: wallClock(t - ago * 60_000), ...fields,
      };
      order.total_amount = items.reduce((s, it) => s + (Number(it.line_total) || 0), 0) + Number(order.delivery_fee || 0);
      if (hostileAll) {
        HOSTILE_FIELDS.forEach((f, i) => { order[f] = hostile(f, i); });
        order.delivery_fee = 10;
        order.discount_amount = 5;
      }
      if (sig) order.driver_sig = hostileAll ? hostile('driver_sig', 4) : driverSig(order);
      orders.push(order);
    }
  }

  const requests = store.serviceRequests || (store.serviceRequests = []);
  let rid = requests.reduce((m, r) => Math.max(m, r.id), 900);
  const request = (owner, status, category, title, place, ago, extra = {}) => {
    rid += 1;
    requests.push({
      id: rid, owner_id: owner, status, category, title, room_code: owner === 3 || owner === 11 ? place : '', table_label: owner === 2 ? place : '',
      customer_name: '', guest_phone: '', note: '', rating: 0, created_at: wallClock(t - ago * 60_000), ...extra,
    });
  };
  request(2, 'done', 'feedback', 'رأي في الخدمة', 'B2', 40, { rating: 4, note: 'الخدمة سريعة' });
  request(2, 'done', 'bill', 'طلب الحساب', 'A1', 50);
  request(3, 'done', 'maintenance', 'التكييف مش شغال', '101', 120, { guest_phone: '01099887766' });
  request(3, 'cancelled', 'supplies', 'شامبو زيادة', '204', 200);
  request(11, 'done', 'maintenance', hostile('request_title', 3), hostile('room_code', 6), 80, { note: hostile('note', 2) });

  store.menuDrivers = [
    { network_id: 21, owner_id: 2, name: 'سعيد الطيار', phone: '01122334455' },
    { network_id: 21, owner_id: 2, name: 'عم فتحي', phone: '01233445566' },
    { network_id: 111, owner_id: 11, name: hostile('driver', 1), phone: '01000000111' },
  ];
}

export const scenarios = {
  // A busy evening of the restaurant: 500 orders across every stage.
  'many-orders': (store, { now }) => {
    const t = now();
    const network = (store.networks || []).find((n) => n.owner_id === 2);
    const stages = ['new', 'preparing', 'preparing', 'delivering', 'done', 'done', 'done', 'cancelled'];
    const types = ['delivery', 'takeaway', 'dine_in', 'dine_in'];
    let id = (store.menuOrders || []).reduce((m, o) => Math.max(m, o.id), 500);
    const start = (store.menuOrders || []).filter((o) => o.owner_id === 2).length;
    for (let i = start; i < 500; i++) {
      id += 1;
      const type = types[i % types.length];
      const items = lines(i, 1 + (i % 4));
      store.menuOrders.push({
        id, owner_id: 2, nas_id: network.id, nas_name: network.name, status: stages[i % stages.length], order_type: type,
        room_code: '', table_label: type === 'dine_in' ? `T${1 + (i % 40)}` : '', customer_name: `عميل ${i + 1}`,
        guest_phone: `0111${String(1000000 + i)}`, items, total_amount: sum(items) + (type === 'delivery' ? 15 : 0),
        delivery_fee: type === 'delivery' ? 15 : 0, delivery_address: type === 'delivery' ? `شارع ${1 + (i % 90)}` : '',
        payment_method: i % 3 ? 'cash' : 'online', payment_status: i % 3 ? 'unpaid' : 'paid', prep_minutes: 15,
        created_at: wallClock(t - (i % 240) * 60_000 - i * 1000),
      });
    }
  },
};
