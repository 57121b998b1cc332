// Remote control of every router an account manages: the searchable list with live readings,
// remote commands through the router's agent, Wi-Fi names on the administrator paths, the
// command history, telemetry and the service settings. Every action is a request the service
// queues; an unknown outcome reloads and asks the user to check before repeating.
// Nothing here touches `window` or `document` at import, so Node tests import it directly.
import { api } from '../../api.js?v=112';
import { raw, banner, button, commandGrid, commandTile, empty, row, section, stats, tag } from '../../ui2/components.js?v=112';
import { createScope, escapeHTML } from '../../ui2/helpers.js?v=112';
import { openSheet, toast } from '../../ui2/sheets.js?v=112';
import { actionButton, searchInput } from '../manage.js?v=112';
import { closeButton, sheetActions } from '../venue_tools.js?v=112';
import { detail, equalsId, findId, idPart, isolate, keepSheet, mutationButtons, resource } from '../place/shared.js?v=112';
import { canManageRouters, commands, reading, readingValue, knownNumber, routerDetails, routerName, wifiNames } from './data.js?v=112';
import { mountTelemetry } from './telemetry.js?v=112';
import { commandHistory, openWifiRename, pickNetwork, toggleWifi, wifiRows } from './wifi.js?v=112';
import { openInstallCode, openPaymentDigestSettings, openRemoteLink, openWalledGarden } from './admin-tools.js?v=112';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v).trim());

// ---------------------------------------------------------------------------------------
// Connection and readings

export function connection(router) {
  const agent = router?.agent_online === true;
  const tunnel = router?.tunnel_online === true;
  let label = 'مفصول';
  if (tunnel) label = 'دخول مباشر متاح';
  else if (agent) label = 'برنامج الراوتر متصل';
  else if (router?.is_online === true) label = 'متصل';
  const tone = agent || tunnel ? 'ok' : router?.is_online === true ? 'warn' : 'bad';
  return { label, tone, live: agent || tunnel };
}

function memory(router) {
  const used = router?.ram_used_mb;
  const total = router?.ram_total_mb;
  if (!knownNumber(used) || !knownNumber(total) || readingValue(total) <= 0) return '—';
  return `${reading(used)} / ${reading(total)} ميجا`;
}

// Readings only while something on the router answers; otherwise they are stale.
export function readings(router) {
  if (!connection(router).live) return [];
  return [
    { label: 'ضغط المعالج', value: reading(router.cpu_pct, '%') },
    { label: 'الذاكرة', value: memory(router) },
    { label: 'سرعة الرد', value: reading(router.wan_ping_ms, ' م.ث') },
    { label: 'أجهزة متصلة', value: reading(router.active_devices) },
  ];
}

// ---------------------------------------------------------------------------------------
// Search

export function searchText(router) {
  return [routerName(router), text(router?.nasname), text(router?.wg_ip), ...wifiNames(router)].join(' ').toLowerCase();
}

export function controlSearch(routers, query) {
  const list = (Array.isArray(routers) ? routers : []).filter((r) => r && typeof r === 'object');
  const q = text(query).toLowerCase();
  return q ? list.filter((r) => searchText(r).includes(q)) : list;
}

// ---------------------------------------------------------------------------------------
// The view

const TILES = [
  ['control-garden', 'مواقع تفتح من غير كارت', 'حدّد المواقع المسموحة لكل الراوترات', 'globe'],
  ['control-remote', 'دخول مباشر', 'اعمل لينك مؤقت للفني', 'key'],
  ['control-install', 'كود التسطيب', 'جهّز الأكواد حسب نوع الراوتر', 'router'],
];

function listRows(routers, selectedId) {
  return routers
    .map((r) => {
      const c = connection(r);
      return row(routerName(r), detail(routerDetails(r), isolate(text(r.wg_ip)), wifiNames(r).join('، ')), {
        icon: 'router',
        tone: c.tone,
        current: equalsId(r.id, selectedId),
        end: raw(tag(c.label, c.tone)),
        attrs: { 'data-n-action': 'control-select', 'data-n-id': r.id },
        wrap: true,
      });
    })
    .join('');
}

export function selectedHead(router) {
  const c = connection(router);
  const parts = [];
  const values = readings(router);
  parts.push(`<div class="n-actions">${tag(c.label, c.tone)}</div>`);
  if (values.length) parts.push(stats(values));
  if (router.is_online !== true) parts.push(banner('الراوتر مفصول. الأوامر هتفضل في الانتظار لحد ما برنامج الراوتر يرد.', { tone: 'warn', icon: 'warn' }));
  const tiles = [
    ...Object.entries(commands).map(([key, cmd]) =>
      commandTile({ title: cmd.title, detail: cmd.detail, icon: key === 'reboot' ? 'power' : key === 'self_update' ? 'down' : 'undo', tone: key === 'reboot' ? 'bad' : undefined, attrs: { 'data-n-action': 'control-command', 'data-n-id': key } }),
    ),
    ...TILES.map(([action, title, detailText, ic]) => commandTile({ title, detail: detailText, icon: ic, attrs: { 'data-n-action': action, 'data-n-id': router.id } })),
  ];
  parts.push(`<div data-n-mutation-panel><div data-n-mutation-error></div>${commandGrid(raw(tiles.join('')))}</div>`);
  parts.push(section('أسماء الواي فاي', raw(wifiRows(router, 'control-rename', 'control-toggle'))));
  return parts.join('');
}

export function mountAdminControl(host, ownerScope, { preferredId = null, toolbar = true } = {}) {
  const scope = createScope();
  const untie = ownerScope && typeof ownerScope.add === 'function' ? ownerScope.add(() => scope.dispose()) : () => {};
  let query = '';
  let selectedId = preferredId;
  let selected = null; // { id, scope, history, telemetry, run }
  const runView = mutationButtons(scope, () => {});

  host.innerHTML = `<div class="n-stack n-stack-lg" data-zl-control>${
    toolbar
      ? `<div class="n-actions" data-zl-control-bar>${searchInput('q', 'دوّر بالاسم أو العنوان أو الواي فاي', '')}${actionButton('حدّث', 'control-refresh', { variant: 'out', icon: 'undo' })}${actionButton('الدفع وميعاد التقرير', 'control-payment', { variant: 'out', icon: 'money' })}${button('ابعت التقرير النهارده', { variant: 'out', icon: 'chat', attrs: { 'data-n-action': 'control-digest' } })}</div>`
      : ''
  }<div data-zl-control-list></div><div data-zl-control-selected></div></div>`;
  const listArea = host.querySelector('[data-zl-control-list]');
  const selArea = host.querySelector('[data-zl-control-selected]');

  const res = resource(scope, (signal) => api('/admin/routers', { signal }), () => {
    drawList();
    followSelected();
  });
  const routers = () => (Array.isArray(res.data?.routers) ? res.data.routers.filter((r) => r && typeof r === 'object') : []);
  const current = () => findId(routers(), selectedId) || routers()[0] || null;

  function drawList() {
    if (scope.disposed) return;
    const shown = controlSearch(routers(), query);
    const chosen = current();
    let body = res.state({ retry: 'control-retry', label: 'بنحمّل الراوترات…' });
    if (res.data) {
      body += shown.length
        ? `<div class="n-group" data-zl-control-rows>${listRows(shown, chosen?.id)}</div>`
        : empty(query ? 'مفيش راوتر بالبحث ده' : 'مفيش راوترات متاحة', '', { icon: 'router' });
    }
    listArea.innerHTML = section('الراوترات', raw(body));
  }

  function drawHistory() {
    if (!selected || selected.scope.disposed) return;
    const h = selected.history;
    const el = selArea.querySelector('[data-zl-control-history]');
    if (!el) return;
    const refreshBtn = actionButton('حدّث السجل', 'control-history', { variant: 'out', size: 'sm', icon: 'undo', disabled: h.pending });
    el.innerHTML = section('آخر الأوامر', raw(h.view((d) => raw(commandHistory(d.items)), { retry: 'control-history', label: 'بنحمّل السجل…' })), { end: raw(refreshBtn) });
  }

  // The selected router's part: rebuilt in a fresh scope whenever another router is chosen,
  // only its head redrawn when the list reloads.
  function followSelected() {
    if (scope.disposed) return;
    const router = current();
    if (!router) {
      selected?.scope.dispose();
      selected = null;
      selArea.innerHTML = '';
      return;
    }
    if (selected && equalsId(selected.id, router.id)) {
      const head = selArea.querySelector('[data-zl-control-head]');
      if (head) head.innerHTML = selectedHead(router);
      return;
    }
    selected?.scope.dispose();
    const sel = { id: router.id, scope: createScope() };
    scope.add(() => sel.scope.dispose());
    selected = sel;
    selArea.innerHTML = `<div class="n-stack n-stack-lg" data-zl-control-router="${escapeHTML(String(router.id))}">${section(routerName(router), raw(`<div class="n-stack" data-zl-control-head>${selectedHead(router)}</div>`))}<div data-zl-control-history></div><div data-zl-control-telemetry></div></div>`;
    sel.history = resource(sel.scope, (signal) => api(`/admin/routers/${idPart(router.id)}/commands`, { signal }), drawHistory);
    sel.run = mutationButtons(sel.scope, () => sel.history.load());
    sel.telemetry = mountTelemetry(selArea.querySelector('[data-zl-control-telemetry]'), sel.scope, { router, admin: true });
    sel.history.load();
  }

  const reloadList = () => res.load();
  const wifiOptions = () => ({ admin: true, refresh: reloadList, scope });

  function command(key, node) {
    const router = current();
    if (!router || !selected || !Object.hasOwn(commands, key)) return null;
    const cmd = commands[key];
    const name = routerName(router);
    return selected.run(`${router.id}:${key}`, node, {
      confirm: cmd.confirm ? { ...cmd.confirm, message: `${name} · ${cmd.confirm.message}` } : null,
      request: () => api(`/admin/routers/${idPart(router.id)}/command`, { method: 'POST', body: { action: key } }),
      message: 'الأمر اتبعت للراوتر',
      uncertain: true,
    });
  }

  function digest(node) {
    return runView('digest', node, {
      request: () => api('/telegram/digest-now', { method: 'POST', body: {} }),
      after: (answer) => {
        if (answer && answer.sent === true) toast('التقرير اتبعت على تيليجرام', 'success');
        else toast('التقرير جاهز. تيليجرام لسه مش متفعّل.', 'info');
      },
      uncertain: true,
    });
  }

  scope.listen(host, 'input', (event) => {
    if (!event.target || event.target.name !== 'q') return;
    query = event.target.value;
    drawList();
  });

  const refresh = () => {
    res.load();
    if (selected) {
      selected.history.load();
      selected.telemetry.refresh();
    }
  };

  const view = {
    act(action, node) {
      if (scope.disposed) return null;
      const router = current();
      switch (action) {
        case 'control-refresh':
          return refresh();
        case 'control-retry':
          return res.load();
        case 'control-history':
          return selected?.history.load();
        case 'control-payment':
          return keepSheet(scope, openPaymentDigestSettings({ trigger: node }));
        case 'control-digest':
          return digest(node);
        case 'control-select': {
          const next = findId(routers(), node.getAttribute('data-n-id'));
          if (!next || (router && equalsId(next.id, router.id))) return null;
          selectedId = next.id;
          drawList();
          followSelected();
          selArea.scrollIntoView?.({ block: 'start', behavior: 'smooth' });
          return null;
        }
        case 'control-command':
          return command(node.getAttribute('data-n-id'), node);
        case 'control-garden':
          return keepSheet(scope, openWalledGarden({ trigger: node, refresh: () => selected?.history.load() }));
        case 'control-remote':
          return router ? keepSheet(scope, openRemoteLink(router, { trigger: node })) : null;
        case 'control-install':
          return router ? keepSheet(scope, openInstallCode(router, { trigger: node, refresh: reloadList })) : null;
        case 'control-rename':
        case 'control-toggle': {
          const picked = pickNetwork(routers(), node);
          if (!picked.router || !picked.network) return null;
          if (action === 'control-toggle') return toggleWifi(picked.router, picked.network, { ...wifiOptions(), trigger: node });
          return keepSheet(scope, openWifiRename(picked.router, picked.network, { ...wifiOptions(), trigger: node }));
        }
        default:
          if (action.startsWith('telemetry-')) return selected?.telemetry.act(action, node);
          return null;
      }
    },
    refresh,
    dispose() {
      untie();
      scope.dispose();
    },
  };
  res.load();
  return view;
}

export function openAdminRouterTools(manager, { routerId, trigger } = {}) {
  if (!canManageRouters(manager)) return null;
  const sheet = openSheet({ title: 'التحكم في الراوترات عن بُعد', icon: 'tool', size: 'large', body: '<div data-zl-control-host></div>', footer: closeButton(), trigger });
  const view = mountAdminControl(sheet.element.querySelector('[data-zl-control-host]'), sheet.scope, { preferredId: routerId ?? null });
  sheetActions(sheet, (action, node) => view.act(action, node));
  return sheet;
}
