// Page functions the venue, network and customer pages share: action attributes, sheet
// wiring, safe links, copy and share, WhatsApp and telephone links.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { button, raw } from '../ui2/components.js?v=112';
import { escapeHTML, delegate, latinDigits } from '../ui2/helpers.js?v=112';
import { icon } from '../ui2/icons.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';
import { DEFAULT_ORIGIN } from '../config.js?v=112';

export const COPIED_LINK = 'اللينك اتنسخ';
export const COPY_FAILED = 'النسخ ما تمّش. اختار اللينك وانسخه من الشاشة.';

// ---------------------------------------------------------------------------------------
// Action wiring

export function attributesFor(action, id) {
  return { 'data-n-action': action, 'data-n-id': id };
}

export function closeButton() {
  return button('قفل', { variant: 'out', attrs: { 'data-n-close': '' } });
}

const isDisabled = (node) =>
  node.matches(':disabled') || node.getAttribute('aria-disabled') === 'true' || node.closest('fieldset:disabled') !== null;

export function sheetActions(sheet, handler) {
  if (!sheet || !sheet.element || !sheet.scope) return;
  sheet.scope.add(
    delegate(sheet.element, 'click', '[data-n-action]', (event, node) => {
      if (isDisabled(node)) return;
      handler(node.getAttribute('data-n-action'), node, event);
    }),
  );
}

// Ties a sheet to the page: leaving the page closes it. The reason "navigation" matters:
// the shell has already moved history on, and any other reason would step it back again.
export function releaseSheet(scope, sheet) {
  if (!sheet || typeof sheet.close !== 'function' || !scope) return sheet;
  const untie = scope.add(() => sheet.close({ force: true, reason: 'navigation' }));
  if (sheet.closed && typeof sheet.closed.then === 'function') sheet.closed.then(untie, untie);
  return sheet;
}

export function formCells(groupBuilder, ...cells) {
  return groupBuilder('', ...cells.map((cell) => raw(cell)));
}

// ---------------------------------------------------------------------------------------
// Addresses

// The service's origin, read at call time: the entry document sets it before any page runs.
// Relative addresses from the service belong there, never to the page, whose own address
// is `zellamo://app` inside the desktop host.
export function serviceOrigin() {
  const configured = typeof globalThis.__ZELLAMO_ORIGIN__ === 'string' ? globalThis.__ZELLAMO_ORIGIN__.trim() : '';
  return (configured || DEFAULT_ORIGIN).replace(/\/+$/, '');
}

function parseUrl(text, base) {
  try {
    return base === undefined ? new URL(text) : new URL(text, base);
  } catch {
    return null;
  }
}

// The absolute http(s) address of a service value, or '' for anything else: other schemes
// (`javascript:`, `data:`, `file:`), addresses with credentials, blanks and non-text values.
export function httpUrl(value, base) {
  if (typeof value !== 'string' || !value.trim()) return '';
  let url = parseUrl(value);
  if (!url) {
    const from = base === undefined || base === null || base === '' ? `${serviceOrigin()}/` : String(base);
    url = parseUrl(value, from);
  }
  if (!url || (url.protocol !== 'http:' && url.protocol !== 'https:')) return '';
  if (url.username || url.password) return '';
  return url.href;
}

const TEL = /^tel:\+?\d+$/;

// An address fit for a link the user clicks: http(s) as `httpUrl` accepts it, or a `tel:`
// address made by `telephone`. Anything else never reaches an anchor.
function linkTarget(href) {
  if (typeof href !== 'string') return '';
  if (TEL.test(href)) return href;
  return httpUrl(href);
}

export function actionLink(label, href, iconName, { outside = true, variant = 'out' } = {}) {
  const target = linkTarget(href);
  if (!target) return '';
  const cls = variant === 'wa' ? 'n-btn n-btn-wa' : 'n-btn n-btn-out';
  const away = outside ? ' target="_blank" rel="noopener noreferrer"' : '';
  const text = label === null || label === undefined || label === '' ? '' : `<span class="n-btn-l">${escapeHTML(label)}</span>`;
  return `<a class="${cls}" href="${escapeHTML(target)}"${away}>${iconName ? icon(iconName) : ''}${text}</a>`;
}

// ---------------------------------------------------------------------------------------
// Outside addresses

export const LINK_BLOCKED = 'اللينك ما اتفتحش. اسمح للبرنامج يفتح نوافذ جديدة وجرّب تاني.';
export const NOT_A_LINK = 'ده مش لينك ينفع يتفتح.';

const MAILTO = /^mailto:[^\s]+$/i;

// An address fit for the user's browser: http(s) as `httpUrl` accepts it, a `tel:` address made
// by `telephone`, or a `mailto:` address; '' for anything else.
export function outsideAddress(url) {
  if (typeof url !== 'string') return '';
  const text = url.trim();
  if (TEL.test(text) || MAILTO.test(text)) return text;
  return httpUrl(text);
}

const failureText = (err) => {
  if (typeof err === 'string' && err) return err;
  return err && typeof err.message === 'string' && err.message ? err.message : '';
};

// Opens an outside address (WhatsApp, a payment page, a router link) in the user's browser, cut
// off from this page. Answers a promise of true once it opened and false, with a warning, when it
// was refused: `window.open` without "noopener" tells a blocked window (null) from an opened one,
// whose opener is then cut at once, before its page can load. On the desktop the host opens it,
// when the user pressed or typed in the window shortly before, and says why when it did not.
// The browser's window is opened before anything is awaited, so the press still counts there.
export async function openOutside(url, { blocked } = {}) {
  const target = outsideAddress(url);
  if (!target) {
    toast(NOT_A_LINK, 'warning');
    return false;
  }
  const desktop = typeof window !== 'undefined' ? window.__ZELLAMO_DESKTOP__ : null;
  if (desktop && typeof desktop.openOutside === 'function') {
    try {
      await desktop.openOutside(target);
      return true;
    } catch (err) {
      toast(failureText(err) || (typeof blocked === 'string' && blocked ? blocked : LINK_BLOCKED), 'warning');
      return false;
    }
  }
  let win = null;
  try {
    win = window.open(target, '_blank');
  } catch {
    win = null;
  }
  if (!win) {
    toast(typeof blocked === 'string' && blocked ? blocked : LINK_BLOCKED, 'warning');
    return false;
  }
  try {
    win.opener = null;
  } catch {
    // A window that refuses the assignment has no way back to set either.
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Copy and share

async function writeClipboard(text) {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  if (!clipboard || typeof clipboard.writeText !== 'function') return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export async function copyVenueLink(value) {
  const text = value === null || value === undefined ? '' : String(value);
  const done = text !== '' && (await writeClipboard(text));
  toast(done ? COPIED_LINK : COPY_FAILED, done ? 'success' : 'warning');
  return done;
}

export async function shareVenueLink(url, title) {
  const share = typeof navigator !== 'undefined' && typeof navigator.share === 'function' ? navigator.share.bind(navigator) : null;
  const text = url === null || url === undefined ? '' : String(url);
  if (share && text) {
    try {
      await share({ title: title === null || title === undefined ? '' : String(title), url: text });
      return true;
    } catch (err) {
      // The user closing the share sheet is a choice, not a failure.
      if (err && err.name === 'AbortError') return false;
    }
  }
  return copyVenueLink(text);
}

// ---------------------------------------------------------------------------------------
// WhatsApp and telephone

const MIN_DIGITS = 10;
// E.164 numbers have at most 15 digits; anything longer reaches nobody.
const MAX_DIGITS = 15;

// The digits of a phone number in international form for wa.me, or '' when it cannot be one.
export function whatsappNumber(phone) {
  let digits = latinDigits(phone === null || phone === undefined ? '' : String(phone)).replace(/\D+/g, '');
  if (digits.startsWith('00')) digits = digits.slice(2);
  if (digits.length === 11 && digits.startsWith('01')) digits = `2${digits}`;
  // "+20 010…" keeps the national trunk zero after the country code; wa.me wants it gone.
  else if (digits.length === 13 && digits.startsWith('2001')) digits = `2${digits.slice(2)}`;
  if (digits.length < MIN_DIGITS || digits.length > MAX_DIGITS) return '';
  return digits;
}

export function whatsappLink(phone, message = '') {
  const digits = whatsappNumber(phone);
  if (!digits) return '';
  const text = message === null || message === undefined ? '' : String(message);
  return `https://wa.me/${digits}${text ? `?text=${encodeURIComponent(text)}` : ''}`;
}

// A share without a recipient: WhatsApp asks the user whom to send it to.
export function whatsappShare(message) {
  const text = message === null || message === undefined ? '' : String(message);
  return text ? `https://wa.me/?text=${encodeURIComponent(text)}` : '';
}

export function telephone(phone) {
  const kept = latinDigits(phone === null || phone === undefined ? '' : String(phone)).replace(/[^+\d]+/g, '');
  const digits = kept.replace(/\+/g, '');
  if (!digits) return '';
  // A plus means something only in front (the international prefix).
  return `tel:${kept.startsWith('+') ? '+' : ''}${digits}`;
}
