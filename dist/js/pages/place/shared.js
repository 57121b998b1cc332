// Page functions of the venue pages: formatting of service values, a cancellable loader,
// guarded writes, the product's one CSV writer, print pop-ups and the QR with its fallback.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { raw, statTabs, errorState, loading, empty, banner } from '../../ui2/components.js?v=112';
import { escapeHTML, markupText, formatNumber, formatDate, numberValue } from '../../ui2/helpers.js?v=112';
import { toast, confirmDialog } from '../../ui2/sheets.js?v=112';
import { qrSvg } from '../../qr.js?v=112';
import { isUncertain } from '../manage.js?v=112';
import { attributesFor, releaseSheet, httpUrl } from '../venue_tools.js?v=112';

export const refreshWarning = 'راجع آخر تحديث قبل ما تكرر العملية.';
export const LOAD_FAILED = 'البيانات ما اتحمّلتش';
export const UNCONFIRMED = 'العملية ما اتأكدتش';
export const FAILED = 'العملية ما تمّتش';
export const POPUP_BLOCKED = 'اسمح بفتح نافذة الطباعة من المتصفح وجرب تاني';
export const BAD_ID = 'رقم العنصر مش صالح';

// ---------------------------------------------------------------------------------------
// Ids

// An id as one path segment. An empty id, "." and ".." would change which path the request
// reaches (`/orders/..` is `/`), so they are refused before anything is sent; the refusal
// carries a 4xx status because nothing was written, so it never counts as uncertain.
export function idPart(id) {
  const text = id === null || id === undefined ? '' : String(id);
  if (text === '' || text === '.' || text === '..') {
    const err = new Error(BAD_ID);
    err.status = 400;
    err.code = 'invalid_id';
    throw err;
  }
  return encodeURIComponent(text);
}

const idText = (id) => (id === null || id === undefined || typeof id === 'object' ? '' : String(id));

// Ids compare as text, so the number 5 and the text "5" are the same record; a missing or
// empty id matches nothing.
export function equalsId(a, b) {
  const x = idText(a);
  return x !== '' && x === idText(b);
}

export function findId(list, id) {
  if (!Array.isArray(list)) return undefined;
  return list.find((item) => item && typeof item === 'object' && equalsId(item.id, id));
}

// ---------------------------------------------------------------------------------------
// Formatting

export function isDesktop() {
  return typeof matchMedia === 'function' && matchMedia('(min-width: 1024px)').matches;
}

export function number(value) {
  const n = numberValue(value);
  return Number.isFinite(n) ? n : 0;
}

export function digits(value) {
  return formatNumber(number(value));
}

const blank = (v) => v === null || v === undefined || v === '' || v === false;

export function dayLabel(value) {
  return blank(value) ? '' : formatDate(value);
}

export function detail(...parts) {
  return parts
    .flat()
    .filter((p) => !blank(p))
    .map(String)
    .join(' · ');
}

// Service stamps are local wall-clock text "YYYY-MM-DD HH:MM".
export function stamp(value) {
  if (blank(value)) return '';
  const text = String(value);
  return detail(dayLabel(text.slice(0, 10)), text.slice(11, 16));
}

export function sameText(a, b) {
  const x = a === null || a === undefined ? '' : String(a);
  const y = b === null || b === undefined ? '' : String(b);
  return x.toLowerCase() === y.toLowerCase();
}

// Numbers and codes keep their order inside Arabic text.
export function isolate(text) {
  if (blank(text)) return '';
  return `\u2066${text}\u2069`;
}

export function ltr(value) {
  return raw(`<bdi class="n-n" dir="ltr">${escapeHTML(value)}</bdi>`);
}

export function keepSheet(scope, sheet) {
  return sheet ? releaseSheet(scope, sheet) : sheet;
}

// Tabs as [value, title, count] triples: placeTabs(items, { action, selected, label }).
// Every caller names its action, so a click reaches the page's handler like any other button.
export function placeTabs(items, { action, selected, label } = {}) {
  const tabs = (Array.isArray(items) ? items : []).map((item) => {
    const [value, title, count] = Array.isArray(item) ? item : [item?.value, item?.title ?? item?.label, item?.count];
    return { value, label: title, count: digits(count), attrs: attributesFor(action, value) };
  });
  return `<div class="n-place-scroll">${statTabs(tabs, selected, label)}</div>`;
}

export function noNetwork() {
  return empty('مفيش شبكة مربوطة بحسابك', 'اربط الراوتر عشان تبدأ تستخدم الخدمة.', { icon: 'router' });
}

export async function copyPlace(value, label = 'اتنسخ') {
  if (blank(value)) return false;
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  try {
    if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('no clipboard');
    await clipboard.writeText(String(value));
  } catch {
    toast('اختار النص الظاهر وانسخه من الشاشة', 'info');
    return false;
  }
  toast(label, 'success');
  return true;
}

// ---------------------------------------------------------------------------------------
// Cancellable loader

// The browser's own abort and time-out messages are English and say nothing to the user.
const QUIET_NAMES = new Set(['AbortError', 'TimeoutError']);
const failureText = (err, fallback) => {
  if (typeof err === 'string' && err) return err;
  if (!err || QUIET_NAMES.has(err.name)) return fallback;
  return typeof err.message === 'string' && err.message ? err.message : fallback;
};

// One request at a time per loader: a new load aborts the one in flight, and an answer of
// an aborted load (or of a page already left) is dropped. The last good data survives a
// failed reload; `view` draws it under the error state.
export function resource(scope, read, render) {
  let data = null;
  let error = '';
  let pending = false;
  let inFlight = null;
  const draw = () => {
    if (typeof render === 'function') render();
  };
  const hasData = () => data !== null && data !== undefined;

  const res = {
    get data() {
      return data;
    },
    get error() {
      return error;
    },
    get pending() {
      return pending;
    },
    async load() {
      if (scope.disposed) return;
      if (inFlight) inFlight.abort();
      const controller = scope.abortController();
      inFlight = controller;
      pending = true;
      error = '';
      draw();
      let result;
      let failed = false;
      let failure;
      try {
        result = await read(controller.signal);
      } catch (err) {
        failed = true;
        failure = err;
      }
      if (controller.signal.aborted) return;
      if (failed) error = failureText(failure, LOAD_FAILED);
      else data = result;
      pending = false;
      inFlight = null;
      draw();
      // Releases the controller's hold on the scope.
      controller.abort();
    },
    // What stands in for the data: the error, the first load, or the caller's fallback.
    state({ retry = 'retry', label, fallback } = {}) {
      if (error) return errorState(error, { retry });
      if (hasData()) return '';
      if (pending) return loading({ label });
      return markupText(fallback);
    },
    // The state followed by the data view whenever there is data, so that a failed reload
    // keeps the last good data on screen under its error.
    view(drawData, options) {
      const top = res.state(options);
      if (!hasData() || typeof drawData !== 'function') return top;
      return top + markupText(drawData(data));
    },
  };
  return res;
}

// ---------------------------------------------------------------------------------------
// Guarded writes

async function quietly(refresh) {
  if (typeof refresh !== 'function') return;
  try {
    await refresh();
  } catch {
    // A failing reload must not turn a settled write into a failure; its own loader shows it.
  }
}

function uncertainError(err) {
  const out = new Error(`${failureText(err, UNCONFIRMED)} ${refreshWarning}`, { cause: err });
  out.status = err && typeof err === 'object' ? err.status : undefined;
  out.code = err && typeof err === 'object' ? err.code : undefined;
  out.data = err && typeof err === 'object' ? err.data : undefined;
  out.uncertain = true;
  return out;
}

// Runs one write. Only a failure of the request itself can leave its outcome unknown; such
// a failure (with `uncertain`) reloads and tells the user to check, and is never repeated.
export async function submitMutation(request, { refresh, uncertain = false, after, message } = {}) {
  let result;
  try {
    result = await request();
  } catch (err) {
    if (uncertain && isUncertain(err)) {
      await quietly(refresh);
      throw uncertainError(err);
    }
    throw err;
  }
  if (typeof after === 'function') {
    try {
      await after(result);
    } catch (err) {
      // The write is done: show it, and pass the caller's own failure on as it is.
      await quietly(refresh);
      throw err;
    }
  }
  let text = message;
  if (typeof message === 'function') {
    try {
      text = message(result);
    } catch {
      text = '';
    }
  }
  if (!blank(text)) toast(String(text), 'success');
  await quietly(refresh);
  return result;
}

// A runner for the page's write buttons: one write per key at a time, the pressed button
// disabled meanwhile, failures shown in the button's panel and as a toast.
export function mutationButtons(scope, refresh) {
  const busy = new Set();
  return async function run(key, target, { confirm, request, after, message, uncertain } = {}) {
    if (busy.has(key) || scope.disposed) return undefined;
    busy.add(key);
    if (target) target.disabled = true;
    const panel = target && typeof target.closest === 'function' ? target.closest('[data-n-mutation-panel]') : null;
    const box = panel ? panel.querySelector('[data-n-mutation-error]') : null;
    try {
      if (box) box.replaceChildren();
      if (confirm) {
        const yes = await confirmDialog({ ...(typeof confirm === 'object' ? confirm : {}), trigger: target || undefined });
        if (!yes || scope.disposed) return undefined;
      }
      return await submitMutation(request, { refresh, uncertain, after, message });
    } catch (err) {
      const text = failureText(err, FAILED);
      if (box && box.isConnected) box.innerHTML = banner(text, { tone: 'bad', icon: 'warn' });
      toast(text, 'error');
      return undefined;
    } finally {
      if (target) target.disabled = false;
      busy.delete(key);
    }
  };
}

// ---------------------------------------------------------------------------------------
// QR with the service's drawing as fallback

export function localQr(value, fallbackSvg) {
  const url = httpUrl(value);
  if (!url) return '';
  try {
    return qrSvg(url);
  } catch {
    // Too long for the local encoder: the service's drawing, as an image so it stays inert.
  }
  if (typeof fallbackSvg !== 'string' || !fallbackSvg.trim()) return '';
  return `<img class="n-qr-img" src="${escapeHTML(`data:image/svg+xml,${encodeURIComponent(fallbackSvg)}`)}" alt="رمز QR">`;
}

// ---------------------------------------------------------------------------------------
// CSV: the one writer of every export in the product

// A spreadsheet runs a cell as a formula when it starts with one of these, also after
// leading blanks or a byte order mark.
const FORMULA_START = /^[=+\-@\t\r\n]/;
const FORMULA_AFTER_BLANKS = /^[\s\uFEFF]+[=+\-@]/;

// One cell, quoted, inner quotes doubled. Finite numbers stay numbers (-5 is minus five);
// any text that could start a formula gets an apostrophe in front.
export function csvCell(value) {
  let text;
  if ((typeof value === 'number' && Number.isFinite(value)) || typeof value === 'bigint') text = String(value);
  else {
    text = value === null || value === undefined ? '' : String(value);
    if (FORMULA_START.test(text) || FORMULA_AFTER_BLANKS.test(text)) text = `'${text}`;
  }
  return `"${text.replace(/"/g, '""')}"`;
}

export function csvText(rows, { lineEnd = '\r\n' } = {}) {
  const end = lineEnd === '\n' ? '\n' : '\r\n';
  const lines = (Array.isArray(rows) ? rows : []).map((row) => (Array.isArray(row) ? row : [row]).map(csvCell).join(','));
  return `\uFEFF${lines.join(end)}`;
}

export const CSV_TYPE = 'text/csv;charset=utf-8';

// Offers the rows as a download; each export keeps its own MIME type and line ends.
export function saveCsv(fileName, rows, { type = CSV_TYPE, lineEnd } = {}) {
  const blob = new Blob([csvText(rows, { lineEnd })], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = blank(fileName) ? 'export.csv' : String(fileName);
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return true;
}

// ---------------------------------------------------------------------------------------
// Print pop-ups

// Opens an empty print window cut off from this page; null (with a warning) when blocked.
export function openPrintWindow(features, blocked) {
  let win = null;
  try {
    win = window.open('', '_blank', features);
  } catch {
    win = null;
  }
  if (!win) {
    toast(blank(blocked) ? POPUP_BLOCKED : String(blocked), 'warning');
    return null;
  }
  try {
    win.opener = null;
  } catch {
    // The desktop's stand-in window has no opener to cut.
  }
  return win;
}

// Writes the page into an opened print window. In a browser the page's own script prints on
// load; inside the desktop host no script of it runs, so the print is asked for here (the
// bridge prints each written page at most once, so a silent receipt is not printed twice).
export function writePrintWindow(win, html) {
  const doc = win.document;
  doc.open();
  doc.write(markupText(html));
  doc.close();
  if (typeof window !== 'undefined' && window.__ZELLAMO_DESKTOP__ && typeof win.print === 'function') win.print();
  return true;
}

// printPopup(html, features, blocked): blocked is the caller's own text for a blocked pop-up.
export function printPopup(html, features, blocked) {
  const win = openPrintWindow(features, blocked);
  if (!win) return false;
  return writePrintWindow(win, html);
}
