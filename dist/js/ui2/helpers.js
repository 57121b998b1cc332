// Small pure helpers of the kit: escaping and trusted markup, Arabic-friendly formatting,
// event delegation, disposal scopes and in-place patching.
// Nothing here touches `window` or `document` at import, so Node can test it directly.
export { el } from '../ui.js?v=112';

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHTML(value) {
  if (value === null || value === undefined) return '';
  let text;
  try {
    text = String(value);
  } catch {
    // An object without a text form (no prototype) draws nothing rather than failing the page.
    text = '';
  }
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// Trusted markup lives only in this weak map: a token cannot be forged from service data
// (a JSON answer never yields one of these frozen objects).
const trusted = new WeakMap();

export function raw(markup) {
  if (isRaw(markup)) return markup;
  const token = Object.freeze(Object.create(null));
  trusted.set(token, markup === null || markup === undefined ? '' : String(markup));
  return token;
}

export function isRaw(value) {
  return typeof value === 'object' && value !== null && trusted.has(value);
}

// A value as markup: lists element by element, tokens as they are, anything else escaped.
// `false`, null and undefined draw nothing so that `cond && raw(...)` reads naturally.
export function content(value) {
  if (value === null || value === undefined || value === false) return '';
  if (Array.isArray(value)) {
    let out = '';
    for (const v of value) out += content(v);
    return out;
  }
  if (isRaw(value)) return trusted.get(value);
  return escapeHTML(value);
}

// Markup given by the caller (sheet bodies, patch): plain text is taken as markup the caller
// built with the kit's builders; tokens and lists as in `content`.
export function markupText(value) {
  if (value === null || value === undefined || value === false) return '';
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) return value.map(markupText).join('');
  if (isRaw(value)) return trusted.get(value);
  return escapeHTML(value);
}

// ---------------------------------------------------------------------------------------
// Numbers and dates

const ARABIC_INDIC = /[\u0660-\u0669\u06F0-\u06F9]/g;

export function latinDigits(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(ARABIC_INDIC, (d) => {
    const c = d.charCodeAt(0);
    return String(c >= 0x06f0 ? c - 0x06f0 : c - 0x0660);
  });
}

const NUMERIC = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;

export function numberValue(value) {
  if (typeof value === 'number') return value;
  if (value === null || value === undefined || typeof value === 'boolean') return NaN;
  const text = latinDigits(value).replace(/[\u066C,]/g, '').replace(/\u066B/g, '.').trim();
  if (!text || !NUMERIC.test(text)) return NaN;
  return Number(text);
}

const DECIMAL = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/;

// Rounds the decimal value of a number, half away from zero, to `places` decimals:
// 1.005 → 1.01 and 0.285 → 0.29, where scaling the binary value (1.005 × 100 =
// 100.49999…) would lose the half. The value is read to 15 significant digits first, so
// the artefact of a sum or product (98.995 − 100 = −1.00499999…) rounds as its decimal
// does. Numbers too large to carry those decimals come back as they are; anything not a
// number (after `numberValue`) is NaN.
export function roundHalfUp(value, places = 2) {
  const n = numberValue(value);
  if (!Number.isFinite(n)) return NaN;
  const digits = Math.max(0, Math.min(10, Math.trunc(Number(places) || 0)));
  const abs = Math.abs(n);
  if (abs * 10 ** digits >= Number.MAX_SAFE_INTEGER) return n;
  const m = DECIMAL.exec(String(Number(abs.toPrecision(15))));
  if (!m) return n;
  const shifted = Number(`${m[1]}${m[2] ? `.${m[2]}` : ''}e${Number(m[3] || 0) + digits}`);
  const whole = Math.floor(shifted + 0.5);
  const r = Number(`${whole}e-${digits}`);
  return r === 0 ? 0 : (n < 0 ? -r : r);
}

const numberFormat = new Intl.NumberFormat('en-US', { maximumFractionDigits: 2 });

export function formatNumber(value) {
  const n = numberValue(value);
  if (!Number.isFinite(n)) return '—';
  // Rounded first, and 0 for a value that rounds away, so -0.001 does not print as "-0".
  return numberFormat.format(roundHalfUp(n, 2));
}

export function formatMoney(value) {
  const text = formatNumber(value);
  return text === '—' ? text : `${text} ج`;
}

const DAY_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_TIME = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?$/;

// Reads service dates: a bare day is local midnight, "YYYY-MM-DD HH:MM[:SS]" local time.
export function toDate(value) {
  if (value === null || value === undefined || value === '') return null;
  let d;
  if (value instanceof Date) d = new Date(value.getTime());
  else if (typeof value === 'number') d = new Date(value);
  else {
    const text = latinDigits(value).trim();
    if (!text) return null;
    let m;
    if ((m = DAY_ONLY.exec(text) || DAY_TIME.exec(text))) {
      // A day or time out of range ("2024-13-45 99:99") is not read as a rolled-over date.
      if (+m[2] < 1 || +m[2] > 12 || +m[3] < 1 || +(m[4] || 0) > 23 || +(m[5] || 0) > 59 || +(m[6] || 0) > 59) return null;
      d = new Date(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0), m[7] ? Math.round(Number('0.' + m[7]) * 1000) : 0);
      if (d.getDate() !== +m[3]) return null;
    } else d = new Date(text);
  }
  return Number.isFinite(d.getTime()) ? d : null;
}

const dateFormats = new Map();
const DEFAULT_DATE = { day: 'numeric', month: 'long', year: 'numeric' };

export function formatDate(value, options) {
  const d = toDate(value);
  if (!d) return '—';
  const opts = options && typeof options === 'object' ? options : DEFAULT_DATE;
  const key = JSON.stringify(opts);
  let f = dateFormats.get(key);
  if (!f) {
    try {
      f = new Intl.DateTimeFormat('ar-EG-u-nu-latn', opts);
    } catch {
      f = new Intl.DateTimeFormat('ar-EG-u-nu-latn', DEFAULT_DATE);
    }
    dateFormats.set(key, f);
  }
  return f.format(d);
}

const UNITS = [
  [31536000, 'سنة', 'سنتين', 'سنين'],
  [2592000, 'شهر', 'شهرين', 'شهور'],
  [86400, 'يوم', 'يومين', 'أيام'],
  [3600, 'ساعة', 'ساعتين', 'ساعات'],
  [60, 'دقيقة', 'دقيقتين', 'دقايق'],
  [1, 'ثانية', 'ثانيتين', 'ثواني'],
];

export function relativeTime(value, now) {
  const d = toDate(value);
  if (!d) return '—';
  const base = now === undefined || now === null ? Date.now() : toDate(now)?.getTime();
  if (!Number.isFinite(base)) return '—';
  const diff = (d.getTime() - base) / 1000;
  const abs = Math.abs(diff);
  if (abs < 5) return 'دلوقتي';
  const [size, one, two, many] = UNITS.find(([s]) => abs >= s);
  const count = Math.floor(abs / size);
  const phrase = count === 1 ? one : count === 2 ? two : count <= 10 ? `${count} ${many}` : `${count} ${one}`;
  return `${diff < 0 ? 'من' : 'بعد'} ${phrase}`;
}

// A service time as time ago; text that cannot be read as a time is shown as it came
// ("—" is `relativeTime`'s own answer for that, so `relativeTime(v) || v` never shows v).
// Empty for nothing.
export function relativeTimeOrText(value, now) {
  const raw = value === null || value === undefined ? '' : String(value).trim();
  if (!raw) return '';
  const shown = relativeTime(value, now);
  return shown === '—' ? raw : shown;
}

// ---------------------------------------------------------------------------------------
// Optional modules

// The function `name` exported by the first of `loads` that has it, or null: a build without
// the module, or a module that fails to load, counts as not having it. Each load is a
// function returning the module, written in the caller so the address resolves against the
// caller's own module: `findExport('openShiftCloseSheetUI2', () => import('../pages/sell_sheets.js?v=112'))`.
// A module object stands for itself.
export async function findExport(name, ...loads) {
  for (const load of loads) {
    let mod = null;
    try {
      mod = typeof load === 'function' ? await load() : await load;
    } catch {
      mod = null;
    }
    if (mod && typeof mod[name] === 'function') return mod[name];
  }
  return null;
}

// ---------------------------------------------------------------------------------------
// Events and lifetimes

export function delegate(root, type, selector, handler, options) {
  const listener = (event) => {
    let node = event.target;
    if (node && node.nodeType !== 1) node = node.parentElement;
    const match = node && node.closest ? node.closest(selector) : null;
    if (match && root.contains(match)) handler(event, match);
  };
  root.addEventListener(type, listener, options);
  return () => root.removeEventListener(type, listener, options);
}

const noop = () => {};

export function createScope() {
  let disposed = false;
  const cleanups = [];
  const scope = {
    get disposed() {
      return disposed;
    },
    add(fn) {
      if (typeof fn !== 'function') throw new TypeError('scope.add needs a function');
      if (disposed) {
        fn();
        return noop;
      }
      cleanups.push(fn);
      return () => {
        const i = cleanups.lastIndexOf(fn);
        if (i >= 0) cleanups.splice(i, 1);
      };
    },
    listen(target, type, handler, options) {
      if (disposed || !target) return noop;
      target.addEventListener(type, handler, options);
      return scope.add(() => target.removeEventListener(type, handler, options));
    },
    interval(handler, ms) {
      if (disposed) return noop;
      const id = setInterval(handler, ms);
      return scope.add(() => clearInterval(id));
    },
    timeout(handler, ms) {
      if (disposed) return noop;
      let remove = noop;
      const id = setTimeout(() => {
        remove();
        handler();
      }, ms);
      remove = scope.add(() => clearTimeout(id));
      return remove;
    },
    abortController() {
      const controller = new AbortController();
      if (disposed) {
        controller.abort();
        return controller;
      }
      const remove = scope.add(() => controller.abort());
      controller.signal.addEventListener('abort', remove, { once: true });
      return controller;
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      let failure = null;
      while (cleanups.length) {
        const fn = cleanups.pop();
        try {
          fn();
        } catch (e) {
          if (!failure) failure = { e };
        }
      }
      if (failure) throw failure.e;
    },
  };
  return scope;
}

// ---------------------------------------------------------------------------------------
// In-place patching: polling pages redraw every few seconds without losing focus,
// scroll positions or running transitions.

const keyOf = (node) => (node.nodeType === 1 ? node.getAttribute('data-n-key') : null);

function sameKind(a, b) {
  if (a.nodeType !== b.nodeType) return false;
  if (a.nodeType !== 1) return true;
  return a.tagName === b.tagName && a.getAttribute('data-n-action') === b.getAttribute('data-n-action');
}

function morph(old, next) {
  if (old.nodeType !== 1) {
    if (old.nodeValue !== next.nodeValue) old.nodeValue = next.nodeValue;
    return;
  }
  if (old.isEqualNode(next)) return;
  const oldAttrs = old.attributes;
  for (let i = oldAttrs.length - 1; i >= 0; i--) {
    const name = oldAttrs[i].name;
    if (!next.hasAttribute(name)) old.removeAttribute(name);
  }
  for (const { name, value } of next.attributes) {
    if (old.getAttribute(name) !== value) old.setAttribute(name, value);
  }
  const oldContent = old.tagName === 'TEMPLATE' ? old.content : old;
  const nextContent = next.tagName === 'TEMPLATE' ? next.content : next;
  patchChildren(oldContent, nextContent);
}

function patchChildren(parent, nextParent) {
  const olds = Array.from(parent.childNodes);
  const nexts = Array.from(nextParent.childNodes);
  const keyed = olds.some(keyOf) || nexts.some(keyOf);
  if (!keyed) {
    const common = Math.min(olds.length, nexts.length);
    for (let i = 0; i < common; i++) {
      if (sameKind(olds[i], nexts[i])) morph(olds[i], nexts[i]);
      else parent.replaceChild(nexts[i], olds[i]);
    }
    for (let i = common; i < nexts.length; i++) parent.appendChild(nexts[i]);
    for (let i = olds.length - 1; i >= common; i--) olds[i].remove();
    return;
  }
  const byKey = new Map();
  const plain = [];
  for (const node of olds) {
    const k = keyOf(node);
    if (k !== null && !byKey.has(k)) byKey.set(k, node);
    else plain.push(node);
  }
  let plainAt = 0;
  const used = new Set();
  const plan = nexts.map((next) => {
    const k = keyOf(next);
    let match = null;
    if (k !== null) {
      match = byKey.get(k) || null;
      if (match) byKey.delete(k);
    } else if (plainAt < plain.length) {
      match = plain[plainAt++];
    }
    if (match && sameKind(match, next)) {
      used.add(match);
      return { old: match, next };
    }
    return { old: null, next };
  });
  // Remove what is not reused before moving anything, so that nodes already in order stay put.
  for (const node of olds) if (!used.has(node)) node.remove();
  let cursor = parent.firstChild;
  for (const { old, next } of plan) {
    let node;
    if (old) {
      morph(old, next);
      node = old;
    } else node = next;
    if (node === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(node, cursor);
  }
}

function focusState(root) {
  const doc = root.ownerDocument;
  const active = doc && doc.activeElement;
  if (!active || active === doc.body || !root.contains(active)) return null;
  let range = null;
  try {
    if (typeof active.selectionStart === 'number') range = [active.selectionStart, active.selectionEnd, active.selectionDirection];
  } catch {
    range = null;
  }
  return { active, range };
}

export function patch(root, markup) {
  if (!root) return;
  const doc = root.ownerDocument;
  const tpl = doc.createElement('template');
  tpl.innerHTML = markupText(markup);
  const saved = focusState(root);
  patchChildren(root, tpl.content);
  if (saved && saved.active.isConnected && doc.activeElement !== saved.active) {
    saved.active.focus({ preventScroll: true });
    if (saved.range) {
      try {
        saved.active.setSelectionRange(...saved.range);
      } catch {
        /* not every input type keeps a selection */
      }
    }
  }
}
