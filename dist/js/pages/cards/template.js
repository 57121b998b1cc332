// Card templates on the page: the paint rule every colour passes, the template document made
// safe for drawing (numbers only when they are finite numbers, alignments, fonts and fits only
// from their fixed sets, asset ids only when they can name an asset), the small preview of a
// card face, the painter of template images, and the hand-over of a file to the desktop or to
// the browser's downloads.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { apiBlob } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc } from '../../ui2/helpers.js?v=112';

// ---------------------------------------------------------------------------------------
// Paint

const HEX = /^#[0-9a-f]{3,8}$/i;
const RGB = /^rgba?\([0-9.,%\s]*\)$/i;
const GRADIENT = /^(?:linear|radial)-gradient\(([\s\S]*)\)$/i;
const GRADIENT_WORDS = /rgba|rgb|deg|closest-side|farthest-side/gi;
const GRADIENT_REST = /^[0-9a-f#.,%()\s-]*$/i;

export function cardColor(value, fallback = 'transparent') {
  if (typeof value !== 'string') return fallback;
  const v = value.trim();
  if (HEX.test(v) || RGB.test(v)) return v;
  const gradient = GRADIENT.exec(v);
  if (gradient && GRADIENT_REST.test(gradient[1].replace(GRADIENT_WORDS, ''))) return v;
  return fallback;
}

// ---------------------------------------------------------------------------------------
// The template made safe

// A number from the document only when it is a finite number (or plain numeric text).
export function finiteNumber(value, fallback) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : fallback;
  if (typeof value === 'string' && /^\s*-?\d+(\.\d+)?\s*$/.test(value)) return Number(value);
  return fallback;
}

const clamp = (n, lo, hi) => Math.min(hi, Math.max(lo, n));
const oneOf = (value, set, fallback) => (typeof value === 'string' && set.includes(value) ? value : fallback);

export const ALIGNS = Object.freeze(['right', 'center', 'left']);
export const FONTS = Object.freeze(['sans', 'mono']);
export const FITS = Object.freeze(['cover', 'contain', 'stretch']);
export const WEIGHTS = Object.freeze([500, 600, 700, 800]);
const KINDS = new Set(['text', 'rect', 'ellipse', 'qr', 'bar', 'wifi', 'logo']);

// The local id of a logo picked in the quick design view, which paints it itself.
export const PICKED_LOGO = 'n-picked-logo';

// An asset id that can be put in a path: text, not empty, not "." or "..".
export function assetId(value) {
  if (typeof value !== 'string' && typeof value !== 'number') return '';
  const id = String(value).trim();
  return id === '' || id === '.' || id === '..' ? '' : id;
}

export function assetPath(value) {
  const id = assetId(value);
  return id ? `/card-templates/assets/${encodeURIComponent(id)}` : null;
}

function element(raw) {
  const e = raw && typeof raw === 'object' ? raw : {};
  if (!KINDS.has(e.t) || e.hidden === true) return null;
  const out = {
    t: e.t,
    x: finiteNumber(e.x, 0),
    y: finiteNumber(e.y, 0),
    w: Math.max(0, finiteNumber(e.w, 0)),
    h: Math.max(0, finiteNumber(e.h, 0)),
    op: clamp(finiteNumber(e.op, 1), 0, 1),
  };
  if (e.t === 'text') {
    out.text = typeof e.text === 'string' || typeof e.text === 'number' ? String(e.text) : '';
    out.fs = finiteNumber(e.fs, 3);
    const weight = finiteNumber(e.fw, 600);
    out.fw = WEIGHTS.includes(weight) ? weight : 600;
    out.align = oneOf(e.align, ALIGNS, 'right');
    out.font = oneOf(e.font, FONTS, 'sans');
    out.ls = finiteNumber(e.ls, 0);
    out.color = cardColor(e.color, '#131a21');
  } else if (e.t === 'rect' || e.t === 'ellipse') {
    out.fill = cardColor(e.fill);
    out.stroke = e.stroke === undefined || e.stroke === null || e.stroke === '' ? '' : cardColor(e.stroke, '');
    out.r = Math.max(0, finiteNumber(e.r, 0));
  } else if (e.t === 'logo') {
    out.src = e.src === PICKED_LOGO ? PICKED_LOGO : assetId(e.src);
    out.fit = oneOf(e.fit, FITS, 'contain');
    out.color = cardColor(e.color, '#131a21');
  } else {
    out.color = cardColor(e.color, '#131a21');
    out.bg = e.bg === true;
  }
  return out;
}

// The drawable form of a template document: sizes in millimetres, every value checked.
export function safeTemplate(template) {
  const t = template && typeof template === 'object' ? template : {};
  const w = Math.max(1, finiteNumber(t.w, 51));
  const h = Math.max(1, finiteNumber(t.h, 26));
  const photo = t.bgImg && typeof t.bgImg === 'object' ? t.bgImg : null;
  const src = photo ? assetId(photo.src) : '';
  return {
    w,
    h,
    r: Math.max(0, finiteNumber(t.r, 0)),
    bg: cardColor(t.bg, '#10171e'),
    bgImg: src ? { src, fit: oneOf(photo.fit, FITS, 'cover'), op: clamp(finiteNumber(photo.op, 1), 0, 1) } : null,
    els: (Array.isArray(t.els) ? t.els : []).map(element).filter(Boolean),
  };
}

// ---------------------------------------------------------------------------------------
// Preview

const PLACEHOLDER_VALUES = { currency: 'ج.م', cardnum: '•••• ••••', pin: '••••', price: 'السعر', value: 'القيمة', service: 'الباقة' };

export function fillPlaceholders(text, venue) {
  return String(text).replace(/\{([^{}]*)\}/g, (_, key) => {
    if (key === 'cafe') return venue;
    return Object.hasOwn(PLACEHOLDER_VALUES, key) ? PLACEHOLDER_VALUES[key] : '—';
  });
}

const pct = (n) => `${Math.round(n * 10000) / 100}%`;
const SIZING = { cover: 'cover', contain: 'contain', stretch: '100% 100%' };

// Fixed drawings of the code kinds: previews never show real codes.
const GLYPHS = {
  qr: '<svg viewBox="0 0 21 21" aria-hidden="true"><path fill="currentColor" d="M0 0h7v7H0zM2 2v3h3V2zM14 0h7v7h-7zm2 2v3h3V2zM0 14h7v7H0zm2 2v3h3v-3zM9 0h2v4H9zm0 6h4v2H9zm4 3h2v4h-2zM9 10h2v2H9zm8 0h4v2h-4zm-8 4h3v2H9zm5 2h3v5h-3zm4-2h3v3h-3zM9 18h3v3H9zm9 1h3v2h-3z"/></svg>',
  bar: '<svg viewBox="0 0 30 12" preserveAspectRatio="none" aria-hidden="true"><path fill="currentColor" d="M0 0h2v12H0zm3 0h1v12H3zm2 0h3v12H5zm4 0h1v12H9zm3 0h2v12h-2zm3 0h1v12h-1zm3 0h3v12h-3zm4 0h1v12h-1zm2 0h2v12h-2zm3 0h1v12h-1zm2 0h1v12h-1z"/></svg>',
  wifi: '<svg viewBox="0 0 24 24" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" d="M2 9a15 15 0 0 1 20 0M5.5 12.5a10 10 0 0 1 13 0M9 16a5 5 0 0 1 6 0"/><circle cx="12" cy="19.5" r="1.6" fill="currentColor"/></svg>',
};

function box(e, w, h) {
  return `left:${pct(e.x / w)};top:${pct(e.y / h)};width:${pct(e.w / w)};height:${pct(e.h / h)};opacity:${e.op}`;
}

function drawElement(e, card, venue) {
  const place = box(e, card.w, card.h);
  if (e.t === 'text') {
    const size = clamp((e.fs * 0.3528) / card.w * 100, 2, 16);
    const mono = e.font === 'mono';
    const style = `${place};font-size:${Math.round(size * 100) / 100}cqw;font-weight:${e.fw};color:${e.color};text-align:${e.align};letter-spacing:${e.ls}em`;
    return `<span class="n-tpv-el n-tpv-tx${mono ? ' n-tpv-mono' : ''}" data-n-align="${e.align}"${mono ? ' dir="ltr"' : ''} style="${esc(style)}">${esc(fillPlaceholders(e.text, venue))}</span>`;
  }
  if (e.t === 'logo') {
    const id = e.src ? ` data-n-asset="${esc(e.src)}"` : '';
    return `<span class="n-tpv-el n-tpv-logo"${id} style="${esc(`${place};color:${e.color};background-size:${SIZING[e.fit]}`)}"></span>`;
  }
  if (e.t === 'rect' || e.t === 'ellipse') {
    const radius = e.t === 'ellipse' ? '50%' : `${pct(e.r / card.w)} / ${pct(e.r / card.h)}`;
    const outline = e.stroke ? `;box-shadow:inset 0 0 0 1px ${e.stroke}` : '';
    return `<span class="n-tpv-el" style="${esc(`${place};background:${e.fill};border-radius:${radius}${outline}`)}"></span>`;
  }
  return `<span class="n-tpv-el n-tpv-code n-tpv-${e.t}${e.bg ? ' n-tpv-on-white' : ''}" style="${esc(`${place};color:${e.color}`)}">${GLYPHS[e.t]}</span>`;
}

export function venueName() {
  const name = typeof state.me?.venue_name === 'string' ? state.me.venue_name.trim() : '';
  return name || 'Zellamo';
}

export function templatePreview(template, venue = venueName(), { paper = false } = {}) {
  const card = safeTemplate(template);
  const name = typeof venue === 'string' && venue.trim() ? venue.trim() : 'Zellamo';
  const radius = `${pct(card.r / card.w)} / ${pct(card.r / card.h)}`;
  const style = `aspect-ratio:${card.w} / ${card.h};background:${card.bg};border-radius:${radius}`;
  let inner = '';
  if (card.bgImg) {
    inner += `<span class="n-tpv-photo" data-n-asset="${esc(card.bgImg.src)}" style="${esc(`opacity:${card.bgImg.op};background-size:${SIZING[card.bgImg.fit]}`)}"></span>`;
  }
  inner += card.els.length ? card.els.map((e) => drawElement(e, card, name)).join('') : `<span class="n-tpv-empty">${esc(name)}</span>`;
  return `<div class="n-tpv${paper ? ' n-tpv-paper' : ''}" style="${esc(style)}" aria-hidden="true">${inner}</div>`;
}

// ---------------------------------------------------------------------------------------
// Template images

// A painter bound to a scope: every element under the root that names an asset gets the
// image once it has loaded. One request per asset per scope; a failed load is forgotten so the
// next paint tries again; the scope's end aborts the loads and frees the images.
export function templateAssets(scope) {
  const cache = new Map();
  const controller = typeof scope?.abortController === 'function' ? scope.abortController() : new AbortController();
  scope?.add?.(() => {
    for (const entry of cache.values()) if (entry.url) URL.revokeObjectURL(entry.url);
    cache.clear();
  });

  const apply = (node, url) => {
    node.style.backgroundImage = `url("${url}")`;
    node.classList.add('n-tpv-loaded');
  };

  function load(id) {
    const entry = { url: '', waiting: new Set(), promise: null };
    cache.set(id, entry);
    entry.promise = apiBlob(assetPath(id), { method: 'GET', signal: controller.signal }).then((blob) => {
      if (scope?.disposed || controller.signal.aborted || cache.get(id) !== entry) return;
      entry.url = URL.createObjectURL(blob);
      for (const node of entry.waiting) if (node.isConnected) apply(node, entry.url);
      entry.waiting.clear();
    }, () => {
      if (cache.get(id) === entry) cache.delete(id);
    });
    return entry;
  }

  return function paint(root) {
    if (!root || scope?.disposed) return;
    const nodes = [...(root.matches?.('[data-n-asset]') ? [root] : []), ...root.querySelectorAll('[data-n-asset]')];
    for (const node of nodes) {
      const raw = node.getAttribute('data-n-asset');
      if (raw === PICKED_LOGO) continue;
      const id = assetId(raw);
      if (!id) continue;
      const entry = cache.get(id) || load(id);
      if (entry.url) apply(node, entry.url);
      else entry.waiting.add(node);
    }
  };
}

// ---------------------------------------------------------------------------------------
// Files

export const isPdfName = (name) => /\.pdf$/i.test(String(name ?? ''));

// The desktop saves a PDF into Downloads and opens it; its failure reaches the caller, so a
// save that did not happen is never reported as done. Elsewhere the browser downloads it.
export async function downloadFile(blob, name) {
  const desktop = typeof window !== 'undefined' ? window.__ZELLAMO_DESKTOP__ : null;
  if (desktop && typeof desktop.openPdfBlob === 'function' && isPdfName(name)) {
    await desktop.openPdfBlob(blob, name, { saveToDownloads: true });
    return;
  }
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = String(name ?? '');
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, 1500);
}
