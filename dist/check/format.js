// Wording of the card balance page, kept apart from the page script so the
// figures can be checked without a browser. Every answer field may be missing,
// a string or plain wrong: each helper turns it into a number or text first.

export const MB_PER_GB = 1024;

export function toNumber(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

export function toText(value) {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** 1024 MB and more as GB with two decimals, less as whole MB. */
export function formatData(mb) {
  const n = toNumber(mb);
  if (n >= MB_PER_GB) return `${(n / MB_PER_GB).toFixed(2)} GB`;
  return `${Math.round(n)} MB`;
}

/** Remaining time in days and hours, hours and minutes, or minutes; negative counts as 0. */
export function formatRemaining(seconds) {
  const s = Math.max(0, toNumber(seconds));
  if (s === 0) return 'منتهي';
  if (s < 60) return 'أقل من دقيقة';
  const d = Math.floor(s / 86400);
  const h = Math.floor((s % 86400) / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (d > 0) return h > 0 ? `${d} يوم ${h} ساعة` : `${d} يوم`;
  if (h > 0) return m > 0 ? `${h} ساعة ${m} د` : `${h} ساعة`;
  return `${m} دقيقة`;
}

/** Badge text and whether it reads as good news. */
export function statusBadge(card) {
  switch (card.status) {
    case 'revoked': return { text: 'كارت موقوف / ملغي ✕', positive: false };
    case 'unused': return { text: 'جديد لم يُستخدم ✓', positive: true };
    case 'active': return { text: card.is_online ? 'متصل الآن ✓' : 'يعمل وساري ✓', positive: true };
    default: return { text: 'منتهي الصلاحية ✕', positive: false };
  }
}

/** Share of data left, as a whole percentage within 0–100; null when the card has no data limit. */
export function dataPercent(card) {
  const total = toNumber(card.total_mb);
  if (!(total > 0)) return null;
  const pct = Math.round((toNumber(card.remaining_mb) / total) * 100);
  return Math.min(100, Math.max(0, pct));
}

/** Everything the result box shows, as plain strings: the page only ever puts them in as text. */
export function describeCard(card) {
  const total = toNumber(card.total_mb);
  const limited = total > 0;
  const seconds = toNumber(card.remaining_time_sec);
  let time;
  if (seconds > 0) time = formatRemaining(seconds);
  else if (card.status === 'expired') time = 'منتهي';
  else if (card.status === 'unused') time = 'حسب الباقة';
  else time = 'غير محدود';

  const expires = toText(card.expires_at);
  // Figures with Latin units and dates read left to right inside the Arabic line.
  const cells = [
    { label: 'الرصيد المتبقي', value: limited ? `${formatData(card.remaining_mb)} / ${formatData(total)}` : 'غير محدود', ltr: limited },
    { label: 'المستخدم', value: formatData(card.used_mb), ltr: true },
    { label: 'الوقت المتبقي', value: time, ltr: false },
    { label: 'ينتهي في', value: expires || 'عند الاستخدام', ltr: Boolean(expires) },
  ];

  const mac = toText(card.device_mac);
  const deviceLabel = toText(card.device_label) || (mac ? 'جهاز متصل' : '');
  const device = deviceLabel
    ? { label: 'الجهاز المتصل بالكارت', icon: card.device_type === 'desktop' ? '💻' : '📱', name: deviceLabel, mac }
    : null;

  return {
    packageName: toText(card.srvname) || 'باقة واي فاي',
    badge: statusBadge(card),
    percent: dataPercent(card),
    cells,
    device,
  };
}
