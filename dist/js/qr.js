// QR Code Model 2 encoder drawing SVG on the client: one fixed symbol (version 5,
// 37 × 37 modules, level L, byte mode, mask 0), enough for a card's login address
// or a menu link. No library and no network; nothing here touches the DOM, and all
// tables are computed once at import so that an encode is a few thousand table look-ups.
import { DEFAULT_ORIGIN } from './config.js?v=112';

const SIZE = 37;
const QUIET = 4;
const VIEW = SIZE + 2 * QUIET;
const DATA_CODEWORDS = 108;
const EC_CODEWORDS = 26;
const MAX_BYTES = 106;
// Level L with mask 0, BCH-coded and masked with 0x5412.
const FORMAT_BITS = 0x77c4;

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1 with α = 2.
const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
for (let i = 0, v = 1; i < 255; i++) {
  EXP[i] = v;
  LOG[v] = i;
  v <<= 1;
  if (v & 0x100) v ^= 0x11d;
}
for (let i = 255; i < 512; i++) EXP[i] = EXP[i - 255];

// Generator ∏ (x − α^i), i = 0 … 25, highest power first, leading 1 dropped;
// kept as logarithms because the division multiplies by each coefficient.
const GEN_LOG = (() => {
  let poly = [1];
  for (let i = 0; i < EC_CODEWORDS; i++) {
    const next = new Array(poly.length + 1).fill(0);
    for (let j = 0; j < poly.length; j++) {
      next[j] ^= poly[j];
      if (poly[j] !== 0) next[j + 1] ^= EXP[LOG[poly[j]] + i];
    }
    poly = next;
  }
  return Uint8Array.from(poly.slice(1), (c) => LOG[c]);
})();

// Function patterns: FUNC marks modules that data never uses, BASE holds their colour.
const FUNC = new Uint8Array(SIZE * SIZE);
const BASE = new Uint8Array(SIZE * SIZE);
function setFunction(x, y, dark) {
  if (x < 0 || y < 0 || x >= SIZE || y >= SIZE) return;
  FUNC[y * SIZE + x] = 1;
  BASE[y * SIZE + x] = dark ? 1 : 0;
}
for (const [cx, cy] of [[3, 3], [SIZE - 4, 3], [3, SIZE - 4]]) {
  for (let dy = -4; dy <= 4; dy++) {
    for (let dx = -4; dx <= 4; dx++) {
      const d = Math.max(Math.abs(dx), Math.abs(dy));
      setFunction(cx + dx, cy + dy, d !== 2 && d !== 4);
    }
  }
}
for (let i = 8; i <= SIZE - 9; i++) {
  setFunction(6, i, i % 2 === 0);
  setFunction(i, 6, i % 2 === 0);
}
for (let dy = -2; dy <= 2; dy++) {
  for (let dx = -2; dx <= 2; dx++) setFunction(30 + dx, 30 + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
}
{
  const bit = (i) => (FORMAT_BITS >> i) & 1;
  for (let i = 0; i <= 5; i++) setFunction(8, i, bit(i));
  setFunction(8, 7, bit(6));
  setFunction(8, 8, bit(7));
  setFunction(7, 8, bit(8));
  for (let i = 9; i < 15; i++) setFunction(14 - i, 8, bit(i));
  for (let i = 0; i < 8; i++) setFunction(SIZE - 1 - i, 8, bit(i));
  for (let i = 8; i < 15; i++) setFunction(8, SIZE - 15 + i, bit(i));
  setFunction(8, SIZE - 8, 1);
}

// Zig-zag order of the data modules, with mask 0 folded in: ORDER[k] is the matrix
// index of the k-th data bit, FLIP[k] is 1 where (x + y) is even.
const ORDER = [];
const FLIP = [];
for (let right = SIZE - 1; right >= 1; right -= 2) {
  if (right === 6) right = 5;
  const upward = ((right + 1) & 2) === 0;
  for (let v = 0; v < SIZE; v++) {
    const y = upward ? SIZE - 1 - v : v;
    for (let j = 0; j < 2; j++) {
      const x = right - j;
      if (FUNC[y * SIZE + x]) continue;
      ORDER.push(y * SIZE + x);
      FLIP.push((x + y) % 2 === 0 ? 1 : 0);
    }
  }
}
const ORDER_IDX = Uint16Array.from(ORDER);
const FLIP_BITS = Uint8Array.from(FLIP);
const CODE_BITS = (DATA_CODEWORDS + EC_CODEWORDS) * 8;

// One path piece per module, so drawing is a join of precomputed strings.
const PIECE = Array.from({ length: SIZE * SIZE }, (_, i) => `M${(i % SIZE) + QUIET} ${Math.floor(i / SIZE) + QUIET}h1v1h-1z`);

const encoder = new TextEncoder();

function codewords(bytes) {
  const n = bytes.length;
  const out = new Uint8Array(DATA_CODEWORDS + EC_CODEWORDS);
  // Mode 0100, 8-bit count, the bytes, terminator 0000: every byte straddles a nibble.
  out[0] = 0x40 | (n >> 4);
  let prev = n & 0x0f;
  for (let i = 0; i < n; i++) {
    out[i + 1] = (prev << 4) | (bytes[i] >> 4);
    prev = bytes[i] & 0x0f;
  }
  out[n + 1] = prev << 4;
  for (let i = n + 2, pad = 0xec; i < DATA_CODEWORDS; i++, pad ^= 0xec ^ 0x11) out[i] = pad;

  // Remainder of data · x^26 divided by the generator, computed in place behind the data.
  const rem = out.subarray(DATA_CODEWORDS);
  const last = EC_CODEWORDS - 1;
  for (let i = 0; i < DATA_CODEWORDS; i++) {
    const factor = out[i] ^ rem[0];
    if (factor === 0) {
      for (let j = 0; j < last; j++) rem[j] = rem[j + 1];
      rem[last] = 0;
    } else {
      const lf = LOG[factor];
      for (let j = 0; j < last; j++) rem[j] = rem[j + 1] ^ EXP[GEN_LOG[j] + lf];
      rem[last] = EXP[GEN_LOG[last] + lf];
    }
  }
  return out;
}

/* The 37 × 37 module matrix (row-major, 1 = dark) of `text`; throws a RangeError past 106 UTF-8 bytes. */
function qrMatrix(text) {
  const bytes = encoder.encode(text == null ? '' : String(text));
  if (bytes.length > MAX_BYTES) throw new RangeError(`QR text exceeds ${MAX_BYTES} bytes`);
  const words = codewords(bytes);
  const m = BASE.slice();
  const total = ORDER_IDX.length;
  for (let k = 0; k < total; k++) {
    const bit = k < CODE_BITS ? (words[k >> 3] >> (7 - (k & 7))) & 1 : 0;
    m[ORDER_IDX[k]] = bit ^ FLIP_BITS[k];
  }
  return m;
}

function drawSvg(text, extraAttrs) {
  const m = qrMatrix(text);
  let d = '';
  for (let i = 0; i < m.length; i++) if (m[i]) d += PIECE[i];
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${VIEW} ${VIEW}" shape-rendering="crispEdges"${extraAttrs}>` +
    `<rect width="${VIEW}" height="${VIEW}" fill="#fff"/><path d="${d}" fill="#000"/></svg>`;
}

/** SVG markup of the QR code of `text` (45 × 45 view box with the quiet zone). Throws RangeError "QR text exceeds 106 bytes". */
export function qrSvg(text) {
  return drawSvg(text, '');
}

// Read at call time: the entry document sets the origin before any card is drawn.
function serviceOrigin() {
  const configured = typeof globalThis.__ZELLAMO_ORIGIN__ === 'string' ? globalThis.__ZELLAMO_ORIGIN__.trim() : '';
  return (configured || DEFAULT_ORIGIN).replace(/\/+$/, '');
}

/** Login address of a card on the hotspot card page, or '' when the number is not 4–32 ASCII letters and digits. */
export function cardLoginUrl(cardNumber) {
  const code = String(cardNumber ?? '').replace(/[\s-]+/g, '');
  if (!/^[A-Za-z0-9]{4,32}$/.test(code)) return '';
  return `${serviceOrigin()}/hotspot/card.php?c=${code}`;
}

/** QR code of a card's login address, ready to drop into a ticket; '' when the card number is unusable. */
export function cardQrSvg(cardNumber) {
  const url = cardLoginUrl(cardNumber);
  if (!url) return '';
  return drawSvg(url, ' class="qr" style="stroke:none" role="img" aria-label="كود دخول الكارت"');
}
