// ESC/POS raster encoding of a receipt picture. Pure: it takes the RGBA pixels of a canvas
// (or any array of them), so Node tests can check every byte without a browser.

const ESC = 0x1b;
const GS = 0x1d;

// ESC @: reset the printer to its power-on state.
export const CMD_INIT = Object.freeze([ESC, 0x40]);
// ESC a 1: centre justification, so a raster narrower than the head stays in the middle.
export const CMD_ALIGN_CENTRE = Object.freeze([ESC, 0x61, 0x01]);
// GS v 0 with mode 0 (normal density); followed by xL xH yL yH and the image bytes.
export const CMD_RASTER = Object.freeze([GS, 0x76, 0x30, 0x00]);
// ESC d 5: print what is buffered and feed five lines, so the last row clears the tear bar.
export const CMD_FEED = Object.freeze([ESC, 0x64, 0x05]);
// GS V 66 0: feed to the cutter and make a partial cut.
export const CMD_CUT = Object.freeze([GS, 0x56, 0x42, 0x00]);
// ESC p 0 25 250: pulse drawer connector pin 2, 50 ms on and 500 ms off.
export const CMD_DRAWER = Object.freeze([ESC, 0x70, 0x00, 0x19, 0xfa]);

// A pixel prints as a dot when its luminance is below this value (0 to 255 scale).
export const RASTER_THRESHOLD = 175;
// The raster header carries width (in bytes) and height as 16-bit numbers.
export const MAX_RASTER_DOTS = 0xffff;

const HEADER_LENGTH = CMD_INIT.length + CMD_ALIGN_CENTRE.length + CMD_RASTER.length + 4;

// Luminance 0.299 R + 0.587 G + 0.114 B, compared in thousandths so the boundary is exact:
// grey 175 is white, while floating point would put it a hair below 175.
export function isDark(r, g, b) {
  return 299 * r + 587 * g + 114 * b < RASTER_THRESHOLD * 1000;
}

// Job options from a printer configuration: the cut is on unless switched off explicitly,
// the drawer opens only when asked for.
export function jobOptions(config) {
  return { cut: config?.auto_cut !== false, drawer: config?.open_drawer === true };
}

// One receipt as a byte stream: init, centre, one GS v 0 image, feed, then cut and drawer
// pulse as the options say (`cut` unless exactly false, `drawer` only when exactly true).
export function encodeRaster(rgba, width, height, { cut = true, drawer = false } = {}) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError(`raster size must be whole and positive, got ${width}×${height}`);
  }
  const bytesPerRow = Math.ceil(width / 8);
  if (bytesPerRow > MAX_RASTER_DOTS || height > MAX_RASTER_DOTS) {
    throw new RangeError(`raster of ${width}×${height} dots does not fit one GS v 0 image`);
  }
  if (!rgba || rgba.length < width * height * 4) {
    throw new RangeError(`expected ${width * height * 4} RGBA values, got ${rgba ? rgba.length : 0}`);
  }
  const withCut = cut !== false;
  const withDrawer = drawer === true;
  const total = HEADER_LENGTH + bytesPerRow * height + CMD_FEED.length
    + (withCut ? CMD_CUT.length : 0) + (withDrawer ? CMD_DRAWER.length : 0);
  const out = new Uint8Array(total);
  let o = 0;
  const put = (bytes) => { out.set(bytes, o); o += bytes.length; };

  put(CMD_INIT);
  put(CMD_ALIGN_CENTRE);
  put(CMD_RASTER);
  out[o++] = bytesPerRow & 0xff;
  out[o++] = bytesPerRow >> 8;
  out[o++] = height & 0xff;
  out[o++] = height >> 8;

  // Leftmost pixel in the most significant bit; dots past the width stay 0 (white).
  // Most of a receipt is paper: eight opaque white pixels at once skip the arithmetic.
  const limit = RASTER_THRESHOLD * 1000;
  const words = ArrayBuffer.isView(rgba) && rgba.byteOffset % 4 === 0
    ? new Uint32Array(rgba.buffer, rgba.byteOffset, width * height) : null;
  for (let y = 0; y < height; y++) {
    let i = y * width;
    for (let x0 = 0; x0 < width; x0 += 8) {
      const n = width - x0 < 8 ? width - x0 : 8;
      let byte = 0;
      if (words !== null && n === 8 && (words[i] & words[i + 1] & words[i + 2] & words[i + 3]
        & words[i + 4] & words[i + 5] & words[i + 6] & words[i + 7]) === -1) {
        i += 8;
      } else {
        for (let b = 0; b < n; b++, i++) {
          const p = i * 4;
          if (299 * rgba[p] + 587 * rgba[p + 1] + 114 * rgba[p + 2] < limit) byte |= 0x80 >> b;
        }
      }
      out[o++] = byte;
    }
  }

  put(CMD_FEED);
  if (withCut) put(CMD_CUT);
  if (withDrawer) put(CMD_DRAWER);
  return out;
}

const BASE64_DIGITS = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
const ascii = new TextDecoder();

// Standard, padded base64 of a byte array. Written as ASCII bytes and decoded once: no binary
// string is built, so no argument list or string concatenation grows with the receipt, and it
// runs several times faster than String.fromCharCode slices handed to btoa.
export function bytesToBase64(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const n = view.length;
  const whole = n - (n % 3);
  const out = new Uint8Array(Math.ceil(n / 3) * 4);
  const d = BASE64_DIGITS;
  let o = 0;
  for (let i = 0; i < whole; i += 3) {
    const t = (view[i] << 16) | (view[i + 1] << 8) | view[i + 2];
    out[o++] = d[t >> 18];
    out[o++] = d[(t >> 12) & 63];
    out[o++] = d[(t >> 6) & 63];
    out[o++] = d[t & 63];
  }
  if (n - whole === 1) {
    const t = view[whole] << 16;
    out[o++] = d[t >> 18];
    out[o++] = d[(t >> 12) & 63];
    out[o++] = 0x3d;
    out[o++] = 0x3d;
  } else if (n - whole === 2) {
    const t = (view[whole] << 16) | (view[whole + 1] << 8);
    out[o++] = d[t >> 18];
    out[o++] = d[(t >> 12) & 63];
    out[o++] = d[(t >> 6) & 63];
    out[o++] = 0x3d;
  }
  return ascii.decode(out);
}
