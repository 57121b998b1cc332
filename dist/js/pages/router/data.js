// The router record as the pages read it: names and details, which router is the main one,
// readings that may be unknown, the network path, and the one status loader of the account.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { formatNumber, latinDigits } from '../../ui2/helpers.js?v=112';
import { equalsId, dayLabel, detail, isolate } from '../place/shared.js?v=112';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());

export function canManageRouters(manager) {
  if (!manager || typeof manager !== 'object' || manager.is_staff === true) return false;
  return manager.managername === 'admin' || manager.is_partner === true;
}

export function routerName(router) {
  return text(router?.shortname) || text(router?.nasname) || `راوتر ${text(router?.id)}`.trim();
}

// Formatting a date is the costly part of a long router list, and routers share days: each day
// is formatted once. The labels are absolute dates, so a kept one never goes stale.
const days = new Map();
function day(value) {
  let label = days.get(value);
  if (label === undefined) {
    label = dayLabel(value);
    if (days.size > 400) days.clear();
    days.set(value, label);
  }
  return label;
}

export function lastSeen(router) {
  const t = text(router?.last_seen);
  const when = t ? detail(day(t.slice(0, 10)), t.slice(11, 16)) : '';
  return when ? `آخر ظهور ${when}` : '';
}

// Plain text: the address keeps its left-to-right order inside the Arabic line.
export function routerDetails(router) {
  return detail(isolate(text(router?.nasname)), text(router?.router_os) || text(router?.router_type), lastSeen(router));
}

export function wifiNames(router) {
  const list = Array.isArray(router?.wifi_ssids) ? router.wifi_ssids : [];
  return list.map((w) => text(w?.ssid)).filter(Boolean);
}

const DECIMAL = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

// A reading the router really sent: a finite number (or its text) not below zero. Booleans,
// blanks and negative values (the agent's "no sample") are unknown.
export function knownNumber(value) {
  if (typeof value === 'number') return Number.isFinite(value) && value >= 0;
  if (typeof value !== 'string') return false;
  const t = latinDigits(value).trim();
  return DECIMAL.test(t) && Number.isFinite(Number(t));
}

export function readingValue(value) {
  if (!knownNumber(value)) return null;
  return typeof value === 'number' ? value : Number(latinDigits(value).trim());
}

export function reading(value, unit = '') {
  return knownNumber(value) ? `${formatNumber(readingValue(value))}${unit}` : '—';
}

// The main router: the chosen one, else the first that answers, else the first.
export function mainRouter(routers, selectedId) {
  const list = (Array.isArray(routers) ? routers : []).filter((r) => r && typeof r === 'object');
  return list.find((r) => equalsId(r.id, selectedId)) || list.find((r) => r.is_online === true) || list[0] || null;
}

// 'online', 'offline' or 'unknown' (the service did not say); 'none' without a router.
export function routerState(router) {
  if (!router) return 'none';
  if (router.is_online === true) return 'online';
  if (router.is_online === false) return 'offline';
  return 'unknown';
}

export function routerTag(router) {
  const s = routerState(router);
  if (s === 'online') return { label: 'متصل', tone: 'ok' };
  if (s === 'offline') return { label: 'مفصول', tone: 'bad' };
  return { label: 'الحالة مش معروفة', tone: 'warn' };
}

// The four nodes of the path internet → router → login page → customers. `count` is the
// number of connected devices, or null when the service did not send it.
export function pathNodes(router, count) {
  const s = routerState(router);
  const known = knownNumber(count);
  const n = known ? readingValue(count) : 0;
  return [
    {
      label: 'الإنترنت',
      icon: 'globe',
      detail: s === 'none' ? 'مستني الربط' : s === 'offline' ? 'راوتر مفصول' : 'شبكة المكان',
      status: s === 'online' ? 'normal' : 'idle',
      cut: s === 'offline',
    },
    {
      label: 'الراوتر',
      icon: 'router',
      detail: { online: 'متصل', offline: 'مفصول', unknown: 'الحالة مش معروفة', none: 'لسه ما اتربطش' }[s],
      status: s === 'online' ? 'normal' : s === 'offline' ? 'bad' : 'idle',
      cut: false,
      action: s === 'none' ? 'setup-link' : 'router-info',
    },
    { label: 'صفحة الدخول', icon: 'login', detail: 'شوف صفحة الواي فاي', status: 'idle', cut: false, action: 'router-portal' },
    {
      label: 'العملاء',
      icon: 'users',
      detail: known ? `${formatNumber(n)} متصل` : '',
      status: known && n > 0 ? 'normal' : 'idle',
      cut: false,
      action: 'router-devices',
    },
  ];
}

// Loads the account's routers. An answer that arrives after an abort or after the session
// changed belongs to nobody and is dropped. `onlineCount` comes from the answer itself (null
// when it has none): the boot copy in `state.stats` turns a missing count into 0.
export async function getRouterStatus(signal) {
  const token = state.token;
  const answer = await api('/me', { signal });
  if ((signal && signal.aborted) || state.token !== token) {
    const err = new Error('dropped');
    err.name = 'AbortError';
    throw err;
  }
  const routers = Array.isArray(answer.routers) ? answer.routers : [];
  state.routers = routers;
  if (typeof window !== 'undefined' && typeof window.dispatchEvent === 'function') {
    window.dispatchEvent(new CustomEvent('zl:routers-updated', { detail: { routers } }));
  }
  const raw = answer.stats && typeof answer.stats === 'object' ? answer.stats.online_count : undefined;
  return { routers, onlineCount: knownNumber(raw) ? readingValue(raw) : null };
}

export const commands = Object.freeze({
  restart_hotspot: {
    title: 'شغّل صفحة الدخول من جديد',
    detail: 'لو الصفحة مش بتفتح عند العملاء',
    confirm: { title: 'تشغّل صفحة الدخول من جديد؟', message: 'الأمر هيتبعت للراوتر عشان يشغّل صفحة الدخول من جديد.', confirmLabel: 'كمّل', danger: false },
  },
  restart_wifi: {
    title: 'ريستارت للواي فاي',
    detail: 'الأجهزة هتفصل شوية وترجع تتصل',
    confirm: { title: 'تعمل ريستارت للواي فاي؟', message: 'العملاء هيفصلوا شوية لحد ما الشبكة ترجع.', confirmLabel: 'كمّل', danger: false },
  },
  reboot: {
    title: 'ريستارت للراوتر',
    detail: 'استخدمه لو الراوتر معلّق',
    confirm: { title: 'تعمل ريستارت للراوتر؟', message: 'النت هيفصل عند كل العملاء لحد ما الراوتر يرجع.', confirmLabel: 'إعادة التشغيل', danger: true },
  },
  self_update: { title: 'حدّث برنامج الراوتر', detail: 'ابعت أمر تحديث البرنامج المسؤول عن التحكم', confirm: null },
});
