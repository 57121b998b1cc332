// The orders board's writes: moving a menu order or a service request on, setting the
// preparation time, assigning a delivery driver (with the driver's signed order link and the
// WhatsApp message), and the saved drivers of a branch network. Who may do what follows the
// read rights of the order poll: housekeeping never touches menu orders, and only reception
// and housekeeping staff (besides the owner) work service requests.
import { createHmac } from 'node:crypto';
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { originFor } from '../lib/static.js';

const FORBIDDEN = 'الحساب ده مش مسموح له يعمل كده';
const NOT_FOUND = 'الطلب ده مش موجود';
const FINAL = 'الطلب ده خلص أو اتلغى ومينفعش يتغيّر';
const BAD_STATUS = 'الحالة دي مش مناسبة للطلب';
const BAD_PREP = 'وقت التحضير لازم يكون من 5 لحد 180 دقيقة';
const NO_DRIVER_NAME = 'اكتب اسم الطيار';
const BAD_PHONE = 'اكتب رقم موبايل صحيح';
const NOT_DELIVERY = 'الطلب ده مش دليفري';

// The states an entry may move to from each state; `done` and `cancelled` are final.
export const ORDER_MOVES = {
  new: ['preparing', 'delivering', 'done', 'cancelled'],
  preparing: ['preparing', 'delivering', 'done', 'cancelled'],
  delivering: ['done', 'cancelled'],
};
export const REQUEST_MOVES = {
  new: ['in_progress', 'done', 'cancelled'],
  in_progress: ['done', 'cancelled'],
};

const staffRole = (account) => (account.is_staff ? String(account.staff_role || 'cashier').toLowerCase() : '');
const strip = ({ owner_id, ...rest }) => rest;
// The stand-in's own signing key for driver links; the real service keeps its own.
const DRIVER_KEY = process.env.ZL_DRIVER_LINK_KEY || 'stand-in-driver-links';

export function driverSig(order) {
  return createHmac('sha256', DRIVER_KEY).update(`${order.id}:${order.nas_id}`).digest('hex').slice(0, 16);
}

function canMenu(account) {
  return staffRole(account) !== 'housekeeping';
}

function canRequests(account) {
  const role = staffRole(account);
  return !role || role === 'reception' || role === 'housekeeping';
}

function findOwned(list, owner, id) {
  return (Array.isArray(list) ? list : []).find((x) => x.owner_id === owner.id && String(x.id) === String(id));
}

function moveTo(item, moves, status) {
  if (!(item.status in moves)) throw httpError(409, FINAL, 'FINAL_STATE');
  if (!moves[item.status].includes(status)) throw httpError(400, BAD_STATUS, 'BAD_STATUS');
  item.status = status;
}

const digits = (v) => String(v ?? '').replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x660)).replace(/\D+/g, '');

export function register(app) {
  app.put('/api/v1/menu-orders/:id', ({ account, store, params, body }) => {
    if (!canMenu(account)) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const order = findOwned(store.menuOrders, ownerOf(store, account), params.id);
    if (!order) throw httpError(404, NOT_FOUND, 'NO_ORDER');
    const status = String(body?.status || '');
    let prep = null;
    if (body?.prep_minutes !== undefined && body?.prep_minutes !== null) {
      prep = Number(body.prep_minutes);
      if (!Number.isInteger(prep) || prep < 5 || prep > 180) throw httpError(400, BAD_PREP, 'BAD_PREP');
    }
    moveTo(order, ORDER_MOVES, status);
    if (prep !== null) order.prep_minutes = prep;
    if (status === 'done' && !order.points_earned) order.points_earned = Math.floor(Number(order.total_amount || 0) / 10);
    return { order: strip(order), status: order.status, prep_minutes: order.prep_minutes || 0, points_earned: order.points_earned || 0 };
  });

  app.put('/api/v1/hotel/service-requests/:id', ({ account, store, params, body }) => {
    if (!canRequests(account)) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const request = findOwned(store.serviceRequests, ownerOf(store, account), params.id);
    if (!request) throw httpError(404, NOT_FOUND, 'NO_REQUEST');
    moveTo(request, REQUEST_MOVES, String(body?.status || ''));
    return { request: strip(request), status: request.status };
  });

  app.post('/api/v1/menu-orders/:id/assign-driver', ({ account, store, params, body, headers }) => {
    if (!canMenu(account)) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const order = findOwned(store.menuOrders, ownerOf(store, account), params.id);
    if (!order) throw httpError(404, NOT_FOUND, 'NO_ORDER');
    if (!(order.status in ORDER_MOVES)) throw httpError(409, FINAL, 'FINAL_STATE');
    if (order.order_type !== 'delivery') throw httpError(409, NOT_DELIVERY, 'NOT_DELIVERY');
    const name = String(body?.driver_name ?? '').trim();
    if (!name || name.length > 60) throw httpError(400, NO_DRIVER_NAME, 'NO_DRIVER_NAME');
    const phone = digits(body?.driver_phone);
    if (phone.length < 10 || phone.length > 15) throw httpError(400, BAD_PHONE, 'BAD_PHONE');
    order.driver_name = name;
    order.driver_phone = phone;
    if (body?.mark_delivering === true && (order.status === 'new' || order.status === 'preparing')) order.status = 'delivering';
    order.driver_sig ||= driverSig(order);
    const drivers = (store.menuDrivers ||= []);
    if (!drivers.some((d) => d.network_id === order.nas_id && d.phone === phone)) drivers.push({ network_id: order.nas_id, owner_id: order.owner_id, name, phone });
    const query = new URLSearchParams({ o: String(order.id), n: String(order.nas_id), k: order.driver_sig });
    const origin = originFor({ headers }, 8787);
    const driverUrl = `${origin}/hotspot/driver.php?${query}`;
    const place = [order.delivery_zone, order.delivery_address].filter(Boolean).join(' - ');
    const waMessage = `طلب #${order.id} من ${order.nas_name || 'المطعم'}${place ? `\nالعنوان: ${place}` : ''}\nالمطلوب: ${order.total_amount} ج\n${driverUrl}`;
    return { order: strip(order), driver_url: driverUrl, driver_name: name, driver_phone: phone, wa_message: waMessage };
  });

  app.get('/api/v1/menu-drivers/:network', ({ account, store, params }) => {
    if (!canMenu(account)) throw httpError(403, FORBIDDEN, 'FORBIDDEN');
    const owner = ownerOf(store, account);
    const network = (store.networks || []).find((n) => n.owner_id === owner.id && String(n.id) === params.network);
    if (!network) throw httpError(404, 'الشبكة دي مش موجودة في حسابك', 'NO_NETWORK');
    const drivers = (store.menuDrivers || []).filter((d) => d.network_id === network.id).map(({ name, phone }) => ({ name, phone }));
    return { drivers };
  });

  // Test surface: change any fields of an order or request, or take it away.
  const pick = (store, body) => {
    const list = body.kind === 'service' ? store.serviceRequests : store.menuOrders;
    const at = (list || []).findIndex((x) => String(x.id) === String(body.id));
    if (at < 0) throw httpError(404, `no ${body.kind === 'service' ? 'request' : 'order'} ${body.id}`, 'NO_ORDER');
    return { list, at };
  };
  app.post('/__test/shell/order/change', ({ body, store }) => {
    const { list, at } = pick(store, body);
    const { kind, id, ...fields } = body;
    Object.assign(list[at], fields);
    return { item: strip(list[at]) };
  });
  app.post('/__test/shell/order/remove', ({ body, store }) => {
    const { list, at } = pick(store, body);
    list.splice(at, 1);
    return {};
  });
}
