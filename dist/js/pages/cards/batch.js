// Card batches: the quote of a bundle batch, the quantity rules of a bundle, the bundle sheet
// (bought with the prepaid balance and its credit limit), the package generation sheet (no
// charge) and the choice between the two. The pure parts at the top import in Node without a
// page; the sheets touch the document only when they open.
//
// Money moves here, so every generation carries a request id made by the page and kept in a
// request book per page context and session: a retry after an unknown outcome sends the same
// id again, and the service answers the batch it already made instead of charging twice.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { escapeHTML as esc, formatMoney, formatNumber, latinDigits, numberValue, roundHalfUp } from '../../ui2/helpers.js?v=112';
import { raw, banner, bigTicket, empty, errorState, loading, miniTicket, summary, summaryFooter, button, stack } from '../../ui2/components.js?v=112';
import { amountCell, formGroup, formSection, inputCell, radioCards, selectCell } from '../../ui2/forms.js?v=112';
import { openSheet, toast } from '../../ui2/sheets.js?v=112';
import { formSheet, isUncertain, searchInput } from '../manage.js?v=112';
import {
  servicesFor, durationParts, packageParts, speeds, getBillingMode, isPartner, isWalletExempt, loadBundleData, refreshCards, packageName,
} from './data.js?v=112';

export const MAX_BATCH = 5000;
export const PACKAGE_QUICK = Object.freeze([50, 100, 250, 500, 1000]);
export const PACKAGE_INITIAL = 100;

export const UNCERTAIN_TEXT = 'نتيجة التجهيز مش مؤكدة. راجع الدفعات والرصيد قبل ما تغيّر البيانات أو تعيد الطلب.';
const SHEET_TITLE = 'جهّز كروت';
const NO_BATCHES = 'مفيش دفعات متاحة للتجهيز';

// ---------------------------------------------------------------------------------------
// Numbers

const num = (value) => numberValue(value);
const finiteOr = (value, fallback) => {
  const n = num(value);
  return Number.isFinite(n) ? n : fallback;
};

// Money to the piastre, the kit's decimal half-up; 0 for anything not a number.
export function cents(x) {
  const r = roundHalfUp(Number(x), 2);
  return Number.isFinite(r) ? r : 0;
}

const isRecord = (v) => v && typeof v === 'object' && !Array.isArray(v);
const entry = (map, key) => (isRecord(map) && Object.hasOwn(map, String(key)) && Number.isFinite(num(map[String(key)])) ? num(map[String(key)]) : null);

// ---------------------------------------------------------------------------------------
// The quote of a bundle batch

export function quoteBatch(bundle, qty, quotaMb, srvid, account = state.bundleAccount) {
  const b = isRecord(bundle) ? bundle : {};
  const acct = isRecord(account) ? account : {};
  const declared = finiteOr(b.base_qty, 0);
  const baseQty = Math.max(1, declared || 1000);
  const base = entry(b.overrides, srvid) ?? finiteOr(b.base_price, 0);
  const fixed = entry(acct.mgr_overrides, b.id);
  const d = Math.min(90, Math.max(0, finiteOr(acct.tier_discount_pct, 0))) / 100;
  const effective = Math.max(0, fixed ?? cents(base * (1 - d)));
  const over = Math.max(0, finiteOr(quotaMb, 0) - finiteOr(b.quota_mb, 0));
  const extra = (over / 100) * Math.max(0, finiteOr(b.extra_100mb_price, 0));
  const count = finiteOr(qty, 0);
  const gross = cents(((effective + extra) * count) / baseQty);
  let discPct = 0;
  for (const tier of Array.isArray(b.tiers) ? b.tiers : []) {
    const from = finiteOr(tier?.min_qty, 0);
    const pct = finiteOr(tier?.discount_pct, 0);
    if (from > 0 && count >= from && pct > discPct) discPct = pct;
  }
  discPct = Math.min(90, discPct);
  const discount = cents((gross * discPct) / 100);
  const free = acct.role === 'saas_owner' && acct.free_bundle_gen === true;
  const total = free ? 0 : cents(Math.max(0, gross - discount));
  return { gross, discPct, discount, total };
}

// The largest tier discount a bundle offers (0 without tiers), for the catalogue's tag.
export function largestTier(bundle) {
  let best = 0;
  for (const tier of Array.isArray(bundle?.tiers) ? bundle.tiers : []) {
    const pct = finiteOr(tier?.discount_pct, 0);
    if (finiteOr(tier?.min_qty, 0) > 0 && pct > best) best = pct;
  }
  return Math.min(90, best);
}

// ---------------------------------------------------------------------------------------
// Quantity rules of a bundle

export function quantityRules(bundle) {
  const b = isRecord(bundle) ? bundle : {};
  const min = Math.max(1, Math.floor(finiteOr(b.min_qty, 1)) || 1);
  const step = Math.max(1, Math.floor(finiteOr(b.qty_step, 1)) || 1);
  const low = Math.ceil(min / step) * step;
  const high = Math.floor(MAX_BATCH / step) * step;
  const baseQty = finiteOr(b.base_qty, 0);
  let initial = baseQty > 0 ? Math.floor(baseQty / step) * step : low;
  initial = Math.min(high, Math.max(low, initial));
  const wanted = [min, initial, initial * 2];
  for (const tier of Array.isArray(b.tiers) ? b.tiers : []) wanted.push(finiteOr(tier?.min_qty, NaN));
  const quick = [...new Set(wanted.filter((n) => Number.isInteger(n) && n >= min && n <= MAX_BATCH && n % step === 0))].sort((x, y) => x - y);
  return { min, step, initial, quick };
}

// The quantity problem of a typed value, or '' when it may be sent.
export function quantityError(qty, rules) {
  if (!Number.isInteger(qty) || qty < rules.min || qty > MAX_BATCH) return `اكتب عدد من ${formatNumber(rules.min)} لحد 5,000`;
  if (qty % rules.step !== 0) return `العدد لازم يكون من مضاعفات ${formatNumber(rules.step)}`;
  return '';
}

// The quantity of the package sheet: rounded, 1 to 5000, the initial when nothing is typed.
export function packageQuantity(typed) {
  const text = String(typed ?? '').trim();
  if (!text) return { qty: PACKAGE_INITIAL, shown: PACKAGE_INITIAL, valid: true };
  const n = Math.round(num(text));
  const valid = Number.isFinite(n) && n >= 1 && n <= MAX_BATCH;
  return { qty: n, shown: Number.isFinite(n) ? Math.min(MAX_BATCH, Math.max(1, n)) : PACKAGE_INITIAL, valid };
}

// ---------------------------------------------------------------------------------------
// Targets, coupons and searching

export function defaultTarget(bundle, srvid, packages = state.packages) {
  const list = servicesFor(bundle, packages);
  const same = (p, id) => id !== null && id !== undefined && id !== '' && String(p?.srvid) === String(id);
  return list.find((p) => same(p, srvid)) || list.find((p) => same(p, bundle?.default_srvid)) || list[0] || null;
}

export function couponCode(value) {
  return latinDigits(value ?? '').trim().toUpperCase();
}

export function normalizePackageSearch(text) {
  return String(text ?? '')
    .toLowerCase()
    .replace(/[أإآ]/g, 'ا')
    .replace(/ة/g, 'ه')
    .replace(/ى/g, 'ي')
    .replace(/[\u064B-\u065F]/g, '');
}

export function quotaText(mb) {
  const n = finiteOr(mb, 0);
  return n >= 1024 ? `${formatNumber(n / 1024)} جيجا` : `${formatNumber(n)} ميجا`;
}

// ---------------------------------------------------------------------------------------
// The generation request book: per page context and session token. A booking of the bundle
// path is { id, pending }; the package path keeps the id alone.

const books = new WeakMap();
const looseBook = { token: undefined, bundles: new Map(), packages: new Map() };

export function requestBook(ctx, token = state.token) {
  let book = ctx && typeof ctx === 'object' ? books.get(ctx) : looseBook;
  if (!book) {
    book = { token, bundles: new Map(), packages: new Map() };
    books.set(ctx, book);
  }
  if (book.token !== token) {
    book.token = token;
    book.bundles.clear();
    book.packages.clear();
  }
  return book;
}

const base36 = (count, random) => Array.from({ length: count }, () => Math.floor(random() * 36).toString(36)).join('');

export function bundleRequestId(now = Date.now(), random = Math.random) {
  return `app_${Math.floor(now).toString(36)}_${base36(10, random)}`;
}

export function packageRequestId(now = Date.now(), random = Math.random) {
  return `zl-pkg-${Math.floor(now)}-${base36(6, random)}`;
}

// The body of POST /bundles/generate (without the request id). Its JSON is the book's key.
export function bundleBody({ bundle, srvid, qty, quota, code, partner, soldPrice }) {
  const body = { bundle_id: bundle?.id, srvid: num(srvid), qty, quota_mb: quota };
  if (code) body.coupon_code = code;
  if (partner && soldPrice !== '' && soldPrice !== null && soldPrice !== undefined) {
    const sold = num(soldPrice);
    if (Number.isFinite(sold)) body.sold_price = sold;
  }
  return body;
}

// Which sheet a package opens: generation for on-demand or exempt accounts; otherwise the
// bundle sheet, once the catalogue is known.
export function batchPath({ manager = state.me, account = state.bundleAccount, summary: partnerSummary = state.partnerSummary, loaded = state.bundlesLoaded } = {}) {
  if (getBillingMode(manager, account) === 'on_demand' || isWalletExempt(manager, partnerSummary)) return 'package';
  return loaded ? 'bundle' : 'load';
}

// ---------------------------------------------------------------------------------------
// Sheets

const isStaff = () => state.me?.is_staff === true;
const venueName = () => String(state.me?.venue_name || '').trim() || 'Zellamo';
const errorText = (err, fallback) => (err && typeof err.message === 'string' && err.message ? err.message : fallback);

async function detailOpener() {
  try {
    const mod = await import('./pdf.js?v=112');
    return typeof mod.openBatchDetailSheet === 'function' ? mod.openBatchDetailSheet : null;
  } catch {
    return null;
  }
}

// Opens the batch detail sheet when this build has it; nothing otherwise.
export async function showBatch(batch, bundle, ctx, options) {
  const open = await detailOpener();
  return open ? open(batch, bundle, ctx, options) : null;
}

function setBalance(value) {
  const n = num(value);
  if (!Number.isFinite(n)) return;
  state.bundleBalance = n;
  if (state.stats && typeof state.stats === 'object') state.stats.balance = n;
}

function plainSheet(trigger, body) {
  return openSheet({ title: SHEET_TITLE, icon: 'bolt', body, trigger });
}

export function openBundleSheet(bundle, ctx, { srvid, trigger } = {}) {
  if (isStaff()) return null;
  const requested = srvid === null || srvid === undefined || srvid === '' ? null : String(srvid);
  let choices = Array.isArray(state.bundles) && state.bundles.length ? state.bundles.filter(isRecord) : isRecord(bundle) ? [bundle] : [];
  if (requested !== null) choices = choices.filter((b) => servicesFor(b).some((p) => String(p?.srvid) === requested));
  if (!choices.length) {
    return plainSheet(trigger, empty(NO_BATCHES, requested !== null ? 'الباقة دي مش مرتبطة بدفعة ممكن تجهّز منها.' : '', { icon: 'info' }));
  }

  const same = (a, b) => a && b && (a === b || String(a.id) === String(b.id));
  let current = choices.find((b) => same(b, bundle)) || choices.find((b) => servicesFor(b).length) || choices[0];
  const book = requestBook(ctx);
  const partner = isPartner();
  const exempt = isWalletExempt();
  let applied = null;
  let couponSeq = 0;
  let couponRun = null;
  let soldTyped = false;
  let targetSearch = '';

  const miniFor = (b) => {
    const rules = quantityRules(b);
    const target = defaultTarget(b, requested);
    const parts = durationParts(b.duration_val, b.duration_unit);
    return miniTicket(parts.value, parts.unit, formatMoney(quoteBatch(b, rules.initial, b.quota_mb, target?.srvid).total));
  };
  const picker = choices.length > 8
    ? formGroup('أنهي دفعة؟', raw(selectCell({ label: 'الدفعة', name: 'batch_bundle', value: String(current.id), options: choices.map((b) => ({ value: String(b.id), label: String(b.name ?? '') })), wide: true })))
    : radioCards({
      label: 'أنهي دفعة؟',
      name: 'batch_bundle',
      value: String(current.id),
      cols: 3,
      options: choices.map((b) => ({
        value: String(b.id),
        label: String(b.name ?? ''),
        detail: `أقل دفعة ${formatNumber(quantityRules(b).min)} كارت`,
        end: raw(miniFor(b)),
      })),
    });

  function targetOptions(list, chosen) {
    const needle = normalizePackageSearch(targetSearch).trim();
    return list
      .filter((p) => !needle || String(p.srvid) === String(chosen) || normalizePackageSearch(packageName(p)).includes(needle))
      .map((p) => {
        const down = num(p.down_mbps) > 0 ? num(p.down_mbps) : 1;
        const price = num(p.price);
        return { value: String(p.srvid), label: `${packageName(p) || 'باقة'} · ${formatNumber(down)} ميجا${price > 0 ? ` · ${formatMoney(price)}` : ''}` };
      });
  }

  function bundleFields(b, keep) {
    const targets = servicesFor(b);
    const rules = quantityRules(b);
    const eligible = keep !== null && keep !== undefined && targets.some((p) => String(p.srvid) === String(keep));
    const target = eligible ? targets.find((p) => String(p.srvid) === String(keep)) : defaultTarget(b, requested);
    let out = '';
    if (targets.length) {
      targetSearch = '';
      const search = targets.length > 4 ? searchInput('pkg_search', 'دوّر باسم الشبكة', '') : '';
      out += formGroup('الشبكة أو الكافيه', raw(search), raw(selectCell({ label: 'الشبكة', name: 'srvid', value: String(target?.srvid ?? ''), options: targetOptions(targets, target?.srvid), wide: true })));
    } else {
      out += banner('مفيش شبكة متاحة للدفعة دي.', { tone: 'warn', icon: 'warn' });
    }
    out += formSection('كام كارت؟', `من ${formatNumber(rules.min)} لحد 5,000 كارت`, raw(amountCell({
      label: 'عدد الكروت', name: 'qty', value: rules.initial, presets: rules.quick, unit: 'كارت', required: `اكتب عدد من ${formatNumber(rules.min)} لحد 5,000`,
    })));
    const fixedQuota = b.quota_editable === false;
    const qMin = finiteOr(b.quota_min_mb, 0);
    const qMax = finiteOr(b.quota_max_mb, 0);
    out += inputCell({
      label: fixedQuota ? 'كمية النت ثابتة' : 'حد كمية النت', name: 'quota_mb', value: finiteOr(b.quota_mb, 0), suffix: 'ميجا', disabled: fixedQuota,
      inputmode: 'numeric', dir: 'ltr', autocomplete: 'off', min: fixedQuota ? undefined : qMin || undefined, max: !fixedQuota && qMax > 0 ? qMax : undefined, wide: true,
    });
    return out;
  }

  const partnerFields = partner
    ? formGroup('حساب الشراكة', raw(inputCell({ label: 'سعر البيع الفعلي للعميل', name: 'sold_price', suffix: 'جنيه', inputmode: 'decimal', dir: 'ltr', autocomplete: 'off', optional: true, wide: true })))
    : '';
  const couponFields = `<div class="n-cell n-wide n-bt-coupon">${inputCell({ label: 'كود خصم', name: 'coupon_code', maxlength: 32, dir: 'ltr', autocomplete: 'off', optional: true })}`
    + `${button('طبّق الخصم', { variant: 'out', attrs: { 'data-zl-coupon': '' } })}<p class="n-hint" data-zl-coupon-status role="status" aria-live="polite"></p></div>`;

  const fields = picker + `<div class="n-stack" data-zl-bundle-fields>${bundleFields(current, null)}</div>` + partnerFields + couponFields;

  let form = null;

  // The live quote from the form, as the service will compute it.
  function compute() {
    const b = current;
    const el = (name) => form?.elements.namedItem(name);
    const qtyText = String(el('qty')?.value ?? '').trim();
    const qtyNum = qtyText ? num(qtyText) : 0;
    const qty = Number.isFinite(qtyNum) ? qtyNum : NaN;
    const fixedQuota = b.quota_editable === false;
    const quotaText$ = String(el('quota_mb')?.value ?? '').trim();
    const quota = fixedQuota ? finiteOr(b.quota_mb, 0) : quotaText$ ? num(quotaText$) : 0;
    const targetId = el('srvid')?.value ?? '';
    const pkg = servicesFor(b).find((p) => String(p.srvid) === String(targetId)) || null;
    const code = couponCode(el('coupon_code')?.value);
    const key = JSON.stringify([b.id, qty, quota, pkg ? num(pkg.srvid) : null, code]);
    const quote = quoteBatch(b, Number.isFinite(qty) ? qty : 0, Number.isFinite(quota) ? quota : 0, pkg?.srvid);
    const couponApplied = !!applied && applied.key === key;
    const payable = couponApplied ? cents(Math.max(0, quote.total - applied.discount)) : quote.total;
    const balance = finiteOr(state.bundleBalance, 0);
    const credit = finiteOr(state.bundleAccount?.credit_limit, 0);
    const after = cents(balance - payable);
    const low = !exempt && after + credit < 0;
    // The selling price follows the payable amount until the partner types one; only a typed
    // one is sent.
    const soldPrice = partner && soldTyped ? String(el('sold_price')?.value ?? '').trim() : '';
    // A code goes with the request only once it is applied to these very figures: a typed code
    // the service would honour silently would charge less than the sheet showed.
    const body = bundleBody({ bundle: b, srvid: pkg?.srvid, qty, quota, code: couponApplied ? code : '', partner, soldPrice });
    const bookKey = JSON.stringify(body);
    return { b, qty, quota, pkg, code, key, quote, payable, balance, credit, after, low, body, bookKey };
  }

  const preview = () => {
    if (!form) return '';
    const s = compute();
    const parts = durationParts(s.b.duration_val, s.b.duration_unit);
    const rows = [];
    const price = num(s.pkg?.price);
    if (price > 0 && Number.isFinite(s.qty)) rows.push(summary('قيمة الكروت بسعر الكاشير', formatMoney(s.qty * price)));
    if (s.quote.discPct > 0) rows.push(summary('خصم الكمية', `${formatNumber(s.quote.discPct)}%`));
    if (exempt) rows.push(summary('الحساب', partner ? 'في تصفية الشراكة' : 'حساب الإدارة'));
    else {
      rows.push(summary('رصيدك بعد الخصم', formatMoney(s.after)));
      if (s.credit !== 0) rows.push(summary('حد الآجل', formatMoney(s.credit)));
    }
    return stack([
      raw(bigTicket({ venue: packageName(s.pkg) || venueName(), value: parts.value, unit: parts.unit, description: String(s.b.name ?? ''), price: formatNumber(s.payable) })),
      raw(`<div class="n-pk-rows" data-zl-quote>${rows.join('')}</div>`),
      raw(s.low ? banner('الرصيد والآجل مش كفاية.', { tone: 'bad', icon: 'warn' }) : ''),
    ]);
  };

  const sheet = formSheet({
    title: SHEET_TITLE,
    subtitle: 'الكروت بتنزل في مخزونك على طول',
    icon: 'bolt',
    size: 'two',
    label: 'جهّز الكروت',
    pendingLabel: 'بنجهّز الكروت…',
    trigger,
    fields,
    preview,
    extraFooter: `<div data-zl-total>${summaryFooter('تكلفة التجهيز', '—')}</div>`,
    validate: () => {
      const s = compute();
      const booking = book.bundles.get(s.bookKey);
      if (booking?.pending) return 'بنراجع نفس الدفعة، استنى النتيجة';
      if (!s.pkg) return 'اختار شبكة متاحة';
      const qtyProblem = quantityError(s.qty, quantityRules(s.b));
      if (qtyProblem) return { qty: qtyProblem };
      if (s.low && !booking) return 'الرصيد والآجل مش كفاية للدفعة دي';
      return null;
    },
    submit: async (_values, self) => {
      const s = compute();
      const token = state.token;
      let booking = book.bundles.get(s.bookKey);
      if (!booking) {
        booking = { id: bundleRequestId(), pending: false };
        book.bundles.set(s.bookKey, booking);
      }
      booking.pending = true;
      const body = { ...s.body, request_id: booking.id };
      let res;
      try {
        res = await api('/bundles/generate', { method: 'POST', body });
      } catch (err) {
        if (!isUncertain(err)) {
          if (book.bundles.get(s.bookKey) === booking) book.bundles.delete(s.bookKey);
          if (self.scope.disposed) toast(errorText(err, 'التجهيز ما تمّش'), 'error');
          throw err;
        }
        booking.pending = false;
        try {
          await refreshCards(ctx);
        } catch {
          // The warning stands whether or not the refresh worked.
        }
        if (self.scope.disposed) toast(UNCERTAIN_TEXT, 'warning');
        throw new Error(UNCERTAIN_TEXT);
      }
      if (book.bundles.get(s.bookKey) === booking) book.bundles.delete(s.bookKey);
      if (state.token !== token) return;
      if (Object.hasOwn(res, 'new_balance')) setBalance(res.new_balance);
      const made = Number.isFinite(num(res.qty)) ? num(res.qty) : s.qty;
      if (res.duplicate !== true && state.stats && typeof state.stats === 'object') {
        state.stats.cards_today = finiteOr(state.stats.cards_today, 0) + made;
      }
      if (typeof ctx?.syncStats === 'function') ctx.syncStats();
      const { ok: _ok, ...reply } = res;
      const batch = { ...reply, srvid: s.pkg.srvid, bundle_id: s.b.id, bundle_name: s.b.name, srvname: packageName(s.pkg), qty: made };
      const chosen = s.b;
      self.close();
      self.closed.then(async () => {
        toast(`${formatNumber(made)} كارت جاهزين · مجموعة ${batch.series ?? ''}`, 'success');
        if (Array.isArray(state.bundleOrders)) state.bundleOrders = [batch, ...state.bundleOrders.filter((o) => o?.series !== batch.series)];
        await showBatch(batch, chosen, ctx, { trigger, generated: true });
        refreshCards(ctx).catch(() => {});
      });
    },
  });
  form = sheet.form;
  const dropFloor = () => form.elements.namedItem('qty')?.removeAttribute('data-n-min');
  dropFloor();
  const holder = form.querySelector('[data-zl-bundle-fields]');
  const totalEl = sheet.element.querySelector('[data-zl-total] .n-sumfoot b');
  const statusEl = form.querySelector('[data-zl-coupon-status]');
  const couponButton = form.querySelector('[data-zl-coupon]');
  const submitButton = sheet.element.querySelector('button[data-n-action="save"]');

  const setStatus = (text, tone = '') => {
    statusEl.textContent = text;
    statusEl.className = `n-hint${tone ? ` n-t-${tone}` : ''}`;
  };
  const redraw = () => form.dispatchEvent(new Event('input', { bubbles: true }));

  function sync() {
    const s = compute();
    if (applied && applied.key !== s.key) {
      applied = null;
      setStatus('');
    }
    const after = applied ? compute() : s;
    if (partner && !soldTyped) {
      const sold = form.elements.namedItem('sold_price');
      if (sold) sold.value = String(after.payable);
    }
    if (totalEl) totalEl.textContent = formatMoney(after.payable);
    if (submitButton && !sheet.binding.pending) {
      const booked = book.bundles.has(compute().bookKey);
      submitButton.disabled = !after.pkg || (after.low && !booked);
    }
  }

  function rebuild(keep) {
    holder.innerHTML = bundleFields(current, keep);
    dropFloor();
  }

  sheet.scope.listen(form, 'input', (e) => {
    if (e.target?.name === 'sold_price') soldTyped = String(e.target.value).trim() !== '';
    if (e.target?.name === 'pkg_search') {
      targetSearch = e.target.value;
      const select = form.elements.namedItem('srvid');
      if (select) {
        const chosen = select.value;
        const opts = targetOptions(servicesFor(current), chosen);
        select.innerHTML = opts.map((o) => `<option value="${esc(o.value)}"${o.value === chosen ? ' selected' : ''}>${esc(o.label)}</option>`).join('');
      }
    }
    sync();
  });
  sheet.scope.listen(form, 'change', (e) => {
    if (e.target?.name === 'batch_bundle') {
      const next = choices.find((b) => String(b.id) === String(e.target.value));
      if (next && next !== current) {
        const keep = requested ?? form.elements.namedItem('srvid')?.value ?? null;
        current = next;
        applied = null;
        couponSeq += 1;
        couponRun?.abort();
        couponRun = null;
        couponButton.disabled = false;
        setStatus('');
        rebuild(keep);
        redraw();
        return;
      }
    }
    sync();
  });

  async function checkCoupon() {
    const s = compute();
    if (!s.code) {
      setStatus('اكتب كود الخصم الأول', 'bad');
      return;
    }
    const seq = ++couponSeq;
    couponRun?.abort();
    const run = new AbortController();
    couponRun = run;
    couponButton.disabled = true;
    setStatus('بنراجع الكود…');
    try {
      const res = await api('/coupons/validate', { method: 'POST', body: { code: s.code, scope: 'bundles', amount: s.quote.total }, signal: run.signal });
      if (seq !== couponSeq || run.signal.aborted || sheet.scope.disposed) return;
      if (compute().key !== s.key) {
        setStatus('البيانات اتغيّرت. طبّق الخصم تاني.', 'warn');
        return;
      }
      applied = { key: s.key, discount: cents(Math.max(0, finiteOr(res.discount, 0))) };
      setStatus(`الخصم اتطبّق: ${formatMoney(applied.discount)}`, 'ok');
      redraw();
    } catch (err) {
      if (seq !== couponSeq || run.signal.aborted || sheet.scope.disposed) return;
      applied = null;
      setStatus(err?.data?.error || 'الكود مش صالح', 'bad');
      redraw();
    } finally {
      if (seq === couponSeq) {
        couponButton.disabled = false;
        couponRun = null;
      }
    }
  }

  sheet.scope.listen(couponButton, 'click', (e) => {
    e.preventDefault();
    checkCoupon();
  });
  sheet.scope.add(() => couponRun?.abort());
  sheet.scope.listen(window, 'zl:bundles-updated', () => redraw());
  redraw();
  sheet.binding.markClean();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Package generation

export function openSmartPackageGenSheet(pkg, ctx, { trigger } = {}) {
  if (!isRecord(pkg) || isStaff()) return null;
  const onDemand = getBillingMode() === 'on_demand';
  const name = packageName(pkg) || 'باقة';
  const down = num(pkg.down_mbps) > 0 ? num(pkg.down_mbps) : 10;
  const speedLine = speeds(pkg) || `${formatNumber(down)} ميجا`;
  const book = requestBook(ctx);

  const notice = onDemand ? banner('تجهيز الكروت وطباعتها PDF من غير أي رسوم.', { tone: 'ok', icon: 'check' }) : '';
  const fields = (notice ? `<div class="n-cell n-wide">${notice}</div>` : '')
    + formSection('كام كارت عايز تجهّز؟', 'الكروت بتاخد نفس سرعة ومدة الباقة تلقائياً', raw(amountCell({
      label: 'عدد الكروت', name: 'qty', value: PACKAGE_INITIAL, presets: PACKAGE_QUICK, unit: 'كارت', required: false,
    })))
    + '<div class="n-cell n-wide" data-zl-pkg-quote></div>';

  let form = null;
  const typedQty = () => form?.elements.namedItem('qty')?.value ?? '';
  const quoteBox = () => {
    const { shown } = packageQuantity(typedQty());
    const rows = [summary('السرعة الموروثة', speedLine), summary('عدد الكروت', `${formatNumber(shown)} كارت`)];
    rows.push(onDemand
      ? summary('تكلفة المنصة', `${formatMoney(0)} · مشمولة`)
      : summary('سعر الكارت بالجملة', `${formatMoney(0)} / كارت`));
    return `<div class="n-pk-rows">${rows.join('')}</div>`;
  };
  const preview = () => {
    const { shown } = packageQuantity(typedQty());
    const parts = packageParts(pkg);
    return bigTicket({ venue: venueName(), value: parts.value, unit: parts.unit, price: formatNumber(pkg.price), description: `${name} · ${speedLine} · ${formatNumber(shown)} كارت` });
  };

  const sheet = formSheet({
    title: `تجهيز كروت «${name}»`,
    subtitle: `${speedLine} · سعر البيع ${formatMoney(pkg.price)}`,
    icon: 'bolt',
    size: 'two',
    label: onDemand ? 'ولّد الكروت الآن' : 'تأكيد التجهيز والطباعة',
    pendingLabel: 'بنجهّز الكروت…',
    trigger,
    fields,
    preview,
    extraFooter: summaryFooter('التكلفة الآن', formatMoney(0)),
    validate: () => (packageQuantity(typedQty()).valid ? null : { qty: 'العدد لازم يكون بين 1 و 5,000 كارت' }),
    submit: async (_values, self) => {
      const { qty } = packageQuantity(typedQty());
      const key = `pkg:${pkg.srvid}:${qty}`;
      let id = book.packages.get(key);
      if (!id) {
        id = packageRequestId();
        book.packages.set(key, id);
      }
      const token = state.token;
      let res;
      try {
        res = await api(`/packages/${encodeURIComponent(pkg.srvid)}/generate`, { method: 'POST', body: { qty, request_id: id } });
      } catch (err) {
        // The booking stays: a retry sends the same id, whatever happened to this one.
        if (isUncertain(err)) {
          try {
            await refreshCards(ctx);
          } catch {
            // The warning stands whether or not the refresh worked.
          }
          throw new Error(UNCERTAIN_TEXT);
        }
        throw err;
      }
      book.packages.delete(key);
      if (state.token !== token) return;
      if (Object.hasOwn(res, 'balance')) setBalance(res.balance);
      const series = res.series ?? '';
      const made = Number.isFinite(num(res.qty)) ? num(res.qty) : qty;
      self.close();
      self.closed.then(async () => {
        toast(res.duplicate === true ? `الدفعة جاهزة (${series})` : `تم توليد ${formatNumber(made)} كارت (${series}) ✓`, 'success');
        try {
          await refreshCards(ctx);
        } catch {
          // The local record below is enough to show the batch.
        }
        const found = (Array.isArray(state.bundleOrders) ? state.bundleOrders : []).find((o) => o && String(o.series) === String(series));
        const batch = found || {
          series, bundle_id: 0, bundle_name: `كروت ${name}`, srvid: pkg.srvid, srvname: name, qty: made,
          total_price: finiteOr(res.total_price, 0), discount_pct: finiteOr(res.discount_pct, 0), printable_pdf: made, used_count: 0,
          template_id: '', template_required: false,
        };
        await showBatch(batch, null, ctx, { trigger, generated: true });
      });
    },
  });
  form = sheet.form;
  // The quantity rule of the sheet gives the message, negative numbers included.
  form.elements.namedItem('qty')?.removeAttribute('data-n-min');
  const box = form.querySelector('[data-zl-pkg-quote]');
  const draw = () => {
    box.innerHTML = quoteBox();
  };
  sheet.scope.listen(form, 'input', draw);
  draw();
  sheet.binding.markClean();
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Choosing the path from a package

export function openBatchFromPackage(pkg, ctx, { trigger } = {}) {
  if (!isRecord(pkg) || isStaff()) return null;
  const path = batchPath();
  if (path === 'package') return openSmartPackageGenSheet(pkg, ctx, { trigger });
  if (path === 'bundle') return openBundleSheet(null, ctx, { srvid: pkg.srvid, trigger });

  const sheet = plainSheet(trigger, loading({ label: 'بنحمّل باقات التوليد السريع…' }));
  const body = sheet.element.querySelector('.n-bd');
  const run = async () => {
    body.innerHTML = loading({ label: 'بنحمّل باقات التوليد السريع…' });
    const controller = new AbortController();
    const stop = sheet.scope.add(() => controller.abort());
    let failure = '';
    try {
      const result = await loadBundleData(isPartner(), { signal: controller.signal });
      failure = result?.catalog || (state.bundlesLoaded ? '' : 'تعذر تحميل الباقات');
    } catch (err) {
      failure = errorText(err, 'تعذر تحميل الباقات');
    }
    stop();
    if (sheet.scope.disposed) return;
    if (failure) {
      body.innerHTML = errorState(failure, { retry: 'batch-load-retry' });
      return;
    }
    sheet.close({ force: true });
    await sheet.closed;
    openBundleSheet(null, ctx, { srvid: pkg.srvid, trigger });
  };
  sheet.scope.listen(body, 'click', (e) => {
    if (e.target instanceof Element && e.target.closest('[data-n-action="batch-load-retry"]')) run();
  });
  run();
  return sheet;
}
