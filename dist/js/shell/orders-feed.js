// The order lists behind the five-second poll: which lists a session may
// read, reading them, and folding each result into the previous snapshot so
// one failed list never blanks what was already on screen. The orders page
// works from the same snapshot. Pure at import; the API client is loaded on
// first use so Node tests can import the folding rules.

export const ORDERS_ERROR = 'الطلبات ما اتحمّلتش';
export const SERVICES_ERROR = 'طلبات الخدمة ما اتحمّلتش';

export const EMPTY_SNAPSHOT = Object.freeze({
  orders: [], services: [], ordersError: '', servicesError: '', new_count: 0, m_new: 0, s_new: 0,
});

function staffRoleOf(me) {
  if (!me || !me.is_staff) return '';
  return String(me.staff_role || me.role || 'cashier').trim().toLowerCase() || 'cashier';
}

// Owners read both lists; staff read menu orders unless housekeeping, and
// service requests only at reception or in housekeeping.
export function orderReadRights(me) {
  const role = staffRoleOf(me);
  if (!me || !me.is_staff) return { menu: true, services: true };
  return { menu: role !== 'housekeeping', services: role === 'reception' || role === 'housekeeping' };
}

const count = (v) => {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

function listResult(answer, key) {
  const list = Array.isArray(answer && answer[key]) ? answer[key] : [];
  const given = answer && answer.new_count;
  const newCount = given !== undefined && given !== null && Number.isFinite(Number(given))
    ? count(given)
    : list.filter((x) => x && x.status === 'new').length;
  return { ok: true, list, new_count: newCount };
}

let apiModule = null;
async function defaultRequest(path, options) {
  apiModule ||= import('../api.js?v=112');
  const { api } = await apiModule;
  return api(path, options);
}

// → { orders: {ok, list, new_count} | {ok:false, error}, services: … }.
// A list the session may not read counts as an empty answer.
export async function fetchOrders(signal, me, request = defaultRequest) {
  const rights = orderReadRights(me);
  const read = async (allowed, path, key) => {
    if (!allowed) return { ok: true, list: [], new_count: 0 };
    try {
      return listResult(await request(path, { signal }), key);
    } catch (error) {
      return { ok: false, error };
    }
  };
  const [orders, services] = await Promise.all([
    read(rights.menu, '/menu-orders', 'orders'),
    read(rights.services, '/hotel/service-requests', 'requests'),
  ]);
  return { orders, services };
}

export function ordersSnapshot(results, previous) {
  const prev = previous || EMPTY_SNAPSHOT;
  const next = { ...prev };
  const o = results && results.orders;
  if (o && o.ok) Object.assign(next, { orders: o.list, m_new: o.new_count, ordersError: '' });
  else Object.assign(next, { orders: prev.orders || [], m_new: count(prev.m_new), ordersError: ORDERS_ERROR });
  const s = results && results.services;
  if (s && s.ok) Object.assign(next, { services: s.list, s_new: s.new_count, servicesError: '' });
  else Object.assign(next, { services: prev.services || [], s_new: count(prev.s_new), servicesError: SERVICES_ERROR });
  next.new_count = next.m_new + next.s_new;
  return next;
}
