// The overlay layer: one stack for sheets, dialogs, action menus and custom selects.
// It keeps one backdrop, makes the page behind inert, traps focus, and lives in the browser
// history so that Back closes the top overlay and a route change closes them all.
import { createScope, content, markupText, delegate } from './helpers.js?v=112';
import { icon } from './icons.js?v=112';
import { button, iconButton, iconTile, menuList } from './components.js?v=112';
import { bindForm, getFormBinding, serializeForm, syncSelectLabel, inputCell, OPTIONAL_WORD } from './forms.js?v=112';
import { spring, project, rubberBand } from './motion.js?v=112';
import { toast as driveToast, TOAST_KINDS } from '../ui.js?v=112';

export function toast(message, type) {
  driveToast(message, TOAST_KINDS.includes(type) ? type : undefined);
}

const WIDE_FROM = 981;
const BASE_Z = 70;
const MARK = '__zlUi2Sheet';
const DIALOG_TRAVEL = 100;
const FOCUSABLE = ['a[href]', 'button:not([disabled])', 'input:not([disabled]):not([type="hidden"])', 'select:not([disabled])', 'textarea:not([disabled])', '[tabindex]', '[contenteditable="true"]']
  .map((s) => `${s}:not([tabindex="-1"])`)
  .join(',');
const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'LINK', 'TEMPLATE', 'NOSCRIPT']);

const stack = [];
const closing = new Set();
let seq = 0;
let host = null;
let backdrop = null;
let installed = false;
let historyChain = Promise.resolve();
let expectedPops = 0;
let popWaiter = null;
let observer = null;
const inerted = new Map();

const isWide = () => window.innerWidth >= WIDE_FROM;
const reportLater = (e) => setTimeout(() => {
  throw e;
});

// ---------------------------------------------------------------------------------------
// Host, background and global listeners

function ensureHost() {
  if (host && host.isConnected) return;
  host = document.createElement('div');
  host.className = 'n-ov';
  backdrop = document.createElement('div');
  backdrop.className = 'n-scrim';
  backdrop.setAttribute('aria-hidden', 'true');
  backdrop.addEventListener('click', () => {
    const top = stack.at(-1);
    if (top) requestClose(top, { reason: 'scrim' });
  });
  host.appendChild(backdrop);
  document.body.appendChild(host);
  installGlobal();
}

function installGlobal() {
  if (installed) return;
  installed = true;
  window.addEventListener('popstate', onPopState);
  window.addEventListener('hashchange', onHashChange);
  window.addEventListener('resize', onResize);
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('focusin', onFocusIn);
}

function inertOne(node) {
  // The tooltip and the right-click menu float above everything and must stay usable.
  if (node === host || node.id === 'toast' || SKIP_TAGS.has(node.tagName) || node.classList?.contains('n-tip') || node.classList?.contains('n-cm') || inerted.has(node)) return;
  inerted.set(node, { inert: node.inert, hidden: node.getAttribute('aria-hidden') });
  node.inert = true;
  node.setAttribute('aria-hidden', 'true');
}

function lockBackground() {
  if (observer) return;
  document.documentElement.classList.add('n-ov-lock');
  for (const child of Array.from(document.body.children)) inertOne(child);
  observer = new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1 && n.parentNode === document.body) inertOne(n);
  });
  observer.observe(document.body, { childList: true });
}

function releaseBackground() {
  observer?.disconnect();
  observer = null;
  for (const [node, prev] of inerted) {
    node.inert = prev.inert;
    if (prev.hidden === null) node.removeAttribute('aria-hidden');
    else node.setAttribute('aria-hidden', prev.hidden);
  }
  inerted.clear();
  document.documentElement.classList.remove('n-ov-lock');
}

function removeHostWhenIdle() {
  if (stack.length || closing.size || !host) return;
  host.remove();
  host = null;
  backdrop = null;
}

// ---------------------------------------------------------------------------------------
// Layout

function progressOf(item) {
  return Math.max(0, Math.min(1, 1 - item.spring.x / item.travel));
}

function updateBackdrop() {
  if (!backdrop) return;
  let p = 0;
  for (const it of [...stack, ...closing]) if (!it.popover) p = Math.max(p, it.progress);
  backdrop.style.opacity = String(p);
  backdrop.style.zIndex = String(BASE_Z + Math.max(0, stack.length - 1) * 2);
}

function pushBack(item, depth) {
  if (!depth) return '';
  const d = Math.min(depth, 3);
  const scale = `scale(${1 - 0.025 * d})`;
  if (item.kind !== 'sheet') return scale;
  return item.wideMode ? `translate3d(${12 * d * -item.side}px,0,0) ${scale}` : `translate3d(0,${-8 * d}px,0) ${scale}`;
}

function paint(item) {
  const x = item.spring.x;
  item.progress = progressOf(item);
  const push = pushBack(item, item.depth || 0);
  if (item.kind === 'sheet') {
    const move = item.wideMode ? `translate3d(${x * item.side}px,0,0)` : `translate3d(0,${x}px,0)`;
    item.element.style.transform = `${move} ${push}`.trim();
  } else {
    const p = item.progress;
    item.element.style.opacity = String(p);
    item.element.style.transform = `translate3d(0,${(1 - p) * 10}px,0) scale(${0.96 + 0.04 * p}) ${push}`.trim();
  }
  updateBackdrop();
}

function measure(item) {
  if (item.kind !== 'sheet') {
    item.travel = DIALOG_TRAVEL;
    return;
  }
  item.wideMode = isWide();
  item.layer.classList.toggle('n-wide', item.wideMode);
  item.layer.classList.toggle('n-narrow', !item.wideMode);
  // The side panel sits on the inline end: the left edge in right-to-left pages.
  item.side = getComputedStyle(item.layer).direction === 'rtl' ? -1 : 1;
  const box = item.element.getBoundingClientRect();
  item.travel = (item.wideMode ? box.width : box.height) + 30;
}

function relayout() {
  const n = stack.length;
  stack.forEach((item, i) => {
    const depth = n - 1 - i;
    item.depth = depth;
    item.layer.style.zIndex = String(BASE_Z + i * 2 + 1);
    const under = depth > 0;
    item.layer.inert = under;
    item.layer.classList.toggle('n-paused', under);
    if (under) item.layer.setAttribute('aria-hidden', 'true');
    else item.layer.removeAttribute('aria-hidden');
    item.layer.classList.toggle('n-depth-hidden', depth > 3);
    paint(item);
  });
  updateBackdrop();
}

function onResize() {
  for (const item of stack) {
    if (item.kind !== 'sheet') {
      if (item.popover && item.anchor) placePopover(item);
      continue;
    }
    const wasOpen = item.spring.x === 0;
    measure(item);
    if (wasOpen) item.spring.set(0);
  }
  relayout();
}

// ---------------------------------------------------------------------------------------
// History

function queueHistory(step) {
  historyChain = historyChain.then(step).catch(reportLater);
  return historyChain;
}

const stateObject = () => (history.state && typeof history.state === 'object' ? history.state : {});

function pushEntry(item) {
  item.history = false;
  queueHistory(() => {
    if (item.closed) return;
    history.pushState({ ...stateObject(), [MARK]: item.seq }, '', location.href);
    item.history = true;
  });
}

function stepBack(item) {
  queueHistory(() => {
    if (!item.history || stateObject()[MARK] !== item.seq) return undefined;
    item.history = false;
    return new Promise((resolve) => {
      let timer = 0;
      const finish = () => {
        clearTimeout(timer);
        if (popWaiter === finish) popWaiter = null;
        resolve();
      };
      expectedPops += 1;
      popWaiter = finish;
      timer = setTimeout(finish, 180);
      history.back();
    });
  });
}

function clearMarker(item) {
  queueHistory(() => {
    if (!item.history) return;
    item.history = false;
    const state = stateObject();
    if (state[MARK] !== item.seq) return;
    const { [MARK]: _drop, ...rest } = state;
    history.replaceState(rest, '', location.href);
  });
}

function onPopState(event) {
  if (expectedPops > 0) {
    expectedPops -= 1;
    popWaiter?.();
    return;
  }
  if (!stack.length) return;
  const state = event.state && typeof event.state === 'object' ? event.state : {};
  const marker = typeof state[MARK] === 'number' ? state[MARK] : 0;
  const above = stack.filter((it) => it.seq > marker);
  if (!above.length) return;
  if (above.some((it) => it.url !== location.href)) {
    closeAll('navigation');
    return;
  }
  for (const it of above) it.history = false;
  for (let i = stack.length - 1; i >= 0; i--) {
    const it = stack[i];
    if (!above.includes(it)) break;
    const blocked = !it.dismissible || formPending(it);
    const dirty = !blocked && isDirty(it);
    if (blocked || dirty) {
      // The overlay stays: give every overlay still above the entry its entry back.
      for (const keep of stack) if (above.includes(keep)) pushEntry(keep);
      settle(it);
      if (dirty) askDiscard(it, 'back');
      return;
    }
    finishClose(it, 'back');
  }
}

function onHashChange() {
  const top = stack.at(-1);
  if (top && top.url !== location.href) closeAll('navigation');
}

function closeAll(reason) {
  for (const it of [...stack].reverse()) finishClose(it, reason);
}

// Resolves once every queued history step (entries of new overlays, Back steps of closed
// ones) has landed, including steps queued while waiting.
export async function historySettled() {
  let seen;
  do {
    seen = historyChain;
    await seen;
  } while (seen !== historyChain);
}

// THE way for an overlay's action to lead to another route. Every open overlay closes
// (forced, reason "navigate"): those above the lowest one step their history entries back,
// the lowest one only loses its mark, so its entry (at the address under the sheets) is the
// one the new route takes over. The route changes only after those steps have landed, so no
// late Back undoes it, and Back from the new page returns to the page under the sheets.
// `sheet` (the overlay whose action it is) closes with the rest, or may already be closed
// (an action menu's choice); `go` is called with no arguments and its result is returned.
export async function closeThenNavigate(sheet, go) {
  if (sheet && typeof sheet !== 'object') throw new TypeError('closeThenNavigate(sheet, go)');
  const open = [...stack].reverse();
  open.forEach((it, i) => finishClose(it, 'navigate', 0, { stepHistory: i < open.length - 1 }));
  await historySettled();
  return typeof go === 'function' ? go() : undefined;
}

// ---------------------------------------------------------------------------------------
// Focus and keys

function focusables(root) {
  return Array.from(root.querySelectorAll(FOCUSABLE)).filter((el) => !el.closest('[inert],[hidden]') && el.getClientRects().length > 0);
}

function focusInitial(item) {
  let target = null;
  if (typeof item.initialFocus === 'string') target = item.element.querySelector(item.initialFocus);
  else if (item.initialFocus && item.initialFocus.nodeType === 1) target = item.initialFocus;
  if (!target) target = focusables(item.element).find((el) => !el.matches('[data-n-close]')) || null;
  (target || item.element).focus({ preventScroll: true });
}

function onKeyDown(e) {
  const top = stack.at(-1);
  if (!top) return;
  if (e.key === 'Escape' && !e.defaultPrevented) {
    e.preventDefault();
    requestClose(top, { reason: 'escape' });
    return;
  }
  if (e.key !== 'Tab') return;
  const list = focusables(top.element);
  if (!list.length) {
    e.preventDefault();
    top.element.focus({ preventScroll: true });
    return;
  }
  const first = list[0];
  const last = list.at(-1);
  const active = document.activeElement;
  if (e.shiftKey && (active === first || !top.element.contains(active))) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (active === last || !top.element.contains(active))) {
    e.preventDefault();
    first.focus();
  }
}

function onFocusIn(e) {
  const top = stack.at(-1);
  if (!top || top.layer.contains(e.target)) return;
  const t = e.target;
  if (t && t.closest && t.closest('#toast, .n-cm')) return;
  focusInitial(top);
}

function returnFocus(item) {
  const top = stack.at(-1);
  const t = item.trigger;
  if (t && t.isConnected && !t.closest('[inert]') && (!top || top.element.contains(t))) {
    t.focus({ preventScroll: true });
    if (document.activeElement === t) return;
  }
  if (top) {
    top.element.focus({ preventScroll: true });
    return;
  }
  document.querySelector('h1[tabindex]')?.focus({ preventScroll: true });
}

// ---------------------------------------------------------------------------------------
// Opening and closing

function formPending(item) {
  for (const form of item.element.querySelectorAll('form')) if (getFormBinding(form)?.pending) return true;
  return false;
}

function isDirty(item) {
  let flag = false;
  try {
    flag = typeof item.dirty === 'function' ? !!item.dirty() : !!item.dirty;
  } catch (e) {
    reportLater(e);
  }
  if (flag) return true;
  if (!item.watchForms) return false;
  for (const form of item.element.querySelectorAll('form')) if (getFormBinding(form)?.dirty) return true;
  return false;
}

function settle(item) {
  if (item.spring.x !== 0) item.spring.to(0, { resp: 0.32 });
  item.element.classList.remove('n-nudge');
  void item.element.offsetWidth;
  item.element.classList.add('n-nudge');
}

async function askDiscard(item, reason) {
  if (item.asking) return;
  item.asking = true;
  try {
    const sure = await confirmDialog({
      title: 'تقفل من غير ما تحفظ؟',
      message: 'فيه تعديلات عملتها ولسه ما اتحفظتش.',
      confirmLabel: 'اقفل من غير حفظ',
      cancelLabel: 'كمّل التعديل',
      danger: true,
    });
    if (sure && !item.closed) requestClose(item, { force: true, reason });
  } finally {
    item.asking = false;
  }
}

function requestClose(item, { force = false, reason = 'close', vel = 0 } = {}) {
  if (item.closed || !stack.includes(item)) return false;
  if (stack.at(-1) !== item) {
    if (!force) return false;
    // A forced close of a lower overlay takes the ones above it along, top first.
    for (const above of stack.slice(stack.indexOf(item) + 1).reverse()) finishClose(above, reason);
  }
  if (!force) {
    if (!item.dismissible || formPending(item)) {
      settle(item);
      return false;
    }
    if (isDirty(item)) {
      settle(item);
      askDiscard(item, reason);
      return false;
    }
  }
  finishClose(item, reason, vel);
  return true;
}

function finishClose(item, reason, vel = 0, { stepHistory = reason !== 'navigate' && reason !== 'navigation' } = {}) {
  if (item.closed) return;
  item.closed = true;
  const at = stack.indexOf(item);
  if (at >= 0) stack.splice(at, 1);
  closing.add(item);
  try {
    item.scope.dispose();
  } catch (e) {
    reportLater(e);
  }
  item.layer.inert = true;
  item.layer.classList.add('n-closing');
  // Back has already left the entry unless it was given back (a refused Back that was then
  // confirmed); stepBack checks that the entry is still the current one.
  if (stepHistory) stepBack(item);
  else if (reason === 'navigate') clearMarker(item);

  const removeLayer = () => {
    item.spring.dispose();
    item.layer.remove();
    closing.delete(item);
    updateBackdrop();
    removeHostWhenIdle();
  };
  item.spring.to(item.travel, { resp: 0.3, vel, end: removeLayer });
  if (!stack.length) releaseBackground();
  relayout();
  returnFocus(item);
  item.resolveClosed(reason);
  try {
    item.onClose?.(reason);
  } catch (e) {
    reportLater(e);
  }
}

function openOverlay({ kind, element, onClose, dismissible = true, dirty = false, initialFocus, trigger, watchForms = true, popover = false, anchor = null, layerClass = '' }) {
  ensureHost();
  const layer = document.createElement('div');
  layer.className = `n-layer n-layer-${kind}${popover ? ' n-layer-pop' : ''}${layerClass}`;
  layer.appendChild(element);
  let resolveClosed;
  const closed = new Promise((r) => {
    resolveClosed = r;
  });
  const active = document.activeElement;
  const item = {
    seq: ++seq,
    url: location.href,
    kind,
    element,
    layer,
    onClose,
    dirty,
    dismissible,
    initialFocus,
    trigger: trigger || (active && active !== document.body ? active : null),
    scope: createScope(),
    closed: false,
    closedPromise: closed,
    resolveClosed,
    history: false,
    watchForms,
    popover,
    anchor,
    travel: DIALOG_TRAVEL,
    progress: 0,
    depth: 0,
    side: -1,
    wideMode: false,
  };
  item.spring = spring(0, () => paint(item));
  stack.push(item);
  lockBackground();
  host.appendChild(layer);
  measure(item);
  if (popover && anchor) placePopover(item);
  item.spring.set(item.travel);
  relayout();
  item.spring.to(0, { resp: kind === 'sheet' ? 0.34 : 0.26 });
  pushEntry(item);
  focusInitial(item);
  if (kind === 'sheet') bindDrag(item);
  return item;
}

// ---------------------------------------------------------------------------------------
// Dragging a sheet by its header

function bindDrag(item) {
  const header = item.element.querySelector('.n-ph');
  if (!header) return;
  item.scope.listen(header, 'pointerdown', (down) => {
    if (!down.isPrimary || down.button !== 0) return;
    if (down.target.closest('button, a, input, select, textarea, [role="button"]')) return;
    if (stack.at(-1) !== item || !item.dismissible || formPending(item) || item.closed) return;
    const horizontal = item.wideMode;
    const dir = horizontal ? item.side : 1;
    const start = horizontal ? down.clientX : down.clientY;
    const base = item.spring.x;
    let dragging = false;
    const samples = [];
    const move = (ev) => {
      if (ev.pointerId !== down.pointerId) return;
      const delta = ((horizontal ? ev.clientX : ev.clientY) - start) * dir;
      if (!dragging) {
        if (Math.abs(delta) < 6) return;
        dragging = true;
        item.layer.classList.add('n-dragging');
      }
      let pos = base + delta;
      if (pos < 0) pos = rubberBand(pos, item.travel);
      item.spring.set(pos);
      samples.push({ t: ev.timeStamp, pos });
      if (samples.length > 6) samples.shift();
    };
    const up = (ev) => {
      if (ev.pointerId !== down.pointerId) return;
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      if (!dragging) return;
      item.layer.classList.remove('n-dragging');
      let v = 0;
      const first = samples[0];
      const last = samples.at(-1);
      if (first && last && last !== first && ev.timeStamp - last.t < 80 && last.t > first.t) v = ((last.pos - first.pos) / (last.t - first.t)) * 1000;
      if (ev.type !== 'pointercancel' && item.spring.x + project(v) > 0.45 * item.travel) {
        if (requestClose(item, { reason: 'drag', vel: v })) return;
      }
      item.spring.to(0, { vel: v, damp: Math.abs(v) > 300 ? 0.82 : 1, resp: 0.32 });
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
    item.scope.add(() => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
    });
  });
}

// ---------------------------------------------------------------------------------------
// Sheets

const SIZES = new Set(['small', 'large', 'wide', 'full', 'two']);
let titleSeq = 0;

function fill(node, value) {
  if (value === null || value === undefined || value === false) return;
  if (value.nodeType) node.appendChild(value);
  else node.innerHTML = markupText(value);
}

export function openSheet(options = {}) {
  const { title = 'نافذة', subtitle, body, footer, size, preview, icon: ic, onClose, dismissible = true, dirty = false, initialFocus, trigger } = options;
  const titleId = `n-sheet-t-${++titleSeq}`;
  const panel = document.createElement('section');
  panel.className = `n-sheet${SIZES.has(size) ? ` n-sheet-${size}` : ''}${preview ? ' n-has-pv' : ''}`;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-modal', 'true');
  panel.setAttribute('aria-labelledby', titleId);
  panel.tabIndex = -1;
  panel.innerHTML = `<header class="n-ph"><span class="n-grab" aria-hidden="true"></span>${ic ? iconTile(ic, 'ac') : ''}<div class="n-ph-d"><h2 id="${titleId}">${content(title)}</h2><p>${content(subtitle)}</p></div>${dismissible ? iconButton('قفل', 'x', { close: true }) : ''}</header><div class="n-bd"></div><footer class="n-ft"></footer>`;
  const bodyEl = panel.querySelector('.n-bd');
  let previewEl = null;
  let mainEl = bodyEl;
  if (preview) {
    bodyEl.innerHTML = '<div class="n-bd-main"></div><aside class="n-pv-pane" aria-live="polite"></aside>';
    mainEl = bodyEl.firstChild;
    previewEl = bodyEl.lastChild;
  }
  fill(mainEl, body);
  fill(panel.querySelector('.n-ft'), footer);

  const item = openOverlay({ kind: 'sheet', element: panel, onClose, dismissible, dirty, initialFocus, trigger });
  item.scope.add(delegate(panel, 'click', '[data-n-close]', (e) => {
    e.preventDefault();
    requestClose(item, { reason: 'close' });
  }));

  if (previewEl) {
    const draw = () => {
      let out = preview;
      if (typeof preview === 'function') {
        const form = panel.querySelector('form');
        let values = {};
        try {
          values = form ? serializeForm(form) : {};
        } catch {
          values = {};
        }
        out = preview(values, panel);
      }
      if (out && out.nodeType) previewEl.replaceChildren(out);
      else previewEl.innerHTML = markupText(out);
    };
    draw();
    if (typeof preview === 'function') {
      item.scope.listen(panel, 'input', draw);
      item.scope.listen(panel, 'change', draw);
    }
  }

  return {
    element: panel,
    scope: item.scope,
    closed: item.closedPromise,
    close: (opts = {}) => requestClose(item, { force: !!opts.force, reason: opts.reason || 'close' }),
    setDirty(value) {
      item.dirty = value;
    },
  };
}

// ---------------------------------------------------------------------------------------
// Dialogs

function dialogPanel({ role = 'dialog', iconName, tone, title, message }) {
  const panel = document.createElement('section');
  const id = `n-dlg-${++titleSeq}`;
  panel.className = 'n-dialog';
  panel.setAttribute('role', role);
  panel.setAttribute('aria-modal', 'true');
  panel.setAttribute('aria-labelledby', `${id}-t`);
  panel.tabIndex = -1;
  const hasMessage = message !== null && message !== undefined && message !== '';
  if (hasMessage) panel.setAttribute('aria-describedby', `${id}-m`);
  panel.innerHTML = `<div class="n-dl-b">${iconName ? iconTile(iconName, tone) : ''}<h2 id="${id}-t">${content(title)}</h2>${hasMessage ? `<p id="${id}-m">${content(message)}</p>` : ''}</div><div class="n-dl-f"></div>`;
  return panel;
}

export function confirmDialog({ title = 'متأكد؟', message, confirmLabel = 'أكّد', cancelLabel = 'رجوع', danger = true, trigger } = {}) {
  const panel = dialogPanel({ role: 'alertdialog', iconName: danger ? 'warn' : 'help', tone: danger ? 'bad' : 'ac', title, message });
  panel.querySelector('.n-dl-f').innerHTML =
    button(cancelLabel, { variant: 'out', grow: true, attrs: { 'data-n-cancel': '' } }) + button(confirmLabel, { variant: danger ? 'bad' : 'pri', grow: true, attrs: { 'data-n-confirm': '' } });
  const item = openOverlay({ kind: 'dialog', element: panel, initialFocus: '[data-n-cancel]', trigger, watchForms: false });
  item.scope.add(delegate(panel, 'click', '[data-n-cancel]', () => requestClose(item, { force: true, reason: 'cancel' })));
  item.scope.add(delegate(panel, 'click', '[data-n-confirm]', () => requestClose(item, { force: true, reason: 'confirm' })));
  return item.closedPromise.then((reason) => reason === 'confirm');
}

// `autocomplete` names what the browser may offer: a new password for another person's
// login wants "new-password", or the browser offers the signed-in user's own.
export function promptDialog({ title = 'اكتب البيانات', message, label, value, type = 'text', required = true, confirmLabel = 'تأكيد', cancelLabel = 'رجوع', validate, trigger, autocomplete = 'off' } = {}) {
  const panel = dialogPanel({ title, message });
  const formId = `n-prompt-${++titleSeq}`;
  const form = document.createElement('form');
  form.id = formId;
  form.className = 'n-stack';
  form.innerHTML = inputCell({ label, value, type, name: 'answer', required, wide: true, autocomplete });
  panel.querySelector('.n-dl-b').appendChild(form);
  panel.querySelector('.n-dl-f').innerHTML =
    button(cancelLabel, { variant: 'out', grow: true, attrs: { 'data-n-cancel': '' } }) + button(confirmLabel, { variant: 'pri', grow: true, submit: true, form: formId });
  const item = openOverlay({ kind: 'dialog', element: panel, initialFocus: 'input[name="answer"]', trigger, watchForms: false });
  let answer = null;
  bindForm(form, {
    scope: item.scope,
    validate: typeof validate === 'function' ? async (values) => {
      const msg = await validate(values.answer);
      return msg ? { answer: msg } : null;
    } : undefined,
    onSubmit: (values) => {
      answer = typeof values.answer === 'string' ? values.answer : '';
      requestClose(item, { force: true, reason: 'confirm' });
    },
  });
  item.scope.add(delegate(panel, 'click', '[data-n-cancel]', () => requestClose(item, { force: true, reason: 'cancel' })));
  return item.closedPromise.then((reason) => (reason === 'confirm' ? answer : null));
}

// ---------------------------------------------------------------------------------------
// Action menus

export function normalizeSearch(text) {
  return String(text ?? '')
    .trim()
    .toLocaleLowerCase('ar-EG')
    .replace(/[أإآ]/g, 'ا')
    .replace(/[\u064B-\u065F]/g, '');
}

function placePopover(item) {
  const a = item.anchor.getBoundingClientRect();
  const el = item.element;
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  el.style.maxHeight = '';
  const w = el.offsetWidth;
  let h = el.offsetHeight;
  let right = Math.min(a.right, vw - 8);
  let left = right - w;
  if (left < 8) {
    left = 8;
    right = left + w;
  }
  let top;
  if (a.bottom + 8 + h + 12 <= vh) top = a.bottom + 8;
  else if (a.top - 8 - h >= 8) top = a.top - 8 - h;
  else {
    const below = vh - a.bottom - 20;
    const above = a.top - 20;
    h = Math.max(160, Math.max(below, above));
    el.style.maxHeight = `${h}px`;
    top = below >= above ? a.bottom + 8 : Math.max(8, a.top - 8 - h);
  }
  el.style.left = `${Math.round(left)}px`;
  el.style.top = `${Math.round(top)}px`;
}

export function actionMenu({ title = 'الاختيارات', items = [], command = false, popover = false, searchPlaceholder = 'دوّر على اختيار', trigger, className } = {}) {
  const all = Array.isArray(items) ? items : [];
  const wide = isWide();
  const asPopover = !!popover && wide && !!trigger;
  const asSheet = !wide;
  const extra = typeof className === 'string' ? className.split(/\s+/).filter((k) => /^n-[\w-]+$/.test(k)).join(' ') : '';
  const listMarkup = menuList(all, { label: title, command }) + `<p class="n-menu-none" role="status" hidden>مالقيناش حاجة. جرّب كلمة تانية.</p>`;
  const search = command
    ? `<div class="n-ctl n-menu-q">${icon('search')}<input type="search" class="n-in" data-n-menu-search autocomplete="off" aria-label="${content(searchPlaceholder)}" placeholder="${content(searchPlaceholder)}"></div>`
    : '';
  let panel;
  let item;
  if (asSheet) {
    panel = document.createElement('section');
    panel.className = `n-sheet n-sheet-small n-menu${extra ? ` ${extra}` : ''}`;
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    panel.tabIndex = -1;
    const id = `n-menu-t-${++titleSeq}`;
    panel.setAttribute('aria-labelledby', id);
    panel.innerHTML = `<header class="n-ph"><span class="n-grab" aria-hidden="true"></span><div class="n-ph-d"><h2 id="${id}">${content(title)}</h2><p></p></div>${iconButton('قفل', 'x', { close: true })}</header><div class="n-bd">${search}${listMarkup}</div>`;
    item = openOverlay({ kind: 'sheet', element: panel, trigger, watchForms: false, initialFocus: null });
    item.scope.add(delegate(panel, 'click', '[data-n-close]', () => requestClose(item, { reason: 'close' })));
  } else {
    panel = document.createElement('section');
    panel.className = `n-dialog n-menu${asPopover ? ' n-pop' : ''}${extra ? ` ${extra}` : ''}`;
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    panel.setAttribute('aria-label', typeof title === 'string' ? title : 'الاختيارات');
    panel.tabIndex = -1;
    panel.innerHTML = `${asPopover ? '' : `<div class="n-menu-h"><h2>${content(title)}</h2>${iconButton('قفل', 'x', { close: true })}</div>`}${search}${listMarkup}`;
    item = openOverlay({ kind: 'dialog', element: panel, trigger, watchForms: false, popover: asPopover, anchor: asPopover ? trigger : null, initialFocus: null });
    item.scope.add(delegate(panel, 'click', '[data-n-close]', () => requestClose(item, { reason: 'close' })));
  }

  let chosen = null;
  const options = () => Array.from(panel.querySelectorAll('[data-n-menu-item]'));
  const visible = () => options().filter((o) => !o.hidden && !o.disabled);
  const input = panel.querySelector('[data-n-menu-search]');
  const none = panel.querySelector('.n-menu-none');

  const pick = (node) => {
    const i = Number(node.getAttribute('data-n-menu-item'));
    if (!Number.isInteger(i) || !all[i] || all[i].disabled) return;
    chosen = { value: all[i].value };
    requestClose(item, { force: true, reason: 'select' });
  };
  item.scope.add(delegate(panel, 'click', '[data-n-menu-item]', (e, node) => {
    if (!node.disabled) pick(node);
  }));

  const filter = () => {
    const q = normalizeSearch(input.value);
    let shown = 0;
    for (const o of options()) {
      const text = normalizeSearch(o.querySelector('.n-mi-b')?.textContent || o.textContent);
      o.hidden = !!q && !text.includes(q);
      if (!o.hidden) shown += 1;
    }
    for (const h of panel.querySelectorAll('.n-mh')) h.hidden = !!q;
    none.hidden = shown > 0;
  };
  if (input) item.scope.listen(input, 'input', filter);

  item.scope.listen(panel, 'keydown', (e) => {
    const inSearch = e.target === input;
    if (inSearch && e.key === 'Enter') {
      e.preventDefault();
      const first = visible()[0];
      if (first) pick(first);
      return;
    }
    if (!['ArrowDown', 'ArrowUp', 'Home', 'End'].includes(e.key)) return;
    if (inSearch && (e.key === 'Home' || e.key === 'End')) return;
    const opts = visible();
    if (!opts.length) return;
    e.preventDefault();
    const at = opts.indexOf(document.activeElement);
    let next;
    if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = opts.length - 1;
    else if (e.key === 'ArrowDown') next = at < 0 ? 0 : (at + 1) % opts.length;
    else next = at < 0 ? opts.length - 1 : (at - 1 + opts.length) % opts.length;
    opts[next].focus();
  });

  // First focus: the search field, else the current option, else the first enabled one.
  const enabled = options().filter((o) => !o.disabled);
  const first = input || enabled.find((o) => o.getAttribute('aria-current') === 'true') || enabled[0];
  if (first) first.focus({ preventScroll: true });

  return item.closedPromise.then(() => (chosen ? chosen.value : null));
}

// ---------------------------------------------------------------------------------------
// Custom selects

let selectsInstalled = false;

export function installCustomSelects() {
  if (selectsInstalled) return;
  selectsInstalled = true;
  document.addEventListener('click', async (e) => {
    const wrap = e.target instanceof Element ? e.target.closest('[data-n-select-wrap]') : null;
    if (!wrap || wrap.hasAttribute('data-n-open')) return;
    const select = wrap.querySelector('select');
    const trigger = wrap.querySelector('.n-sel-btn');
    if (!select || !trigger || select.disabled || trigger.disabled) return;
    e.preventDefault();
    const lab = wrap.closest('.n-cell')?.querySelector('.n-lab');
    const title = (lab ? lab.textContent.replace(OPTIONAL_WORD, '') : '').trim() || 'اختار';
    const options = Array.from(select.options).filter((o) => !(select.required && o.value === ''));
    const command = options.length >= 9;
    wrap.setAttribute('data-n-open', '');
    trigger.setAttribute('aria-expanded', 'true');
    let value = null;
    try {
      value = await actionMenu({
        title,
        items: options.map((o) => ({ label: o.textContent, value: o.value, disabled: o.disabled, current: o.value === select.value && o.selected })),
        popover: true,
        command,
        searchPlaceholder: command ? `ابحث في ${title}…` : undefined,
        trigger,
      });
    } finally {
      wrap.removeAttribute('data-n-open');
      trigger.setAttribute('aria-expanded', 'false');
    }
    if (value === null || value === undefined || value === select.value) return;
    select.value = value;
    syncSelectLabel(select);
    select.dispatchEvent(new Event('input', { bubbles: true }));
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  document.addEventListener(
    'change',
    (e) => {
      if (e.target instanceof Element && e.target.matches('[data-n-select-wrap] select')) syncSelectLabel(e.target);
    },
    true,
  );
}
