// The router page: `status` (path, routers, live counts, access points, telemetry, protection
// and the network tools), `link`, `names` and `control`. The link, Wi-Fi and remote control
// parts live in their own modules and are loaded when asked for; a build without them says so.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { raw, section, stats, banner, empty, errorState, loading, networkPath, row } from '../ui2/components.js?v=112';
import { formatNumber } from '../ui2/helpers.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';
import { seams } from '../shell/seams.js?v=112';
import { managePage, actionButton, findExport } from './manage.js?v=112';
import { equalsId, findId, keepSheet, resource } from './place/shared.js?v=112';
import { canManageRouters, getRouterStatus, knownNumber, mainRouter, pathNodes, readingValue } from './router/data.js?v=112';
import { routerRows, openRouterInfo, openRouterTroubleshooting } from './router/status.js?v=112';
import { mountTelemetry, openRouterTelemetry } from './router/telemetry.js?v=112';
import { mountRouterDevices } from './router/devices.js?v=112';
import { mountRouterGuard } from './router/guard.js?v=112';

export { openRouterInfo, openRouterTroubleshooting, openRouterTelemetry };

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const LOAD_FAILED = 'الجزء ده ما اتحمّلش';
const NARROW = '(max-width: 1023.98px)';

// A module of a sub-view or a sheet; `missing` when this build does not ship it.
async function loadModule(url) {
  try {
    return { module: await import(url) };
  } catch (err) {
    let missing = false;
    try {
      missing = (await fetch(new URL(url, import.meta.url), { method: 'HEAD', cache: 'no-store' })).status === 404;
    } catch {
      missing = false;
    }
    return { module: null, missing, error: err };
  }
}

// A sheet of another part of the router page; a toast when this build has none.
async function openPart(url, name, ...args) {
  const open = await findExport(name, () => import(url));
  if (open) return open(...args);
  toast(NOT_IN_BUILD, 'warning');
  return null;
}

const LINK = './router/link.js?v=112';
const WIFI = './router/wifi.js?v=112';
const CONTROL = './router/control.js?v=112';
const ADMIN = './router/admin-tools.js?v=112';

export const openRouterWifi = (...args) => openPart(WIFI, 'openRouterWifi', ...args);
export const openAdminRouterTools = (...args) => openPart(CONTROL, 'openAdminRouterTools', ...args);
export const openPaymentDigestSettings = (...args) => openPart(ADMIN, 'openPaymentDigestSettings', ...args);

async function openSupport(trigger) {
  const open = await seams.supportSheet();
  if (open) return open({ initialKind: 'router_fault', trigger });
  toast(NOT_IN_BUILD, 'warning');
  return null;
}

// Draws a sub-view that another module provides: loading, then the view, the unavailable
// state, or an error with retry.
function mountPart(page, host, url, name, run) {
  let act = () => {};
  let view = null;
  const draw = async () => {
    host.innerHTML = loading();
    const { module, missing } = await loadModule(url);
    if (!page.alive) return;
    const mount = module && typeof module[name] === 'function' ? module[name] : null;
    if (mount) {
      host.replaceChildren();
      view = run(mount);
      if (view && typeof view.act === 'function') act = view.act;
    } else if (module || missing) {
      host.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
    } else {
      host.innerHTML = errorState(LOAD_FAILED, { retry: 'router-part-retry' });
    }
  };
  draw();
  return {
    act: (action, node, event) => (action === 'router-part-retry' ? draw() : act(action, node, event)),
    get view() {
      return view;
    },
  };
}

function unavailableControl() {
  return empty('التحكم من بعيد بيتم عن طريق الدعم', 'لو النت واقف أو صفحة الدخول مش بتفتح، ابعت بلاغ عن الراوتر.', {
    icon: 'tool',
    action: raw(actionButton('كلّم الدعم', 'router-support', { variant: 'pri', icon: 'chat' })),
  });
}

export function toolRows({ narrow, networks, hotel }) {
  const menuOn = Array.isArray(networks) ? networks.some((n) => n && n.menu_enabled === true) : null;
  const rows = [];
  if (narrow) rows.push(['router-packages', 'الباقات والأسعار', 'اعرض الباقات وابحث فيها أو ضيف باقة جديدة', 'ticket']);
  rows.push(['staff-wifi', 'واي فاي الموظفين', 'حسابات الموظفين والسرعة والاستخدام', 'users']);
  rows.push(['card-design', 'شكل الكارت المطبوع', 'اللوجو والألوان ومقاس ورق الطباعة', 'print']);
  if (narrow) {
    const portal = menuOn === null ? 'الشكل والعروض' : `الشكل والعروض · ${menuOn ? 'المنيو شغّال' : 'المنيو مقفول'}`;
    rows.push(['router-portal', 'صفحة دخول الواي فاي', portal, 'login']);
    if (hotel) rows.push(['router-rooms', 'غرف الفندق', 'إدارة الغرف ونت النزلاء', 'bed']);
  }
  return rows;
}

const GO = {
  'router-portal': ['portal'],
  'router-devices': ['devices', 'now'],
  'router-packages': ['cards', 'prices'],
  'router-rooms': ['place', 'list'],
  'staff-wifi': ['devices', 'staff'],
  'card-design': ['cards', 'design'],
};

export function mount(host, ctx, options = {}) {
  const shellCtx = options.shellCtx || {};
  if (state.me?.is_staff === true || shellCtx.isStaff === true) return () => {};
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const { scope, view } = page;
  const sub = ['names', 'control', 'link'].includes(options.sub) ? options.sub : 'status';
  const go = (target, sub2) => {
    const nav = typeof options.navigate === 'function' ? options.navigate : ctx && typeof ctx.go === 'function' ? ctx.go : null;
    if (nav) nav(target, sub2 ? { sub: sub2 } : {});
  };
  const manager = state.me || shellCtx.me || {};
  const admin = canManageRouters(manager);

  if (sub === 'names') {
    const part = mountPart(page, view, WIFI, 'mountWifi', (mountWifi) => mountWifi(view, scope));
    page.actions((action, node, event) => part.act(action, node, event));
    return () => scope.dispose();
  }
  if (sub === 'control') {
    if (!admin) {
      view.innerHTML = unavailableControl();
      page.actions((action, node) => {
        if (action === 'router-support') openSupport(node);
      });
    } else {
      const routerId = options.params?.routerId;
      const part = mountPart(page, view, CONTROL, 'mountAdminControl', (mountControl) => mountControl(view, scope, { preferredId: routerId ?? null }));
      page.actions((action, node, event) => part.act(action, node, event));
    }
    return () => scope.dispose();
  }

  // status and link
  view.innerHTML = '<div class="n-stack n-stack-lg"><div data-zl-area="overview"></div><div data-zl-area="devices"></div><div data-zl-area="telemetry"></div><div data-zl-area="guard"></div><div data-zl-area="tools"></div></div>';
  const area = (name) => view.querySelector(`[data-zl-area="${name}"]`);
  const raw0 = state.stats && typeof state.stats === 'object' ? state.stats.online_count : undefined;
  let snapshot = { routers: Array.isArray(state.routers) ? state.routers : [], onlineCount: knownNumber(raw0) ? readingValue(raw0) : null };
  let selectedId = options.params?.routerId ?? null;
  let main = mainRouter(snapshot.routers, selectedId);
  let telemetry = null;
  let guard = null;
  let devices = null;
  let linkPart = null;
  let narrow = typeof matchMedia === 'function' ? matchMedia(NARROW) : null;

  const statusRes = resource(scope, (signal) => getRouterStatus(signal), () => {
    if (statusRes.data && !statusRes.pending && !statusRes.error) takeSnapshot(statusRes.data);
    drawAll();
  });
  const networksRes = sub === 'status' ? resource(scope, (signal) => api('/hotspot-studio/networks', { signal }), () => {
    const nets = Array.isArray(networksRes.data?.networks) ? networksRes.data.networks : [];
    if (nets.some((n) => n && n.menu_enabled === true) && ctx && typeof ctx.syncOrdersTab === 'function') ctx.syncOrdersTab({ menu_enabled: true });
    drawTools();
  }) : null;

  function takeSnapshot(result) {
    snapshot = { routers: Array.isArray(result.routers) ? result.routers : [], onlineCount: result.onlineCount ?? null };
    followMain();
  }

  // Telemetry and protection belong to one router: a new main router gets new views.
  function followMain() {
    const next = mainRouter(snapshot.routers, selectedId);
    const same = !!(next && main && equalsId(next.id, main.id));
    main = next;
    if (sub !== 'status' || (same && telemetry)) return;
    telemetry?.dispose();
    guard?.dispose();
    telemetry = null;
    guard = null;
    if (!main) return;
    telemetry = mountTelemetry(area('telemetry'), scope, { router: main });
    guard = mountRouterGuard(area('guard'), scope, { router: main });
  }

  function drawHeader() {
    const bar = page.actionsHost;
    if (!bar) return;
    if (sub === 'link') {
      bar.innerHTML = actionButton(snapshot.routers.length ? 'اربط راوتر تاني' : 'ابدأ الربط', 'router-setup', { variant: 'pri', icon: 'plus' });
    } else {
      bar.innerHTML =
        actionButton('ضيف أكسس', 'device-claim', { variant: 'out', icon: 'wifi' }) +
        actionButton('حدّث الحالة', 'status-refresh', { variant: 'out', icon: 'undo', disabled: statusRes.pending });
    }
  }

  function drawOverview() {
    const el = area('overview');
    const routers = snapshot.routers;
    const parts = [];
    if (statusRes.error) parts.push(errorState(statusRes.error, { retry: 'status-refresh' }));
    else if (statusRes.pending && !statusRes.data) parts.push(loading({ label: 'بنحمّل حالة الراوتر…', rows: 2 }));
    if (sub === 'link') {
      el.innerHTML = parts.join('');
      return;
    }
    const nodes = pathNodes(main, snapshot.onlineCount).map((n) => ({ ...n, attrs: n.action ? { 'data-n-action': n.action } : null }));
    parts.push(`<div data-zl-path>${networkPath(nodes)}</div>`);
    if (!routers.length && !statusRes.pending) {
      parts.push(empty('لسه ما ربطتش الراوتر', 'لو معاك فني ابعتله كود الربط وهو يثبته.', { icon: 'router', action: raw(actionButton('ابدأ الربط', 'setup-link', { variant: 'pri' })) }));
    }
    if (main && main.is_online === false) {
      parts.push(banner(raw(`الراوتر مش بيرد. ${actionButton('حلّها معايا', 'router-fix', { variant: 'out', size: 'sm', icon: 'tool' })}`), { tone: 'bad', icon: 'warn' }));
    }
    if (routers.length && knownNumber(snapshot.onlineCount)) {
      parts.push(
        stats([
          { label: 'الأجهزة المتصلة', value: formatNumber(snapshot.onlineCount) },
          { label: 'الراوترات المتصلة', value: formatNumber(routers.filter((r) => r && r.is_online === true).length) },
          { label: 'الراوترات المسجّلة', value: formatNumber(routers.length) },
        ]),
      );
    }
    if (routers.length) {
      const refresh = page.actionsHost ? '' : actionButton('حدّث الحالة', 'status-refresh', { variant: 'out', size: 'sm', icon: 'undo', disabled: statusRes.pending });
      parts.push(section('الراوترات المسجّلة', raw(routerRows(routers, { selected: main, choose: true })), { end: refresh ? raw(refresh) : '' }));
    }
    el.innerHTML = parts.join('');
  }

  function drawLink() {
    if (sub !== 'link') return;
    if (linkPart) {
      linkPart.view?.update?.({ routers: snapshot.routers, router: main });
      return;
    }
    if (!main && statusRes.pending) return;
    const host2 = area('devices');
    linkPart = mountPart(page, host2, LINK, 'linkView', (linkView) =>
      linkView(host2, { scope, routers: snapshot.routers, router: main, ctx, shellCtx, navigate: options.navigate, hasActions: !!page.actionsHost }),
    );
  }

  function drawTools() {
    if (sub !== 'status') return;
    const el = area('tools');
    if (!networksRes || (!networksRes.data && networksRes.pending)) {
      el.innerHTML = '';
      return;
    }
    const hotel = shellCtx.venue === 'hotel' || manager.venue_type === 'hotel';
    const rows = toolRows({ narrow: !!narrow?.matches, networks: networksRes.data ? networksRes.data.networks : null, hotel });
    el.innerHTML = section('أدوات الشبكة', raw(`<div class="n-group" data-zl-tools>${rows.map(([action, title, detail, icon]) => row(title, detail, { icon, attrs: { 'data-n-action': action } })).join('')}</div>`));
  }

  function drawAll() {
    if (!page.alive) return;
    drawHeader();
    drawOverview();
    drawLink();
  }

  if (narrow) scope.listen(narrow, 'change', drawTools);

  const refresh = () => {
    statusRes.load();
    devices?.refresh();
    telemetry?.refresh();
    guard?.refresh();
  };

  const claim = (node) => {
    if (devices) return devices.openClaim(node);
    return null;
  };

  page.actions((action, node, event) => {
    const id = node.getAttribute('data-n-id');
    if (action.startsWith('device-') && action !== 'device-claim') return devices?.act(action, node, event);
    if (action.startsWith('telemetry-')) return telemetry?.act(action, node, event);
    if (action.startsWith('guard-')) return guard?.act(action, node, event);
    if (GO[action]) return go(...GO[action]);
    switch (action) {
      case 'device-claim':
        return claim(node);
      case 'status-refresh':
        return refresh();
      case 'setup-link':
        return go('router', 'link');
      case 'router-info':
        return keepSheet(scope, openRouterInfo({ trigger: node }));
      case 'router-fix':
        return keepSheet(
          scope,
          openRouterTroubleshooting({
            router: main,
            trigger: node,
            onSupport: () => openSupport(),
            onRefresh: (result) => {
              takeSnapshot(result);
              drawAll();
            },
          }),
        );
      case 'router-telemetry': {
        const router = findId(snapshot.routers, id);
        return router ? keepSheet(scope, openRouterTelemetry(router, { trigger: node })) : null;
      }
      case 'select-telemetry': {
        const router = findId(snapshot.routers, id);
        if (!router) return null;
        if (main && equalsId(router.id, main.id)) return keepSheet(scope, openRouterTelemetry(router, { trigger: node }));
        selectedId = router.id;
        followMain();
        return drawAll();
      }
      case 'router-setup':
        return openPart(LINK, 'openRouterSetup', { trigger: node, refresh: () => statusRes.load() }).then((s) => keepSheet(scope, s));
      case 'link-steps':
        return openPart(LINK, 'openLinkSteps', { trigger: node }).then((s) => keepSheet(scope, s));
      case 'router-install':
        if (!admin || !main) return null;
        return openPart(ADMIN, 'openInstallCode', main, { trigger: node, refresh: () => statusRes.load() }).then((s) => keepSheet(scope, s));
      case 'link-router': {
        const router = findId(snapshot.routers, id);
        if (!router) return null;
        selectedId = router.id;
        followMain();
        return drawAll();
      }
      default:
        // Everything else belongs to the link view.
        return linkPart ? linkPart.act(action, node, event) : null;
    }
  });

  if (sub === 'status') {
    devices = mountRouterDevices(area('devices'), scope, {
      getNetworks: () => (Array.isArray(networksRes?.data?.networks) ? networksRes.data.networks : []),
      getRouters: () => snapshot.routers,
    });
    followMain();
  }
  drawAll();
  statusRes.load();
  networksRes?.load();
  return () => scope.dispose();
}
