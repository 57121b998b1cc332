// Pure data of the gaming lounge: the station kinds, the play clock, the bill in whole piastres,
// the timed-session alerts and the printed receipt. Imports nothing that touches the page at
// import, so Node tests read it directly.
//
// Money stays in integer piastres from the moment it is read until it is shown or sent
// (`p / 100`): a bill added up in binary floats drifts by a piastre, and a drift on the wrong
// side of a rounding step moves the bill by five pounds.
import { escapeHTML, latinDigits, formatNumber } from '../../ui2/helpers.js?v=112';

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

export const PAYMENT_METHODS = Object.freeze([
  Object.freeze({ value: 'cash', label: 'كاش' }),
  Object.freeze({ value: 'instapay', label: 'إنستاباي' }),
  Object.freeze({ value: 'wallet', label: 'فودافون كاش / محفظة' }),
  Object.freeze({ value: 'card', label: 'فيزا' }),
  Object.freeze({ value: 'tab', label: 'آجل (دفتر)' }),
]);

export function paymentLabel(method) {
  return (PAYMENT_METHODS.find((m) => m.value === method) || PAYMENT_METHODS[0]).label;
}

export function modeLabel(mode) {
  return mode === 'multi' ? 'مالتي' : 'سنجل';
}

// ---------------------------------------------------------------------------------------
// Reading amounts

const DECIMAL = /^([+-])?(\d*)(?:\.(\d*))?(?:e([+-]?\d+))?$/i;

// An amount in whole piastres, read as the decimal it prints as (a JSON 1.005 is 1005/1000
// pounds, not the binary float below it) and rounded half up: 1.005 → 101. Arabic-Indic
// digits, the Arabic decimal mark and exponent forms are read; anything else is 0.
// The console reads the same few prices every second for every station: numbers already read
// are kept (a bounded set; the service sends a few hundred distinct amounts at most).
const readNumbers = new Map();

export function toPiastres(value) {
  if (typeof value === 'bigint') return Number(value) * 100;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return 0;
    let p = readNumbers.get(value);
    if (p === undefined) {
      p = readPiastres(String(value));
      if (readNumbers.size > 4096) readNumbers.clear();
      readNumbers.set(value, p);
    }
    return p;
  }
  if (typeof value !== 'string') return 0;
  return readPiastres(latinDigits(value).replace(/[\u066C,\s]/g, '').replace(/\u066B/g, '.'));
}

function readPiastres(text) {
  const m = DECIMAL.exec(text);
  if (!m || (!m[2] && !m[3])) return 0;
  const [, sign, whole = '', part = '', exp = '0'] = m;
  let n = BigInt((whole || '0') + part) * 100n;
  let d = 10n ** BigInt(part.length);
  const e = Number(exp);
  if (!Number.isFinite(e) || Math.abs(e) > 400) return 0;
  if (e > 0) n *= 10n ** BigInt(e);
  else if (e < 0) d *= 10n ** BigInt(-e);
  if (sign === '-') n = -n;
  // floor(x + 1/2) in exact integers.
  const num = 2n * n + d;
  const den = 2n * d;
  let q = num / den;
  if (num % den !== 0n && num < 0n) q -= 1n;
  const out = Number(q);
  return Number.isSafeInteger(out) ? out : 0;
}

export const pounds = (p) => p / 100;

// Piastres shown in the money format of the screen ("12.5 ج") or of the receipt ("12.5 ج.م").
export function moneyText(p, unit = 'ج') {
  return `${formatNumber(p / 100)} ${unit}`;
}

// Play time priced exactly: s seconds at r piastres an hour, half a piastre up.
export function timeCost(seconds, ratePiastres) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  const r = Math.max(0, Math.floor(Number(ratePiastres) || 0));
  return Math.floor((2 * s * r + 3600) / 7200);
}

// What a start of `minutes` at `ratePiastres` an hour is expected to cost.
export function startEstimate(minutes, ratePiastres) {
  const m = Math.max(0, Math.floor(Number(minutes) || 0));
  const r = Math.max(0, Math.floor(Number(ratePiastres) || 0));
  return Math.floor((2 * m * r + 60) / 120);
}

// The booked minutes of the start sheet: hours 0–24 and minutes 0–59, whole, and the whole
// booking within 10 minutes to a day.
export function startMinutes(hours, minutes) {
  const whole = (v, hi) => {
    const n = Math.trunc(Number(latinDigits(v)) || 0);
    return Math.min(hi, Math.max(0, n));
  };
  const total = whole(hours, 24) * 60 + whole(minutes, 59);
  return Math.min(1440, Math.max(10, total));
}

// ---------------------------------------------------------------------------------------
// Sessions

// Older records carry `play_mode` and `booked_minutes`.
export function sessionMode(session) {
  return (session?.mode ?? session?.play_mode) === 'multi' ? 'multi' : 'single';
}

export function sessionPlannedMin(session) {
  const n = Number(session?.planned_minutes ?? session?.booked_minutes);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

export function sessionIsTimed(session) {
  return session?.session_kind === 'timed' && sessionPlannedMin(session) > 0;
}

export function itemLabel(item) {
  const name = item?.item_name ?? item?.name;
  return name === null || name === undefined || name === '' ? 'صنف' : String(name);
}

export function itemQty(item) {
  const n = Math.floor(Number(item?.qty));
  return Number.isFinite(n) && n > 0 ? n : 1;
}

// A canteen line in piastres: the service's line total, else quantity × unit price.
export function itemSubtotal(item) {
  const given = item?.total_price ?? item?.subtotal;
  if (given !== undefined && given !== null && given !== '') return Math.max(0, toPiastres(given));
  return Math.max(0, itemQty(item) * toPiastres(item?.unit_price));
}

// The rounding step in pounds: `round_step`, else the older `round_step_min`, else 5.
export function stationStep(station) {
  for (const key of ['round_step', 'round_step_min']) {
    const v = station?.[key];
    if (v === undefined || v === null || v === '') continue;
    const n = Math.floor(Number(latinDigits(v)));
    if (Number.isFinite(n) && n >= 1) return n;
  }
  return 5;
}

export function currentRate(station, mode) {
  const single = Math.max(0, toPiastres(station?.rate_single));
  if (mode !== 'multi') return single;
  const multi = Math.max(0, toPiastres(station?.rate_multi));
  return multi > 0 ? multi : single;
}

// The live estimate of a session, all amounts in piastres. `readAt` is when the overview
// answer arrived, `now` the moment to draw (both ms).
export function computeLiveSession(station, session, readAt, now) {
  const paused = session?.status === 'paused';
  const since = paused ? 0 : Math.max(0, Math.floor((Number(now) - Number(readAt)) / 1000) || 0);
  const elapsed = Math.max(0, Math.floor(Number(session?.elapsed_sec) || 0));
  const seconds = Math.max(0, elapsed + since);
  const mode = sessionMode(session);
  const rate = currentRate(station, mode);
  let play = Math.max(0, toPiastres(session?.live_play_cost) + timeCost(since, rate));
  if (seconds > 0) play = Math.max(play, Math.max(0, toPiastres(station?.min_charge)));
  const canteen = Math.max(0, toPiastres(session?.items_total));
  const timed = sessionIsTimed(session);
  const booked = timed ? sessionPlannedMin(session) * 60 : 0;
  const remaining = timed ? Math.max(0, booked - seconds) : 0;
  const overtime = timed && seconds > booked ? seconds - booked : 0;
  const timeUp = timed && seconds >= booked;
  const progress = timed ? Math.min(1, seconds / booked) : 0;
  let clock = formatClock(seconds);
  if (timed) clock = timeUp ? (overtime > 0 ? `+${formatClock(overtime)}` : formatClock(0)) : formatClock(remaining);
  return { paused, mode, rate, seconds, play, canteen, grand: play + canteen, timed, booked, remaining, overtime, timeUp, progress, clock };
}

// The bill as checkout will settle it: the live estimate with the play rounded up to the
// station's step, the discount within 0…the bill.
export function estimateCheckout(station, session, readAt, now, discount) {
  const live = computeLiveSession(station, session, readAt, now);
  const step = stationStep(station);
  let play = live.play;
  if (step > 1 && play > 0) play = Math.ceil(play / (step * 100)) * step * 100;
  const gross = play + live.canteen;
  const off = Math.min(gross, Math.max(0, toPiastres(discount)));
  return { live, step, play, canteen: live.canteen, discount: off, final: Math.max(0, gross - off) };
}

// A tab checkout: what is paid now (within 0…final) and what goes on the account.
export function tabSplit(finalPiastres, paidNow) {
  const final = Math.max(0, Math.floor(Number(finalPiastres) || 0));
  const paid = Math.min(final, Math.max(0, toPiastres(paidNow)));
  return { paid, deferred: final - paid };
}

// ---------------------------------------------------------------------------------------
// Durations in words

export function formatDurationAr(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  if (s >= 1 && s <= 59) return `${s} ث`;
  const minutes = Math.round(s / 60);
  if (minutes < 60) return `${minutes} د`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m === 0 ? `${h} س` : `${h} س ${m} د`;
}

// ---------------------------------------------------------------------------------------
// Timed-session alerts

// The key of a session's alerts: an extension books other minutes and so arms them again.
export function alertKey(session) {
  return `${session?.id ?? ''}:${sessionPlannedMin(session)}`;
}

// Which alert a tick raises for a session, marking it in the mount's sets: 'warn' once when
// five minutes or less remain, 'end' once when time is up (a mount that starts past the end
// only ends), null otherwise. Paused sessions raise nothing.
export function dueAlert(session, live, warned, ended) {
  if (!live || !live.timed || live.paused) return null;
  const key = alertKey(session);
  if (live.timeUp) {
    if (ended.has(key)) return null;
    ended.add(key);
    warned.add(key);
    return 'end';
  }
  if (live.remaining > 0 && live.remaining <= 300 && !warned.has(key)) {
    warned.add(key);
    return 'warn';
  }
  return null;
}

export function alertMessage(kind, stationName, live) {
  const name = stationName === null || stationName === undefined || stationName === '' ? 'جهاز' : String(stationName);
  if (kind === 'end') return { title: `انتهى الوقت — ${name}`, body: `انتهى الوقت المحدد لجهاز ${name} (${moneyText(live.grand)})` };
  const n = Math.max(1, Math.ceil(live.remaining / 60));
  return { title: `تنبيه وقت — ${name}`, body: `باقي ${n} دقايق على انتهاء وقت ${name}` };
}

const TONES = { warn: [659.25, 880], end: [880, 1046.5, 1318.5] };

// Sine notes through Web Audio; silent where there is none.
export function playGamingAlertTone(kind) {
  const Ctx = typeof window !== 'undefined' ? window.AudioContext || window.webkitAudioContext : null;
  if (!Ctx) return false;
  let ctx;
  try {
    ctx = new Ctx();
    const t0 = ctx.currentTime;
    (TONES[kind] || TONES.warn).forEach((freq, i) => {
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      const at = t0 + i * 0.16;
      osc.type = 'sine';
      osc.frequency.value = freq;
      gain.gain.setValueAtTime(0.001, at);
      gain.gain.exponentialRampToValueAtTime(0.18, at + 0.03);
      gain.gain.exponentialRampToValueAtTime(0.001, at + 0.24);
      osc.connect(gain).connect(ctx.destination);
      osc.start(at);
      osc.stop(at + 0.26);
    });
    setTimeout(() => ctx.close().catch(() => {}), 1200);
    return true;
  } catch {
    try {
      ctx?.close();
    } catch {
      // nothing to close
    }
    return false;
  }
}

// The tone, then the desktop's notification, else the browser's when granted, else nothing.
export function notifyGamingAlert(title, body, kind = 'warn') {
  playGamingAlertTone(kind);
  const desktop = typeof window !== 'undefined' ? window.__ZELLAMO_DESKTOP__ : null;
  try {
    if (desktop && typeof desktop.notify === 'function') {
      desktop.notify(String(title), String(body));
      return 'desktop';
    }
    if (typeof Notification === 'function' && Notification.permission === 'granted') {
      new Notification(String(title), { body: String(body) });
      return 'browser';
    }
  } catch {
    // A notification that cannot be shown leaves the toast as the only alert.
  }
  return 'none';
}

// ---------------------------------------------------------------------------------------
// The receipt

const two = (n) => String(n).padStart(2, '0');
function localStamp(date) {
  const d = date instanceof Date && !Number.isNaN(date.getTime()) ? date : new Date();
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// The 80 mm receipt of a checkout as a page of its own. Every value from the service goes
// through escapeHTML; the page prints itself and closes in a browser (the desktop bridge runs
// no script of it and prints the HTML as it stands).
export function gamingReceiptHtml(receipt, { venueName, printedAt } = {}) {
  const r = receipt && typeof receipt === 'object' ? receipt : {};
  const e = escapeHTML;
  const money = (v) => `<span class="n-r-num">${e(moneyText(toPiastres(v), 'ج.م'))}</span>`;
  const line = (label, value) => `<div><b>${e(label)}</b> ${e(value)}</div>`;
  const rule = '<div class="n-r-rule"></div>';
  const venue = venueName === null || venueName === undefined || String(venueName).trim() === '' ? 'صالة الجيمينج' : String(venueName);
  const station = r.station_name === null || r.station_name === undefined || r.station_name === '' ? 'جهاز' : String(r.station_name);
  const id = r.session_id === null || r.session_id === undefined ? '' : String(r.session_id);
  const play = toPiastres(r.play_cost);
  const canteen = toPiastres(r.items_total);
  const discount = toPiastres(r.discount);
  const segments = Array.isArray(r.segments) ? r.segments.filter((s) => s && typeof s === 'object') : [];
  const items = Array.isArray(r.items) ? r.items.filter((i) => i && typeof i === 'object') : [];
  const playRows = segments.length
    ? segments.map((s) => `<tr><td>${e(`${modeLabel(s.mode)} (${formatDurationAr(s.sec)})`)}</td><td class="n-r-num">${e(moneyText(toPiastres(s.cost), 'ج.م'))}</td></tr>`).join('')
    : `<tr><td>${e(`مدة اللعب (${formatDurationAr(r.duration_sec)})`)}</td><td class="n-r-num">${e(moneyText(play, 'ج.م'))}</td></tr>`;
  const itemRows = items.map((i) => `<tr><td>${e(`${itemQty(i)}× ${itemLabel(i)}`)}</td><td class="n-r-num">${e(moneyText(itemSubtotal(i), 'ج.م'))}</td></tr>`).join('');
  const customer = r.customer_name === null || r.customer_name === undefined ? '' : String(r.customer_name).trim();
  return `<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8"><title>${e(`إيصال #${id}`)}</title>
<style>@page{size:80mm auto;margin:4mm}body{width:72mm;margin:0;font:12px Tahoma,sans-serif;color:#000}
.n-r-c{text-align:center}.n-r-c h2{margin:0 0 2px;font-size:16px}.n-r-st{font-weight:bold;font-size:14px}
.n-r-rule{border-top:1px dashed #000;margin:6px 0}.n-r-b{font-weight:bold;margin-bottom:3px}
table{width:100%;border-collapse:collapse}td{padding:1px 0}.n-r-num{text-align:left;white-space:nowrap}
.n-r-row,.n-r-tot{display:flex;justify-content:space-between}.n-r-tot{font-weight:bold;font-size:14px}.n-r-ft{margin-top:4px}</style></head>
<body>
<div class="n-r-c"><h2>${e(venue)}</h2><div class="n-r-st">${e(station)}</div><div>${e(`إيصال #${id} · ${localStamp(printedAt)}`)}</div></div>
${rule}${customer ? line('اللاعب:', customer) : ''}${line('المدة الكلية:', formatDurationAr(r.duration_sec))}${line('الدفع:', paymentLabel(r.payment_method))}
${rule}<div class="n-r-b">حساب اللعب</div><table>${playRows}</table>
${items.length ? `${rule}<div class="n-r-b">طلبات الكانتين</div><table>${itemRows}</table>` : ''}
${rule}<div class="n-r-row"><span>إجمالي اللعب</span>${money(r.play_cost)}</div>${canteen > 0 ? `<div class="n-r-row"><span>الكانتين</span>${money(r.items_total)}</div>` : ''}${discount > 0 ? `<div class="n-r-row"><span>الخصم</span><span class="n-r-num">-${e(moneyText(discount, 'ج.م'))}</span></div>` : ''}<div class="n-r-tot"><span>الصافي المطلوب</span>${money(r.final_total)}</div>
${rule}<div class="n-r-c n-r-ft">نورتنا · Powered by Zellamo</div>
<script>window.addEventListener('load',function(){window.print();setTimeout(function(){window.close()},400)})</script>
</body></html>`;
}
