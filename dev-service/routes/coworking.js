// The coworking floor: spaces, sessions billed by quarter hours, extras and faster Wi-Fi,
// check-out, members with hour packages or monthly plans, bookings and the report.
//
// Session starts are kept as instants (ms) and `elapsed_sec` is read on the service clock,
// so midnight and the clock changes do not move a bill. The time charge is counted here in
// its own integer code: quarter-piastres, the daily cap on the whole charge once, the
// discount clamped to 0–100 %, one half-up rounding to the piastre.
import { httpError } from '../lib/http.js';
import { ownerOf } from '../lib/accounts.js';
import { wallClock } from '../seed/20-shell.js';
import { DEFAULT_TIME_ZONE, zoneDate } from './today.js';

const KINDS = new Set(['shared', 'private', 'meeting']);
const METHODS = new Set(['cash', 'online', 'membership']);
const NO_SPACE = 'المساحة دي مش موجودة';
const NO_SESSION = 'الجلسة دي مش شغالة';

const text = (v, max = 120) => (typeof v === 'string' ? v.trim().slice(0, max) : '');
const num = (v, fallback = 0) => {
  const n = Number(typeof v === 'string' ? v.trim() : v);
  return Number.isFinite(n) ? n : fallback;
};
const piastres = (v) => Math.round(num(v) * 100);
const pounds = (p) => p / 100;

function zoneOf(owner) {
  try {
    const z = owner?.timezone || DEFAULT_TIME_ZONE;
    new Intl.DateTimeFormat('en-CA', { timeZone: z });
    return z;
  } catch {
    return DEFAULT_TIME_ZONE;
  }
}

// Time charge in piastres for `sec` seconds at the session's copied prices.
export function billTime(session, sec) {
  if (sec <= 0 || num(session.membership_id) > 0) return 0;
  const rate = Math.max(0, piastres(session.hourly_rate));
  const first = Math.max(0, piastres(session.first_hour_rate));
  const cap = Math.max(0, piastres(session.daily_cap));
  let qp;
  if (first > 0) qp = 4 * first + Math.ceil(Math.max(0, sec - 3600) / 900) * rate;
  else qp = Math.ceil(Math.max(sec, 900) / 900) * rate;
  if (cap > 0 && qp > 4 * cap) qp = 4 * cap;
  const off = Math.min(10000, Math.max(0, Math.round(num(session.discount_pct) * 100)));
  const n = qp * (10000 - off);
  const d = 40000;
  return Math.floor((2 * n + d) / (2 * d));
}

function ensure(store) {
  store.cowork ||= { spaces: [], members: [], bookings: [], closed: [], seq: { space: 100, session: 1000, member: 100, booking: 100 } };
  return store.cowork;
}

const own = (list, owner) => list.filter((x) => x.owner_id === owner.id && !x.deleted);

function spaceOf(store, owner, id) {
  const space = own(ensure(store).spaces, owner).find((s) => String(s.id) === String(id));
  if (!space) throw httpError(404, NO_SPACE, 'NOT_FOUND');
  return space;
}

function sessionOf(store, owner, id) {
  const space = own(ensure(store).spaces, owner).find((s) => s.active_session && String(s.active_session.id) === String(id));
  if (!space) throw httpError(404, NO_SESSION, 'NOT_FOUND');
  return space;
}

const elapsedOf = (session, t) => Math.max(0, Math.floor((t - session.started_ms) / 1000));

function sessionView(session, t, zone) {
  const { started_ms: startedMs, ...rest } = session;
  return { ...rest, started_at: wallClock(startedMs, zone), elapsed_sec: elapsedOf(session, t), extras: session.extras.map((x) => ({ ...x })) };
}

function spaceView(space, t, zone) {
  const { owner_id: ownerId, deleted, active_session: session, ...rest } = space;
  return { ...rest, active_session: session ? sessionView(session, t, zone) : null };
}

function spaceFields(body) {
  const name = text(body.name, 80);
  if (!name) throw httpError(400, 'اكتب اسم المساحة', 'BAD_NAME');
  const type = KINDS.has(body.space_type) ? body.space_type : 'shared';
  const money = (key, fallback) => {
    const v = num(body[key], fallback);
    if (v < 0) throw httpError(400, 'السعر مينفعش يكون بالسالب', 'BAD_PRICE');
    return v;
  };
  const boost = money('vip_boost_price', 20);
  return {
    name, space_type: type, capacity: Math.max(1, Math.floor(num(body.capacity, 1))), first_hour_rate: money('first_hour_rate', 0), hourly_rate: money('hourly_rate', 30),
    daily_cap: money('daily_cap', 0), srvid: Math.max(0, Math.floor(num(body.srvid))), vip_srvid: Math.max(0, Math.floor(num(body.vip_srvid))),
    vip_boost_price: boost > 0 ? boost : 20, max_devices: Math.max(1, Math.floor(num(body.max_devices, 2))), amenities: text(body.amenities, 300),
  };
}

const code = (store) => {
  const c = ensure(store);
  c.codeSeq = (c.codeSeq || 4100) + 7;
  return `ZW${c.codeSeq}`;
};

export function register(app) {
  app.get('/api/v1/coworking/overview', ({ account, store, now }) => {
    const owner = ownerOf(store, account);
    const t = now();
    const zone = zoneOf(owner);
    const c = ensure(store);
    const spaces = own(c.spaces, owner);
    const today = zoneDate(t, zone);
    const closedToday = c.closed.filter((x) => x.owner_id === owner.id && zoneDate(x.at, zone) === today);
    const members = c.members.filter((m) => m.owner_id === owner.id);
    const bookings = c.bookings.filter((b) => b.owner_id === owner.id);
    const nas = owner.cowork_nas_id === undefined ? 7 : owner.cowork_nas_id;
    return {
      nas_id: nas,
      kpis: {
        occupied: spaces.filter((s) => s.active_session).length, total_spaces: spaces.length,
        today_revenue: pounds(closedToday.reduce((a, x) => a + x.total_p, 0)), active_members: members.filter((m) => m.status === 'active').length,
        today_bookings: bookings.filter((b) => b.booking_date === today && b.status !== 'cancelled').length,
      },
      booking_url: `https://book.zellamo.test/w/${owner.id}`,
      services: nas ? [{ srvid: 3, srvname: 'باقة 10 ميجا' }, { srvid: 4, srvname: 'باقة 30 ميجا' }] : [],
      spaces: spaces.map((s) => spaceView(s, t, zone)),
      memberships: members.map(({ owner_id: o, ...m }) => ({ ...m })),
      bookings: bookings.map(({ owner_id: o, ...b }) => ({ ...b })),
    };
  });

  app.post('/api/v1/coworking/spaces', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const c = ensure(store);
    const space = { id: ++c.seq.space, owner_id: owner.id, ...spaceFields(body), qr_url: '', active_session: null };
    space.qr_url = `https://book.zellamo.test/s/${space.id}`;
    c.spaces.push(space);
    return { id: space.id };
  });

  app.put('/api/v1/coworking/spaces/:id', ({ account, store, params, body }) => {
    const space = spaceOf(store, ownerOf(store, account), params.id);
    Object.assign(space, spaceFields(body));
    return { id: space.id };
  });

  app.delete('/api/v1/coworking/spaces/:id', ({ account, store, params }) => {
    const space = spaceOf(store, ownerOf(store, account), params.id);
    if (space.active_session) throw httpError(409, 'المساحة فيها جلسة شغالة', 'SPACE_BUSY');
    space.deleted = true;
    return { deleted: true };
  });

  app.post('/api/v1/coworking/sessions/check-in', ({ account, store, body, now }) => {
    const owner = ownerOf(store, account);
    const space = spaceOf(store, owner, body.space_id);
    if (space.active_session) throw httpError(409, 'المساحة فيها جلسة شغالة', 'SPACE_BUSY');
    const guest = text(body.guest_name, 80);
    if (!guest) throw httpError(400, 'اكتب اسم العميل', 'BAD_NAME');
    const c = ensure(store);
    const memberId = Math.max(0, Math.floor(num(body.membership_id)));
    let member = null;
    if (memberId > 0) {
      member = c.members.find((m) => m.owner_id === owner.id && m.id === memberId);
      if (!member || member.status !== 'active') throw httpError(400, 'الاشتراك ده مش شغّال', 'BAD_MEMBER');
    }
    const wifi = member?.wifi_code || code(store);
    space.active_session = {
      id: ++c.seq.session, guest_name: guest, guest_phone: text(body.guest_phone, 20), started_ms: now(), membership_id: memberId,
      discount_pct: Math.min(100, Math.max(0, num(body.discount_pct))), first_hour_rate: space.first_hour_rate, hourly_rate: space.hourly_rate,
      daily_cap: space.daily_cap, extras_amount: 0, extras: [], wifi_code: wifi, checkout_requested: false, vip_upgraded: false,
    };
    return { session_id: space.active_session.id, wifi_code: wifi };
  });

  app.post('/api/v1/coworking/sessions/:id/extra', ({ account, store, params, body }) => {
    const space = sessionOf(store, ownerOf(store, account), params.id);
    const name = text(body.name, 80);
    if (!name) throw httpError(400, 'اكتب اسم الإضافة', 'BAD_NAME');
    const price = num(body.price, NaN);
    if (!Number.isFinite(price) || price < 0) throw httpError(400, 'السعر مينفعش يكون بالسالب', 'BAD_PRICE');
    const qty = Math.max(1, Math.floor(num(body.qty, 1)));
    const s = space.active_session;
    s.extras.push({ qty, name, price });
    s.extras_amount = pounds(piastres(s.extras_amount) + qty * piastres(price));
    return { extras_amount: s.extras_amount };
  });

  app.post('/api/v1/coworking/sessions/:id/boost', ({ account, store, params }) => {
    const space = sessionOf(store, ownerOf(store, account), params.id);
    const s = space.active_session;
    if (!space.vip_srvid) throw httpError(400, 'المساحة دي مفيهاش سرعة أعلى', 'NO_BOOST');
    if (s.vip_upgraded) throw httpError(409, 'السرعة الأعلى شغالة بالفعل', 'ALREADY');
    s.vip_upgraded = true;
    s.extras_amount = pounds(piastres(s.extras_amount) + piastres(space.vip_boost_price || 20));
    return { extras_amount: s.extras_amount };
  });

  // What the guest's QR page sends when asking for the bill.
  app.post('/api/v1/coworking/sessions/:id/request-checkout', ({ account, store, params }) => {
    sessionOf(store, ownerOf(store, account), params.id).active_session.checkout_requested = true;
    return { ok: true };
  });

  app.post('/api/v1/coworking/sessions/:id/check-out', ({ account, store, params, body, now }) => {
    const owner = ownerOf(store, account);
    const space = sessionOf(store, owner, params.id);
    const s = space.active_session;
    const method = METHODS.has(body.payment_method) ? body.payment_method : 'cash';
    const c = ensure(store);
    const member = s.membership_id > 0 ? c.members.find((m) => m.owner_id === owner.id && m.id === s.membership_id) : null;
    if (method === 'membership' && !member) throw httpError(400, 'الجلسة دي مش على اشتراك', 'NO_MEMBER');
    const t = now();
    const sec = elapsedOf(s, t);
    const timeP = billTime(s, sec);
    const totalP = timeP + piastres(s.extras_amount);
    const usedHours = Math.round((sec / 3600) * 100) / 100;
    if (member && member.plan_type === 'hours') member.remaining_hours = Math.max(0, Math.round((num(member.remaining_hours) - usedHours) * 100) / 100);
    c.closed.push({ owner_id: owner.id, session_id: s.id, space_name: space.name, at: t, sec, time_p: timeP, total_p: totalP, method });
    space.active_session = null;
    return { total_amount: pounds(totalP), time_amount: pounds(timeP), used_hours: usedHours };
  });

  app.post('/api/v1/coworking/memberships', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const name = text(body.member_name, 80);
    if (!name) throw httpError(400, 'اكتب اسم المشترك', 'BAD_NAME');
    const phone = text(body.member_phone, 20);
    if (phone.replace(/\D/g, '').length < 10) throw httpError(400, 'اكتب رقم موبايل صحيح', 'BAD_PHONE');
    const c = ensure(store);
    const plan = body.plan_type === 'monthly' ? 'monthly' : 'hours';
    const hours = Math.max(0, num(body.total_hours, 50));
    const m = {
      id: ++c.seq.member, owner_id: owner.id, member_name: name, member_phone: phone, plan_type: plan, plan_name: text(body.plan_name, 80),
      status: 'active', remaining_hours: hours, total_hours: hours, expires_at: text(body.expires_at, 10), wifi_code: code(store), price_paid: Math.max(0, num(body.price_paid)),
    };
    c.members.push(m);
    return { id: m.id, wifi_code: m.wifi_code };
  });

  app.post('/api/v1/coworking/memberships/:id/renew', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const m = ensure(store).members.find((x) => x.owner_id === owner.id && String(x.id) === String(params.id));
    if (!m) throw httpError(404, 'المشترك ده مش موجود', 'NOT_FOUND');
    const add = Math.max(0, num(body.add_hours));
    m.remaining_hours = num(m.remaining_hours) + add;
    m.total_hours = num(m.total_hours) + add;
    m.price_paid = num(m.price_paid) + Math.max(0, num(body.price_paid));
    if (text(body.expires_at, 10)) m.expires_at = text(body.expires_at, 10);
    m.status = 'active';
    return { remaining_hours: m.remaining_hours };
  });

  app.post('/api/v1/coworking/bookings', ({ account, store, body }) => {
    const owner = ownerOf(store, account);
    const space = spaceOf(store, owner, body.space_id);
    const name = text(body.customer_name, 80);
    if (!name) throw httpError(400, 'اكتب اسم العميل', 'BAD_NAME');
    const hhmm = (v) => (/^\d{2}:\d{2}$/.test(String(v)) ? String(v) : '');
    const start = hhmm(body.start_time);
    const end = hhmm(body.end_time);
    if (!start || !end || end <= start) throw httpError(400, 'وقت النهاية لازم يكون بعد البداية', 'BAD_TIME');
    const date = /^\d{4}-\d{2}-\d{2}$/.test(String(body.booking_date)) ? String(body.booking_date) : '';
    if (!date) throw httpError(400, 'اختار اليوم', 'BAD_DATE');
    const c = ensure(store);
    const mins = (v) => Number(v.slice(0, 2)) * 60 + Number(v.slice(3));
    const b = {
      id: ++c.seq.booking, owner_id: owner.id, space_id: space.id, space_name: space.name, customer_name: name, customer_phone: text(body.customer_phone, 20),
      booking_date: date, start_time: start, end_time: end, status: 'confirmed', estimated_amount: pounds(Math.round(((mins(end) - mins(start)) * piastres(space.hourly_rate)) / 60)),
      payment_status: 'unpaid', note: text(body.note, 300),
    };
    c.bookings.push(b);
    return { id: b.id };
  });

  app.put('/api/v1/coworking/bookings/:id', ({ account, store, params, body }) => {
    const owner = ownerOf(store, account);
    const b = ensure(store).bookings.find((x) => x.owner_id === owner.id && String(x.id) === String(params.id));
    if (!b) throw httpError(404, 'الحجز ده مش موجود', 'NOT_FOUND');
    if (body.status !== 'checked_in' && body.status !== 'cancelled') throw httpError(400, 'الحالة دي مش مسموحة', 'BAD_STATUS');
    if (b.status !== 'pending' && b.status !== 'confirmed') throw httpError(409, 'الحجز ده اتقفل بالفعل', 'CLOSED');
    b.status = body.status;
    return { status: b.status };
  });

  app.get('/api/v1/coworking/analytics', ({ account, store, query, now }) => {
    const owner = ownerOf(store, account);
    const zone = zoneOf(owner);
    const days = [7, 30, 90].includes(Number(query?.days)) ? Number(query.days) : 30;
    const t = now();
    const from = t - days * 86_400_000;
    const c = ensure(store);
    const closed = c.closed.filter((x) => x.owner_id === owner.id && x.at >= from);
    const byDay = new Map();
    const bySpace = new Map();
    for (const x of closed) {
      const day = zoneDate(x.at, zone);
      const d = byDay.get(day) || { day, sessions: 0, p: 0 };
      d.sessions += 1;
      d.p += x.total_p;
      byDay.set(day, d);
      const s = bySpace.get(x.space_name) || { name: x.space_name, sessions: 0, p: 0 };
      s.sessions += 1;
      s.p += x.total_p;
      bySpace.set(x.space_name, s);
    }
    const sessionsP = closed.reduce((a, x) => a + x.total_p, 0);
    const members = c.members.filter((m) => m.owner_id === owner.id);
    const membersP = members.reduce((a, m) => a + piastres(m.price_paid), 0);
    const bookings = c.bookings.filter((b) => b.owner_id === owner.id);
    const sec = closed.reduce((a, x) => a + x.sec, 0);
    return {
      days,
      summary: {
        total_revenue: pounds(sessionsP + membersP), sessions_count: closed.length, avg_session_hours: closed.length ? Math.round((sec / 3600 / closed.length) * 10) / 10 : 0,
        bookings_count: bookings.length, paid_online_bookings: bookings.filter((b) => b.payment_status === 'paid').length, sessions_revenue: pounds(sessionsP), memberships_revenue: pounds(membersP),
      },
      daily: [...byDay.values()].map((d) => ({ day: d.day, sessions: d.sessions, revenue: pounds(d.p) })),
      top_spaces: [...bySpace.values()].sort((a, b) => b.p - a.p).slice(0, 5).map((s) => ({ name: s.name, sessions: s.sessions, revenue: pounds(s.p) })),
    };
  });
}
