// The account sheet: the wallet balance, a top-up by manual transfer (reviewed by the service)
// or online through the payment page with a verify step, and the list of top-up requests.
// The boot, the shell and the notifications open it too, so it never imports the money page.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML, formatMoney, formatNumber, raw } from '../../ui2/helpers.js?v=112';
import { banner, button, empty, errorState, loading, row, segmented, tag, summary } from '../../ui2/components.js?v=112';
import { amountCell, bindForm, formGroup, imageUpload, inputCell, radioCards, textareaCell } from '../../ui2/forms.js?v=112';
import { openSheet, toast } from '../../ui2/sheets.js?v=112';
import { httpUrl, actionLink } from '../venue_tools.js?v=112';
import { idPart, stamp, submitMutation } from '../place/shared.js?v=112';
import {
  METHOD_CARDS, amountOf, amountProblem, chosenMethod, kashierTestMode, methodLabel, methodNote, methodRows, offeredMethods,
  pendingCount, requestState, sentAmount, walletBalance,
} from './logic.js?v=112';

const PRESETS = [150, 300, 500, 1000];
const BONUS_WAIT = 450;
const PRESET_WAIT = 250;
export const PAY_OPEN_FAILED = 'تعذر فتح صفحة الدفع';
const ROUTE_KEY = 'zl_last_route';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const errText = (err, fallback) => (err && typeof err.message === 'string' && /[\u0600-\u06FF]/.test(err.message) ? err.message : fallback);

// Outside addresses (the payment page) open through this one function. In a browser: a new
// window that gets no link back to the application (its `opener` is cut at once; `noopener`
// would make `window.open` answer null even when the window opened, so a blocked window could
// not be told apart). Inside the desktop host new windows are refused, so the caller shows the
// address as a link the host hands to the system browser.
export function openOutside(url) {
  const target = httpUrl(url);
  if (!target) return 'refused';
  if (typeof window !== 'undefined' && window.__ZELLAMO_DESKTOP__) return 'link';
  let win = null;
  try {
    win = window.open(target, '_blank');
  } catch {
    win = null;
  }
  if (win) {
    try {
      win.opener = null;
    } catch {
      // A window of another origin may refuse the write; it was opened without a name to reach us by.
    }
    return 'window';
  }
  window.location.assign(target);
  return 'navigated';
}

// ---------------------------------------------------------------------------------------
// Requests, shared with the money page's wallet

function receiptLink(url) {
  const href = httpUrl(url);
  return href ? actionLink('الإيصال', href, 'img') : '';
}

export function requestRows(requests) {
  return (Array.isArray(requests) ? requests : [])
    .filter(isRecord)
    .map((r) => {
      const st = requestState(r.status);
      const title = [formatMoney(r.amount), methodLabel(r.method)].filter(Boolean).join(' · ');
      const detail = [text(r.reference), stamp(r.created_at)].filter(Boolean).join(' · ');
      return row(title, detail, { icon: 'wallet', wrap: true, end: raw(`${receiptLink(r.receipt_url)}${tag(st.label, st.tone)}`) });
    })
    .join('');
}

// ---------------------------------------------------------------------------------------
// The sheet

function methodCards(offered, current) {
  return radioCards({
    label: '2. هتدفع إزاي؟',
    name: 'method',
    value: current,
    cols: 2,
    options: offered.map((id) => ({ value: id, label: METHOD_CARDS[id].label, detail: METHOD_CARDS[id].detail, icon: METHOD_CARDS[id].icon })),
  });
}

function payPart(account, method, amount) {
  const pm = isRecord(account) ? account.payment_methods : null;
  if (method === 'kashier') {
    const notice = `هتدفع في صفحة دفع آمنة${kashierTestMode(pm) ? ' (وضع الاختبار)' : ''} — الرصيد بيتضاف أوتوماتيك أول ما الدفع يتم.`;
    return `<div class="n-stack" data-acc-step="3"><h3 class="n-fgroup-t">3. ادفع أونلاين</h3><p class="n-hint">فيزا أو محفظة إلكترونية</p>${banner(notice, { tone: 'info', icon: 'lock' })}</div>`;
  }
  const head = amount > 0 ? `3. حوّل ${formatNumber(amount)} ج على` : '3. حوّل المبلغ على';
  const rows = methodRows(pm, method);
  const list = rows
    .map(([label, value, copy]) => row(label, raw(`<bdi dir="ltr">${escapeHTML(value)}</bdi>`), {
      wrap: true,
      end: copy ? raw(button('نسخ', { variant: 'out', size: 'sm', icon: 'copy', attrs: { 'data-acc-copy': copy, 'data-acc-value': value } })) : '',
    }))
    .join('');
  const note = methodNote(pm, method);
  const body = rows.length ? `<div class="n-group">${list}</div>` : banner('بيانات الوسيلة دي لسه مش متضافة — اختار وسيلة تانية أو كلّم الدعم.', { tone: 'warn', icon: 'warn' });
  return `<div class="n-stack" data-acc-step="3"><h3 class="n-fgroup-t">${escapeHTML(head)}</h3><p class="n-hint">انسخ البيانات وحوّل من تطبيقك</p>${body}${note ? banner(note, { tone: 'info' }) : ''}</div>`;
}

function submitLabel(method, amount) {
  if (method === 'kashier') return amount > 0 ? `ادفع ${formatNumber(amount)} ج دلوقتي` : 'ادفع دلوقتي';
  return amount > 0 ? `ابعت طلب شحن ${formatNumber(amount)} ج` : 'ابعت طلب الشحن';
}

const SUBMIT_HINT = {
  manual: 'بنراجع التحويل ونضيفه لرصيدك، وهتلاقي حالة الطلب في «الطلبات»',
  kashier: 'هتتفتح صفحة الدفع في تاب جديد',
};

function topupForm(account, method, amountText) {
  const offered = offeredMethods(account?.payment_methods);
  const amount = amountOf(amountText);
  return `<form class="n-stack" data-acc-form novalidate>
    ${formGroup('1. هتشحن كام؟', raw(amountCell({ label: 'مبلغ الشحن بالجنيه', name: 'amount', value: amountText, presets: PRESETS, required: false })), raw('<p class="n-hint n-wide">المبلغ ده هيتضاف لرصيد محفظتك</p>'))}
    ${formGroup('', raw(methodCards(offered, method)))}
    <div data-acc-pay>${payPart(account, method, amount)}</div>
    <div data-acc-proof${method === 'kashier' ? ' hidden' : ''}>${formGroup('4. إثبات التحويل',
      raw('<p class="n-hint n-wide">عشان نراجع ونضيف المبلغ لرصيدك</p>'),
      raw(inputCell({ label: 'الرقم اللي حوّلت منه أو رقم العملية', name: 'reference', autocomplete: 'off', dir: 'ltr', wide: true, maxlength: 80 })),
      raw(imageUpload({ label: 'ارفع صورة الإيصال (اختياري)', name: 'receipt' })),
      raw('<div class="n-cell n-wide" data-acc-receipt></div>'))}</div>
    ${formGroup('كود خصم أو ملاحظة (اختياري)',
      raw(inputCell({ label: 'كود بونص / خصم', name: 'coupon', autocomplete: 'off', dir: 'ltr', maxlength: 40 })),
      raw(textareaCell({ label: 'ملاحظة', name: 'note', rows: 2, maxlength: 300 })),
      raw('<div class="n-cell n-wide" data-acc-bonus aria-live="polite"></div>'))}
    <div data-acc-verify></div>
    <div data-acc-link></div>
    ${button(submitLabel(method, amount), { variant: 'pri', size: 'lg', wide: true, submit: true, attrs: { 'data-acc-submit': '' } })}
    <p class="n-hint" data-acc-hint>${escapeHTML(method === 'kashier' ? SUBMIT_HINT.kashier : SUBMIT_HINT.manual)}</p>
  </form>`;
}

export function openAccountSheetUI2({ tab = 'topup', initialAmount, trigger, onChange } = {}) {
  const sheet = openSheet({ title: 'المحفظة والشحن', subtitle: 'رصيدك وطلبات الشحن', icon: 'wallet', size: 'lg', trigger, body: loading({ label: 'بنحمّل بيانات الحساب…' }) });
  sheet.element.dataset.accountSheet = '';
  const scope = sheet.scope;
  const bodyEl = sheet.element.querySelector('.n-bd');

  const s = {
    tab: tab === 'history' ? 'history' : 'topup',
    account: null,
    error: '',
    loaded: false,
    method: 'vodafone_cash',
    amountText: initialAmount !== undefined && initialAmount !== null && Number.isFinite(amountOf(initialAmount)) ? String(initialAmount) : '',
    receiptUrl: '',
    upload: null,
    kashierId: null,
    payLink: '',
    busy: false,
    bonusSeq: 0,
    bonusTimer: null,
  };
  let form = null;
  let binding = null;
  let loadRun = 0;

  const changed = () => {
    if (typeof onChange === 'function') {
      try {
        onChange();
      } catch {
        // The caller's refresh must not break the sheet.
      }
    }
  };

  async function loadAccount() {
    const run = ++loadRun;
    try {
      const res = await api('/account/subscription', { signal: scope.abortController().signal });
      if (run !== loadRun || scope.disposed) return;
      s.account = res;
      s.error = '';
      const balance = amountOf(res.balance);
      if (Number.isFinite(balance)) {
        state.stats.balance = balance;
        globalThis._zlAppCtx?.syncStats?.();
      }
    } catch (err) {
      if (run !== loadRun || scope.disposed || err?.name === 'AbortError') return;
      s.error = errText(err, 'تعذر تحميل البيانات');
    }
    s.loaded = true;
    // A reload under an open form keeps what the user typed: only the head and the pay part follow.
    if (form && s.tab === 'topup' && s.account && !s.error && bodyEl.contains(form)) {
      const headEl = bodyEl.querySelector('[data-acc-head]');
      if (headEl) headEl.outerHTML = head();
      refreshParts();
    } else draw();
  }

  function head() {
    const a = s.account || {};
    const limit = amountOf(a.credit_limit);
    const system = Number.isFinite(limit) && limit > 0 ? `حد آجل ${formatMoney(limit)}` : 'دفع بالرصيد';
    const pending = pendingCount(a.requests);
    return `<div class="n-stack" data-acc-head>
      <div class="n-wallet"><div class="n-wallet-h"><span>رصيد المحفظة</span></div><div class="n-wallet-v"><b data-acc-balance>${escapeHTML(formatNumber(walletBalance(a, state)))}</b><span>ج</span></div><p>لتجهيز باقات التوليد السريع</p></div>
      ${summary('نظام الحساب', raw(`باقات سريعة · ${escapeHTML(system)}`))}
      ${segmented([{ value: 'topup', label: 'اشحن المحفظة' }, { value: 'history', label: pending > 0 ? `الطلبات (${formatNumber(pending)})` : 'الطلبات' }], s.tab, { label: 'المحفظة', wide: true })}
    </div>`;
  }

  function historyPane() {
    const list = requestRows(s.account?.requests);
    return list ? `<div class="n-group" data-acc-requests>${list}</div>` : empty('لسه ما بعتّش طلبات شحن', 'أي تحويل تبعته هيظهر هنا بحالته لحد ما يتراجع.', { icon: 'wallet' });
  }

  function draw() {
    if (scope.disposed) return;
    clearTimeout(s.bonusTimer);
    binding?.dispose();
    binding = null;
    form = null;
    if (!s.account) {
      bodyEl.innerHTML = s.error ? errorState(s.error, { retry: 'acc-retry' }) : loading({ label: 'بنحمّل بيانات الحساب…' });
      return;
    }
    s.method = chosenMethod(s.method, offeredMethods(s.account.payment_methods));
    const top = s.error ? errorState(s.error, { retry: 'acc-retry' }) : '';
    bodyEl.innerHTML = `${top}${head()}<div data-acc-pane>${s.tab === 'history' ? historyPane() : topupForm(s.account, s.method, s.amountText)}</div>`;
    if (s.tab === 'topup') bindTopup();
  }

  // ---- the top-up form
  function amountNow() {
    return amountOf(form?.elements.amount?.value);
  }

  function refreshParts() {
    if (!form) return;
    const amount = amountNow();
    s.amountText = form.elements.amount.value;
    const pay = form.querySelector('[data-acc-pay]');
    pay.innerHTML = payPart(s.account, s.method, amount);
    form.querySelector('[data-acc-proof]').hidden = s.method === 'kashier';
    const submit = form.querySelector('[data-acc-submit]');
    if (!submit.classList.contains('n-busy')) submit.querySelector('.n-btn-l').textContent = submitLabel(s.method, amount);
    form.querySelector('[data-acc-hint]').textContent = s.method === 'kashier' ? SUBMIT_HINT.kashier : SUBMIT_HINT.manual;
    drawVerify();
  }

  function drawVerify() {
    if (!form) return;
    const box = form.querySelector('[data-acc-verify]');
    box.innerHTML = s.method === 'kashier' && s.kashierId ? button('دفعت؟ اتأكد وحدّث الرصيد', { variant: 'out', wide: true, icon: 'check', attrs: { 'data-acc-verify-btn': '' } }) : '';
    const link = form.querySelector('[data-acc-link]');
    link.innerHTML = s.payLink ? `<div class="n-stack">${banner('افتح صفحة الدفع من اللينك ده وكمّل الدفع في المتصفح.', { tone: 'info' })}${actionLink('افتح صفحة الدفع', s.payLink, 'out')}</div>` : '';
  }

  function drawReceipt() {
    const box = form?.querySelector('[data-acc-receipt]');
    if (!box) return;
    const url = httpUrl(s.receiptUrl);
    box.innerHTML = url ? `<div class="n-row n-row-wrap"><img class="n-acc-thumb" src="${escapeHTML(url)}" alt="صورة الإيصال" width="64" height="64" style="object-fit:cover;border-radius:8px"><span class="n-row-b"><b class="n-row-t">الإيصال اترفع ✓ (تقدر تغيّره)</b></span></div>` : '';
  }

  function clearBonus() {
    s.bonusSeq += 1;
    clearTimeout(s.bonusTimer);
    const box = form?.querySelector('[data-acc-bonus]');
    if (box) box.innerHTML = '';
  }

  // The code is checked a while after the last keystroke; an answer to an older question never
  // shows (each question takes a number and only the latest one's answer is drawn).
  function scheduleBonus(wait) {
    clearBonus();
    const code = text(form?.elements.coupon?.value).trim().toUpperCase();
    const amount = amountNow();
    if (!code || !(Number.isFinite(amount) && amount > 0)) return;
    const seq = s.bonusSeq;
    s.bonusTimer = setTimeout(async () => {
      let html = '';
      try {
        const res = await api('/coupons/validate', { method: 'POST', body: { code, scope: 'topup', amount: sentAmount(amount) }, signal: scope.abortController().signal });
        html = banner(`الكوبون ${text(res.code) || code}: هتاخد بونص إضافي +${formatNumber(res.discount)}`, { tone: 'ok', icon: 'gift' });
      } catch (err) {
        if (err?.name === 'AbortError') return;
        html = banner(errText(err, 'الكود ده مش شغال'), { tone: 'warn', icon: 'warn' });
      }
      if (seq !== s.bonusSeq || !form) return;
      form.querySelector('[data-acc-bonus]').innerHTML = html;
    }, wait);
  }

  async function uploadReceipt(file) {
    const zone = form.querySelector('[data-n-upload]');
    const dataUrl = await new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result || ''));
      reader.onerror = () => reject(new Error('فشل رفع الصورة'));
      reader.readAsDataURL(file);
    });
    try {
      const res = await api('/account/receipt', { method: 'POST', body: { data_base64: dataUrl }, signal: scope.abortController().signal });
      const url = httpUrl(res.receipt_url);
      if (!url) throw new Error('فشل رفع الصورة');
      s.receiptUrl = url;
      drawReceipt();
      toast('الإيصال اترفع ✓', 'success');
    } catch (err) {
      if (err?.name === 'AbortError') return;
      s.receiptUrl = '';
      drawReceipt();
      if (zone) zone.querySelector('input[type=file]').value = '';
      toast('فشل رفع الصورة', 'error');
    }
  }

  function bindTopup() {
    form = bodyEl.querySelector('[data-acc-form]');
    binding = bindForm(form, { scope, pendingLabel: 'بنبعت…', validate, onSubmit: submit });
    drawReceipt();
    drawVerify();
    // Registered after the binder, so its type and size check of the picture runs first and
    // empties a refused choice before anything is read or sent.
    scope.listen(form, 'change', (e) => {
      const t = e.target;
      if (t?.name === 'method' && t.checked) {
        s.method = chosenMethod(t.value, offeredMethods(s.account?.payment_methods));
        refreshParts();
      } else if (t?.type === 'file') {
        const file = t.files && t.files[0];
        if (!file) return;
        s.upload = uploadReceipt(file).finally(() => {
          s.upload = null;
        });
      }
    });
    scope.listen(form, 'input', (e) => {
      const name = e.target?.name;
      if (name === 'coupon') {
        const up = e.target.value.toUpperCase();
        if (up !== e.target.value) {
          const at = e.target.selectionStart;
          e.target.value = up;
          e.target.setSelectionRange?.(at, at);
        }
      }
      if (name === 'amount') refreshParts();
      if (name === 'amount' || name === 'coupon') scheduleBonus(e.isTrusted ? BONUS_WAIT : PRESET_WAIT);
    });
    scope.listen(form, 'click', async (e) => {
      const copy = e.target.closest?.('[data-acc-copy]');
      if (copy) {
        copyValue(copy.getAttribute('data-acc-copy'), copy.getAttribute('data-acc-value'));
        return;
      }
      if (e.target.closest?.('[data-acc-verify-btn]')) verify(e.target.closest('[data-acc-verify-btn]'));
    });
  }

  async function copyValue(label, value) {
    try {
      await navigator.clipboard.writeText(value);
      toast(`نسخنا ${label} ✓`, 'success');
    } catch {
      toast(`${label}: ${value}`, 'info');
    }
  }

  function validate(values) {
    const problem = amountProblem(values.amount, s.method);
    if (problem) return { amount: problem };
    if (s.method !== 'kashier' && !text(values.reference).trim()) return { reference: 'اكتب الرقم اللي حوّلت منه أو رقم العملية' };
    return null;
  }

  async function submit(values) {
    if (s.busy) return;
    s.busy = true;
    try {
      if (s.method === 'kashier') await payOnline(values);
      else await sendManual(values);
    } finally {
      s.busy = false;
    }
  }

  const couponOf = (values) => text(values.coupon).trim().toUpperCase();

  async function sendManual(values) {
    if (s.upload) await s.upload;
    const body = {
      amount: sentAmount(values.amount), method: s.method, reference: text(values.reference).trim(), note: text(values.note).trim(), receipt_url: s.receiptUrl,
    };
    const coupon = couponOf(values);
    if (coupon) body.coupon_code = coupon;
    try {
      await submitMutation(() => api('/account/topup', { method: 'POST', body }), { uncertain: true, refresh: loadAccount });
    } catch (err) {
      toast(errText(err, 'فشل إرسال الطلب'), 'error');
      return;
    }
    toast('طلب الشحن اتبعت للمراجعة ✓', 'success');
    s.receiptUrl = '';
    s.tab = 'history';
    changed();
    draw();
    loadAccount();
  }

  async function payOnline(values) {
    const body = { amount: sentAmount(values.amount), note: text(values.note).trim() };
    const coupon = couponOf(values);
    if (coupon) body.coupon_code = coupon;
    let res;
    try {
      res = await submitMutation(() => api('/account/topup/kashier', { method: 'POST', body }), { uncertain: true, refresh: loadAccount });
    } catch (err) {
      toast(errText(err, PAY_OPEN_FAILED), 'error');
      return;
    }
    const id = text(res?.id).trim();
    if (!id || !httpUrl(res?.session_url)) {
      toast(PAY_OPEN_FAILED, 'error');
      return;
    }
    s.kashierId = id;
    try {
      sessionStorage.setItem(ROUTE_KEY, 'money/wallet');
    } catch {
      // The boot's return handling lands on the wallet anyway.
    }
    s.payLink = '';
    const how = openOutside(res.session_url);
    if (how === 'link') s.payLink = httpUrl(res.session_url);
    drawVerify();
    if (how === 'window') toast('صفحة الدفع اتفتحت — بعد ما تدفع ارجع واضغط «اتأكد» ✓', 'success');
  }

  async function verify(buttonEl) {
    if (s.busy || !s.kashierId) return;
    s.busy = true;
    const label = buttonEl.querySelector('.n-btn-l');
    const before = label ? label.textContent : '';
    buttonEl.disabled = true;
    if (label) label.textContent = 'بنتأكد…';
    try {
      const res = await api(`/account/topup/${idPart(s.kashierId)}/verify`, { signal: scope.abortController().signal });
      if (res.paid === true) {
        const balance = amountOf(res.balance);
        if (Number.isFinite(balance)) {
          state.stats.balance = balance;
          state.bundleBalance = balance;
          globalThis._zlAppCtx?.syncStats?.();
        }
        toast(`الدفع اتأكد والرصيد اتضاف ✓ (الرصيد: ${formatNumber(res.balance)} ج)`, 'success');
        s.kashierId = null;
        s.payLink = '';
        changed();
        await loadAccount();
      } else {
        toast('الدفع لسه ما اتأكدش — كمّل الدفع في صفحة الدفع وارجع اضغط تاني', 'info');
      }
    } catch (err) {
      if (err?.name !== 'AbortError') toast('تعذر التحقق', 'error');
    } finally {
      s.busy = false;
      if (buttonEl.isConnected) {
        buttonEl.disabled = false;
        if (label) label.textContent = before;
      }
    }
  }

  scope.listen(sheet.element, 'click', (e) => {
    const tabBtn = e.target.closest?.('[data-acc-head] [data-n-tab]');
    if (tabBtn) {
      const next = tabBtn.getAttribute('data-n-tab') === 'history' ? 'history' : 'topup';
      if (next === s.tab) return;
      if (form) s.amountText = form.elements.amount.value;
      s.tab = next;
      draw();
      return;
    }
    if (e.target.closest?.('[data-n-action="acc-retry"]')) {
      s.error = '';
      draw();
      loadAccount();
    }
  });
  scope.add(() => clearTimeout(s.bonusTimer));

  loadAccount();
  return sheet;
}
