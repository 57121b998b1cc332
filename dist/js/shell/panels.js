// The shell's sheets and menus: command palette, more sheet, router status,
// account menu and help. Every panel button first closes its sheet and acts
// once the sheet has gone, so history and focus stay in order.
import { state } from '../state.js?v=112';
import { delegate, escapeHTML, formatMoney } from '../ui2/helpers.js?v=112';
import { avatar, banner, button, empty, liveStatus, raw, row, section, tag } from '../ui2/components.js?v=112';
import { actionMenu, openSheet, closeThenNavigate, historySettled } from '../ui2/sheets.js?v=112';
import { getAllowedPages, getMobileDock, resolvePageMeta, buildShellContext } from './nav.js?v=112';
import { routerStatusSummary } from './status.js?v=112';
import { seams } from './seams.js?v=112';

export { routerStatusSummary };

export const ACCOUNT_LABEL = 'الحساب والمحفظة';
export const UNAVAILABLE_TEXT = 'الصفحة دي مش متاحة حالياً';

const themeWord = (dark) => (dark ? 'الوضع الفاتح' : 'الوضع الليلي');
const isDark = () => document.documentElement.getAttribute('data-theme') === 'dark';
const venueName = () => String(state.me?.venue_name || '').trim() || 'Zellamo';
const currentCtx = () => buildShellContext(state.me, { hotelSummary: state.hotelSummary });
const appGo = (route) => window._zlAppCtx?.go?.(route);
const appToggleTheme = () => window._zlAppCtx?.toggleTheme?.();
const appLogout = () => window._zlAppCtx?.logout?.();

function userName() {
  const me = state.me || {};
  if (me.is_staff) return String(me.staff_username || me.staff_name || '').trim();
  return String(me.managername || '').trim();
}

function balanceLine() {
  return `الرصيد المتاح: ${formatMoney(state.stats?.balance ?? 0)}`;
}

// A sheet that says a part of the app is not in this build.
export function showUnavailableSheet(title, trigger) {
  return openSheet({ title, size: 'small', trigger, body: banner(UNAVAILABLE_TEXT, { tone: 'warn', icon: 'info' }) });
}

async function openFromSeam(find, title, trigger, ...args) {
  const open = await find();
  if (!open) return showUnavailableSheet(title, trigger);
  return open(...args);
}

export function openAccountSheet(trigger) {
  return openFromSeam(seams.accountSheet, ACCOUNT_LABEL, trigger, { trigger });
}

// Wires a panel's buttons: close the sheet with force, then act.
function panelButtons(sheet, handlers) {
  sheet.scope.add(delegate(sheet.element, 'click', '[data-zl-panel]', (event, el) => {
    event.preventDefault();
    const name = el.getAttribute('data-zl-panel');
    const arg = el.getAttribute('data-zl-arg') || '';
    const act = handlers[name];
    if (!act) return;
    if (name === 'go') {
      closeThenNavigate(sheet, () => act(arg, el));
      return;
    }
    sheet.close({ force: true, reason: 'action' });
    Promise.resolve(sheet.closed).catch(() => {}).then(() => act(arg, el));
  }));
}

const panelAttrs = (name, arg) => ({ 'data-zl-panel': name, 'data-zl-arg': arg });

// ---------------------------------------------------------------------------------------------
// Command palette

export async function openCommandPalette({ ctx = currentCtx(), current = {}, navigate = appGo, toggleTheme = appToggleTheme, shellAction, trigger } = {}) {
  const dark = isDark();
  const items = getAllowedPages(ctx).map((p) => ({
    label: p.title, detail: p.description, icon: p.icon, current: p.id === current.page, value: `go:${p.id}`,
  }));
  if (!ctx.isStaff) {
    items.push(
      { label: 'حالة الراوتر والربط', detail: 'تفاصيل الراوترات المتصلة وحالة الشبكة', icon: 'router', value: 'router' },
      { label: 'الإشعارات', detail: 'التنبيهات وإعدادات الإشعارات الفورية', icon: 'bell', value: 'notifs' },
      { label: ACCOUNT_LABEL, detail: 'رصيدك وشحن المحفظة وسجل الشحن', icon: 'wallet', value: 'account' },
      { label: 'الدعم الفني', detail: 'إرسال طلب أو بلاغ عطل', icon: 'chat', value: 'go:settings/support' },
    );
  }
  items.push({ label: dark ? 'تفعيل الوضع الفاتح' : 'تفعيل الوضع الليلي', detail: 'تغيير مظهر التطبيق', icon: dark ? 'spark' : 'moon', value: 'theme' });

  const choice = await actionMenu({
    title: 'بحث سريع',
    command: true,
    searchPlaceholder: 'اكتب اللي عايزه: بيع كارت، الطلبات، الراوتر…',
    items,
    trigger,
    className: 'n-palette',
  });
  if (!choice) return null;
  // The menu's Back step lands after its promise resolved; a route pushed before it would be undone.
  await historySettled();
  if (choice.startsWith('go:')) navigate(choice.slice(3));
  else if (choice === 'router') openRouterStatusSheet({ navigate, trigger });
  else if (choice === 'notifs') shellAction ? shellAction('notifs', trigger) : showUnavailableSheet('الإشعارات', trigger);
  else if (choice === 'account') openAccountSheet(trigger);
  else if (choice === 'theme') toggleTheme();
  return choice;
}

// ---------------------------------------------------------------------------------------------
// More sheet (narrow screens)

export function openMoreSheet({ ctx = currentCtx(), current = {}, navigate = appGo, toggleTheme = appToggleTheme, logout = appLogout, trigger } = {}) {
  const dark = isDark();
  const dock = getMobileDock(ctx);
  const rest = getAllowedPages(ctx).filter((p) => !dock.includes(p.id));
  const live = routerStatusSummary(state.routers, ctx.isStaff, state.me);
  const pageRows = rest.map((p) => row(p.title, p.description, { icon: p.icon, current: p.id === current.page, attrs: panelAttrs('go', p.id) })).join('');
  const quick = [];
  if (!ctx.isStaff) {
    quick.push(row(ACCOUNT_LABEL, balanceLine(), { icon: 'wallet', attrs: panelAttrs('account') }));
    quick.push(row('حالة الراوتر', live.label, { icon: 'router', attrs: panelAttrs('router') }));
  }
  quick.push(row(themeWord(dark), 'تغيير ألوان الشاشة', { icon: dark ? 'spark' : 'moon', attrs: panelAttrs('theme') }));
  quick.push(row('تسجيل الخروج', userName(), { icon: 'out', tone: 'bad', attrs: panelAttrs('logout') }));

  const body = (rest.length ? section('باقي الأقسام', raw(`<div class="n-group">${pageRows}</div>`)) : '')
    + section('إجراءات سريعة', raw(`<div class="n-group">${quick.join('')}</div>`));
  const sheet = openSheet({ title: 'المزيد', subtitle: venueName(), body: raw(body), trigger });
  sheet.element.classList.add('n-more-sheet');
  panelButtons(sheet, {
    go: (id) => navigate(id),
    account: () => openAccountSheet(trigger),
    router: () => openRouterStatusSheet({ navigate, trigger }),
    theme: () => toggleTheme(),
    logout: () => logout(),
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// Router status sheet

function fallbackRouterName(r) {
  return String(r?.shortname || '').trim() || String(r?.nasname || '').trim() || `راوتر ${r?.id ?? ''}`.trim();
}

export async function openRouterStatusSheet({ navigate = appGo, trigger } = {}) {
  const routers = Array.isArray(state.routers) ? state.routers : [];
  const [nameOf, detailsOf] = await Promise.all([seams.routerName(), seams.routerDetails()]);
  let body;
  if (!routers.length) {
    body = banner('الراوتر مش مربوط بحسابك دلوقتي. اربط الراوتر عشان الكروت وصفحة الواي فاي يشتغلوا.', { tone: 'warn', icon: 'warn' })
      + empty('مفيش راوتر مربوط', 'تقدر تبدأ ربط MikroTik أو OpenWrt من صفحة الراوتر.', {
        icon: 'router',
        action: raw(button('افتح صفحة الراوتر', { variant: 'pri', icon: 'router', attrs: panelAttrs('go', 'router/link') })),
      });
  } else {
    const rows = routers.map((r, i) => {
      const status = r?.is_online === true ? tag('متصل', 'ok') : r?.is_online === false ? tag('مفصول', 'bad') : tag('الحالة مش معروفة', 'warn');
      const name = nameOf ? nameOf(r) : fallbackRouterName(r);
      // Passed on as given: a trusted token stays markup, plain text is escaped.
      const details = detailsOf ? detailsOf(r) : String(r?.nasname || '');
      return row(name, details, { icon: 'router', end: raw(status), attrs: panelAttrs('telemetry', String(i)) });
    }).join('');
    body = section('الراوترات المربوطة', raw(`<div class="n-group">${rows}</div>`))
      + section('أدوات سريعة', raw(`<div class="n-group">${row('أسماء الواي فاي', 'اعرض الأسماء أو غيّرها عن بُعد', { icon: 'wifi', attrs: panelAttrs('wifi') })}${row('إعدادات الراوتر والربط', 'أوامر التيرمينال وتشخيص الاتصال', { icon: 'tool', attrs: panelAttrs('go', 'router/link') })}</div>`));
  }
  const sheet = openSheet({
    title: 'حالة الراوتر والشبكة',
    subtitle: routers.length ? `${routers.length} راوتر مسجّل` : 'الربط والتشخيص',
    icon: 'router',
    body: raw(body),
    trigger,
  });
  // Sheets opened from here close with this one.
  const children = [];
  sheet.scope.add(() => {
    for (const child of children) child?.close?.({ force: true, reason: 'close' });
  });
  const openChild = async (find, title, ...args) => {
    const open = await find();
    const child = open ? await open(...args) : showUnavailableSheet(title, trigger);
    if (child && typeof child.close === 'function') children.push(child);
  };
  const admin = !!(state.me && !state.me.is_staff && (state.me.managername === 'admin' || state.me.is_partner));
  sheet.scope.add(delegate(sheet.element, 'click', '[data-zl-panel]', (event, el) => {
    event.preventDefault();
    const name = el.getAttribute('data-zl-panel');
    const arg = el.getAttribute('data-zl-arg') || '';
    if (name === 'go') {
      closeThenNavigate(sheet, () => navigate(arg));
    } else if (name === 'telemetry') {
      const router = routers[Number(arg)];
      if (router) openChild(seams.routerTelemetry, 'أداء الراوتر', router, { admin, trigger: el });
    } else if (name === 'wifi') {
      openChild(seams.routerWifi, 'أسماء الواي فاي', { trigger: el });
    }
  }));
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// Account menu

export function openAccountMenu({ ctx = currentCtx(), toggleTheme = appToggleTheme, logout = appLogout, trigger } = {}) {
  const me = state.me || {};
  const dark = isDark();
  const live = routerStatusSummary(state.routers, ctx.isStaff, me);
  const clean = (v) => String(v ?? '').trim();
  let name;
  let second;
  if (ctx.isStaff) {
    name = clean(me.staff_name) || clean(me.staff_username) || 'كاشير';
    second = `كاشير · ${clean(me.venue_name)}`;
  } else {
    name = clean(me.venue_name) || clean(me.owner_name) || clean(me.managername) || 'Zellamo';
    second = [clean(me.owner_name) || clean(me.managername), clean(me.phone)].filter(Boolean).join(' · ');
  }
  const head = `<div class="n-acct-head">${avatar(name, 'xl')}<div class="n-acct-id"><b>${escapeHTML(name)}</b>${second ? `<span>${escapeHTML(second)}</span>` : ''}${liveStatus(live.label, live.status)}</div></div>`;
  const rows = [];
  if (!ctx.isStaff) {
    rows.push(row(ACCOUNT_LABEL, balanceLine(), { icon: 'wallet', attrs: panelAttrs('account') }));
    rows.push(row('بيانات المكان', clean(me.venue_name) || 'تعديل الاسم والموبايل', { icon: 'store', attrs: panelAttrs('profile') }));
    rows.push(row('تغيير كلمة المرور', 'تحديث كلمة مرور الحساب', { icon: 'lock', attrs: panelAttrs('password') }));
    rows.push(row('الدعم الفني', 'طلب كروت أو إبلاغ عن عطل', { icon: 'chat', attrs: panelAttrs('support') }));
  }
  rows.push(row(themeWord(dark), 'تبديل مظهر التطبيق', { icon: dark ? 'spark' : 'moon', attrs: panelAttrs('theme') }));
  rows.push(row('تسجيل الخروج', userName(), { icon: 'out', tone: 'bad', attrs: panelAttrs('logout') }));

  const sheet = openSheet({ title: 'الحساب', subtitle: venueName(), body: raw(`${head}<div class="n-group">${rows.join('')}</div>`), trigger, size: 'small' });
  panelButtons(sheet, {
    account: () => openAccountSheet(trigger),
    profile: () => openFromSeam(seams.profileSheet, 'بيانات المكان', trigger, { trigger }),
    password: () => openFromSeam(seams.passwordSheet, 'تغيير كلمة المرور', trigger, { trigger }),
    support: () => openFromSeam(seams.supportSheet, 'الدعم الفني', trigger, { trigger }),
    theme: () => toggleTheme(),
    logout: () => logout(),
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------------
// Help sheet

export function openHelpSheet({ ctx = currentCtx(), current = {}, trigger } = {}) {
  const meta = current.page ? resolvePageMeta(current.page, ctx) : null;
  let body = banner(meta?.description || 'استخدم القائمة للتنقل بين أقسام المكان والشبكة.', { tone: 'info', icon: 'help' });
  if (meta && meta.subs.length) {
    const rows = meta.subs.map(([, label]) => row(label, '', { icon: 'chev' })).join('');
    body += section('الأقسام المتاحة هنا', raw(`<div class="n-group">${rows}</div>`));
  }
  return openSheet({ title: meta?.title || 'مساعدة', subtitle: 'شرح سريع للصفحة', icon: 'help', body: raw(body), trigger });
}
