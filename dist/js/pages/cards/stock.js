// The ready-cards view of the cards page: the stock shelf of every package, the bundle
// catalogue with the balance and credit, the latest batches with their usage, and the cards
// sold at the till each day of the last week.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc, formatDate, formatMoney, formatNumber, numberValue, patch, toDate } from '../../ui2/helpers.js?v=112';
import { raw, banner, bars, columns, empty, errorState, loading, meter, miniTicket, row, section, stockShelf, summary, tag } from '../../ui2/components.js?v=112';
import { actionButton } from '../manage.js?v=112';
import { openPackageSheet } from './prices.js?v=112';
import {
  durationParts, getBillingMode, isPartner, isWalletExempt, loadBundleData, loadPackages, packageName, servicesFor, stockOf, LOW_STOCK,
} from './data.js?v=112';
import { defaultTarget, largestTier, openBatchFromPackage, openBundleSheet, quantityRules, quoteBatch, quotaText, showBatch } from './batch.js?v=112';

const SOURCES = ['packages', 'catalog', 'orders', 'partner', 'sales'];
const message = (err, fallback) => (err && typeof err.message === 'string' && err.message ? err.message : fallback);
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
const num = (v) => numberValue(v);

// The caption of a package's stock on the shelf.
export function shelfCaption(stock) {
  if (stock <= 0) return 'خلص';
  if (stock < LOW_STOCK) return 'قرب يخلص';
  return 'كارت جاهز';
}

const weekday = new Intl.DateTimeFormat('ar-EG-u-nu-latn', { weekday: 'short' });

// The short weekday of a service date ("YYYY-MM-DD"); the text itself when unreadable.
export function dayLabel(date) {
  const d = toDate(date);
  return d ? weekday.format(d) : String(date ?? '');
}

export function mountStock(page, ctx) {
  const { view, scope } = page;
  const ui = { pending: false, errors: Object.fromEntries(SOURCES.map((s) => [s, ''])), sales: null };
  let inFlight = null;

  const prepareButton = (opts = {}) => actionButton('جهّز كروت', 'stock-prepare', { variant: 'pri', icon: 'bolt', disabled: ui.pending && !state.bundlesLoaded, ...opts });
  const drawHeader = () => {
    if (page.actionsHost) page.actionsHost.innerHTML = prepareButton({ size: 'sm' });
  };

  function shelf() {
    const packages = list(state.packages);
    if (!packages.length) {
      if (ui.errors.packages) return '';
      if (ui.pending) return loading({ label: 'بنحمّل مخزون الكروت…' });
      return empty('مفيش باقات في الكاشير', 'ضيف سعر جديد وبعدها جهّز كروت.', { icon: 'tag', action: raw(actionButton('ضيف باقة سرعة', 'stock-new-package', { variant: 'pri', icon: 'plus' })) });
    }
    return stockShelf(packages.map((p) => {
      const n = stockOf(p);
      const name = packageName(p) || 'باقة';
      return {
        title: name,
        count: Math.max(0, n),
        low: n < LOW_STOCK,
        detail: `${formatNumber(n)} · ${shelfCaption(n)}`,
        attrs: { 'data-n-action': 'stock-package', 'data-n-id': p.srvid, 'aria-label': `${name}، ${formatNumber(n)} كارت جاهز` },
      };
    }));
  }

  function bundleTicket(b, { onDemand, exempt }) {
    const parts = durationParts(b.duration_val, b.duration_unit, String(b.name ?? '') || 'كارت');
    const rules = quantityRules(b);
    const target = defaultTarget(b, null);
    const baseQty = num(b.base_qty) > 0 ? num(b.base_qty) : 1000;
    const price = exempt && onDemand ? 'مشمولة' : formatMoney(quoteBatch(b, baseQty, b.quota_mb, target?.srvid).total);
    const best = largestTier(b);
    const label = !servicesFor(b).length ? tag('مفيش شبكة متاحة', 'warn') : best > 0 && !onDemand ? tag(`خصم لحد ${formatNumber(best)}%`, 'ok') : tag('تجهيز', 'info');
    const detail = `${formatNumber(baseQty)} كارت · ${quotaText(b.quota_mb)} · أقل دفعة ${formatNumber(rules.min)}`;
    return `<button type="button" class="n-tk n-bt-tk" data-n-action="stock-bundle" data-n-id="${esc(b.id)}" data-n-key="bt-${esc(b.id)}">`
      + `<span class="n-tk-v"><b>${esc(parts.value)}</b>${parts.unit ? `<span>${esc(parts.unit)}</span>` : ''}</span>`
      + `<span class="n-tk-d"><b class="n-bt-name">${esc(b.name ?? '')}</b><span class="n-bt-sub">${esc(detail)}</span></span>`
      + `<span class="n-tk-f"><span class="n-tk-p">${esc(price)}</span>${label}</span></button>`;
  }

  function catalogue() {
    const onDemand = getBillingMode() === 'on_demand';
    const exempt = isWalletExempt();
    const end = raw(actionButton('باقة سرعة جديدة', 'stock-new-package', { variant: 'out', size: 'sm', icon: 'plus' }));
    if (onDemand && !exempt) {
      return section('باقات التوليد السريع', raw(banner('البيع الفوري وطباعة الكروت PDF من غير أي رسوم. اضغط على أي باقة فوق عشان تجهّز شيت كروت.', { tone: 'ok', icon: 'check' })), { end });
    }
    let body = '';
    if (!exempt) {
      body += `<div class="n-pk-rows" data-zl-wallet>${summary('رصيد التجهيز', formatMoney(state.bundleBalance))}`
        + `${num(state.bundleAccount?.credit_limit) > 0 ? summary('حد الآجل', formatMoney(state.bundleAccount.credit_limit)) : ''}</div>`;
    }
    const bundles = list(state.bundles);
    if (bundles.length) body += `<div class="n-tks n-bt-list" data-zl-bundles>${bundles.map((b) => bundleTicket(b, { onDemand, exempt })).join('')}</div>`;
    else if (!ui.errors.catalog) body += ui.pending ? loading({ label: 'بنحمّل الدفعات المتاحة…' }) : empty(`مفيش دفعات متاحة للتجهيز`, '', { icon: 'info' });
    return section('باقات التوليد السريع', raw(body), { end });
  }

  function batches() {
    const orders = list(state.bundleOrders);
    let body;
    if (orders.length) {
      body = `<div class="n-group" data-zl-batches>${orders.map((o, i) => {
        const qty = Math.max(0, num(o.qty) || 0);
        const used = Math.max(0, num(o.used_count) || 0);
        const bundle = list(state.bundles).find((b) => String(b.id) === String(o.bundle_id));
        const parts = durationParts(bundle?.duration_val, bundle?.duration_unit, String(o.bundle_name ?? '') || 'كارت');
        const when = o.created_at ? formatDate(o.created_at) : '';
        const details = [String(o.srvname ?? '') || 'باقة', `مجموعة ${o.series ?? ''}`, when].filter(Boolean).join(' · ');
        const end = `<span class="n-bt-use">${meter(qty ? (used / qty) * 100 : 0, { label: 'الكروت المستخدمة' })}<small>اتستخدم ${esc(formatNumber(used))}</small></span>`;
        return row(`${formatNumber(qty)} كارت «${String(o.bundle_name ?? '') || 'دفعة كروت'}»`, details, {
          start: raw(miniTicket(parts.value, parts.unit, formatMoney(o.total_price))),
          end: raw(end),
          attrs: { 'data-n-action': 'stock-batch', 'data-n-id': o.series ?? '', 'data-n-key': `batch-${o.series ?? i}` },
        });
      }).join('')}</div>`;
    } else if (ui.errors.orders) body = '';
    else body = ui.pending ? loading({ label: 'بنحمّل الدفعات السابقة…' }) : empty('لسه ما جهّزتش دفعات', '', { icon: 'info' });
    return section('آخر دفعات جهّزتها', raw(body));
  }

  function sales() {
    let body = '';
    const days = list(ui.sales);
    if (ui.errors.sales) body = '';
    else if (ui.sales === null) body = ui.pending ? loading({ label: 'بنحمّل عدد الكروت المباعة…', rows: 2 }) : '';
    else if (!days.length || days.every((d) => !(num(d.count) > 0))) body = empty('لسه مفيش مبيعات في الكاشير', '', { icon: 'chart' });
    else body = bars(days.map((d) => ({ label: dayLabel(d.date), value: Math.max(0, num(d.count) || 0) })), { label: 'عدد الكروت المباعة في الكاشير آخر أسبوع', selected: days.length - 1 });
    return section('بتبيع كام كارت في اليوم', raw(body));
  }

  function markup() {
    let out = '';
    if (!page.actionsHost) out += `<div class="n-actions n-pk-top">${prepareButton()}</div>`;
    const failure = SOURCES.map((s) => ui.errors[s]).find(Boolean);
    if (failure) out += errorState(failure, { retry: 'stock-retry' });
    out += section('باقي عندك كام', raw(shelf()), { description: 'اضغط على أي نوع عشان تجهّز منه' });
    out += catalogue();
    out += columns([{ span: 7, body: raw(batches()) }, { span: 5, body: raw(sales()) }]);
    return out;
  }

  let drawn = null;
  function render() {
    if (scope.disposed) return;
    drawHeader();
    const next = markup();
    if (next === drawn && view.isConnected) return;
    drawn = next;
    patch(view, next);
  }

  async function load() {
    if (scope.disposed) return;
    inFlight?.abort();
    const controller = scope.abortController();
    inFlight = controller;
    ui.pending = true;
    for (const s of SOURCES) ui.errors[s] = '';
    render();
    const { signal } = controller;
    const [bundles, packages, salesAnswer] = await Promise.allSettled([
      loadBundleData(isPartner(), { signal }),
      loadPackages(ctx, { signal }),
      api('/sales/summary', { signal }),
    ]);
    if (signal.aborted || inFlight !== controller || scope.disposed) return;
    inFlight = null;
    controller.abort();
    if (bundles.status === 'fulfilled') {
      const r = bundles.value || {};
      ui.errors.catalog = r.catalog || '';
      ui.errors.orders = r.orders || '';
      ui.errors.partner = r.partner || '';
    } else ui.errors.catalog = message(bundles.reason, 'تعذر تحميل الباقات');
    if (packages.status === 'rejected') ui.errors.packages = message(packages.reason, 'تعذر تحميل الأسعار');
    if (salesAnswer.status === 'fulfilled') ui.sales = Array.isArray(salesAnswer.value.days) ? salesAnswer.value.days : [];
    else ui.errors.sales = message(salesAnswer.reason, 'تعذر تحميل المبيعات');
    ui.pending = false;
    render();
  }

  const findPackage = (id) => list(state.packages).find((p) => String(p.srvid) === String(id));
  const findBundle = (id) => list(state.bundles).find((b) => String(b.id) === String(id));

  page.actions((action, el) => {
    const id = el.getAttribute('data-n-id');
    if (action === 'stock-prepare') openBundleSheet(null, ctx, { trigger: el });
    else if (action === 'stock-retry') load();
    else if (action === 'stock-new-package') openPackageSheet(ctx, { trigger: el, onChange: render });
    else if (action === 'stock-package') {
      const pkg = findPackage(id);
      if (pkg) openBatchFromPackage(pkg, ctx, { trigger: el });
    } else if (action === 'stock-bundle') {
      const bundle = findBundle(id);
      if (bundle) openBundleSheet(bundle, ctx, { trigger: el });
    } else if (action === 'stock-batch') {
      const batch = list(state.bundleOrders).find((o) => String(o.series ?? '') === id);
      if (batch) showBatch(batch, findBundle(batch.bundle_id) || null, ctx, { trigger: el });
    }
  });
  scope.listen(window, 'zl:stats-updated', render);
  scope.listen(window, 'zl:bundles-updated', render);

  render();
  load();
  return { render, load };
}
