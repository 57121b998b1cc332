// What the service charges for a bundle batch, worked out in exact fractions and rounded to
// whole piastres only where the price rules round, so no binary-float artefact can move a
// charge by a piastre. Amounts come in as the decimal numbers JSON carries; they are read as
// the decimal they print as (300.1 is 3001/10), which is what the account owner typed.

// ---------------------------------------------------------------------------------------
// Exact fractions of BigInt: { n, d } with d > 0.

const ZERO = { n: 0n, d: 1n };
const DECIMAL = /^(-)?(\d+)(?:\.(\d+))?(?:e([+-]?\d+))?$/i;

function gcd(a, b) {
  let x = a < 0n ? -a : a;
  let y = b < 0n ? -b : b;
  while (y) [x, y] = [y, x % y];
  return x || 1n;
}

function fraction(n, d = 1n) {
  if (d < 0n) [n, d] = [-n, -d];
  const g = gcd(n, d);
  return { n: n / g, d: d / g };
}

// A JSON number (or numeric text) as an exact fraction; null when it is not a finite number.
export function exact(value) {
  if (typeof value === 'string' && value.trim() === '') return null;
  if (typeof value !== 'number' && typeof value !== 'string') return null;
  const x = Number(value);
  if (!Number.isFinite(x)) return null;
  const m = DECIMAL.exec(String(x));
  if (!m) return null;
  const [, sign, whole, part = '', exp = '0'] = m;
  let n = BigInt(whole + part);
  let d = 10n ** BigInt(part.length);
  const e = Number(exp);
  if (e > 0) n *= 10n ** BigInt(e);
  else if (e < 0) d *= 10n ** BigInt(-e);
  return fraction(sign ? -n : n, d);
}

const add = (a, b) => fraction(a.n * b.d + b.n * a.d, a.d * b.d);
const sub = (a, b) => fraction(a.n * b.d - b.n * a.d, a.d * b.d);
const mul = (a, b) => fraction(a.n * b.n, a.d * b.d);
const div = (a, b) => fraction(a.n * b.d, a.d * b.n);
const cmp = (a, b) => {
  const x = a.n * b.d - b.n * a.d;
  return x < 0n ? -1 : x > 0n ? 1 : 0;
};
const max = (a, b) => (cmp(a, b) >= 0 ? a : b);
const min = (a, b) => (cmp(a, b) <= 0 ? a : b);
const whole = (k) => fraction(BigInt(k));

function floorDiv(a, b) {
  const q = a / b;
  return (a % b !== 0n && (a < 0n) !== (b < 0n)) ? q - 1n : q;
}

// Rounded to whole piastres, halves upwards (as a till rounds).
function toPiastres(f) {
  return floorDiv(f.n * 200n + f.d, f.d * 2n);
}
const piastres = (f) => fraction(toPiastres(f), 100n);

// Back to a JSON number for the answer.
export function money(f) {
  const p = toPiastres(f);
  return Number(p) / 100;
}

const pick = (map, key) => (map && typeof map === 'object' && !Array.isArray(map) && Object.hasOwn(map, String(key)) ? exact(map[String(key)]) : null);

// ---------------------------------------------------------------------------------------
// The price rules

// The tier discount the quantity reaches, capped at 90 %.
export function tierPercent(bundle, qty) {
  let best = ZERO;
  for (const tier of Array.isArray(bundle?.tiers) ? bundle.tiers : []) {
    const from = exact(tier?.min_qty);
    const pct = exact(tier?.discount_pct);
    if (!from || !pct || cmp(from, ZERO) <= 0) continue;
    if (cmp(whole(qty), from) >= 0) best = max(best, pct);
  }
  return min(best, whole(90));
}

// The charge of `qty` cards of a bundle into package `srvid`, with `quotaMb` of data per card,
// for an account record of GET /bundles (`account`). Everything in exact fractions.
export function bundleCharge(bundle, { qty, quotaMb, srvid, account }) {
  const declared = exact(bundle?.base_qty);
  const perQty = !declared || cmp(declared, ZERO) === 0 ? whole(1000) : max(whole(1), declared);

  const listPrice = pick(bundle?.overrides, srvid) ?? exact(bundle?.base_price) ?? ZERO;
  let unitPrice = pick(account?.mgr_overrides, bundle?.id);
  if (!unitPrice) {
    const off = min(max(exact(account?.tier_discount_pct) ?? ZERO, ZERO), whole(90));
    unitPrice = piastres(mul(listPrice, div(sub(whole(100), off), whole(100))));
  }
  unitPrice = max(unitPrice, ZERO);

  const above = max(sub(exact(quotaMb) ?? ZERO, exact(bundle?.quota_mb) ?? ZERO), ZERO);
  const surcharge = mul(div(above, whole(100)), max(exact(bundle?.extra_100mb_price) ?? ZERO, ZERO));

  const gross = piastres(div(mul(add(unitPrice, surcharge), whole(qty)), perQty));
  const pct = tierPercent(bundle, qty);
  const off = piastres(div(mul(gross, pct), whole(100)));
  const free = account?.role === 'saas_owner' && account?.free_bundle_gen === true;
  const total = free ? ZERO : piastres(max(sub(gross, off), ZERO));
  return { gross, pct, discount: off, total };
}

// What a coupon takes off an amount: a percentage of it or a fixed sum, never more than it.
export function couponCut(coupon, amount) {
  const base = max(amount, ZERO);
  const value = max(exact(coupon?.value) ?? ZERO, ZERO);
  const cut = coupon?.type === 'percent' ? piastres(div(mul(base, min(value, whole(100))), whole(100))) : value;
  return piastres(min(cut, base));
}

export { exact as toFraction, sub as minus, max as atLeast, ZERO, cmp as compare, piastres as roundPiastres, add as plus, mul as times, div as over, whole as wholeFraction, toPiastres as piastresOf };
