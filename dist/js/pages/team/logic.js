// The team page's rules without the DOM: role labels, the form checks, the account row's
// detail line, the figures, the report's ranking label and the recent-shifts list. Node
// tests import this module directly.
import { formatDate, formatMoney, formatNumber, toDate } from '../../ui2/helpers.js?v=112';
import { number } from '../place/shared.js?v=112';

export const SUBS = ['staff', 'report'];
export const PERIODS = [[7, 'آخر 7 أيام'], [30, 'آخر 30 يوم'], [90, 'آخر 90 يوم']];
export const DEFAULT_DAYS = 30;
export const RECENT_LIMIT = 12;
export const OWNER_SELLER = 'صاحب المكان';
export const SHORT_PASSWORD = 'كلمة المرور 6 أحرف على الأقل';
export const SHORT_NAME = 'اكتب الاسم (حرفين على الأقل)';
export const SHORT_USERNAME = 'اسم الدخول 3 حروف على الأقل';

export const ROLES = Object.freeze([
  { value: 'cashier', label: 'كاشير', detail: 'إصدار كروت + تقفيل وردية', icon: 'ticket' },
  { value: 'reception', label: 'رسبشن فندق', detail: 'كروت + غرف + نزلاء', icon: 'bed' },
  { value: 'kitchen', label: 'مطبخ وروم سيرفس', detail: 'استقبال الطلبات وتحديثها', icon: 'bag' },
  { value: 'housekeeping', label: 'إشراف وصيانة', detail: 'حالة الغرف وطلبات الضيوف', icon: 'door' },
]);

export const PERMISSION_COLUMNS = ['كاشير', 'رسبشن', 'مطبخ', 'إشراف'];
export const PERMISSIONS = Object.freeze([
  ['إصدار الكروت', 'بيع وتوليد كروت الواي فاي', [true, true, false, false]],
  ['تقفيل الوردية', 'إغلاق العهدة ومتابعة المبيعات', [true, true, false, false]],
  ['الغرف والنزلاء', 'تسكين ومغادرة وطلبات الغرف', [false, true, false, true]],
  ['الطلبات والمنيو', 'تحضير وتسليم الطلبات', [true, true, true, false]],
  ['المالية والإعدادات', 'الرصيد والراوتر والإعدادات', [false, false, false, false]],
]);

const text = (v) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

export function teamSub(value) {
  return SUBS.includes(value) ? value : 'staff';
}

export function periodDays(value) {
  const n = Number(value);
  return PERIODS.some(([d]) => d === n) ? n : DEFAULT_DAYS;
}

// A role the app does not know yet is listed as a cashier, the least a staff login can do.
export function roleOf(value) {
  return ROLES.find((r) => r.value === value) || ROLES[0];
}

export function roleLabel(value) {
  return roleOf(value).label;
}

// The add form's checks. The password is checked as typed: what is sent is what was typed.
export function staffErrors(values = {}) {
  const errors = {};
  if (text(values.display_name).trim().length < 2) errors.display_name = SHORT_NAME;
  if (text(values.username).trim().length < 3) errors.username = SHORT_USERNAME;
  if (text(values.password).length < 6) errors.password = SHORT_PASSWORD;
  return Object.keys(errors).length ? errors : null;
}

export function staffBody(values = {}) {
  const role = text(values.role);
  return {
    display_name: text(values.display_name).trim(),
    username: text(values.username).trim(),
    password: text(values.password),
    role: ROLES.some((r) => r.value === role) ? role : 'cashier',
  };
}

// A changed password is sent trimmed, so it is checked trimmed.
export function newPassword(value) {
  return text(value).trim();
}

export function newPasswordError(value) {
  return newPassword(value).length < 6 ? SHORT_PASSWORD : '';
}

export function staffName(item) {
  return text(item?.display_name).trim() || text(item?.username);
}

export function loginTime(value) {
  if (value === null || value === undefined || value === '') return '';
  const d = toDate(value);
  if (!d) return text(value);
  return formatDate(d, { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });
}

export function staffDetail(item = {}) {
  const parts = [];
  const username = text(item.username);
  if (username) parts.push(`@${username}`);
  parts.push(roleLabel(item.role));
  parts.push(`اليوم: ${formatMoney(number(item.today_sales))} (${formatNumber(number(item.today_cards))} كارت)`);
  parts.push(`30 يوم: ${formatMoney(number(item.month_sales))}`);
  const login = loginTime(item.last_login_at);
  if (login) parts.push(`آخر دخول ${login}`);
  return parts.join(' · ');
}

export function isActive(item) {
  return item?.is_active !== false;
}

export function staffFigures(items) {
  const list = Array.isArray(items) ? items : [];
  const active = list.filter(isActive).length;
  const today = list.reduce((sum, it) => sum + number(it?.today_sales), 0);
  return [
    { label: 'إجمالي الفريق', value: formatNumber(list.length), detail: `${formatNumber(active)} حساب شغال` },
    { label: 'مبيعات الفريق اليوم', value: formatMoney(today), detail: 'من حسابات الكاشير' },
  ];
}

export function reportFigures(report, days) {
  const items = Array.isArray(report?.items) ? report.items : [];
  const shifts = Array.isArray(report?.recent_shifts) ? report.recent_shifts : [];
  const total = items.reduce((sum, it) => sum + number(it?.total_sales), 0);
  const cards = items.reduce((sum, it) => sum + number(it?.cards_count), 0);
  return [
    { label: `مبيعات الفترة (${formatNumber(days)} يوم)`, value: formatMoney(total), detail: `${formatNumber(cards)} كارت` },
    { label: 'عدد الموظفين النشطين', value: formatNumber(items.length), detail: `${formatNumber(shifts.length)} وردية مقفولة` },
  ];
}

export function reportLabel(item = {}) {
  const name = text(item.name).trim() || text(item.username) || OWNER_SELLER;
  const username = text(item.username);
  return `${name}${username ? ` (@${username})` : ''} · ${formatNumber(number(item.shifts_count))} وردية`;
}

export function reportRanking(items) {
  return (Array.isArray(items) ? items : []).filter((it) => it && typeof it === 'object').map((it) => ({
    label: reportLabel(it),
    value: number(it.total_sales),
    display: `${formatMoney(number(it.total_sales))} (${formatNumber(number(it.cards_count))} كارت)`,
  }));
}

export function recentShifts(list) {
  return (Array.isArray(list) ? list : []).filter((s) => s && typeof s === 'object').slice(0, RECENT_LIMIT).map((s) => {
    const closed = loginTime(s.closed_at);
    return {
      title: text(s.staff_name).trim() || OWNER_SELLER,
      detail: [closed, text(s.note).trim()].filter(Boolean).join(' · '),
      tag: `${formatMoney(number(s.total_amount))} (${formatNumber(number(s.cards_count))})`,
    };
  });
}
