// The public card balance lookup: no token, one card by its code.
import { httpError } from '../lib/http.js';

// Customers type codes with spaces and hyphens the way they are printed.
export function cleanCode(value) {
  return String(value ?? '').replace(/[\s-]+/g, '');
}

// Shown as the venue's own clock (Cairo), the way a printed ticket reads.
const CAIRO = new Intl.DateTimeFormat('en-CA', {
  timeZone: 'Africa/Cairo', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23',
});

function cairoTime(ms) {
  const p = Object.fromEntries(CAIRO.formatToParts(new Date(ms)).map((x) => [x.type, x.value]));
  return `${p.year}-${p.month}-${p.day} ${p.hour}:${p.minute}`;
}

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

function findCard(store, code) {
  const cards = store.cards instanceof Map ? [...store.cards.values()] : Array.isArray(store.cards) ? store.cards : [];
  return cards.find((c) => c && typeof c.code === 'string' && cleanCode(c.code) === code) || null;
}

// Figures are worked out from the record at the service's clock; a field the
// record holds as anything but a number is answered as stored.
export function cardStatus(card, now) {
  const timed = isNum(card.expires_at);
  const ran = timed && card.expires_at <= now;
  const status = card.status === 'active' && ran ? 'expired' : card.status;
  const total = card.total_mb;
  const used = card.used_mb;
  let remaining = card.remaining_mb;
  if (isNum(total) && isNum(used)) remaining = total > 0 ? Math.max(0, total - used) : 0;
  let seconds = card.remaining_time_sec ?? 0;
  if (timed) seconds = ran ? 0 : Math.floor((card.expires_at - now) / 1000);
  return {
    found: true,
    status,
    is_online: typeof card.online === 'boolean' ? card.online && status === 'active' : card.online,
    srvname: card.srvname,
    total_mb: total,
    remaining_mb: remaining,
    used_mb: used,
    remaining_time_sec: seconds,
    expires_at: timed ? cairoTime(card.expires_at) : card.expires_at || null,
    device_label: card.device_label || null,
    device_mac: card.device_mac || null,
    device_type: card.device_type || null,
  };
}

export function register(app) {
  app.get(
    '/api/v1/public/card-status',
    ({ query, store, now }) => {
      const code = cleanCode(query.code);
      if (code.length < 3 || code.length > 64) throw httpError(400, 'اكتب كود كارت صحيحاً', 'BAD_CODE');
      const card = findCard(store, code);
      if (!card) return { found: false };
      return cardStatus(card, now());
    },
    { auth: false },
  );
}
