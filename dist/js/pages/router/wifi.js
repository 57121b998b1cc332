// Wi-Fi names of the account's routers: renaming a network, switching it on or off, and the
// history of these requests. Nothing is applied from here: the service queues each request
// for the router's agent, so the view looks again after the agent's next heartbeats.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { raw, row, tag, section, banner, empty, columns, wifiPreview } from '../../ui2/components.js?v=112';
import { inputCell } from '../../ui2/forms.js?v=112';
import { createScope } from '../../ui2/helpers.js?v=112';
import { toast, confirmDialog, openSheet } from '../../ui2/sheets.js?v=112';
import { actionButton, formSheet, isUncertain } from '../manage.js?v=112';
import { closeButton, sheetActions } from '../venue_tools.js?v=112';
import { detail, equalsId, findId, idPart, isolate, keepSheet, resource, stamp } from '../place/shared.js?v=112';
import { commands, routerDetails, routerName } from './data.js?v=112';
import { ssidError } from './devices.js?v=112';

export const wifiLimit = 32;

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);

export const BAD_SSID = 'اكتب اسم شبكة صالح. لو الاسم بالعربي خليه أقصر عشان يدخل في الحد المسموح.';
export const CHECK_CHANGES = ' راجع آخر التغييرات قبل ما تكرره.';

// The one network-name rule of the router page (shared with the access-point claim):
// 1 to 32 UTF-8 bytes, no control characters.
export function validSsid(value) {
  return !ssidError('الاسم', value);
}

// ---------------------------------------------------------------------------------------
// Looking again after a request

export const LOOKS_MS = [15_000, 35_000, 70_000];

// Reloads now and after the agent's next heartbeats. The timers belong to `scope` (the view
// that shows the result), so they outlive the sheet that asked and end with the view.
export function refreshSoon(scope, refresh) {
  if (typeof refresh !== 'function') return;
  const look = () => {
    if (scope && scope.disposed) return;
    try {
      const out = refresh();
      if (out && typeof out.catch === 'function') out.catch(() => {});
    } catch {
      // A failing look is the loader's own business.
    }
  };
  look();
  if (!scope || scope.disposed) return;
  for (const ms of LOOKS_MS) {
    const timer = setTimeout(look, ms);
    scope.add(() => clearTimeout(timer));
  }
}

// ---------------------------------------------------------------------------------------
// Command history

export const STATUSES = Object.freeze({
  done: ['اتنفّذ', 'ok'],
  failed: ['ما اتنفّذش', 'bad'],
  sent: ['اتبعت', 'warn'],
  pending: ['في الانتظار', 'warn'],
});

export function statusTag(status) {
  const [label, tone] = STATUSES[text(status)] || ['الحالة مش معروفة', 'warn'];
  return { label, tone };
}

function jsonParams(params) {
  if (params && typeof params === 'object' && !Array.isArray(params)) return params;
  if (typeof params !== 'string') return null;
  try {
    const parsed = JSON.parse(params);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

const paramsText = (params) => {
  if (params && typeof params === 'object') {
    try {
      const out = JSON.stringify(params);
      return out === '{}' ? '' : out;
    } catch {
      return '';
    }
  }
  const t = text(params);
  return t === '{}' ? '' : t;
};

export function commandTitle(action) {
  const key = text(action);
  if (Object.hasOwn(commands, key)) return commands[key].title;
  if (key === 'sync_walled_garden') return 'تحديث المواقع المفتوحة';
  return key;
}

export function historyTitle(entry, { names = false } = {}) {
  const action = text(entry?.action);
  const params = jsonParams(entry?.params);
  if (action === 'set_wifi_enabled') {
    if (params && typeof params.enabled === 'boolean') return detail(params.enabled ? 'تشغيل شبكة' : 'إيقاف شبكة', isolate(text(params.id)));
    return 'تشغيل/إيقاف شبكة';
  }
  if (action === 'set_wifi_ssid' || names) {
    if (params) {
      const shown = detail(isolate(text(params.ssid)), isolate(text(params.id)));
      if (shown) return shown;
    } else if (text(entry?.params)) return text(entry.params);
    return 'تغيير اسم الواي فاي';
  }
  return detail(commandTitle(action), isolate(paramsText(entry?.params)));
}

export function historyDetail(entry) {
  return detail(text(entry?.output) || text(entry?.created_by), stamp(text(entry?.created_at)), stamp(text(entry?.executed_at)));
}

export function commandHistory(entries, { names = false } = {}) {
  const items = list(entries);
  if (!items.length) return empty(names ? 'مفيش تغييرات في الاسم لسه' : 'مفيش أوامر اتبعتت لسه', '', { icon: 'clock' });
  const rows = items.map((entry) => {
    const t = statusTag(entry.status);
    return row(historyTitle(entry, { names }), historyDetail(entry), { icon: 'clock', tone: t.tone, end: raw(tag(t.label, t.tone)), wrap: true });
  });
  return `<div class="n-group" data-zl-history>${rows.join('')}</div>`;
}

// ---------------------------------------------------------------------------------------
// Rows and preview

export function networks(router) {
  return list(router?.wifi_ssids);
}

const networkKey = (w) => (w.id === undefined || w.id === null ? '' : w.id);

export function wifiRows(router, renameAction, toggleAction) {
  const items = networks(router);
  if (!items.length) return empty('لسه أسماء الواي فاي ما وصلتش', 'الأسماء تظهر لما برنامج الراوتر يتصل ويبعتها.', { icon: 'wifi' });
  const rows = items.map((w) => {
    const off = w.disabled === true;
    const attrs = { 'data-zl-router': text(router?.id) };
    const buttons =
      actionButton(off ? 'شغّل' : 'أوقف', toggleAction, { id: networkKey(w), attrs, variant: 'out', size: 'sm', icon: 'power' }) +
      actionButton('غيّر الاسم', renameAction, { id: networkKey(w), attrs, variant: 'out', size: 'sm', icon: 'edit' });
    const name = text(w.ssid);
    return row(name ? isolate(name) : 'شبكة من غير اسم', detail(text(w.band), text(w.device) || text(w.id), off ? 'متوقفة' : ''), {
      icon: off ? 'lock' : 'wifi',
      tone: off ? 'bad' : undefined,
      end: raw(buttons),
      wrap: true,
    });
  });
  return `<div class="n-group" data-zl-wifi-rows>${rows.join('')}</div>`;
}

// The names a customer's phone lists, with one of them replaced while it is being renamed.
export function previewNames(router, replace) {
  return networks(router)
    .map((w) => (replace && equalsId(networkKey(w), replace.id) ? replace.ssid : text(w.ssid)))
    .map(text)
    .filter(Boolean);
}

export function namesPreview(names) {
  return wifiPreview({ title: 'شبكات الواي فاي', subtitle: names.length ? '' : 'لسه مفيش أسماء', network: names.join(' · ') });
}

// ---------------------------------------------------------------------------------------
// Requests

const base = (admin) => (admin ? '/admin/routers' : '/my/routers');

function unconfirmed(err, fallback) {
  const message = err && err.name !== 'AbortError' && err.message ? err.message : fallback;
  const out = new Error(`${message}${CHECK_CHANGES}`, { cause: err });
  out.uncertain = true;
  return out;
}

async function quietly(refresh) {
  if (typeof refresh !== 'function') return;
  try {
    await refresh();
  } catch {
    // The loader shows its own failure.
  }
}

export function openWifiRename(router, network, { admin = false, trigger, refresh, scope } = {}) {
  if (!router || !network) return null;
  const current = text(network.ssid);
  const sheet = formSheet({
    title: 'غيّر اسم الواي فاي',
    subtitle: `الاسم دلوقتي ${current || routerName(router)}`,
    icon: 'wifi',
    label: 'غيّر الاسم',
    pendingLabel: 'بنبعت الطلب…',
    trigger,
    initialFocus: 'input[name="ssid"]',
    fields:
      inputCell({ label: 'الاسم الجديد', name: 'ssid', value: current, dir: 'ltr', maxlength: wifiLimit, required: 'اكتب اسم الشبكة', autocomplete: 'off', hint: 'الاسم لحد 32 حرف. الإنجليزي بياخد مساحة أقل.', wide: true }) +
      banner('الأجهزة المتصلة ممكن تفصل وتحتاج تختار الاسم الجديد.', { tone: 'warn', icon: 'warn' }),
    preview: (values) => namesPreview(previewNames(router, { id: networkKey(network), ssid: text(values.ssid) })),
    validate: (values) => (validSsid(values.ssid) ? null : { ssid: BAD_SSID }),
    submit: async (values, s) => {
      const ssid = text(values.ssid);
      try {
        await api(`${base(admin)}/${idPart(router.id)}/wifi-ssid`, { method: 'POST', body: { id: networkKey(network), ssid } });
      } catch (err) {
        if (isUncertain(err)) {
          await quietly(refresh);
          throw unconfirmed(err, 'الطلب ما اتأكدش');
        }
        throw err;
      }
      toast('طلب تغيير الاسم اتبعت للراوتر', 'success');
      refreshSoon(scope, refresh);
      s.close({ reason: 'save' });
    },
  });
  return sheet;
}

const busy = new Set();

export async function toggleWifi(router, network, { admin = false, trigger, refresh, scope } = {}) {
  if (!router || !network) return false;
  const key = `${text(router.id)}:${text(networkKey(network))}`;
  if (busy.has(key)) return false;
  const enabled = network.disabled === true;
  busy.add(key);
  if (trigger) trigger.disabled = true;
  try {
    if (!enabled) {
      const band = text(network.band);
      const yes = await confirmDialog({
        title: `توقف شبكة ${band || 'الواي فاي'}؟`,
        message: `كل الأجهزة المتصلة بـ ${text(network.ssid) || band} هتفصل لحد ما تشغّلها تاني.`,
        confirmLabel: 'أوقفها',
        trigger,
      });
      if (!yes || (scope && scope.disposed)) return false;
    }
    try {
      await api(`${base(admin)}/${idPart(router.id)}/wifi-enabled`, { method: 'POST', body: { id: networkKey(network), enabled } });
    } catch (err) {
      const message = isUncertain(err) ? unconfirmed(err, 'الطلب ما اتأكدش').message : err?.message || 'الطلب ما اتبعتش';
      toast(message, 'error');
      await quietly(refresh);
      return false;
    }
    toast(enabled ? 'طلب تشغيل الشبكة اتبعت للراوتر. الحالة هتتحدّث خلال دقيقة.' : 'طلب إيقاف الشبكة اتبعت للراوتر. الحالة هتتحدّث خلال دقيقة.', 'success');
    refreshSoon(scope, refresh);
    return true;
  } finally {
    busy.delete(key);
    if (trigger && trigger.isConnected !== false) trigger.disabled = false;
  }
}

// The router and network a row button names.
export function pickNetwork(routers, node) {
  const router = findId(routers, node?.getAttribute('data-zl-router'));
  const id = node?.getAttribute('data-n-id');
  const network = router ? networks(router).find((w) => String(networkKey(w)) === String(id ?? '')) : null;
  return { router: router || null, network: network || null };
}

// ---------------------------------------------------------------------------------------
// The view

function agentTag(router) {
  return router.agent_online === true ? tag('برنامج الراوتر متصل', 'ok') : tag('مستنيين برنامج الراوتر', 'warn');
}

export function mountWifi(host, ownerScope, { toolbar = true } = {}) {
  const scope = createScope();
  const untie = ownerScope && typeof ownerScope.add === 'function' ? ownerScope.add(() => scope.dispose()) : () => {};
  let previewId = null;
  const res = resource(scope, (signal) => api('/my/routers/wifi', { signal }), () => draw());
  const routers = () => list(res.data?.routers);
  const reload = () => res.load();

  function routerBlock(router) {
    const head = row(raw(agentTag(router)), routerDetails(router), {
      icon: 'router',
      end: raw(actionButton('الأداء', 'wifi-telemetry', { id: router.id, variant: 'out', size: 'sm', icon: 'chart' })),
      wrap: true,
    });
    return section(routerName(router), raw(`<div class="n-stack"><div class="n-group">${head}</div>${wifiRows(router, 'wifi-rename', 'wifi-toggle')}</div>`));
  }

  function draw() {
    if (scope.disposed || !host.isConnected) return;
    const parts = [];
    if (toolbar) {
      parts.push(section('أسماء الواي فاي بتاعتك', '', { end: raw(actionButton('حدّث', 'wifi-refresh', { variant: 'out', size: 'sm', icon: 'undo', disabled: res.pending })) }));
    }
    parts.push(res.state({ retry: 'wifi-retry', label: 'بنحمّل أسماء الواي فاي…' }));
    if (res.data) {
      const all = routers();
      if (!all.length) parts.push(empty('مفيش راوتر مربوط بحسابك', '', { icon: 'router' }));
      else {
        const withHistory = all.filter((r) => list(r.recent_requests).length);
        const history = withHistory.length
          ? withHistory.map((r) => section(routerName(r), raw(commandHistory(r.recent_requests, { names: true })))).join('')
          : commandHistory([], { names: true });
        const main = all.map(routerBlock).join('') + section('آخر تغييرات', raw(`<div class="n-stack">${history}</div>`));
        const shown = findId(all, previewId) || all[0];
        const aside = section('العميل بيشوف الأسماء دي على موبايله', raw(`<div data-zl-wifi-preview>${namesPreview(previewNames(shown))}</div>`));
        parts.push(columns([{ span: 7, body: raw(`<div class="n-stack">${main}</div>`) }, { span: 5, body: raw(aside) }]));
      }
    }
    host.innerHTML = `<div class="n-stack n-stack-lg" data-zl-wifi>${parts.join('')}</div>`;
  }

  const options = { trigger: null, refresh: reload, scope };
  const view = {
    act(action, node) {
      if (scope.disposed) return null;
      if (action === 'wifi-refresh' || action === 'wifi-retry') return reload();
      if (action === 'wifi-telemetry') {
        const router = findId(routers(), node.getAttribute('data-n-id'));
        if (!router) return null;
        return import('./telemetry.js?v=112').then((m) => keepSheet(scope, m.openRouterTelemetry(router, { trigger: node })));
      }
      if (action === 'wifi-rename' || action === 'wifi-toggle') {
        const { router, network } = pickNetwork(routers(), node);
        if (!router || !network) return null;
        if (action === 'wifi-toggle') return toggleWifi(router, network, { ...options, trigger: node });
        previewId = router.id;
        draw();
        return keepSheet(scope, openWifiRename(router, network, { ...options, trigger: node }));
      }
      return null;
    },
    refresh: reload,
    dispose() {
      untie();
      scope.dispose();
    },
  };
  res.load();
  return view;
}

export function openRouterWifi({ trigger } = {}) {
  const sheet = openSheet({ title: 'أسماء الواي فاي بتاعتك', icon: 'wifi', size: 'large', body: '<div data-zl-wifi-host></div>', footer: closeButton(), trigger });
  const view = mountWifi(sheet.element.querySelector('[data-zl-wifi-host]'), sheet.scope, { toolbar: true });
  sheetActions(sheet, (action, node, event) => view.act(action, node, event));
  return sheet;
}
