// Linking a router: the `link` view of the router page, the registration sheet, the sheet
// with the setup command and the steps sheet. The setup command carries the router's secrets:
// it is shown only after the user asked for it, kept in the open sheet alone (never in
// storage, the address or the console) and dropped when that sheet closes.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { raw, banner, button, columns, commandBox, empty, row, section, steps } from '../../ui2/components.js?v=112';
import { inputCell, radioCards } from '../../ui2/forms.js?v=112';
import { latinDigits } from '../../ui2/helpers.js?v=112';
import { toast, confirmDialog, openSheet } from '../../ui2/sheets.js?v=112';
import { actionButton, formSheet, isUncertain } from '../manage.js?v=112';
import { closeButton, sheetActions } from '../venue_tools.js?v=112';
import { detail, equalsId, isolate } from '../place/shared.js?v=112';
import { canManageRouters, lastSeen, routerName } from './data.js?v=112';
import { copyRouterValue, shareWithTechnician } from './admin-tools.js?v=112';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());

export const ROUTER_KINDS = Object.freeze([
  { value: 'mikrotik', label: 'MikroTik' },
  { value: 'openwrt', label: 'OpenWrt / DD-WRT' },
]);

export const SETUP_STEPS = Object.freeze(['اختار نوع الراوتر اللي عندك', 'جهّز الكود وابعته للفني أو انسخه', 'شغّل الكود على الراوتر وحدّث الحالة بعد التركيب']);

// The registration request: the kind, the typed address (Latin digits, trimmed; null when
// blank) and no packages.
export function setupBody(values = {}) {
  const kind = ROUTER_KINDS.some((k) => k.value === values.router_type) ? values.router_type : 'mikrotik';
  const address = latinDigits(values.nas_ip === null || values.nas_ip === undefined ? '' : String(values.nas_ip)).trim();
  return { router_type: kind, nas_ip: address || null, packages: [] };
}

// What the technician needs, one value a line, blanks left out.
export function technicianText(router) {
  return [routerName(router), text(router?.nasname), text(router?.router_type)].filter(Boolean).join('\n');
}

// The service's own words when it sent any; a dropped answer has none.
const serviceText = (err, fallback) => (err && err.data && typeof err.data.error === 'string' && err.data.error.trim() ? err.data.error.trim() : fallback);

async function quietly(refresh) {
  if (typeof refresh !== 'function') return;
  try {
    await refresh();
  } catch {
    // The registration stands whatever the list does.
  }
}

export function openLinkSteps({ trigger } = {}) {
  return openSheet({ title: 'خطوات الربط', icon: 'router', body: steps(SETUP_STEPS.map((title) => ({ title }))), footer: closeButton(), trigger });
}

export function openSetupResult(result, { trigger } = {}) {
  let command = typeof result?.setup_command === 'string' && result.setup_command.trim() ? result.setup_command : '';
  const stepList = steps(SETUP_STEPS.slice(1).map((title) => ({ title })));
  const body = command
    ? `<div class="n-stack">${stepList}${commandBox(command, { label: 'كود الربط' })}</div>`
    : `<div class="n-stack">${stepList}${banner('كود الربط ما وصلش. كلّم الدعم عشان يساعدك.', { tone: 'warn', icon: 'warn' })}</div>`;
  const footer = command
    ? actionButton('انسخ الكود', 'setup-copy', { variant: 'pri', grow: true, icon: 'copy' }) + button('ابعته للفني', { variant: 'wa', grow: true, icon: 'wa', attrs: { 'data-n-action': 'setup-share' } })
    : closeButton();
  const sheet = openSheet({ title: 'كود ربط الراوتر', subtitle: text(result?.nas_ip), icon: 'router', body, footer, trigger });
  sheet.scope.add(() => {
    command = '';
  });
  sheetActions(sheet, (action) => {
    if (action === 'setup-copy') copyRouterValue(command, 'كود الربط');
    else if (action === 'setup-share') shareWithTechnician(command);
  });
  return sheet;
}

export function openRouterSetup({ trigger, refresh } = {}) {
  return formSheet({
    title: 'اربط راوتر',
    icon: 'router',
    label: 'جهّز الراوتر',
    pendingLabel: 'بنجهّز الراوتر…',
    trigger,
    fields:
      radioCards({ label: 'نوع الراوتر', name: 'router_type', options: ROUTER_KINDS, value: 'mikrotik', required: 'اختار نوع الراوتر', cols: 2 }) +
      inputCell({ label: 'عنوان الراوتر', name: 'nas_ip', dir: 'ltr', inputmode: 'decimal', autocomplete: 'off', optional: true, hint: 'سيبه فاضي عشان العنوان يتحدد لوحده', wide: true }),
    submit: async (values, sheet) => {
      const body = setupBody(values);
      const yes = await confirmDialog({ title: 'تجهّز راوتر جديد؟', message: 'هنسجّل راوتر على حسابك ونطلعلك كود التركيب.', confirmLabel: 'جهّز الراوتر', danger: false });
      if (!yes || sheet.scope.disposed) return;
      const token = state.token;
      let result;
      try {
        result = await api('/onboarding/setup', { method: 'POST', body });
      } catch (err) {
        if (isUncertain(err)) {
          await quietly(refresh);
          throw new Error(`${serviceText(err, 'الربط ما اتأكدش')} راجع قائمة الراوترات قبل ما تحاول تاني.`);
        }
        throw err;
      }
      await quietly(refresh);
      if (state.token !== token) return;
      toast('الراوتر اتسجّل على حسابك', 'success');
      // The form closes once this submit has finished; the command sheet follows it.
      sheet.close({ reason: 'save' });
      Promise.resolve(sheet.closed)
        .catch(() => {})
        .then(() => {
          if (state.token === token) openSetupResult(result);
        });
    },
  });
}

// ---------------------------------------------------------------------------------------
// The link view

function field(label, value, ltr) {
  return inputCell({ label, value, readOnly: true, dir: ltr ? 'ltr' : 'auto', wide: true });
}

export function linkMarkup({ routers, router, admin, hasActions }) {
  const list = (Array.isArray(routers) ? routers : []).filter((r) => r && typeof r === 'object');
  const shown = router || list[0] || null;
  const another = hasActions ? '' : actionButton('اربط راوتر تاني', 'router-setup', { variant: 'out', icon: 'plus' });
  if (!shown) {
    return empty('الراوتر لسه ما اتربطش', 'ابدأ الربط وهيطلعلك كود تقدر تبعته للفني.', {
      icon: 'router',
      action: hasActions ? undefined : raw(actionButton('ابدأ الربط', 'router-setup', { variant: 'pri' })),
    });
  }
  const online = shown.is_online === true;
  const head = banner(online ? 'الراوتر مربوط وشغّال على حسابك' : 'الراوتر متسجّل على حسابك', { tone: online ? 'ok' : 'info', icon: online ? 'check' : 'router' });
  const fields = [field('اسم الراوتر', routerName(shown)), text(shown.nasname) ? field('عنوان الراوتر', text(shown.nasname), true) : '', text(shown.router_type) ? field('نوع الراوتر', text(shown.router_type), true) : ''].join('');
  const buttons =
    button('ابعت البيانات للفني', { variant: 'wa', icon: 'wa', attrs: { 'data-n-action': 'link-share' } }) +
    actionButton('خطوات الربط', 'link-steps', { variant: 'out', icon: 'info' }) +
    (admin ? actionButton('كود التسطيب', 'router-install', { variant: 'out', icon: 'key' }) : '');
  const left = `<div class="n-stack">${head}${section('بيانات الربط للفني', raw(`<div class="n-fgrid">${fields}</div><div class="n-actions">${buttons}</div>`))}</div>`;
  const many = list.length > 1;
  const rows = list.map((r) =>
    row(routerName(r), detail(isolate(text(r.nasname)), lastSeen(r)), {
      icon: 'router',
      current: many && equalsId(r.id, shown.id),
      attrs: { 'data-n-action': 'link-router', 'data-n-id': r.id },
      chevron: true,
    }),
  );
  const right = section('الراوترات المسجّلة', raw(`<div class="n-group" data-zl-link-rows>${rows.join('')}</div>`));
  return `<div class="n-stack" data-zl-link>${columns([{ span: 7, body: raw(left) }, { span: 5, body: raw(right) }])}${another ? `<div class="n-actions">${another}</div>` : ''}</div>`;
}

// Drawn by the router page for its main router; `update` redraws it after the list or the
// chosen router changed. Setup, steps, install codes and choosing a router are the page's
// actions; the share is this view's own.
export function linkView(host, { routers, router, shellCtx, hasActions = false } = {}) {
  let current = { routers, router };
  const admin = () => canManageRouters(state.me || shellCtx?.me || {});
  const draw = () => {
    if (!host) return;
    host.innerHTML = linkMarkup({ ...current, admin: admin(), hasActions });
  };
  draw();
  return {
    act(action) {
      if (action !== 'link-share') return null;
      const shown = current.router || (Array.isArray(current.routers) ? current.routers[0] : null);
      return shown ? shareWithTechnician(technicianText(shown)) : null;
    },
    update(next) {
      current = { ...current, ...next };
      draw();
    },
  };
}
