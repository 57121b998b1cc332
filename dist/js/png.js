// PNG files of receipt canvases, written here rather than by the browser's encoder: a receipt
// is black text on white, so its pixels are grey, and long runs of paper compress well with
// nothing more than run-length matches. The browser's encoder has to read the canvas back a
// second time and hands its result over through a Blob; this works on the pixels already read
// for the printer and costs a few milliseconds. Pure: Node tests check it byte for byte.

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const CRC_TABLE = (() => {
  const t = new Int32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  return t;
})();

export function crc32(bytes, start = 0, end = bytes.length) {
  let c = -1;
  for (let i = start; i < end; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

// Deflate with the fixed Huffman codes (block type 1). Codes go into the stream most significant
// bit first while the stream itself is packed least significant bit first, so they are stored
// bit-reversed.
function reverse(code, bits) {
  let r = 0;
  for (let i = 0; i < bits; i++) { r = (r << 1) | (code & 1); code >>= 1; }
  return r;
}

const LIT_CODE = new Uint16Array(288);
const LIT_BITS = new Uint8Array(288);
for (let s = 0; s < 288; s++) {
  let code;
  let bits;
  if (s < 144) { code = 0x30 + s; bits = 8; } else if (s < 256) { code = 0x190 + s - 144; bits = 9; } else if (s < 280) { code = s - 256; bits = 7; } else { code = 0xc0 + s - 280; bits = 8; }
  LIT_CODE[s] = reverse(code, bits);
  LIT_BITS[s] = bits;
}

// A match of length 3 to 258 at distance 1 (the byte before), as one run of bits: the length
// symbol, its extra bits, and distance code 0 (five zero bits, no extra).
const LEN_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LEN_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const MATCH_CODE = new Uint32Array(259);
const MATCH_BITS = new Uint8Array(259);
for (let len = 3; len <= 258; len++) {
  let i = LEN_BASE.length - 1;
  while (LEN_BASE[i] > len) i--;
  const sym = 257 + i;
  MATCH_CODE[len] = LIT_CODE[sym] | ((len - LEN_BASE[i]) << LIT_BITS[sym]);
  MATCH_BITS[len] = LIT_BITS[sym] + LEN_EXTRA[i] + 5;
}

const MAX_RUN = 258;
const ADLER_MOD = 65521;

// PNG of an opaque grey RGBA image (every pixel with red = green = blue and alpha 255) as
// 8-bit greyscale, pixel for pixel; null for any other image, which the caller encodes
// another way.
export function grayPng(rgba, width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) return null;
  if (!rgba || rgba.length < width * height * 4) return null;
  // One 32-bit word per pixel (the platform's byte order; both sides of every comparison
  // below are built the same way, so it does not matter which).
  const aligned = ArrayBuffer.isView(rgba) && rgba.byteOffset % 4 === 0 ? rgba : Uint8Array.from(rgba.subarray ? rgba.subarray(0, width * height * 4) : rgba);
  const words = new Uint32Array(aligned.buffer, aligned.byteOffset, width * height);
  const probe = new Uint32Array(1);
  const probeBytes = new Uint8Array(probe.buffer);
  const greyWord = new Uint32Array(256);
  for (let g = 0; g < 256; g++) {
    probeBytes[0] = g; probeBytes[1] = g; probeBytes[2] = g; probeBytes[3] = 255;
    greyWord[g] = probe[0];
  }
  const bytes = new Uint8Array(aligned.buffer, aligned.byteOffset, width * height * 4);
  // Worst case: every byte a 9-bit literal, plus block header and end code.
  const raw = (width + 1) * height;
  const out = new Uint8Array(8 + 25 + 12 + 2 + Math.ceil((raw * 9 + 10) / 8) + 1 + 4 + 12);
  out.set(SIGNATURE, 0);
  let o = 8;
  const u32 = (v) => { out[o++] = v >>> 24; out[o++] = (v >>> 16) & 0xff; out[o++] = (v >>> 8) & 0xff; out[o++] = v & 0xff; };
  const chunkStart = () => { o += 4; return o; };
  const chunkEnd = (typeAt) => {
    const length = o - typeAt - 4;
    const crc = crc32(out, typeAt, o);
    out[typeAt - 4] = length >>> 24; out[typeAt - 3] = (length >>> 16) & 0xff;
    out[typeAt - 2] = (length >>> 8) & 0xff; out[typeAt - 1] = length & 0xff;
    u32(crc);
  };

  let at = chunkStart();
  out.set([0x49, 0x48, 0x44, 0x52], o); o += 4; // IHDR
  u32(width); u32(height);
  out[o++] = 8; out[o++] = 0; out[o++] = 0; out[o++] = 0; out[o++] = 0; // depth 8, grey, deflate, no filter choice, no interlace
  chunkEnd(at);

  at = chunkStart();
  out.set([0x49, 0x44, 0x41, 0x54], o); o += 4; // IDAT
  out[o++] = 0x78; out[o++] = 0x01; // zlib header: deflate, 32 KiB window, fastest
  let bitBuf = 1 | (1 << 1); // BFINAL = 1, BTYPE = 01 (fixed codes)
  let bitCount = 3;
  const put = (code, bits) => {
    bitBuf |= code << bitCount;
    bitCount += bits;
    while (bitCount >= 8) { out[o++] = bitBuf & 0xff; bitBuf >>>= 8; bitCount -= 8; }
  };
  let s1 = 1;
  let s2 = 0;

  for (let y = 0; y < height; y++) {
    put(LIT_CODE[0], LIT_BITS[0]); // filter type 0 for every row
    s2 = (s2 + s1) % ADLER_MOD;
    const rowStart = y * width;
    let x = 0;
    while (x < width) {
      const i = rowStart + x;
      const word = words[i];
      const g = bytes[i * 4];
      if (word !== greyWord[g]) return null;
      let run = 1;
      while (x + run < width && words[i + run] === word) run++;
      // Adler-32 of `run` equal bytes in one step.
      s2 = (s2 + run * s1 + g * ((run * (run + 1)) / 2)) % ADLER_MOD;
      s1 = (s1 + run * g) % ADLER_MOD;
      put(LIT_CODE[g], LIT_BITS[g]);
      let rest = run - 1;
      while (rest >= 3) {
        const len = rest < MAX_RUN ? rest : MAX_RUN;
        put(MATCH_CODE[len], MATCH_BITS[len]);
        rest -= len;
      }
      while (rest-- > 0) put(LIT_CODE[g], LIT_BITS[g]);
      x += run;
    }
  }
  put(LIT_CODE[256], LIT_BITS[256]); // end of block
  if (bitCount > 0) { out[o++] = bitBuf & 0xff; bitBuf = 0; bitCount = 0; }
  u32(((s2 << 16) | s1) >>> 0);
  chunkEnd(at);

  at = chunkStart();
  out.set([0x49, 0x45, 0x4e, 0x44], o); o += 4; // IEND
  chunkEnd(at);
  return out.subarray(0, o);
}
