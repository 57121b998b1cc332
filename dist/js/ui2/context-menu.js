// The right-click menu: quick actions for whatever is under the pointer.
import { escapeHTML as esc } from './helpers.js?v=112';
import { icon } from './icons.js?v=112';
import { toast } from './sheets.js?v=112';

const MARGIN = 10;
let open = null;

export function closeContextMenu() {
  if (!open) return;
  const { menu, offs, restore } = open;
  open = null;
  for (const off of offs) off();
  const hadFocus = menu.contains(document.activeElement);
  menu.remove();
  if (hadFocus && restore && restore.isConnected && typeof restore.focus === 'function') restore.focus({ preventScroll: true });
}

function placeMenu(menu, x, y) {
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  let left = x;
  if (left + w > vw - MARGIN) left = x - w;
  let top = y;
  if (top + h > vh - MARGIN) top = vh - MARGIN - h;
  menu.style.left = `${Math.round(Math.max(MARGIN, left))}px`;
  menu.style.top = `${Math.round(Math.max(MARGIN, top))}px`;
}

export function openContextMenu(event, items, { title, subtitle } = {}) {
  const entries = (Array.isArray(items) ? items : []).filter(Boolean);
  if (!entries.some((it) => !it.divider)) return null;
  event?.preventDefault?.();
  event?.stopPropagation?.();
  closeContextMenu();

  const menu = document.createElement('div');
  menu.className = 'n-cm';
  menu.setAttribute('role', 'menu');
  if (title) menu.setAttribute('aria-label', String(title));
  const head = title ? `<div class="n-cm-h"><b>${esc(title)}</b>${subtitle ? `<span>${esc(subtitle)}</span>` : ''}</div>` : '';
  const rows = entries
    .map((it, i) => {
      if (it.divider) return '<hr class="n-cm-sep" role="separator">';
      const tone = ['bad', 'ok', 'ac'].includes(it.tone) ? ` n-t-${it.tone}` : '';
      const name = it.icon || 'open';
      return `<button type="button" class="n-cm-i${tone}" role="menuitem" data-n-cm="${i}" data-n-icon="${esc(name)}"${it.disabled ? ' disabled' : ''}>${icon(name, 18)}<span class="n-cm-l">${esc(it.label)}</span>${it.hint ? `<span class="n-cm-k" dir="auto">${esc(it.hint)}</span>` : ''}</button>`;
    })
    .join('');
  menu.innerHTML = head + rows;
  document.body.appendChild(menu);
  const x = event && typeof event.clientX === 'number' ? event.clientX : window.innerWidth / 2;
  const y = event && typeof event.clientY === 'number' ? event.clientY : window.innerHeight / 2;
  placeMenu(menu, x, y);

  const offs = [];
  const on = (target, type, fn, opts) => {
    target.addEventListener(type, fn, opts);
    offs.push(() => target.removeEventListener(type, fn, opts));
  };
  const state = { menu, offs, restore: document.activeElement };
  open = state;

  on(menu, 'click', (e) => {
    const b = e.target.closest('[data-n-cm]');
    if (!b || b.disabled) return;
    const it = entries[Number(b.getAttribute('data-n-cm'))];
    closeContextMenu();
    try {
      it?.run?.();
    } catch (err) {
      setTimeout(() => {
        throw err;
      });
    }
  });
  on(document, 'pointerdown', (e) => {
    if (!menu.contains(e.target)) closeContextMenu();
  }, true);
  on(window, 'keydown', (e) => {
    const buttons = Array.from(menu.querySelectorAll('[data-n-cm]:not([disabled])'));
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeContextMenu();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const at = buttons.indexOf(document.activeElement);
      const next = e.key === 'ArrowDown' ? (at + 1) % buttons.length : (at - 1 + buttons.length) % buttons.length;
      buttons[next]?.focus();
    } else if (e.key === 'Tab') {
      closeContextMenu();
    }
  }, true);
  on(window, 'scroll', () => closeContextMenu(), true);
  on(window, 'resize', () => closeContextMenu());
  on(window, 'blur', () => closeContextMenu());
  menu.querySelector('[data-n-cm]:not([disabled])')?.focus({ preventScroll: true });
  return menu;
}

// ---------------------------------------------------------------------------------------
// The application-wide menu

const CARD_LIKE = '.n-row, .n-ord, .n-room, .n-sc, .n-tile, .n-g-card';
const NAV_BUTTON = 'nav button, nav a[href], nav [data-n-go], .n-tabbar button, .n-tabbar [data-n-go], .n-side button, .n-side [data-n-go]';
const TEXT_FIELD = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';

const squash = (s) => String(s || '').replace(/\s+/g, ' ').trim();

export function contextIconFor(label) {
  const has = (words) => words.some((w) => label.includes(w));
  if (has(['حذف', 'مسح', 'إلغاء', 'منع', 'طرد', 'فصل'])) return 'trash';
  if (has(['تعديل', 'تغيير'])) return 'edit';
  if (has(['طباعة', 'بون', 'إيصال', 'اطبع'])) return 'print';
  if (has(['نسخ'])) return 'copy';
  if (has(['واتساب'])) return 'wa';
  if (has(['تحديث'])) return 'undo';
  if (has(['إضافة', 'جديد', 'ضيف', 'ابدأ', 'تشغيل'])) return 'plus';
  if (has(['حساب', 'دفع', 'شحن', 'تحصيل'])) return 'money';
  if (/qr/i.test(label) || label.includes('باركود')) return 'qr';
  return 'open';
}

const isBad = (node, label) => node.classList.contains('n-bad') || ['حذف', 'إلغاء', 'طرد', 'منع'].some((w) => label.includes(w));

function elementTitle(node) {
  const head = node.querySelector('h1, h2, h3, h4, b, strong, .n-row-t');
  const text = squash(head ? head.textContent : '');
  return text.length > 48 ? text.slice(0, 48) : text;
}

function copyableText(node) {
  const ltr = node.querySelector('bdi, code, [dir="ltr"]');
  const text = squash(ltr ? ltr.textContent : '');
  if (text) return text;
  return squash(node.getAttribute('title') || '');
}

function cardItems(node) {
  const items = [];
  const labels = new Set();
  const selfOpens = node.matches('button, [data-n-go], [data-n-action]');
  if (selfOpens) items.push({ label: 'فتح التفاصيل', icon: 'open', run: () => node.click() });
  const children = Array.from(node.querySelectorAll('button, a[href]')).filter((b) => b !== node && !b.disabled && !b.closest('[inert]'));
  for (const child of children) {
    if (items.length >= 6) break;
    const label = squash(child.textContent) || squash(child.getAttribute('aria-label')) || squash(child.getAttribute('title'));
    if (!label || label.length > 36 || labels.has(label)) continue;
    labels.add(label);
    items.push({ label, icon: contextIconFor(label), tone: isBad(child, label) ? 'bad' : undefined, run: () => child.click() });
  }
  const text = copyableText(node);
  if (text) {
    items.push({ divider: true });
    items.push({
      label: 'نسخ النص',
      icon: 'copy',
      hint: text.slice(0, 18),
      run: () => {
        const clip = navigator.clipboard;
        if (!clip || typeof clip.writeText !== 'function') return;
        clip.writeText(text).then(
          () => toast('تم النسخ ✓'),
          () => {},
        );
      },
    });
  }
  return items;
}

export function installGlobalContextMenu(root, { go, toggleTheme, refresh } = {}) {
  const target = root || document.body;
  const navigate = (page) => (typeof go === 'function' ? go(page) : undefined);
  const reload = () => (typeof refresh === 'function' ? refresh() : undefined);
  const handler = (e) => {
    if (e.defaultPrevented) return;
    const start = e.target instanceof Element ? e.target : e.target?.parentElement;
    if (!start || start.closest(TEXT_FIELD)) return;

    const nav = start.closest(NAV_BUTTON);
    if (nav && target.contains(nav)) {
      const label = squash(nav.getAttribute('aria-label')) || squash(nav.textContent) || squash(nav.getAttribute('title'));
      openContextMenu(e, [
        { label: `فتح «${label}»`, icon: 'open', run: () => nav.click() },
        { label: 'بيع كارت سريع', icon: 'ticket', run: () => navigate('sell') },
        { divider: true },
        { label: 'تحديث البيانات', icon: 'undo', run: reload },
      ], { title: label });
      return;
    }

    const cardNode = start.closest(CARD_LIKE);
    if (cardNode && target.contains(cardNode)) {
      const items = cardItems(cardNode);
      if (items.some((it) => !it.divider)) {
        openContextMenu(e, items, { title: elementTitle(cardNode) || 'خيارات العنصر' });
        return;
      }
    }

    const dark = document.documentElement.getAttribute('data-theme') === 'dark';
    const items = [
      { label: 'تحديث الصفحة الحالية', icon: 'undo', run: reload },
      { label: 'بيع كارت سريع', icon: 'ticket', run: () => navigate('sell') },
      { label: 'الطلبات دلوقتي', icon: 'bag', run: () => navigate('orders/live') },
      { divider: true },
      { label: dark ? 'التبديل للوضع الفاتح' : 'التبديل للوضع الليلي', icon: dark ? 'spark' : 'moon', run: () => toggleTheme?.() },
    ];
    const desktop = window.__ZELLAMO_DESKTOP__;
    if (desktop) {
      items.push({ divider: true });
      items.push({ label: 'إعدادات الطابعة الحرارية', icon: 'print', run: () => desktop.openSettings?.() });
      items.push({ label: 'التحقق من تحديثات التطبيق', icon: 'down', run: () => desktop.checkForUpdates?.(true) });
    }
    openContextMenu(e, items, { title: 'خيارات سريعة' });
  };
  target.addEventListener('contextmenu', handler);
  return () => {
    target.removeEventListener('contextmenu', handler);
    closeContextMenu();
  };
}
