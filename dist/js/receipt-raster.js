// Receipt rasterizer: receipt HTML → layout blocks → a 203 dpi canvas drawn right to left →
// ESC/POS bytes and a PNG. Thermal printers cannot shape Arabic, so they only ever get dots.
//
// Nothing here touches `window` or `document` at import; the layout and wrapping take a
// measuring function, so Node tests can check geometry without a canvas.
import { encodeRaster, jobOptions, bytesToBase64, isDark, MAX_RASTER_DOTS } from './escpos.js?v=112';
import { DEFAULT_ORIGIN } from './config.js?v=112';
import { grayPng } from './png.js?v=112';

// ─── Geometry ────────────────────────────────────────────────────────────────

// Scales are kept in hundredths so font sizes round exactly (25 × 1.42 must give 36).
const PAPER_80 = Object.freeze({ paperMm: 80, width: 576, margin: 14, usable: 548, scale100: 100 });
const PAPER_58 = Object.freeze({ paperMm: 58, width: 384, margin: 14, usable: 356, scale100: 84 });

export const FONT_FAMILY = 'Tahoma, "Tajawal", Arial, sans-serif';
export const FALLBACK_TEXT = 'Zellamo Receipt';
const TOP = 18;
const BOTTOM = 28;
const MIN_HEIGHT = 120;
const PAIR_GAP = 14;
const MIN_RIGHT_WIDTH = 100;
// A printed QR code scans reliably from four dots per module on a 203 dpi head.
export const MIN_DOTS_PER_MODULE = 4;
const IMAGE_GAP = 6;
const DOTS_PER_CSS_PX = 203 / 96;

// 58 selects the narrow paper; any other value (80, absent, 0) the wide one.
export function paperGeometry(paperMm) {
  return Number(paperMm) === 58 ? PAPER_58 : PAPER_80;
}

// Halves round up; integer arithmetic keeps that exact.
export function fontPx(size, scale100 = 100) {
  return Math.floor(((size || 22) * scale100 + 50) / 100);
}

export function lineHeightPx(px) {
  return Math.floor((px * 142 + 50) / 100);
}

export function fontFor(bold, px) {
  return `${bold ? 700 : 500} ${px}px ${FONT_FAMILY}`;
}

// ─── HTML → blocks ───────────────────────────────────────────────────────────

// HTML white space only: a no-break space in a value is meant to hold it together.
const WS = /[\t\n\f\r ]+/g;
export const cleanText = (s) => String(s).replace(WS, ' ').trim();

const SKIPPED = new Set(['script', 'style', 'head']);
const IMAGE_TAGS = new Set(['svg', 'img']);
const NOT_LEAF = 'div,table,tr,h1,h2,hr,svg,img';

const line = (text, align, bold, size) => ({ kind: 'line', text, align, bold, size });
const pair = (right, left, bold, size) => ({ kind: 'pair', right, left, bold, size });

// Text of a subtree as a reader would see it: no script or style source, a line break as a
// break between words rather than nothing.
export function textOf(node) {
  if (node.nodeType === 3) return node.data;
  if (node.nodeType !== 1 && node.nodeType !== 9 && node.nodeType !== 11) return '';
  const tag = node.localName;
  if (tag === 'br') return '\n';
  if (tag === 'script' || tag === 'style' || tag === 'template') return '';
  let s = '';
  for (let c = node.firstChild; c; c = c.nextSibling) s += textOf(c);
  return s;
}

const cleanOf = (node) => cleanText(textOf(node));
const classOf = (el) => el.getAttribute('class') || '';
const hasBold = (cls) => cls.includes('bold') || cls.includes('n-r-b');
const isStatus = (cls) => cls.includes('n-r-st') || cls.includes('n-receipt-id');
const isHeading = (el) => el.localName === 'h1' || el.localName === 'h2';

function childElements(el) {
  const out = [];
  for (let c = el.firstElementChild; c; c = c.nextElementSibling) out.push(c);
  return out;
}

function nonEmptyChildTexts(el) {
  return childElements(el).map(cleanOf).filter(Boolean);
}

// Width the markup asks for, in CSS pixels: the element's own width, else the nearest
// sized wrapper (a ticket often sizes the box around its QR code).
function cssWidthOf(el) {
  for (let n = el, depth = 0; n && n.nodeType === 1 && depth < 4; n = n.parentElement, depth++) {
    const attr = n === el ? /^\s*([\d.]+)\s*(px)?\s*$/i.exec(n.getAttribute('width') || '') : null;
    if (attr && Number(attr[1]) > 0) return Number(attr[1]);
    const style = /(?:^|;)\s*width\s*:\s*([\d.]+)px/i.exec(n.getAttribute('style') || '');
    if (style && Number(style[1]) > 0) return Number(style[1]);
  }
  return 0;
}

function imageBlock(el) {
  const cssWidth = cssWidthOf(el);
  if (el.localName === 'svg') {
    // XML, not HTML, serialisation: the picture is loaded as a stand-alone SVG file.
    const markup = new globalThis.XMLSerializer().serializeToString(el);
    return { kind: 'image', source: { type: 'svg', markup, viewBox: viewBoxOf(el) }, cssWidth };
  }
  return { kind: 'image', source: { type: 'img', src: el.getAttribute('src') || '' }, cssWidth };
}

function viewBoxOf(svg) {
  const parts = (svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
  if (parts.length === 4 && parts[2] > 0 && parts[3] > 0) return { w: parts[2], h: parts[3] };
  const w = parseFloat(svg.getAttribute('width'));
  const h = parseFloat(svg.getAttribute('height'));
  return w > 0 && h > 0 ? { w, h } : null;
}

function visitChildren(node, out) {
  for (let c = node.firstChild; c; c = c.nextSibling) visit(c, out);
}

function visit(node, out) {
  if (node.nodeType === 3) {
    const t = cleanText(node.data);
    if (t) out.push(line(t, 'right', false, 22));
    return;
  }
  if (node.nodeType !== 1) return;
  const tag = node.localName;
  if (SKIPPED.has(tag)) return;
  const cls = classOf(node);

  // A picture (a card's QR code) is printed as dots, not as words.
  if (IMAGE_TAGS.has(tag)) { out.push(imageBlock(node)); return; }

  if (cls.includes('rule') || tag === 'hr') { out.push({ kind: 'rule' }); return; }

  if (isHeading(node)) {
    const t = cleanOf(node);
    if (t) out.push(line(t, 'center', true, 30));
    return;
  }

  if (isStatus(cls)) {
    const t = cleanOf(node);
    if (t) out.push(line(t, 'center', true, 34));
    return;
  }

  if (cls.includes('n-r-tot') || cls.includes('n-receipt-total')) {
    const texts = nonEmptyChildTexts(node);
    if (texts.length >= 2) out.push(pair(texts[0], texts[texts.length - 1], true, 30));
    else out.push(line(textOf(node).trim(), 'center', true, 30));
    return;
  }

  if (cls.includes('n-r-row') || cls.includes('n-receipt-row')) {
    const texts = nonEmptyChildTexts(node);
    if (texts.length >= 2) { out.push(pair(texts[0], texts[texts.length - 1], false, 22)); return; }
  }

  if (tag === 'tr') {
    const cells = Array.from(node.querySelectorAll('td,th'), cleanOf);
    if (cells.length >= 2) {
      out.push(pair(cells.slice(0, -1).join(' '), cells[cells.length - 1], false, 22));
      return;
    }
  }

  if (cls.includes('n-r-c') || cls.includes('n-receipt-center')) {
    const kids = childElements(node);
    if (kids.length) {
      for (const kid of kids) {
        if (isHeading(kid) || isStatus(classOf(kid)) || IMAGE_TAGS.has(kid.localName)
          || kid.querySelector('svg,img')) {
          visit(kid, out);
        } else {
          const t = cleanOf(kid);
          if (t) out.push(line(t, 'center', hasBold(classOf(kid)), 22));
        }
      }
    } else {
      const t = cleanOf(node);
      if (t) out.push(line(t, 'center', hasBold(cls), 21));
    }
    return;
  }

  if ((tag === 'div' || tag === 'p') && !node.querySelector(NOT_LEAF)) {
    const t = cleanOf(node);
    if (t) {
      const bold = hasBold(cls) || node.querySelector('b,strong') !== null;
      out.push(line(t, cls.includes('center') ? 'center' : 'right', bold, 22));
    }
    return;
  }

  visitChildren(node, out);
}

// Blocks of a parsed document; empty when nothing printable was found.
export function blocksFromDocument(doc) {
  const root = doc.body || doc.documentElement;
  const out = [];
  if (root) visitChildren(root, out);
  return out;
}

export function fallbackBlock(doc) {
  const text = doc.documentElement ? textOf(doc.documentElement).trim() : '';
  return line(text || FALLBACK_TEXT, 'center', true, 24);
}

// The receipt is parsed into an inert document: nothing in it runs or loads.
export function parseReceipt(html, DOMParserImpl = globalThis.DOMParser) {
  return new DOMParserImpl().parseFromString(String(html ?? ''), 'text/html');
}

export function htmlToBlocks(html) {
  const doc = parseReceipt(html);
  const blocks = blocksFromDocument(doc);
  return blocks.length ? blocks : [fallbackBlock(doc)];
}

// ─── Wrapping and layout (pure) ──────────────────────────────────────────────

// Greedy word wrap; a word wider than the line stays whole on its own line.
export function wrapText(text, maxWidth, measure) {
  const words = String(text).split(WS).filter(Boolean);
  const lines = [];
  let current = '';
  for (const word of words) {
    const candidate = current ? `${current} ${word}` : word;
    if (current && measure(candidate) > maxWidth) {
      lines.push(current);
      current = word;
    } else {
      current = candidate;
    }
  }
  if (current) lines.push(current);
  return lines.length ? lines : [''];
}

// Dots per module for a picture of `gridW` modules: what the markup's width asks for, at
// least four, whole, and never wider than the paper allows.
export function imageScale(gridW, cssWidth, usable) {
  const wanted = cssWidth > 0 ? Math.round((cssWidth * DOTS_PER_CSS_PX) / gridW) : 0;
  let k = Math.max(MIN_DOTS_PER_MODULE, wanted);
  if (gridW * k > usable) k = Math.floor(usable / gridW);
  return k;
}

// A picture wider than the paper even at one dot per module is resampled to fit.
function fitGrid(grid, usable) {
  if (grid.w <= usable) return grid;
  const w = usable;
  const h = Math.max(1, Math.round((grid.h * usable) / grid.w));
  const bits = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    const sy = Math.min(grid.h - 1, Math.floor((y * grid.h) / h));
    for (let x = 0; x < w; x++) bits[y * w + x] = grid.bits[sy * grid.w + Math.floor((x * grid.w) / w)];
  }
  return { w, h, bits };
}

// Measure pass: places every block and works out the canvas height. `measure(font, text)`
// answers a text's width in dots. Image blocks must already carry their `grid`.
export function layoutReceipt(blocks, { paperMm = 80, measure }) {
  const geo = paperGeometry(paperMm);
  const { width, margin, usable, scale100 } = geo;
  const ops = [];
  let y = TOP;
  for (const b of blocks) {
    if (b.kind === 'rule') {
      y += 8;
      ops.push({ kind: 'rule', y });
      y += 14;
    } else if (b.kind === 'pair') {
      const px = fontPx(b.size, scale100);
      const lh = lineHeightPx(px);
      const font = fontFor(b.bold, px);
      const m = (t) => measure(font, t);
      const reserve = m(b.left) + PAIR_GAP;
      const rightMax = Math.max(MIN_RIGHT_WIDTH, usable - reserve);
      const right = wrapText(b.right, rightMax, m);
      ops.push({ kind: 'pair', y, font, px, lineHeight: lh, right, left: b.left, rightMax });
      y += right.length * lh + 4;
    } else if (b.kind === 'line') {
      const px = fontPx(b.size, scale100);
      const lh = lineHeightPx(px);
      const font = fontFor(b.bold, px);
      for (const text of wrapText(b.text, usable, (t) => measure(font, t))) {
        ops.push({ kind: 'line', y, font, px, lineHeight: lh, text, align: b.align });
        y += lh;
      }
      y += 3;
    } else if (b.kind === 'image' && b.grid) {
      const grid = fitGrid(b.grid, usable);
      const k = Math.max(1, imageScale(grid.w, b.cssWidth, usable));
      const w = grid.w * k;
      const h = grid.h * k;
      ops.push({ kind: 'image', x: Math.floor((width - w) / 2), y, w, h, k, grid });
      y += h + IMAGE_GAP;
    }
  }
  return { ...geo, height: Math.max(MIN_HEIGHT, y + BOTTOM), ops };
}

// Draw pass: white paper, black ink, text hanging from the top of its line.
export function drawReceipt(ctx, layout) {
  const { width, height, margin } = layout;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = '#000000';
  ctx.strokeStyle = '#000000';
  ctx.textBaseline = 'top';
  for (const op of layout.ops) {
    if (op.kind === 'rule') {
      ctx.save();
      ctx.lineWidth = 2;
      ctx.setLineDash([6, 4]);
      ctx.beginPath();
      ctx.moveTo(margin, op.y);
      ctx.lineTo(width - margin, op.y);
      ctx.stroke();
      ctx.restore();
    } else if (op.kind === 'pair') {
      ctx.font = op.font;
      ctx.direction = 'rtl';
      ctx.textAlign = 'right';
      op.right.forEach((t, i) => ctx.fillText(t, width - margin, op.y + i * op.lineHeight));
      ctx.direction = 'ltr';
      ctx.textAlign = 'left';
      ctx.fillText(op.left, margin, op.y);
    } else if (op.kind === 'line') {
      ctx.font = op.font;
      ctx.direction = 'rtl';
      if (op.align === 'center') {
        ctx.textAlign = 'center';
        ctx.fillText(op.text, width / 2, op.y);
      } else {
        ctx.textAlign = 'right';
        ctx.fillText(op.text, width - margin, op.y);
      }
    } else if (op.kind === 'image') {
      ctx.putImageData(gridImageData(ctx, op), op.x, op.y);
    }
  }
}

// Whole dots per module, pure black and white, written as pixels (no smoothing can creep in).
function gridImageData(ctx, { w, h, k, grid }) {
  const img = ctx.createImageData(w, h);
  const d = img.data;
  for (let y = 0; y < h; y++) {
    const row = ((y / k) | 0) * grid.w;
    for (let x = 0; x < w; x++) {
      const v = grid.bits[row + ((x / k) | 0)] ? 0 : 255;
      const p = (y * w + x) * 4;
      d[p] = v; d[p + 1] = v; d[p + 2] = v; d[p + 3] = 255;
    }
  }
  return img;
}

// ─── Pictures → module grids ─────────────────────────────────────────────────

const IMAGE_TIMEOUT_MS = 4000;
const MIN_IMAGE_SIDE = 32;
const MAX_IMAGE_SIDE = 1024;

function gcd(a, b) {
  while (b) [a, b] = [b, a % b];
  return a;
}

// The module size of a picture drawn at a whole number of pixels per module is the greatest
// common divisor of all its runs of equal colour, across rows and down columns.
export function modulePitch(bits, w, h) {
  let g = 0;
  for (let y = 0; y < h && g !== 1; y++) {
    let run = 1;
    for (let x = 1; x < w; x++) {
      if (bits[y * w + x] === bits[y * w + x - 1]) run++;
      else { g = gcd(g, run); run = 1; }
    }
    g = gcd(g, run);
  }
  for (let x = 0; x < w && g !== 1; x++) {
    let run = 1;
    for (let y = 1; y < h; y++) {
      if (bits[y * w + x] === bits[(y - 1) * w + x]) run++;
      else { g = gcd(g, run); run = 1; }
    }
    g = gcd(g, run);
  }
  return Math.max(1, g);
}

// Black-and-white module grid from RGBA pixels (already composed on white).
export function gridFromPixels(rgba, w, h) {
  const px = new Uint8Array(w * h);
  for (let i = 0, p = 0; i < px.length; i++, p += 4) px[i] = isDark(rgba[p], rgba[p + 1], rgba[p + 2]) ? 1 : 0;
  const pitch = modulePitch(px, w, h);
  if (pitch === 1) return { w, h, bits: px };
  const gw = w / pitch;
  const gh = h / pitch;
  const bits = new Uint8Array(gw * gh);
  for (let y = 0; y < gh; y++) {
    for (let x = 0; x < gw; x++) bits[y * gw + x] = px[y * pitch * w + x * pitch];
  }
  return { w: gw, h: gh, bits };
}

function serviceOrigin(win) {
  const o = win.__ZELLAMO_ORIGIN__;
  return typeof o === 'string' && /^https?:\/\//.test(o) ? o.replace(/\/+$/, '') : DEFAULT_ORIGIN;
}

// Address of a receipt picture, or null for anything a print should not fetch: pictures come
// inline, from the application itself or from the service, never from elsewhere.
function imageUrl(src, win) {
  const raw = String(src || '').trim();
  if (!raw) return null;
  const service = serviceOrigin(win);
  let url;
  try {
    url = new URL(raw.startsWith('/api/') ? service + raw : raw, win.document.baseURI);
  } catch {
    return null;
  }
  if (url.protocol === 'data:' || url.protocol === 'blob:') return url;
  if (url.origin === win.location.origin || url.origin === new URL(service).origin) return url;
  return null;
}

function withTimeout(promise, ms, win) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => { timer = win.setTimeout(() => reject(new Error('timeout')), ms); }),
  ]).finally(() => win.clearTimeout(timer));
}

async function loadPicture(source, win) {
  const img = new win.Image();
  let revoke = null;
  if (source.type === 'svg') {
    // An SVG shown as an image runs no script and fetches nothing.
    const url = win.URL.createObjectURL(new win.Blob([source.markup], { type: 'image/svg+xml' }));
    revoke = () => win.URL.revokeObjectURL(url);
    img.src = url;
  } else {
    const url = imageUrl(source.src, win);
    if (!url) return null;
    // Anonymous mode keeps the scratch canvas readable; a service answering without CORS
    // just loses the picture.
    if (url.origin !== win.location.origin && url.protocol !== 'data:' && url.protocol !== 'blob:') img.crossOrigin = 'anonymous';
    img.src = url.href;
  }
  try {
    await withTimeout(img.decode(), IMAGE_TIMEOUT_MS, win);
    return img;
  } catch {
    return null;
  } finally {
    if (revoke) revoke();
  }
}

// Draws one picture at its own module resolution and reads its grid; null when it cannot be
// loaded or read, so a broken picture never stops the receipt.
async function pictureGrid(source, win) {
  const img = await loadPicture(source, win);
  if (!img) return null;
  let w = source.viewBox ? source.viewBox.w : img.naturalWidth;
  let h = source.viewBox ? source.viewBox.h : img.naturalHeight;
  if (!(w > 0 && h > 0)) return null;
  // Drawn at a whole multiple of its own units when it is tiny (module edges stay on pixel
  // edges), shrunk when it is huge; the pitch search below recovers the module grid.
  const side = Math.max(w, h);
  const scale = side < MIN_IMAGE_SIDE ? Math.ceil(MIN_IMAGE_SIDE / side) : Math.min(1, MAX_IMAGE_SIDE / side);
  w = Math.max(1, Math.round(w * scale));
  h = Math.max(1, Math.round(h * scale));
  const canvas = win.document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, w, h);
  ctx.imageSmoothingEnabled = false;
  try {
    ctx.drawImage(img, 0, 0, w, h);
    return gridFromPixels(ctx.getImageData(0, 0, w, h).data, w, h);
  } catch {
    return null;
  }
}

// ─── Fonts ───────────────────────────────────────────────────────────────────

const TAJAWAL_RANGES = {
  arabic: 'U+0600-06FF, U+0750-077F, U+0870-08FF, U+200C-200E, U+2010-2011, U+204F, U+2E41, U+FB50-FDFF, U+FE70-FEFC, U+102E0-102FB, U+10E60-10EFF, U+1EE00-1EEFF',
  latin: 'U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD',
};

// The shipped Tajawal faces, added to the page's font set unless its style sheets already
// declare them, so a receipt never depends on which page asked for it.
function registerTajawal(win) {
  const set = win.document.fonts;
  if (!set || typeof win.FontFace !== 'function') return;
  for (const weight of ['500', '700']) {
    let present = false;
    set.forEach((f) => { if (f.family.replace(/["']/g, '') === 'Tajawal' && String(f.weight) === weight) present = true; });
    if (present) continue;
    for (const subset of ['arabic', 'latin']) {
      const url = new URL(`../fonts/tajawal-${subset}-${weight}-normal.woff2`, import.meta.url).href;
      set.add(new win.FontFace('Tajawal', `url("${url}") format("woff2")`, {
        weight, style: 'normal', unicodeRange: TAJAWAL_RANGES[subset],
      }));
    }
  }
}

// Resolves once every face the receipt's fonts and characters need has loaded (or failed:
// a missing font falls back to the next family rather than losing the print).
export async function ensureFonts(blocks, win = globalThis) {
  const set = win.document.fonts;
  if (!set) return;
  registerTajawal(win);
  const fonts = new Set();
  const chars = new Set(['0', ' ']);
  const add = (t) => { for (const ch of String(t)) chars.add(ch); };
  for (const b of blocks) {
    if (b.kind === 'line') { fonts.add(b.bold); add(b.text); }
    if (b.kind === 'pair') { fonts.add(b.bold); add(b.right); add(b.left); }
  }
  const text = [...chars].join('');
  await Promise.all([...fonts].map((bold) => set.load(fontFor(bold, 22), text).catch(() => [])));
}

// ─── Receipt → canvas → print job ────────────────────────────────────────────

export const TOO_TALL_TEXT = 'الإيصال أطول من إنه يتطبع مرة واحدة';

// Parses the receipt and loads what drawing it needs: fonts and pictures. Answers the blocks.
async function prepareBlocks(html, win) {
  const doc = parseReceipt(html, win.DOMParser);
  let blocks = blocksFromDocument(doc);
  await Promise.all([
    ensureFonts(blocks, win),
    ...blocks.filter((b) => b.kind === 'image').map(async (b) => { b.grid = await pictureGrid(b.source, win); }),
  ]);
  blocks = blocks.filter((b) => b.kind !== 'image' || b.grid);
  if (!blocks.length) {
    blocks = [fallbackBlock(doc)];
    await ensureFonts(blocks, win);
  }
  return blocks;
}

// Measure pass with a right-to-left context of the given canvas.
function measureLayout(blocks, paperMm, canvas) {
  const measureCtx = canvas.getContext('2d');
  measureCtx.direction = 'rtl';
  let lastFont = '';
  const measure = (font, text) => {
    if (font !== lastFont) { measureCtx.font = font; lastFont = font; }
    return measureCtx.measureText(text).width;
  };
  const layout = layoutReceipt(blocks, { paperMm, measure });
  if (layout.height > MAX_RASTER_DOTS) throw new RangeError(TOO_TALL_TEXT);
  return layout;
}

// Parses, loads fonts and pictures, measures, and draws onto a canvas of its own. Answers the
// canvas and its layout.
export async function renderReceipt(html, { paperMm = 80, win = globalThis } = {}) {
  const blocks = await prepareBlocks(html, win);
  const canvas = win.document.createElement('canvas');
  const layout = measureLayout(blocks, paperMm, canvas);
  canvas.width = layout.width;
  canvas.height = layout.height;
  const ctx = canvas.getContext('2d');
  drawReceipt(ctx, layout);
  return { canvas, ctx, layout, blocks };
}

// Printing keeps one canvas per window: the browser's first drawing on a fresh receipt-sized
// canvas costs about as much as reading all its pixels back, and a till prints the same
// ticket size again and again. It is let go after a quiet minute.
const KEEP_CANVAS_MS = 60000;
const printCanvases = new WeakMap();

function printCanvas(win, width, height) {
  let kept = printCanvases.get(win);
  if (!kept) {
    kept = { canvas: win.document.createElement('canvas'), timer: 0 };
    printCanvases.set(win, kept);
  }
  win.clearTimeout(kept.timer);
  kept.timer = win.setTimeout(() => {
    printCanvases.delete(win);
    kept.canvas.width = 0;
    kept.canvas.height = 0;
  }, KEEP_CANVAS_MS);
  const { canvas } = kept;
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  return canvas;
}

// The pixels as a PNG through the browser's encoder, for a picture our own grey encoder does
// not take.
function browserPngBase64(pixels, width, height, win) {
  const canvas = win.document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new win.ImageData(pixels, width, height), 0, 0);
  const url = canvas.toDataURL('image/png');
  return url.slice(url.indexOf(',') + 1);
}

// Both encodings of one receipt, as `print_thermal_job` takes them.
export async function receiptPrintJob(html, config = {}, win = globalThis) {
  const paperMm = Number(config?.paper_mm) || 80;
  const blocks = await prepareBlocks(html, win);
  // From here to the pixel read nothing waits, so another print cannot draw on the shared
  // canvas in between.
  const scratch = win.document.createElement('canvas');
  const layout = measureLayout(blocks, paperMm, scratch);
  const { width, height } = layout;
  const ctx = printCanvas(win, width, height).getContext('2d', { willReadFrequently: true });
  drawReceipt(ctx, layout);
  const pixels = ctx.getImageData(0, 0, width, height).data;
  const escpos = encodeRaster(pixels, width, height, jobOptions(config));
  const png = grayPng(pixels, width, height);
  return {
    escpos_base64: bytesToBase64(escpos),
    png_base64: png ? bytesToBase64(png) : browserPngBase64(pixels, width, height, win),
    width,
    height,
  };
}
