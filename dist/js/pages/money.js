// The money page: the month's sales and net profit after expenses, sponsored-ads earnings,
// partner cycles, the shift log, the wallet with its top-ups and the online store's earnings.
// Six reads run side by side and each keeps its last good data; the sub-pages switch in place.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { raw } from '../ui2/helpers.js?v=112';
import { banner, button, empty, errorState, loading, pageHeader } from '../ui2/components.js?v=112';
import { inputCell, moneyCell, selectCell, textareaCell } from '../ui2/forms.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';
import { actionButton, formSheet, managePage } from './manage.js?v=112';
import { idPart, resource, submitMutation } from './place/shared.js?v=112';
import { openAccountSheetUI2 } from './money/account.js?v=112';
import { amountOf, moneySub, sentAmount, storeSums } from './money/logic.js?v=112';
import { CATEGORY_OPTIONS, LATER, NOT_IN_BUILD, PAGE, overviewView, shiftsView, storeView, walletView } from './money/views.js?v=112';

const LOADING = 'بنحمّل البيانات المالية…';
const ALL_FAILED = 'تعذر تحميل البيانات المالية';

export { openAccountSheetUI2 };

// A module's export, or null when this build lacks the module or the export.
async function findExport(url, name) {
  try {
    const mod = await import(url);
    return typeof mod[name] === 'function' ? mod[name] : null;
  } catch {
    return null;
  }
}

// The automatic bundle load of the wallet asks once per sign-in (the token), whatever its
// outcome: a failing catalogue must not be asked for again on every visit or remount.
let bundlesAskedFor = null;

const READS = {
  summary: '/sales/summary',
  shifts: '/shifts/current',
  store: '/store/overview',
  account: '/account/subscription',
  partner: '/partners/summary',
  ads: '/ads/earnings',
};
const MAIN_READS = ['summary', 'shifts', 'store', 'account'];

const HEAD_BUTTONS = {
  overview: (partnerCycle) => actionButton('تسجيل مصروف', 'expense-add', { variant: 'pri', icon: 'plus' })
    + (partnerCycle ? actionButton('مصروف شراكة', 'partner-expense', { variant: 'out', icon: 'team' }) : actionButton('اشحن المحفظة', 'wallet-topup', { variant: 'out', icon: 'wallet' })),
  cards: () => '',
  shifts: () => actionButton('قفّل الوردية', 'shift-close', { variant: 'pri', icon: 'lock' }),
  wallet: () => actionButton('اشحن المحفظة', 'wallet-topup', { variant: 'pri', icon: 'plus' }),
  store: () => button('إدارة المتجر والباقات', { variant: 'out', icon: 'store', attrs: { 'data-n-go': 'cards/store' } }),
};

export function mount(host, ctx, options = {}) {
  if (state.me?.is_staff === true || options.shellCtx?.isStaff === true) return () => {};
  const actionsHost = options.actionsHost || null;
  const page = managePage(host, { signal: options.signal, actionsHost });
  const { scope, view } = page;
  const s = {
    sub: moneySub(options.sub ?? state.moneySubTab),
    deleting: new Set(),
    switching: false,
    cardsView: undefined,
    shown: {},
  };
  state.moneySubTab = s.sub;

  view.innerHTML = `${actionsHost ? '' : pageHeader('التقارير والفلوس', 'ملخص المبيعات والورديات والمحفظة وأرباح المتجر', raw('<div class="n-actions" data-money-head></div>'))}<div data-money-banner></div><div data-money-body></div>`;
  const headEl = actionsHost || view.querySelector('[data-money-head]');
  const bannerEl = view.querySelector('[data-money-banner]');
  const bodyEl = view.querySelector('[data-money-body]');

  let drawQueued = false;
  const draw = () => {
    if (drawQueued) return;
    drawQueued = true;
    queueMicrotask(() => {
      drawQueued = false;
      render();
    });
  };
  const res = {};
  for (const [key, path] of Object.entries(READS)) {
    res[key] = resource(scope, async (signal) => {
      const answer = await api(path, { signal });
      if (key === 'summary') {
        state.salesSummary = answer;
        if (Array.isArray(answer.days)) state.salesDays = answer.days;
      }
      if (key === 'partner') state.partnerSummary = answer;
      if (key === 'account') {
        const balance = amountOf(answer.balance);
        if (Number.isFinite(balance)) {
          state.stats.balance = balance;
          ctx?.syncStats?.();
        }
      }
      return answer;
    }, draw);
  }
  const reloadAll = () => Promise.all(Object.values(res).map((r) => r.load()));

  const partnerCycle = () => {
    const p = res.partner.data;
    return !!(p && p.is_partner === true && p.cycle && typeof p.cycle === 'object' && p.cycle.status !== 'closed');
  };

  function drawHead() {
    if (!headEl) return;
    headEl.innerHTML = HEAD_BUTTONS[s.sub](partnerCycle());
  }

  function cardsBody() {
    if (s.cardsView === undefined) {
      s.cardsView = null;
      findExport('./money/cards-profit.js?v=112', 'renderCardsProfitView').then((fn) => {
        s.cardsView = fn || false;
        if (page.alive) render();
      });
    }
    if (s.cardsView === null) return loading({ label: LOADING });
    // The profit statement's view is left for a later build; its module holds only the price sheet.
    return `<div data-money-view="cards">${empty(NOT_IN_BUILD, LATER, { icon: 'info' })}</div>`;
  }

  function render() {
    if (!page.alive) return;
    drawHead();
    const failed = MAIN_READS.every((k) => res[k].error);
    bannerEl.innerHTML = failed ? errorState(ALL_FAILED, { retry: 'money-retry' }) : '';
    const waiting = MAIN_READS.every((k) => res[k].data === null) && Object.values(res).some((r) => r.pending);
    if (s.sub !== 'cards' && waiting) {
      bodyEl.innerHTML = loading({ label: LOADING, rows: 4 });
      return;
    }
    const data = {
      summary: res.summary.data, shifts: res.shifts.data, store: res.store.data, account: res.account.data,
      partner: res.partner.data, ads: res.ads.data, appState: state, venue: String(state.me?.venue_type || '').toLowerCase(),
      deleting: s.deleting, switching: s.switching, withHeader: !!actionsHost, shown: s.shown,
    };
    const failures = Object.entries(res).filter(([k, r]) => r.error && !failed && MAIN_READS.includes(k) && r.data === null).map(([, r]) => r.error);
    const note = failures.length ? banner(failures[0], { tone: 'warn', icon: 'warn' }) : '';
    let out;
    if (s.sub === 'cards') out = cardsBody();
    else if (s.sub === 'shifts') out = shiftsView(data);
    else if (s.sub === 'wallet') out = walletView(data);
    else if (s.sub === 'store') out = storeView(data);
    else out = overviewView(data);
    bodyEl.innerHTML = note + out;
  }

  function maybeLoadBundles() {
    if (s.sub !== 'wallet' || state.bundlesLoaded || typeof ctx?.loadBundles !== 'function') return;
    if (bundlesAskedFor === state.token || state.bundlesAsked === state.token) return;
    bundlesAskedFor = state.token;
    Promise.resolve().then(() => ctx.loadBundles()).catch(() => {});
  }

  function switchTo(sub) {
    s.sub = moneySub(sub);
    state.moneySubTab = s.sub;
    render();
    maybeLoadBundles();
  }
  if (typeof options.setSubHandler === 'function') options.setSubHandler(switchTo);

  // ---- actions
  const openAccount = (trigger, tab = 'topup') => openAccountSheetUI2({ tab, trigger, onChange: () => res.account.load() });

  function openExpenseSheet(trigger) {
    formSheet({
      title: 'تسجيل مصروف جديد',
      subtitle: 'يُخصم من إجمالي دخل الشهر لحساب صافي الربح الحقيقي',
      icon: 'money',
      label: 'حفظ المصروف',
      pendingLabel: 'بنحفظ…',
      trigger,
      fields: inputCell({ label: 'البند / الوصف', name: 'title', required: 'اكتب وصف المصروف', maxlength: 80, autocomplete: 'off', wide: true })
        + moneyCell({ label: 'المبلغ', name: 'amount', required: 'اكتب مبلغ أكبر من صفر', autocomplete: 'off' })
        + selectCell({ label: 'التصنيف', name: 'category', value: 'supplies', options: CATEGORY_OPTIONS })
        + textareaCell({ label: 'ملاحظة (اختياري)', name: 'note', rows: 2, maxlength: 300 }),
      validate: (values) => {
        if (!String(values.title ?? '').trim()) return { title: 'اكتب وصف المصروف' };
        const n = amountOf(values.amount);
        if (!(Number.isFinite(n) && sentAmount(n) > 0)) return { amount: 'اكتب مبلغ أكبر من صفر' };
        return null;
      },
      submit: async (values, sheet) => {
        const body = {
          title: String(values.title).trim(), amount: sentAmount(values.amount), category: String(values.category || 'supplies'), note: String(values.note ?? '').trim(),
        };
        await submitMutation(() => api('/expenses', { method: 'POST', body }), { uncertain: true, refresh: reloadAll }).catch((err) => {
          toast(err?.message || 'تعذر الحفظ', 'error');
          throw err;
        });
        sheet.close();
        toast('تم تسجيل المصروف ✓', 'success');
      },
    });
  }

  async function deleteExpense(id, trigger) {
    if (!id || s.deleting.has(id)) return;
    const { confirmDialog } = await import('../ui2/sheets.js?v=112');
    const yes = await confirmDialog({ title: 'حذف المصروف؟', message: 'سيتم حذف المصروف وإعادة حساب صافي الربح.', confirmLabel: 'حذف', trigger });
    if (!yes || !page.alive || s.deleting.has(id)) return;
    s.deleting.add(id);
    render();
    try {
      await submitMutation(() => api(`/expenses/${idPart(id)}`, { method: 'DELETE' }), { uncertain: true, refresh: reloadAll });
      toast('تم حذف المصروف ✓', 'success');
    } catch (err) {
      toast(err?.uncertain ? err.message : 'تعذر الحذف', 'error');
    } finally {
      s.deleting.delete(id);
      render();
    }
  }

  async function toggleAds() {
    if (s.switching) return;
    const next = !(res.ads.data && res.ads.data.enabled === false) ? false : true;
    s.switching = true;
    render();
    try {
      await submitMutation(() => api('/ads/settings', { method: 'PUT', body: { enabled: next } }), { uncertain: true, refresh: () => res.ads.load() });
      toast(next ? 'تم تفعيل الإعلانات الممولة على شبكتك ✓' : 'تم إيقاف الإعلانات الممولة على شبكتك', 'success');
    } catch (err) {
      toast(err?.uncertain ? err.message : 'تعذر تحديث الإعداد', 'error');
    } finally {
      s.switching = false;
      render();
    }
  }

  async function closeShift(trigger) {
    const open = await findExport('./sell_sheets.js?v=112', 'openShiftCloseSheetUI2');
    if (!open) {
      toast(NOT_IN_BUILD, 'warning');
      return;
    }
    open({ trigger, onShiftClosed: () => reloadAll() });
  }

  async function withdraw(trigger) {
    const open = await findExport('./cards/store.js?v=112', 'openStoreWithdrawalSheet');
    if (!open) {
      toast(NOT_IN_BUILD, 'warning');
      return;
    }
    open({ network: storeSums(res.store.data).target, trigger, onDone: () => reloadAll() });
  }

  page.actions((action, node) => {
    const id = node.getAttribute('data-n-id') || '';
    switch (action) {
      case 'money-retry': reloadAll(); break;
      case 'money-more': s.shown[id] = (s.shown[id] || PAGE) + PAGE; render(); break;
      case 'expense-add': openExpenseSheet(node); break;
      case 'expense-del': deleteExpense(id, node); break;
      case 'ads-toggle': toggleAds(); break;
      case 'wallet-topup': openAccount(node); break;
      case 'shift-close': closeShift(node); break;
      case 'store-withdraw': withdraw(node); break;
      case 'partner-expense': toast(NOT_IN_BUILD, 'warning'); break;
      default: break;
    }
  });
  scope.listen(window, 'zl:bundles-updated', draw);
  scope.listen(window, 'zl:stats-updated', () => {
    if (s.sub === 'overview' || s.sub === 'wallet') draw();
  });

  render();
  reloadAll();
  maybeLoadBundles();
  return () => scope.dispose();
}

export default mount;
