// The dashboard task list for the seed accounts, read from the stand-in the
// way the page reads it (/me, the order count and the venue-unit summary),
// and the rules at their edges.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { buildTasks, greeting, onlineShown, shortcuts, stockLine } from '../../dist/js/pages/today.js';
import { summarizeHotel } from '../../dist/js/pages/place/hotel-data.js';
import { getVenueKind } from '../../dist/js/shell/nav.js';
import { startService } from '../support/service.mjs';

let svc;
before(async () => { svc = await startService(); });
after(() => svc?.close());

async function dashboardInputs(username) {
  const token = await svc.tokenFor(username);
  const get = async (path) => (await fetch(`${svc.url}/api/v1${path}`, { headers: { authorization: `Bearer ${token}` } })).json();
  const me = await get('/me');
  const orders = await get('/menu-orders');
  const { networks } = await get('/hotspot-studio/networks');
  // The administrator's list starts with the default brand (id 0), which is no network.
  const first = networks.find((n) => Number(n.id) > 0);
  const hotel = first ? summarizeHotel(await get(`/hotel/${first.id}`), first.id, me.manager) : undefined;
  return { me: me.manager, routers: me.routers, packages: me.packages, stats: me.stats, newCount: orders.new_count, hotel, venue: getVenueKind(me.manager, hotel) };
}

test('task list of each seed account, in order', async () => {
  const LOW = 'كروت «يوم كامل» قربت تخلص';
  const cases = {
    cafe: ['طلبين جداد مستنيين تأكيدك', LOW, 'كروت «باقة 5 جيجا» خلصت'],
    norouters: ['اربط الراوتر الأول', LOW],
    offline: ['النت واقف عند الراوتر'], // its day cards were restocked by a batch locked to a design
    hotel: ['طلب جديد مستني تأكيدك', '3 من 7 غرفة مشغولة', LOW],
    restaurant: ['3 طلبات جديدة مستنية تأكيدك', '2 من 3 طاولة مشغولة', LOW],
    admin: ['طلب جديد مستني تأكيدك', '1 من 1 غرفة مشغولة', LOW],
    gaming: ['طلب جديد مستني تأكيدك', 'صالة البلايستيشن والأجهزة', LOW],
    coworking: ['المساحات والحجوزات', LOW],
  };
  for (const [username, titles] of Object.entries(cases)) {
    await svc.reset();
    const tasks = buildTasks(await dashboardInputs(username));
    assert.deepEqual(tasks.map((t) => t.title), titles, username);
  }
  await svc.reset();
  const offline = buildTasks(await dashboardInputs('offline'))[0];
  assert.equal(offline.hot, true, 'router down is urgent');
  assert.deepEqual(offline.button, { label: 'حالة الراوتر', shell: 'router' });
  const hotel = buildTasks(await dashboardInputs('hotel')).find((t) => t.id === 'venue');
  assert.equal(hotel.meter, 43);
  assert.deepEqual(hotel.button, { label: 'افتح الغرف', go: 'place' });
});

test('an owner with every router offline shows 0 online whatever the count says', async () => {
  await svc.reset({ scenario: 'offline-with-sessions' });
  const { routers, stats } = await dashboardInputs('offline');
  assert.ok(stats.online_count > 0, 'the seed gives the offline owner sessions');
  assert.equal(onlineShown(routers, stats), 0);
  assert.equal(onlineShown([{ is_online: true }], { online_count: 17 }), 17);
  assert.equal(onlineShown([], { online_count: 3 }), 3);
});

test('edges: stock 19 and 20, unpriced packages, venue units, greeting by the hour', () => {
  const pkg = (srvid, stock, price = 5) => ({ srvid, name: `باقة ${srvid}`, stock, price });
  const online = [{ is_online: true }];
  const titles = (input) => buildTasks({ routers: online, me: { managername: 'x' }, ...input }).map((t) => t.title);
  assert.deepEqual(titles({ packages: [pkg(1, 19), pkg(2, 20)] }), ['كروت «باقة 1» قربت تخلص']);
  assert.deepEqual(titles({ packages: [pkg(1, undefined)] }), ['كروت «باقة 1» خلصت']);
  const two = buildTasks({ routers: online, packages: [pkg(1, 50, 0), pkg(2, 50, '0')] });
  assert.deepEqual(two.map((t) => t.title), ['عندك 2 باقة بدون سعر بيع']);
  assert.deepEqual(two[0].button, { label: 'حدّد الأسعار', go: 'money/cards' });
  const one = buildTasks({ routers: online, packages: [pkg(7, 50, 0), pkg(8, 50, 3)] });
  assert.deepEqual(one[0].button, { label: 'حدّد السعر', action: 'today-price', id: 7 });
  assert.equal(buildTasks({ routers: online, me: { is_staff: true }, packages: [pkg(1, 50, 0)] }).length, 0, 'staff get no price task');
  assert.equal(buildTasks({ routers: online, packages: [pkg(1, 50, 0)], isOwner: false }).length, 0);
  assert.deepEqual(buildTasks({ routers: online, packages: [] }), []);

  const hotelMe = { venue_type: 'hotel' };
  const venue = (hotel, me = hotelMe) => buildTasks({ routers: online, me, hotel })[0]?.title;
  assert.equal(venue({ allowed: true, enabled: false }), 'الغرف مش متفعّلة');
  assert.equal(venue({ allowed: true, enabled: true, total: 0 }), 'لسه مفيش غرف');
  assert.equal(venue({ allowed: true, enabled: true, total: 0 }, { venue_type: 'food' }), 'لسه مفيش طاولات');
  assert.equal(venue({ allowed: true, enabled: true, total: 3, occ: 5, venue_mode: 'restaurant' }), '5 من 3 طاولة مشغولة');
  assert.equal(buildTasks({ routers: online, me: hotelMe, hotel: { allowed: true, enabled: true, total: 3, occ: 5 } })[0].meter, 100, 'the meter stops at 100');
  assert.equal(venue({ allowed: false, enabled: false }), undefined);

  assert.equal(greeting(11.99, { owner_name: 'هالة' }), 'صباح الخير يا هالة');
  assert.equal(greeting(12, { owner_name: ' ', managername: 'cafe' }), 'مساء الخير يا cafe');
  assert.equal(greeting(0, {}), 'صباح الخير');
  assert.deepEqual([0, 1, 19, 20, 1500].map(stockLine), ['خلصت، جهّز', 'باقي 1', 'باقي 19', '20 متاح', '1,500 متاح']);

  const sc = (routers, venueKind, packages = []) => shortcuts({ packages, routers, balance: 12.5, venue: venueKind });
  assert.deepEqual(sc([], 'cafe').map((s) => s.go), ['cards/stock', 'money/wallet', 'router/names', 'cards/prices', 'router/link', 'portal/look']);
  assert.equal(sc([{ is_online: false }], 'gaming')[4].detail, 'الراوتر مفصول');
  assert.equal(sc([{ is_online: false }], 'gaming')[4].dot, true);
  assert.equal(sc(online, 'gaming')[5].go, 'place/live');
  assert.equal(sc(online, 'rest', [pkg(1, 0), pkg(2, 0), pkg(3, 4)])[0].detail, '2 باقة خلصت');
  assert.equal(sc(online, 'rest')[3].detail, 'إضافة أول باقة');
});
