// The cards page: ready cards (`stock`, the default), prices (`prices`), the quick card design
// (`design`) and the online store (`store`). Each sub-view lives in its own module under
// cards/; the page frame, its scope and the header actions are shared.
import { state } from '../state.js?v=112';
import { empty, errorState, loading } from '../ui2/components.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';
import { managePage, findExport } from './manage.js?v=112';
import { mountPrices } from './cards/prices.js?v=112';

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';
const LOAD_FAILED = 'الجزء ده ما اتحمّلش';

// A module of a sub-view or an action; `null` when this build does not ship it.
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

// The batch picker of the PDF sheets, which the quick design view prints through.
export async function openBatchListSheet(ctx, { trigger } = {}) {
  const open = await findExport('openBatchListSheet', () => import('./cards/pdf.js?v=112'));
  if (open) return open(ctx, { trigger });
  toast(NOT_IN_BUILD, 'warning');
  return null;
}

// The bundle sheet, which the till and notification actions open with a bundle.
export async function openBundleSheet(bundle, ctx, options = {}) {
  const open = await findExport('openBundleSheet', () => import('./cards/batch.js?v=112'));
  if (open) return open(bundle, ctx, options);
  toast(NOT_IN_BUILD, 'warning');
  return null;
}

// Preparing cards from a package: a bundle batch or a generation, chosen by the batch module.
async function allocate(ctx, pkg, trigger) {
  const open = await findExport('openBatchFromPackage', () => import('./cards/batch.js?v=112'));
  if (open) return open(pkg, ctx, { trigger });
  toast(NOT_IN_BUILD, 'warning');
  return null;
}

const SUB_VIEWS = {
  stock: { url: './cards/stock.js?v=112', name: 'mountStock', run: (mount, page, ctx) => mount(page, ctx) },
  design: {
    url: './cards/design.js?v=112',
    name: 'mountDesign',
    run: (mount, page, ctx) => mount(page, { openPrint: (trigger) => openBatchListSheet(ctx, { trigger }) }),
  },
  store: { url: './cards/store.js?v=112', name: 'mountStore', run: (mount, page) => mount(page) },
};

function mountLater(page, ctx, view) {
  const draw = async () => {
    page.view.innerHTML = loading();
    const { module, missing } = await loadModule(view.url);
    if (!page.alive) return;
    const mount = module && typeof module[view.name] === 'function' ? module[view.name] : null;
    if (mount) {
      page.view.replaceChildren();
      view.run(mount, page, ctx);
    } else if (module || missing) {
      page.view.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
    } else {
      page.view.innerHTML = errorState(LOAD_FAILED, { retry: 'cards-view-retry' });
    }
  };
  page.actions((action) => {
    if (action === 'cards-view-retry') draw();
  });
  draw();
}

export function mount(host, ctx, options = {}) {
  if (state.me?.is_staff === true || options.shellCtx?.isStaff === true) return () => {};
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  const sub = options.sub;
  if (sub === 'prices') mountPrices(page, ctx, (pkg, trigger) => allocate(ctx, pkg, trigger));
  else mountLater(page, ctx, SUB_VIEWS[sub] || SUB_VIEWS.stock);
  return () => page.scope.dispose();
}
