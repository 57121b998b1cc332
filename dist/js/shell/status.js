// Small pure rules of the shell's counters and live status line.
import { roundHalfUp } from '../ui2/helpers.js?v=112';

// `routers` as in state.routers; `account` the /me record.
export function routerStatusSummary(routers, isStaff, account) {
  const me = account || {};
  if (isStaff) {
    const name = String(me.staff_name || '').trim() || String(me.staff_username || '').trim();
    return { status: 'on', label: `كاشير: ${name}` };
  }
  const list = Array.isArray(routers) ? routers : [];
  if (!list.length) return { status: 'none', label: 'الراوتر مش مربوط' };
  if (list.some((r) => r && r.is_online === true)) return { status: 'on', label: 'الشبكة شغالة' };
  return { status: 'off', label: 'الراوتر مفصول' };
}

export const ONLINE_LIST_CAP = 100;

// The service lists at most 100 sessions. Its `total` is the true count when
// it sends one; without it a full list means "at least this many", so a
// larger count already known (from /me) is kept instead of dropping to 100.
export function onlineCount(answer, knownCount) {
  const sessions = Array.isArray(answer && answer.sessions) ? answer.sessions : [];
  const total = Number(answer && answer.total);
  if (answer && answer.total !== undefined && answer.total !== null && Number.isFinite(total) && total >= sessions.length) {
    return Math.floor(total);
  }
  if (sessions.length >= ONLINE_LIST_CAP) {
    const known = Math.floor(Number(knownCount));
    return Number.isFinite(known) && known > sessions.length ? known : sessions.length;
  }
  return sessions.length;
}

const latin = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });
const egyptian = new Intl.NumberFormat('ar-EG', { maximumFractionDigits: 0 });

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

// Text for the counter elements a page marks with data-* attributes.
export function statTexts(stats) {
  const s = stats || {};
  return {
    sales: latin.format(roundHalfUp(num(s.sales_today), 2)),
    m2Sales: `${egyptian.format(roundHalfUp(num(s.sales_today), 0))} ج`,
    cards: latin.format(num(s.cards_today)),
    online: latin.format(num(s.online_count)),
  };
}
