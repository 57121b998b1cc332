// The orders page's rules: the working list built from the shell's snapshot, titles, places
// and icons, state labels, the buttons each state offers, ages and their colours, payment
// texts, the seen set behind automatic printing and the driver's order link. Pure: nothing
// here touches `window` or `document`, so Node tests import it directly.
import { fetchOrders, ordersSnapshot, EMPTY_SNAPSHOT } from '../../shell/orders-feed.js?v=112';
import { httpUrl } from '../venue_tools.js?v=112';

export { fetchOrders, ordersSnapshot, EMPTY_SNAPSHOT };

export const ACTIVE_STATES = Object.freeze(['new', 'preparing', 'delivering', 'in_progress']);
export const PREP_PRESETS = Object.freeze([15, 30, 45, 60]);
export const PREP_MIN = 5;
export const PREP_MAX = 180;
// The age bar fills over half an hour.
export const AGE_FULL_MINUTES = 30;

const text = (v) => (v === null || v === undefined ? '' : String(v));
const trimmed = (v) => text(v).trim();
const lower = (v) => trimmed(v).toLowerCase();
const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

export function active(entry) {
  return !!entry && ACTIVE_STATES.includes(entry.status);
}

export function orderKey(entry) {
  return `${entry && entry.kind === 'svc' ? 'svc' : 'menu'}:${text(entry && entry.id)}`;
}

// What kind of menu order this is: delivery, pickup, at a room or at a table (by label).
export function orderTypes(entry) {
  const type = lower(entry && entry.order_type);
  const room = trimmed(entry && entry.room_code);
  const table = trimmed(entry && entry.table_label);
  const delivery = type === 'delivery';
  const pickup = type === 'takeaway';
  return { delivery, pickup, room: !delivery && !pickup && !!room, table: !delivery && !pickup && !room && !!table };
}

const isService = (entry) => !!entry && entry.kind === 'svc';
export const categoryOf = (entry) => lower(entry && entry.category);

export function orderTitle(entry, venue) {
  if (isService(entry)) return trimmed(entry.title) || 'طلب خدمة';
  const t = orderTypes(entry);
  if (t.delivery) return 'طلب دليفري';
  if (t.pickup) return 'طلب استلام';
  if (trimmed(entry && entry.room_code) && venue === 'hotel') return 'روم سيرفس';
  if (trimmed(entry && entry.room_code) || trimmed(entry && entry.table_label)) return 'طلب طاولة';
  return 'طلب منيو';
}

const PLACE_WORDS = { hotel: 'غرفة', cowork: 'مساحة' };

export function orderPlace(entry, venue) {
  const room = trimmed(entry && entry.room_code);
  if (!room) return trimmed(entry && entry.table_label);
  return `${PLACE_WORDS[venue] || 'طاولة'} ${room}`;
}

const CATEGORY_ICONS = { housekeeping: 'home', supplies: 'drop', maintenance: 'tool', bill: 'ticket', feedback: 'star' };

export function orderIcon(entry, venue) {
  if (isService(entry)) return CATEGORY_ICONS[categoryOf(entry)] || 'bell';
  const t = orderTypes(entry);
  if (t.delivery) return 'truck';
  if (t.pickup) return 'bag';
  if (trimmed(entry && entry.room_code) && venue === 'hotel') return 'bed';
  return 'table';
}

// Menu orders as kind `menu`, service requests as kind `svc`, newest first by their time
// text. Entries without an id cannot be changed or told apart, so they are left out.
export function normalizeOrders(snapshot) {
  const snap = snapshot || EMPTY_SNAPSHOT;
  const take = (list, kind) => (Array.isArray(list) ? list : [])
    .filter((x) => x && typeof x === 'object' && trimmed(x.id) !== '')
    .map((x) => ({ ...x, kind }));
  const all = [...take(snap.orders, 'menu'), ...take(snap.services, 'svc')];
  return all.sort((a, b) => {
    const x = text(a.created_at);
    const y = text(b.created_at);
    return x < y ? 1 : x > y ? -1 : 0;
  });
}

const LABELS = { new: 'جديد', preparing: 'بيتحضّر', delivering: 'في الطريق', in_progress: 'شغالين عليه', cancelled: 'اتلغى' };

export function statusLabel(entry) {
  const status = entry && entry.status;
  if (!isService(entry) && status === 'delivering' && orderTypes(entry).pickup) return 'جاهز للاستلام';
  if (status === 'done') return isService(entry) ? 'خلص' : 'اتسلّم';
  return Object.prototype.hasOwnProperty.call(LABELS, status) ? LABELS[status] : 'غير محدد';
}

const STATE_TONES = { new: 'ac', preparing: 'warn', delivering: 'warn', in_progress: 'warn', done: 'ok', cancelled: 'bad' };
export const stateTone = (status) => STATE_TONES[status] || 'ink';

// A delivery order that can carry a driver link and has no driver yet goes out by the driver
// sheet, which moves it on by itself.
export function needsDriver(entry) {
  return !isService(entry) && !!entry && entry.status === 'preparing' && orderTypes(entry).delivery
    && trimmed(entry.driver_sig) !== '' && trimmed(entry.driver_name) === '';
}

function forward(entry) {
  const t = orderTypes(entry);
  if (t.delivery) return { status: 'delivering', label: 'خرج للتوصيل' };
  if (t.pickup) return { status: 'delivering', label: 'جاهز للاستلام' };
  if (t.room) return { status: 'delivering', label: 'في الطريق' };
  return { status: 'done', label: 'اتسلّم' };
}

// The buttons of an active entry, in order: { status, label, primary } or, in place of the
// forward button of a delivery waiting for its driver, { driver: true, label, primary }.
export function nextActions(entry) {
  if (!active(entry)) return [];
  if (isService(entry)) {
    if (entry.status === 'new') return [{ status: 'done', label: 'تم', primary: true }, { status: 'in_progress', label: 'شغالين عليه', primary: false }];
    if (entry.status === 'in_progress') return [{ status: 'done', label: 'تم', primary: true }];
    return [];
  }
  if (entry.status === 'delivering') return [{ status: 'done', label: 'اتسلّم', primary: true }];
  const ahead = needsDriver(entry) ? { driver: true, label: 'سلّم للطيار' } : forward(entry);
  if (entry.status === 'new') return [{ status: 'preparing', label: 'ابدأ التحضير', primary: true }, { ...ahead, primary: false }];
  if (entry.status === 'preparing') return [{ ...ahead, primary: true }];
  return [];
}

// ---------------------------------------------------------------------------------------
// Time

const STAMP = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/;

// Service times are local wall-clock text; null when the text is not one.
export function parseStamp(value) {
  const m = STAMP.exec(trimmed(value));
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1).map((x) => Number(x || 0));
  const date = new Date(y, mo - 1, d, h, mi, s);
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d || h > 23 || mi > 59 || s > 59) return null;
  return date;
}

export function ageMinutes(entry, now = Date.now()) {
  const at = parseStamp(entry && entry.created_at);
  if (!at) return null;
  return Math.max(0, Math.floor((num(now) - at.getTime()) / 60_000));
}

export function ageTone(minutes, status) {
  if (minutes > 20) return 'bad';
  if (minutes > 9) return 'warn';
  return stateTone(status);
}

// What the card shows of an entry's age: the tag text and tone, and for active entries with
// a readable time the bar ({ percent, tone, label }).
export function ageView(entry, now = Date.now()) {
  const minutes = active(entry) ? ageMinutes(entry, now) : null;
  if (minutes === null) return { tag: statusLabel(entry), tone: stateTone(entry && entry.status), bar: null, minutes: null };
  const tone = ageTone(minutes, entry.status);
  const percent = Math.round(Math.min(100, (minutes / AGE_FULL_MINUTES) * 100));
  return { tag: `${minutes} د`, tone, minutes, bar: { percent, tone, label: `عدّى ${minutes} دقيقة` } };
}

// ---------------------------------------------------------------------------------------
// Money and payment

export const isPaid = (order) => lower(order && order.payment_status) === 'paid';
const method = (order) => lower(order && order.payment_method);

// The card's summary line.
export function paymentText(order) {
  if (isPaid(order)) return 'مدفوع أونلاين';
  if (method(order) === 'room_charge') return 'على الحساب';
  if (method(order) === 'online') return 'مستني الدفع';
  return 'كاش';
}

// The details sheet's bill line.
export function billPaymentText(order) {
  if (isPaid(order)) return 'مدفوع أونلاين';
  if (method(order) === 'online') return 'مستني الدفع أونلاين';
  if (method(order) === 'room_charge') return 'على الحساب';
  return 'كاش';
}

export const orderTotal = (order) => num(order && order.total_amount);

// ---------------------------------------------------------------------------------------
// Stages and kinds

export const STAGES = Object.freeze([
  ['active', 'النشطة'], ['new', 'جديد'], ['preparing', 'بيتحضّر'], ['delivering', 'في الطريق / جاهز'],
  ['done', 'اتسلّم'], ['cancelled', 'اتلغى'], ['all', 'الكل'],
]);

export function matchesStage(entry, stage) {
  const status = entry && entry.status;
  if (stage === 'all') return true;
  if (stage === 'active') return active(entry);
  if (stage === 'preparing') return status === 'preparing' || status === 'in_progress';
  return status === stage;
}

export const isFeedback = (entry) => isService(entry) && categoryOf(entry) === 'feedback';

// ---------------------------------------------------------------------------------------
// Automatic printing

// Folds one snapshot into the set of menu order ids already seen. The first snapshot only
// fills the set; after it, an order in `new` not seen before is one to print. The set
// grows on every snapshot whether automatic printing is on or off, so turning it on never
// prints what was already listed.
export function seenOrders(seen, orders, { first = false } = {}) {
  const next = new Set(seen || []);
  const fresh = [];
  for (const order of Array.isArray(orders) ? orders : []) {
    const id = trimmed(order && order.id);
    if (!id || next.has(id)) continue;
    next.add(id);
    if (!first && order.status === 'new') fresh.push(order);
  }
  return { seen: next, fresh };
}

// ---------------------------------------------------------------------------------------
// Driver link

export const DRIVER_PATH = '/hotspot/driver.php';

// The driver's page of an order, on the service's origin unless a base is given (the menu's
// public address); '' without a signature or when the result would not be http(s).
export function driverLink(order, base) {
  const sig = trimmed(order && order.driver_sig);
  const id = trimmed(order && order.id);
  if (!sig || !id) return '';
  const query = new URLSearchParams({ o: id, n: trimmed(order.nas_id), k: sig });
  return httpUrl(`${DRIVER_PATH}?${query}`, base);
}
