// The menu page: the frame every sub-page shares (network picker, loading, the per-network
// write lock, the brand save) and the catalog (`items`, the default). `link`, `offers` and
// `delivery` live in their own modules, loaded on first use.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { escapeHTML as esc, formatMoney, patch } from '../ui2/helpers.js?v=112';
import { raw, button, empty, errorState, loading, category, menuItem, menuItems, row, section, surface, tag } from '../ui2/components.js?v=112';
import { selectCell } from '../ui2/forms.js?v=112';
import { toast, confirmDialog } from '../ui2/sheets.js?v=112';
import { managePage, actionButton, findExport } from './manage.js?v=112';
import { idPart, submitMutation, findId, equalsId } from './place/shared.js?v=112';
import { releaseSheet } from './venue_tools.js?v=112';
import {
  branchLabel, brandPayload, networkBrand, usableNetworks, chooseNetwork, menuSession, withMenuLock, mediaUrl, categoriesOf, itemsOf,
} from './menu/data.js?v=112';

export { withMenuLock } from './menu/data.js?v=112';

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const STAFF_TEXT = 'المنيو متاح لصاحب المكان';
const WRITE_FAILED = 'التعديل ما تمّش';
const CATALOG_SAVED = 'تعديلات المنيو اتحفظت';
const BRAND_SAVED = 'إعدادات المنيو اتحفظت';

// Sub-pages in modules of their own; a build without one shows the unavailable text.
const SUB_MODULES = {
  link: { url: './menu/link.js?v=112', name: 'mountLink', run: (fn, box, frame) => fn(box, frame.scope, () => frame.data, frame.saveBrand) },
  offers: { url: './menu/offers.js?v=112', name: 'offersView', run: (fn, box, frame) => fn(box, frame) },
  delivery: { url: './menu/delivery.js?v=112', name: 'deliveryView', run: (fn, box, frame) => fn(box, frame) },
};

// Route parameters whose `menuAction` has run: the shell hands the same parameters to every
// mount of the route, and the action must run once, not again on a return to the tab.
const doneActions = new WeakSet();

// Looks a function up in a module that may not be in this build (null when it is missing).
const findModuleExport = (url, name) => findExport(name, () => import(new URL(url, import.meta.url).href));

// A path under the network's menu: `/hotspot-studio/menu/{network}{tail}`.
export const menuPath = (network, tail = '') => `/hotspot-studio/menu/${idPart(network.id)}${tail}`;

// ---------------------------------------------------------------------------------------
// The brand save, shared with the sub-pages

// Reads the brand again (the portal page edits the same record), lays the changes over it
// and sends the whole brand. `changes` is an object or a function of the latest brand.
export async function saveMenuBrand(network, changes, { signal } = {}) {
  const latest = await api(`/hotspot-studio/brand/${idPart(network.id)}`, { signal });
  const brand = latest.brand && typeof latest.brand === 'object' ? latest.brand : {};
  const change = typeof changes === 'function' ? changes(brand) : changes;
  const payload = brandPayload({ ...brand, ...(change || {}) }, network.id);
  const res = await api(`/hotspot-studio/brand/${idPart(network.id)}`, { method: 'PUT', body: payload });
  return { brand: res.brand && typeof res.brand === 'object' ? res.brand : { ...brand, ...payload }, categories: categoriesOf(latest), portal_url: latest.portal_url };
}

// ---------------------------------------------------------------------------------------
// The page

export function mount(host, ctx, options = {}) {
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const { scope, view } = page;
  const actionsHost = page.actionsHost;
  if (state.me?.is_staff === true || options.shellCtx?.isStaff === true) {
    view.innerHTML = empty(STAFF_TEXT, '', { icon: 'lock' });
    return () => scope.dispose();
  }
  const session = menuSession(ctx);
  const sub = SUB_MODULES[options.sub] ? options.sub : 'items';
  const params = options.params && typeof options.params === 'object' ? options.params : {};
  let pendingAction = typeof params.menuAction === 'string' && !doneActions.has(params) ? params.menuAction : '';

  const st = {
    networks: null,
    listError: '',
    network: null,
    data: null,
    loadError: '',
    loading: false,
    selected: null,
    saving: false,
  };
  let readController = null;
  let readSeq = 0;
  let subView = null; // a mounted sub-page module: { binding, draw, dispose }

  const sameNetwork = (network) => page.alive && st.network && network && equalsId(st.network.id, network.id);

  // ---- frame drawing
  function pickerMarkup() {
    const list = st.networks || [];
    if (list.length < 2 || !st.network) return '';
    const locked = st.saving || !!subView?.binding?.pending;
    return `<div class="n-mn-pick">${selectCell({
      label: 'الشبكة', name: 'menu-network', value: String(st.network.id), disabled: locked,
      options: list.map((n) => ({ value: String(n.id), label: branchLabel(n) })),
    })}</div>`;
  }

  function headerButtons(size) {
    if (sub !== 'items' || !st.data) return '';
    const s = size ? { size } : {};
    return actionButton('معاينة', 'preview', { variant: 'out', icon: 'eye', ...s })
      + actionButton('استيراد AI', 'ai-import', { variant: 'out', icon: 'spark', disabled: st.saving, ...s })
      + actionButton('صنف جديد', 'new-item', { variant: 'pri', icon: 'plus', disabled: st.saving, ...s });
  }

  function draw() {
    if (!page.alive) return;
    view.setAttribute('aria-busy', st.saving ? 'true' : 'false');
    if (actionsHost) patch(actionsHost, headerButtons('sm'));
    let out = '';
    if (st.listError) out = errorState(st.listError, { retry: 'retry-networks' });
    else if (!st.networks) out = loading({ label: 'بنحمّل شبكات المكان' });
    else if (!st.networks.length) out = empty('مفيش شبكة مرتبطة بالمكان', 'المنيو بيتظبط لكل شبكة لوحدها.', { icon: 'router' });
    else {
      out += pickerMarkup();
      if (!actionsHost && st.data) out += `<div class="n-actions n-mn-top">${headerButtons()}</div>`;
      if (st.loadError) out += errorState(st.loadError, { retry: 'retry-branch' });
      else if (!st.data) out += loading({ label: 'بنحمّل المنيو' });
      else if (sub === 'items') out += itemsMarkup();
      else out += '<div class="n-mn-sub" data-zl-menu-sub></div>';
    }
    // The mounted sub-page lives in the slot; patching the frame must not empty it.
    const slot = view.querySelector('[data-zl-menu-sub]');
    const kept = slot && subView ? Array.from(slot.childNodes) : [];
    const mounting = slot?.dataset.zlMounting;
    patch(view, `<div class="n-mn" data-zl-menu="${esc(sub)}">${out}</div>`);
    const after = view.querySelector('[data-zl-menu-sub]');
    if (after && kept.length && !after.childNodes.length) {
      after.append(...kept);
      subView?.draw?.();
    }
    if (after && mounting) after.dataset.zlMounting = mounting;
    if (sub !== 'items' && st.data && !st.loadError) placeSubView();
  }

  // ---- items
  const selectedCategory = () => {
    const cats = st.data?.categories || [];
    return findId(cats, st.selected) || cats[0] || null;
  };

  function itemSwitch(item) {
    const on = item.available !== false;
    return `<button type="button" class="n-switch n-mn-sw" role="switch" aria-checked="${on}" aria-label="${esc(`${item.name ?? ''} متاح`)}" data-n-action="toggle-item" data-n-id="${esc(item.id)}"${st.saving ? ' disabled' : ''}><span class="n-switch-t" aria-hidden="true"><i></i></span></button>`;
  }

  function itemCard(item) {
    const price = item.price === null || item.price === undefined || item.price === '' ? 'بدون سعر' : formatMoney(item.price);
    return menuItem({
      name: item.name ?? '', description: item.descr ?? '', price, image: mediaUrl(item.image), kind: 'coffee',
      available: item.available !== false, tag: item.available === false ? 'خلص' : '',
      attrs: { 'data-n-action': 'item', 'data-n-id': item.id }, controls: raw(itemSwitch(item)),
    });
  }

  function itemsMarkup() {
    const { brand, categories } = st.data;
    const portal = surface(raw(row('المنيو على الواي فاي', 'زرار المنيو في صفحة الدخول', {
      icon: 'wifi',
      end: raw(`<button type="button" class="n-switch" role="switch" aria-checked="${brand.menu_enabled === true}" data-n-action="toggle-portal"${st.saving ? ' disabled' : ''}><span class="n-switch-l">إظهار المنيو في صفحة الواي فاي</span><span class="n-switch-t" aria-hidden="true"><i></i></span></button>`),
    })), { className: 'n-mn-bar' });
    if (!categories.length) {
      return portal + empty('لسه مفيش أقسام في المنيو', 'ضيف قسم الأول وبعده الأصناف والأسعار.', {
        icon: 'menu', action: raw(actionButton('قسم جديد', 'new-category', { variant: 'pri', icon: 'plus', disabled: st.saving })),
      });
    }
    const current = selectedCategory();
    const cats = categories.map((c) => category({ title: c.name ?? '', count: itemsOf(c).length, current: c === current, attrs: { 'data-n-action': 'category', 'data-n-id': c.id } })).join('');
    const catTools = actionButton('قسم جديد', 'new-category', { variant: 'out', size: 'sm', icon: 'plus', disabled: st.saving })
      + (categories.length > 1 ? actionButton('رتّب الأقسام', 'sort-categories', { variant: 'out', size: 'sm', icon: 'up', disabled: st.saving }) : '');
    const items = itemsOf(current);
    const body = items.length
      ? menuItems(raw(items.map(itemCard).join('') + (actionsHost ? '' : addTile(current))))
      : empty('القسم ده لسه فاضي', 'ضيف أول صنف من «صنف جديد».', { icon: 'plus' }) + (actionsHost ? '' : menuItems(raw(addTile(current))));
    const end = raw(actionButton('عدّل القسم', 'edit-category', { variant: 'out', size: 'sm', icon: 'edit', id: current.id, disabled: st.saving })
      + (items.length > 1 ? actionButton('رتّب الأصناف', 'sort-items', { variant: 'out', size: 'sm', icon: 'up', id: current.id, disabled: st.saving }) : ''));
    return portal
      + `<div class="n-mn-cats"><div class="n-mn-catlist" role="list">${cats}</div><div class="n-actions">${catTools}</div></div>`
      + `<div class="n-mn-sec" data-zl-category="${esc(current.id)}">${section(current.name ?? '', raw(body), { end })}</div>`;
  }

  function addTile(cat) {
    return `<button type="button" class="n-menu-item n-mn-add" data-n-action="new-item" data-n-id="${esc(cat.id)}"${st.saving ? ' disabled' : ''}><span>+</span><b>${esc(`صنف جديد في ${cat.name ?? ''}`)}</b></button>`;
  }

  // ---- sub-pages in their own modules
  async function placeSubView() {
    const slot = view.querySelector('[data-zl-menu-sub]');
    if (!slot || slot.childElementCount || slot.dataset.zlMounting) return;
    slot.dataset.zlMounting = '1';
    const spec = SUB_MODULES[sub];
    const network = st.network;
    const mountSub = await findModuleExport(spec.url, spec.name);
    if (!page.alive || !sameNetwork(network) || !slot.isConnected) return;
    if (!mountSub) {
      slot.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
      return;
    }
    const box = document.createElement('div');
    slot.appendChild(box);
    subView = spec.run(mountSub, box, frame) || null;
    if (subView && typeof subView.dispose === 'function') scope.add(() => subView?.dispose());
    if (pendingAction && subView && typeof subView.action === 'function') {
      doneActions.add(params);
      subView.action(pendingAction);
    }
    pendingAction = '';
  }

  // ---- loading
  async function loadNetworks() {
    st.listError = '';
    st.networks = null;
    draw();
    let res;
    try {
      res = await api('/hotspot-studio/networks', { signal: scope.abortController().signal });
    } catch (err) {
      if (!page.alive || err?.name === 'AbortError') return;
      st.listError = err?.message || 'الشبكات ما اتحمّلتش';
      draw();
      return;
    }
    if (!page.alive) return;
    st.networks = usableNetworks(res.networks);
    const first = chooseNetwork(st.networks, params.nasId, session.lastNetwork);
    if (first) loadNetwork(first);
    else draw();
  }

  async function readNetwork(network, signal) {
    const extra = sub === 'items' ? null : await findModuleExport(SUB_MODULES[sub].url, 'networkReads');
    const [brandRes, more] = await Promise.all([
      api(`/hotspot-studio/brand/${idPart(network.id)}`, { signal }),
      extra ? extra(network, { signal }) : null,
    ]);
    return {
      network,
      brand: networkBrand(brandRes.brand, network),
      categories: categoriesOf(brandRes) || [],
      portal_url: typeof brandRes.portal_url === 'string' ? brandRes.portal_url : '',
      public_menu_url: typeof brandRes.public_menu_url === 'string' ? brandRes.public_menu_url : '',
      ...(more && typeof more === 'object' ? more : {}),
    };
  }

  // `quiet` keeps what is shown while reading (a reload after a write).
  async function loadNetwork(network, { quiet = false } = {}) {
    if (!page.alive) return;
    readController?.abort();
    const controller = scope.abortController();
    readController = controller;
    const seq = ++readSeq;
    const same = st.network && equalsId(st.network.id, network.id);
    session.lastNetwork = network.id;
    if (!same) {
      st.selected = null;
      subView?.dispose?.();
      subView = null;
    }
    st.network = network;
    if (!quiet) {
      st.loadError = '';
      if (!same) st.data = null;
      draw();
    }
    try {
      const data = await readNetwork(network, controller.signal);
      if (seq !== readSeq || !page.alive) return;
      st.data = data;
      st.loadError = '';
    } catch (err) {
      if (seq !== readSeq || !page.alive || controller.signal.aborted) return;
      if (quiet) return;
      st.loadError = err?.message || 'المنيو ما اتحمّلش';
    } finally {
      if (readController === controller) readController = null;
      controller.abort();
    }
    if (!subView || !same) draw();
    else subView.draw?.();
    if (sub === 'items' && pendingAction) {
      const action = pendingAction;
      pendingAction = '';
      doneActions.add(params);
      queueMicrotask(() => onAction(action, null));
    }
  }

  // ---- writes
  // Every write of the page goes through here: one per network in this app context.
  async function write(run) {
    const network = st.network;
    if (!network) throw new Error(WRITE_FAILED);
    return withMenuLock(ctx, network.id, async () => {
      st.saving = true;
      draw();
      try {
        return await run(network);
      } finally {
        st.saving = false;
        if (page.alive) draw();
      }
    });
  }

  function applyCatalog(network, answer, select) {
    const categories = categoriesOf(answer);
    if (!categories || !sameNetwork(network) || !st.data) return;
    st.data = { ...st.data, categories };
    const wanted = typeof select === 'function' ? select(answer, categories) : select;
    if (wanted !== undefined && wanted !== null) st.selected = wanted;
  }

  // A catalog write under the lock. An uncertain failure reads the network again and ends
  // its message with the check-before-repeating warning.
  function catalogWrite(request, { select, message = CATALOG_SAVED } = {}) {
    return write(async (network) => {
      let settled = false;
      return submitMutation(() => request(network), {
        uncertain: true,
        refresh: () => (settled ? undefined : loadNetwork(network, { quiet: true })),
        after: (answer) => {
          settled = true;
          applyCatalog(network, answer, select);
        },
        message,
      });
    });
  }

  // The brand save under the lock; `changes` as saveMenuBrand takes it.
  function saveBrand(changes) {
    return write(async (network) => {
      let settled = false;
      return submitMutation(() => saveMenuBrand(network, changes), {
        uncertain: true,
        refresh: () => (settled ? undefined : loadNetwork(network, { quiet: true })),
        after: (result) => {
          settled = true;
          network.menu_enabled = result.brand.menu_enabled === true;
          const anyOn = (st.networks || []).some((n) => n.menu_enabled === true);
          if (typeof ctx?.syncOrdersTab === 'function') ctx.syncOrdersTab({ menu_enabled: anyOn });
          if (!sameNetwork(network) || !st.data) return;
          st.data = {
            ...st.data,
            brand: networkBrand(result.brand, network),
            ...(result.categories ? { categories: result.categories } : {}),
            ...(typeof result.portal_url === 'string' ? { portal_url: result.portal_url } : {}),
          };
        },
        message: BRAND_SAVED,
      });
    });
  }

  // A write started from the page itself: failures as a toast.
  async function pageWrite(run) {
    try {
      await run();
    } catch (err) {
      toast(err?.message || WRITE_FAILED, 'error');
    }
  }

  // ---- the frame the sheets and the sub-pages work through
  const frame = {
    ctx,
    scope,
    sub,
    get alive() {
      return page.alive;
    },
    get network() {
      return st.network;
    },
    get data() {
      return st.data;
    },
    get saving() {
      return st.saving;
    },
    get categories() {
      return st.data?.categories || [];
    },
    hold: (sheet) => releaseSheet(scope, sheet),
    write,
    catalogWrite,
    saveBrand,
    reload: () => (st.network ? loadNetwork(st.network, { quiet: true }) : undefined),
    // The AI commit takes no lock; its answer lands only on the page that still shows its network.
    applyCatalog: (network, answer, select) => {
      applyCatalog(network, answer, select);
      if (sameNetwork(network)) draw();
    },
    select(id) {
      st.selected = id;
      draw();
    },
    redraw: draw,
    // The photo upload changes no catalog until the item is saved, so it takes no lock.
    upload: (network, dataUrl, kind = 'item') => api(`/hotspot-studio/upload/${idPart(network.id)}`, { method: 'POST', body: { kind, data_base64: dataUrl } }),
  };

  // ---- actions
  let catalog = null;
  const catalogModule = () => (catalog ||= import('./menu/catalog.js?v=112'));

  async function onAction(action, node) {
    if (!page.alive || !st.data) {
      if (action === 'retry-networks') loadNetworks();
      else if (action === 'retry-branch' && st.network) loadNetwork(st.network);
      return;
    }
    const id = node?.getAttribute('data-n-id');
    const trigger = node || undefined;
    switch (action) {
      case 'retry-networks':
        return loadNetworks();
      case 'retry-branch':
        return loadNetwork(st.network);
      case 'category':
        st.selected = findId(st.data.categories, id)?.id ?? null;
        return draw();
      case 'preview': {
        const { openMenuPreview } = await catalogModule();
        return frame.hold(openMenuPreview(st.data, { trigger }));
      }
      case 'ai-import': {
        if (st.saving) return;
        const { openAiMenuImportSheet } = await import('./menu/ai-import.js?v=112');
        return frame.hold(openAiMenuImportSheet(frame, { trigger }));
      }
      case 'new-item': {
        if (st.saving) return;
        const { openItem, openCategory } = await catalogModule();
        if (!st.data.categories.length) return openCategory(frame, null, { trigger, thenItem: true });
        const catId = id && findId(st.data.categories, id) ? findId(st.data.categories, id).id : selectedCategory()?.id;
        return openItem(frame, null, { trigger, catId });
      }
      case 'item': {
        const { openItem } = await catalogModule();
        const cat = selectedCategory();
        const item = findId(itemsOf(cat), id);
        if (item) return openItem(frame, item, { trigger, catId: cat.id });
        return undefined;
      }
      case 'new-category':
      case 'edit-category': {
        if (st.saving) return;
        const { openCategory } = await catalogModule();
        return openCategory(frame, action === 'edit-category' ? findId(st.data.categories, id) || null : null, { trigger });
      }
      case 'sort-categories':
      case 'sort-items': {
        if (st.saving) return;
        const { openSort } = await catalogModule();
        return openSort(frame, action === 'sort-items' ? findId(st.data.categories, id) : null, { trigger });
      }
      case 'toggle-item': {
        if (st.saving) return;
        const cat = selectedCategory();
        const item = findId(itemsOf(cat), id);
        if (!item) return;
        return pageWrite(() => catalogWrite((network) => api(menuPath(network, '/items'), {
          method: 'POST',
          body: { id: item.id, cat_id: item.cat_id ?? cat.id, name: item.name, price: item.price ?? null, descr: item.descr ?? '', image_id: item.image?.id ?? null, available: item.available === false },
        }), { select: cat.id }));
      }
      case 'toggle-portal': {
        if (st.saving) return;
        const next = st.data.brand.menu_enabled !== true;
        return pageWrite(() => saveBrand({ menu_enabled: next }));
      }
      default:
        return undefined;
    }
  }

  page.actions((action, node) => {
    onAction(action, node);
  });

  // The network picker: unsaved edits of a sub-page are asked about first.
  scope.listen(view, 'change', async (event) => {
    const select = event.target;
    if (!(select instanceof HTMLSelectElement) || select.name !== 'menu-network') return;
    const next = findId(st.networks, select.value);
    if (!next || (st.network && equalsId(next.id, st.network.id))) return;
    if (st.saving) {
      select.value = String(st.network.id);
      return;
    }
    if (subView?.binding?.dirty) {
      const yes = await confirmDialog({
        title: 'تبدّل الشبكة؟', message: 'فيه تعديلات لسه ما اتحفظتش. تبدّل الشبكة من غير حفظ؟', confirmLabel: 'بدّل من غير حفظ', cancelLabel: 'كمّل تعديل', trigger: select,
      });
      if (!yes) {
        if (page.alive) draw();
        const again = view.querySelector('select[name="menu-network"]');
        if (again && st.network) again.value = String(st.network.id);
        return;
      }
    }
    loadNetwork(next);
  });

  loadNetworks();
  return () => scope.dispose();
}
