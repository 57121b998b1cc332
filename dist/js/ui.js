// The element builder and the toast driver of `#toast`.
// Pages show toasts through `toast` of ui2/sheets.js, which lands here.
import { icon } from './ui2/icons.js?v=112';

export function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

export const TOAST_KINDS = ['success', 'error', 'warning', 'info'];
const KIND_ICONS = { success: 'check', error: 'warn', warning: 'warn', info: 'info' };
const DURATION = { error: 3400 };
const VIBRATION = { error: [18, 30, 18], success: [12] };
export const TOAST_FADE_MS = 240;

// The kind a message reads as when the caller gives none.
export function toastKind(message) {
  const text = message === null || message === undefined ? '' : String(message);
  const has = (words) => words.some((w) => text.includes(w));
  const failure = has(['فشل', 'خطأ']);
  if (!failure && has(['✓', 'تم ', 'بنجاح'])) return 'success';
  if (has(['فشل', 'خطأ', 'غير صالح', 'ممنوع', 'لا يمكن', 'تجاوزت'])) return 'error';
  if (has(['تنبيه', 'اختر', 'أدخل', 'تحذير'])) return 'warning';
  return 'info';
}

export function toastDuration(kind) {
  return DURATION[kind] || 2600;
}

let generation = 0;
let hideTimer = 0;
let removeTimer = 0;

export function toast(message, type) {
  const box = typeof document !== 'undefined' ? document.getElementById('toast') : null;
  if (!box) return;
  const text = message === null || message === undefined ? '' : String(message);
  const kind = TOAST_KINDS.includes(type) ? type : toastKind(text);
  const mine = ++generation;
  clearTimeout(hideTimer);
  clearTimeout(removeTimer);

  for (const k of TOAST_KINDS) box.classList.remove(`n-toast-${k}`);
  box.classList.add('n-toast', `n-toast-${kind}`);
  box.dataset.kind = kind;
  const mark = el('span', 'n-toast-i');
  mark.innerHTML = icon(KIND_ICONS[kind], 20); // a constant drawing of the kit, never caller text
  box.replaceChildren(mark, el('span', 'n-toast-t', text));
  box.classList.remove('n-show');
  box.hidden = false;
  void box.offsetWidth; // restart the entrance transition for a replacing toast
  box.classList.add('n-show');

  try {
    if (VIBRATION[kind] && typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(VIBRATION[kind]);
  } catch {
    /* vibration is a nicety; a refusing device changes nothing */
  }

  hideTimer = setTimeout(() => {
    if (mine !== generation) return;
    box.classList.remove('n-show');
    removeTimer = setTimeout(() => {
      if (mine === generation) box.hidden = true;
    }, TOAST_FADE_MS);
  }, toastDuration(kind));
}
