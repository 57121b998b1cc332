// The registered routers as rows, the router information sheet and the guided
// troubleshooting sheet that watches one router until it answers again.
import { state } from '../../state.js?v=112';
import { raw, row, tag, banner, empty, errorState, loading, steps, stack } from '../../ui2/components.js?v=112';
import { checkboxCell } from '../../ui2/forms.js?v=112';
import { escapeHTML } from '../../ui2/helpers.js?v=112';
import { openSheet } from '../../ui2/sheets.js?v=112';
import { actionButton } from '../manage.js?v=112';
import { closeButton, sheetActions } from '../venue_tools.js?v=112';
import { equalsId, findId, stamp } from '../place/shared.js?v=112';
import { getRouterStatus, routerDetails, routerName, routerTag } from './data.js?v=112';

export function routerRows(routers, { selected, choose = false } = {}) {
  const list = (Array.isArray(routers) ? routers : []).filter((r) => r && typeof r === 'object');
  const many = list.length > 1;
  const rows = list.map((router) => {
    const t = routerTag(router);
    const perf = choose
      ? actionButton('اعرض الأداء', 'select-telemetry', { id: router.id, variant: 'out', size: 'sm', icon: 'chart' })
      : actionButton('الأداء', 'router-telemetry', { id: router.id, variant: 'out', size: 'sm', icon: 'chart' });
    return row(routerName(router), routerDetails(router), {
      icon: 'router',
      tone: t.tone,
      current: many && selected && equalsId(router.id, selected.id),
      end: raw(tag(t.label, t.tone) + perf),
      wrap: true,
    });
  });
  return `<div class="n-group" data-zl-router-rows>${rows.join('')}</div>`;
}

async function telemetrySheet(router, options) {
  const mod = await import('./telemetry.js?v=112');
  return mod.openRouterTelemetry(router, options);
}

export function openRouterInfo({ trigger } = {}) {
  const routers = Array.isArray(state.routers) ? state.routers : [];
  const body = routers.length ? routerRows(routers) : empty('مفيش راوتر مربوط بحسابك', '', { icon: 'router' });
  const sheet = openSheet({ title: 'بيانات الراوتر', icon: 'router', body, footer: closeButton(), trigger });
  const children = [];
  sheet.scope.add(() => children.forEach((child) => child?.close?.({ force: true, reason: 'close' })));
  sheetActions(sheet, async (action, node) => {
    if (action !== 'router-telemetry') return;
    const router = findId(routers, node.getAttribute('data-n-id'));
    if (!router) return;
    const child = await telemetrySheet(router, { trigger: node });
    if (sheet.scope.disposed) child?.close?.({ force: true, reason: 'close' });
    else children.push(child);
  });
  return sheet;
}

export const POLL_MS = 10_000;

const STEPS = [
  ['بص على لمبة الراوتر', 'لو مطفية، راجع الفيشة والكهربا'],
  ['افصل الراوتر 10 ثواني ورجّعه', 'استنى لحد ما اللمبات تثبت'],
  ['اتأكد من كابل النت', 'راجع الكابل اللي جاي من شركة النت'],
  ['جرّب نت الشركة', 'لو لسه مش شغّال، كلم شركة النت'],
];

// What the status area says about the watched router after a load.
export function troubleState({ routers, routerId, error, pending, loaded }) {
  if (error) return { kind: 'error', message: error };
  if (!loaded) return { kind: pending ? 'loading' : 'idle' };
  const router = findId(routers, routerId);
  if (router && router.is_online === true) return { kind: 'online', router };
  return { kind: router ? 'waiting' : 'missing', router: router || null };
}

export function openRouterTroubleshooting({ router, onSupport, onRefresh, trigger } = {}) {
  const listed = Array.isArray(state.routers) ? state.routers : [];
  const watched = router || listed[0] || null;
  const routerId = watched ? watched.id : null;
  const stepsMarkup = steps(
    STEPS.map(([title, detail], i) => ({
      title,
      detail: raw(`<span>${detail}</span>${checkboxCell({ label: `عملت: ${title}`, name: `step-${i + 1}` })}`),
    })),
  );
  const footer = actionButton('شيّك دلوقتي', 'fix-check', { variant: 'pri', grow: true, icon: 'undo' }) + actionButton('كلّم الدعم', 'fix-support', { variant: 'out', grow: true, icon: 'chat' });
  const sheet = openSheet({
    title: 'النت واقف؟ نحلها سوا',
    subtitle: watched ? routerName(watched) : '',
    icon: 'tool',
    body: `<div data-zl-fix-status></div>${stepsMarkup}`,
    footer,
    trigger,
  });
  const area = sheet.element.querySelector('[data-zl-fix-status]');
  const checkBtn = sheet.element.querySelector('[data-n-action="fix-check"]');
  let routers = listed;
  let error = '';
  let pending = false;
  let loaded = false;
  let stopPolling = () => {};

  const draw = () => {
    if (sheet.scope.disposed) return;
    checkBtn.disabled = pending;
    const s = troubleState({ routers, routerId, error, pending, loaded });
    let markup = '';
    if (s.kind === 'loading') markup = loading({ label: 'بنتأكد من الاتصال…', rows: 1 });
    else if (s.kind === 'error') markup = errorState(s.message, { retry: 'fix-check' });
    else if (s.kind === 'online') markup = banner('الراوتر رد والاتصال رجع', { tone: 'ok', icon: 'check' });
    else if (s.kind === 'waiting' || s.kind === 'missing') {
      const seen = stamp(s.router?.last_seen);
      const head = s.kind === 'waiting' ? 'الراوتر لسه مش بيرد' : 'الراوتر مش ظاهر على حسابك';
      markup = banner(raw(stack(raw([`<b>${escapeHTML(head)}</b>`, seen ? `<span>${escapeHTML(`آخر ظهور ${seen}`)}</span>` : '', `<span>بنتأكد من الاتصال كل 10 ثواني.</span>`].join('')), 'small')), { tone: 'warn', icon: 'warn' });
    }
    area.innerHTML = markup;
  };

  const check = async () => {
    if (pending || sheet.scope.disposed) return;
    pending = true;
    draw();
    const controller = sheet.scope.abortController();
    try {
      const result = await getRouterStatus(controller.signal);
      if (sheet.scope.disposed) return;
      routers = result.routers;
      error = '';
      loaded = true;
      if (typeof onRefresh === 'function') onRefresh(result);
      if (troubleState({ routers, routerId, loaded }).kind === 'online') stopPolling();
    } catch (err) {
      if (sheet.scope.disposed || controller.signal.aborted) return;
      error = err && err.name !== 'AbortError' && err.message ? err.message : 'حصلت مشكلة وإحنا بنحمّل';
    } finally {
      pending = false;
      controller.abort();
      draw();
    }
  };

  sheetActions(sheet, (action) => {
    if (action === 'fix-check') check();
    else if (action === 'fix-support') {
      sheet.close({ force: true, reason: 'support' });
      Promise.resolve(sheet.closed)
        .catch(() => {})
        .then(() => (typeof onSupport === 'function' ? onSupport() : null));
    }
  });
  // One poll at a time: a tick that finds a load still running is skipped.
  const poll = setInterval(() => {
    if (!pending) check();
  }, POLL_MS);
  stopPolling = () => clearInterval(poll);
  sheet.scope.add(stopPolling);
  check();
  return sheet;
}
