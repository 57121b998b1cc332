// Tools for accounts that manage routers: copying router values, install codes per router
// system, the walled garden of every agent router, payment and daily-report settings, and a
// temporary direct link to one router. Install codes and direct links are secrets: they live
// only in the open sheet's memory, are shown or copied on the user's action and are gone when
// the sheet closes; only a WhatsApp share the user presses puts one into an address.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { WALLED_GARDEN_DEFAULT, WALLED_GARDEN_REQUIRED } from '../../config.js?v=112';
import { raw, banner, button, commandBox, errorState, loading, steps } from '../../ui2/components.js?v=112';
import { inputCell, selectCell, switchCell, textareaCell } from '../../ui2/forms.js?v=112';
import { latinDigits } from '../../ui2/helpers.js?v=112';
import { toast, confirmDialog, openSheet } from '../../ui2/sheets.js?v=112';
import { actionButton, formSheet, isUncertain } from '../manage.js?v=112';
import { closeButton, httpUrl, openOutside, sheetActions, whatsappShare } from '../venue_tools.js?v=112';
import { idPart } from '../place/shared.js?v=112';
import { routerName } from './data.js?v=112';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());
const messageOf = (err, fallback) => (err && err.name !== 'AbortError' && err.message ? err.message : fallback);

async function quietly(refresh) {
  if (typeof refresh !== 'function') return;
  try {
    await refresh();
  } catch {
    // A failing reload never turns a settled request into a failure.
  }
}

// ---------------------------------------------------------------------------------------
// Outside windows and copying

async function writeClipboard(value) {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  if (!clipboard || typeof clipboard.writeText !== 'function') return false;
  try {
    await clipboard.writeText(value);
    return true;
  } catch {
    return false;
  }
}

// Clipboard first; when it is missing or refuses, the browser's own prompt with the value
// selected, so the user can copy it by hand.
export async function copyRouterValue(value, label) {
  const t = value === null || value === undefined ? '' : String(value);
  if (!t) return false;
  if (await writeClipboard(t)) {
    toast(`${label} اتنسخ`, 'success');
    return true;
  }
  if (typeof window !== 'undefined' && typeof window.prompt === 'function') window.prompt(`انسخ ${label}`, t);
  return false;
}

// A share the user pressed: WhatsApp asks whom to send it to. Answers whether it opened.
export function shareWithTechnician(message) {
  const url = whatsappShare(message);
  return url ? openOutside(url) : Promise.resolve(false);
}

// ---------------------------------------------------------------------------------------
// Install codes

export const SYSTEMS = Object.freeze([
  ['openwrt', 'OpenWrt'],
  ['ddwrt', 'DD-WRT'],
  ['mikrotik', 'MikroTik'],
]);

// The systems of the fixed order that came with a command.
export function installSystems(cmds) {
  const all = cmds && typeof cmds === 'object' ? cmds : {};
  return SYSTEMS.filter(([key]) => typeof all[key] === 'string' && all[key].trim() !== '').map(([key, label]) => ({ key, label, command: all[key] }));
}

// The tunnel address and one copy button per system that came; the commands themselves stay
// in memory until the user copies one.
export function installButtons(codes, wgIp = '') {
  const head = wgIp ? banner(`عنوان الربط ${wgIp}`, { tone: 'ok', icon: 'router' }) : '';
  const buttons = (Array.isArray(codes) ? codes : []).map((c) => actionButton(`انسخ كود ${c.label}`, 'install-copy', { id: c.key, variant: 'out', wide: true, icon: 'copy' })).join('');
  return `<div class="n-stack">${head}${buttons}</div>`;
}

const INSTALL_STEPS = ['جهّز كود نظام الراوتر', 'افتح Terminal في الراوتر والصق الكود', 'حدّث الحالة بعد ما الراوتر يتصل'];

export function openInstallCode(router, { trigger, refresh } = {}) {
  if (!router) return null;
  let codes = null;
  let wgIp = '';
  let running = false;
  let error = '';
  const sheet = openSheet({
    title: 'كود التسطيب',
    subtitle: routerName(router),
    icon: 'key',
    body: `${steps(INSTALL_STEPS.map((title) => ({ title })))}<div data-zl-install></div>`,
    footer: closeButton() + actionButton('جهّز أكواد التسطيب', 'install-provision', { variant: 'pri', grow: true, icon: 'key' }),
    trigger,
  });
  const area = sheet.element.querySelector('[data-zl-install]');
  const provisionBtn = sheet.element.querySelector('[data-n-action="install-provision"]');
  sheet.scope.add(() => {
    codes = null;
  });

  const draw = () => {
    if (sheet.scope.disposed) return;
    provisionBtn.hidden = !!codes;
    provisionBtn.disabled = running;
    if (running) area.innerHTML = loading({ label: 'بنجهّز الأكواد…', rows: 1 });
    else if (error) area.innerHTML = errorState(error, { retry: 'install-provision' });
    else if (codes) area.innerHTML = installButtons(codes, wgIp);
    else area.innerHTML = '';
  };

  const provision = async () => {
    if (running || codes || sheet.scope.disposed) return;
    running = true;
    error = '';
    draw();
    const controller = sheet.scope.abortController();
    try {
      const answer = await api(`/admin/routers/${idPart(router.id)}/provision`, { method: 'POST', body: {}, signal: controller.signal });
      if (sheet.scope.disposed) return;
      const found = installSystems(answer.install_cmds);
      if (!found.length) error = 'أكواد التسطيب ما وصلتش.';
      else {
        codes = found;
        wgIp = text(answer.wg_ip);
        await quietly(refresh);
      }
    } catch (err) {
      if (sheet.scope.disposed) return;
      error = messageOf(err, 'أكواد التسطيب ما وصلتش.');
    } finally {
      running = false;
      controller.abort();
      draw();
    }
  };

  sheetActions(sheet, (action, node) => {
    if (action === 'install-provision') provision();
    else if (action === 'install-copy') {
      const found = (codes || []).find((c) => c.key === node.getAttribute('data-n-id'));
      if (found) copyRouterValue(found.command, `كود ${found.label}`);
    }
  });
  draw();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Walled garden

export const MAX_HOSTS = 250;
const HOSTS = /^[A-Za-z0-9.*,_-]+$/;
export const BAD_HOSTS = 'اكتب عناوين المواقع وافصل بينها بفاصلة من غير مسافات.';

// The message that refuses a list, or '' when it may be sent.
export function walledGardenProblem(value, required = WALLED_GARDEN_REQUIRED) {
  const hosts = typeof value === 'string' ? value.trim() : '';
  if (!hosts || hosts.length > MAX_HOSTS || !HOSTS.test(hosts)) return BAD_HOSTS;
  const entries = new Set(hosts.toLowerCase().split(','));
  const missing = required.filter((h) => !entries.has(h.toLowerCase()));
  return missing.length ? `صفحة الدخول محتاجة العناوين دي في القائمة: ${missing.join(', ')}` : '';
}

export function openWalledGarden({ trigger, refresh } = {}) {
  return formSheet({
    title: 'مواقع تفتح من غير كارت',
    subtitle: 'التغيير بيتبعت لكل الراوترات اللي عليها برنامج التحكم',
    icon: 'globe',
    label: 'ابعت التحديث',
    pendingLabel: 'بنبعت التحديث…',
    trigger,
    fields:
      textareaCell({ label: 'المواقع المسموحة', name: 'hosts', value: WALLED_GARDEN_DEFAULT.join(','), dir: 'ltr', maxlength: MAX_HOSTS, required: BAD_HOSTS, rows: 4, hint: 'افصل بين كل موقع والتاني بفاصلة إنجليزي من غير مسافات' }) +
      banner('القائمة دي بتحل محل القائمة القديمة على كل راوتر. اللي مش مكتوب هنا مش هيفتح من غير كارت.', { tone: 'warn', icon: 'warn' }),
    validate: (values) => {
      const problem = walledGardenProblem(values.hosts);
      return problem ? { hosts: problem } : null;
    },
    submit: async (values, sheet) => {
      const hosts = text(values.hosts);
      const yes = await confirmDialog({
        title: 'تعمّم المواقع المسموحة؟',
        message: `القائمة دي هتتبعت لكل الراوترات اللي عليها برنامج التحكم، وهتحل محل القائمة القديمة: ${hosts}`,
        confirmLabel: 'عمّم التحديث',
      });
      if (!yes || sheet.scope.disposed) return;
      let answer;
      try {
        answer = await api('/admin/routers/bulk-walled-garden', { method: 'POST', body: { hosts } });
      } catch (err) {
        if (isUncertain(err)) {
          await quietly(refresh);
          throw new Error(`${messageOf(err, 'الطلب ما اتأكدش')} راجع سجل الأوامر قبل ما تكرره.`);
        }
        throw err;
      }
      const count = Number.isFinite(Number(answer.count)) && answer.count !== null && answer.count !== '' ? Number(answer.count) : 0;
      toast(`التحديث اتبعت لـ ${count} راوتر`, 'success');
      await quietly(refresh);
      sheet.close({ reason: 'save' });
    },
  });
}

// ---------------------------------------------------------------------------------------
// Payment and daily report

const PAY_FIELDS = ['vodafone_cash', 'instapay', 'notify_daily_digest', 'daily_digest_hour'];
const pad = (n) => String(n).padStart(2, '0');
export const HOURS = Array.from({ length: 24 }, (_, h) => ({ value: String(h), label: `${pad(h)}:00` }));

export function validHour(value) {
  const t = latinDigits(value === null || value === undefined ? '' : String(value)).trim();
  return /^\d{1,2}$/.test(t) && Number(t) <= 23;
}

const same = (a, b) => {
  if (typeof a === 'boolean' || typeof b === 'boolean') return a === b;
  const x = a === null || a === undefined ? '' : String(a).trim();
  const y = b === null || b === undefined ? '' : String(b).trim();
  return x === y;
};

// Whether the stored settings hold every field that was sent (7 and "7" are the same hour).
export function paymentMatches(sent, stored) {
  if (!sent || !stored || typeof stored !== 'object') return false;
  return PAY_FIELDS.filter((k) => Object.hasOwn(sent, k)).every((k) => same(sent[k], stored[k]));
}

export function paymentBody(values) {
  return {
    vodafone_cash: text(values.vodafone_cash),
    instapay: text(values.instapay),
    notify_daily_digest: values.notify_daily_digest === true,
    daily_digest_hour: Number(latinDigits(String(values.daily_digest_hour ?? '')).trim()),
  };
}

function paymentFields(s) {
  const hour = validHour(s.daily_digest_hour) ? String(Number(latinDigits(String(s.daily_digest_hour)))) : '';
  return [
    inputCell({ label: 'رقم فودافون كاش الرسمي', name: 'vodafone_cash', type: 'tel', value: text(s.vodafone_cash), dir: 'ltr', wide: true }),
    inputCell({ label: 'عنوان إنستا باي', name: 'instapay', value: text(s.instapay), dir: 'ltr', autocomplete: 'off', wide: true }),
    switchCell({ label: 'التقرير اليومي على تيليجرام', name: 'notify_daily_digest', checked: s.notify_daily_digest !== false }),
    selectCell({ label: 'ساعة الإرسال بتوقيت القاهرة', name: 'daily_digest_hour', value: hour, options: HOURS, required: 'اختار ساعة الإرسال.', placeholder: 'اختار الساعة', wide: true }),
  ].join('');
}

const PAY_PATH = '/admin/payment-digest-settings';

export function openPaymentDigestSettings({ trigger } = {}) {
  const sheet = formSheet({
    title: 'الدفع وميعاد التقرير',
    icon: 'money',
    trigger,
    fields: '<div data-zl-pay-status></div><div class="n-stack" data-zl-pay-fields></div>',
    validate: (values) => (validHour(values.daily_digest_hour) ? null : { daily_digest_hour: 'اختار ساعة الإرسال.' }),
    submit: async (values, s) => {
      const body = paymentBody(values);
      try {
        await api(PAY_PATH, { method: 'PUT', body });
      } catch (err) {
        if (!isUncertain(err)) throw err;
        // Whether it was stored is unknown: read it back, leaving the form as typed.
        let stored = null;
        try {
          stored = await api(PAY_PATH);
        } catch {
          stored = null;
        }
        if (!paymentMatches(body, stored)) throw new Error(`${messageOf(err, 'الحفظ ما اتأكدش')} راجع الإعدادات المحفوظة قبل ما تكرر الحفظ.`);
      }
      toast('إعدادات الدفع والتقرير اتحفظت', 'success');
      s.close({ reason: 'save' });
    },
  });
  const status = sheet.element.querySelector('[data-zl-pay-status]');
  const fields = sheet.element.querySelector('[data-zl-pay-fields]');
  const save = sheet.element.querySelector('[data-n-action="save"]');
  save.disabled = true;

  const load = async () => {
    if (sheet.scope.disposed) return;
    save.disabled = true;
    status.innerHTML = loading({ label: 'بنحمّل إعدادات الدفع…', rows: 2 });
    const controller = sheet.scope.abortController();
    try {
      const settings = await api(PAY_PATH, { signal: controller.signal });
      if (sheet.scope.disposed) return;
      status.innerHTML = '';
      fields.innerHTML = paymentFields(settings);
      sheet.binding.markClean();
      save.disabled = false;
    } catch (err) {
      if (sheet.scope.disposed || controller.signal.aborted) return;
      status.innerHTML = errorState(messageOf(err, 'إعدادات الدفع ما اتحمّلتش'), { retry: 'pay-retry' });
    } finally {
      controller.abort();
    }
  };
  sheetActions(sheet, (action) => {
    if (action === 'pay-retry') load();
  });
  load();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Direct access

const LINK_NOT_OPENED = 'لينك الدخول ما اتفتحش في نافذة جديدة.';

export function openRemoteLink(router, { trigger } = {}) {
  if (!router) return null;
  let url = '';
  let running = false;
  let error = '';
  const sheet = openSheet({
    title: 'دخول مباشر على الراوتر',
    subtitle: routerName(router),
    icon: 'globe',
    body: `${steps([{ title: 'اعمل لينك مؤقت' }, { title: 'افتحه أو ابعته للفني' }])}<div data-zl-remote></div>`,
    footer: closeButton() + actionButton('اعمل لينك', 'remote-make', { variant: 'pri', grow: true, icon: 'key' }),
    trigger,
  });
  const area = sheet.element.querySelector('[data-zl-remote]');
  const makeBtn = sheet.element.querySelector('[data-n-action="remote-make"]');
  sheet.scope.add(() => {
    url = '';
  });

  const draw = () => {
    if (sheet.scope.disposed) return;
    makeBtn.disabled = running;
    if (running) area.innerHTML = loading({ label: 'بنجهّز لينك الدخول…', rows: 1 });
    else if (error) area.innerHTML = errorState(error, { retry: 'remote-make' });
    else if (url) {
      area.innerHTML = `<div class="n-stack">${commandBox(url, { label: 'لينك الدخول' })}<div class="n-actions">${
        actionButton('انسخ اللينك', 'remote-copy', { variant: 'out', icon: 'copy' }) +
        actionButton('افتح الراوتر', 'remote-open', { variant: 'out', icon: 'globe' }) +
        button('ابعته للفني', { variant: 'wa', icon: 'wa', attrs: { 'data-n-action': 'remote-share' } })
      }</div></div>`;
    } else area.innerHTML = '';
  };

  const make = async () => {
    if (running || sheet.scope.disposed) return;
    running = true;
    error = '';
    draw();
    const controller = sheet.scope.abortController();
    let got = '';
    try {
      const answer = await api(`/admin/routers/${idPart(router.id)}/remote-link`, { method: 'POST', body: {}, signal: controller.signal });
      got = httpUrl(answer.url);
      if (!got) error = 'لينك الدخول ما وصلش.';
    } catch (err) {
      error = messageOf(err, 'لينك الدخول ما وصلش.');
    } finally {
      running = false;
      controller.abort();
    }
    if (sheet.scope.disposed) return;
    if (got) url = got;
    draw();
    // A blocked window: the clipboard, else (sheet still open) the manual-copy prompt.
    if (got && !(await openOutside(got, { blocked: LINK_NOT_OPENED }))) {
      if (await writeClipboard(got)) toast('لينك الدخول اتنسخ', 'success');
      else if (!sheet.scope.disposed && typeof window.prompt === 'function') window.prompt('انسخ لينك الدخول', got);
    }
  };

  sheetActions(sheet, (action) => {
    if (action === 'remote-make') make();
    else if (action === 'remote-copy') copyRouterValue(url, 'لينك الدخول');
    else if (action === 'remote-open') openOutside(url);
    else if (action === 'remote-share') shareWithTechnician(url);
  });
  draw();
  return sheet;
}
