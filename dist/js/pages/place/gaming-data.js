// Pure data of the gaming lounge: the station kinds and the play clock. Imports nothing that
// touches the page, so Node tests read it directly.

export const STATION_TYPES = Object.freeze([
  Object.freeze({ type: 'ps5', short: 'PS5', label: 'بلايستيشن 5', image: 'img/gaming/ps5.jpg', multi: true }),
  Object.freeze({ type: 'ps4', short: 'PS4', label: 'بلايستيشن 4', image: 'img/gaming/ps4.jpg', multi: true }),
  Object.freeze({ type: 'pc', short: 'PC', label: 'كمبيوتر / سايبر', image: 'img/gaming/pc.jpg', multi: false }),
  Object.freeze({ type: 'billiard', short: 'بلياردو', label: 'بلياردو / بينج', image: 'img/gaming/billiard.jpg', multi: false }),
  Object.freeze({ type: 'vip', short: 'VIP', label: 'غرفة VIP', image: 'img/gaming/vip.svg', multi: true }),
]);

// An unknown or missing kind counts as a PS5.
export function stationMeta(type) {
  const key = String(type ?? '').trim().toLowerCase();
  return STATION_TYPES.find((t) => t.type === key) || STATION_TYPES[0];
}

// Seconds as HH:MM:SS, two digits each; hours run past 24. Anything unreadable or negative is 0.
export function formatClock(seconds) {
  const n = Number(seconds);
  const total = Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
  const two = (v) => String(v).padStart(2, '0');
  return `${two(Math.floor(total / 3600))}:${two(Math.floor((total % 3600) / 60))}:${two(total % 60)}`;
}
