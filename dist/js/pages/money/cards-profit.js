// Card profit: the selling price of a card package. The sheet is opened from the profit
// statement, the dashboard and the packages page, which hand it package records of two shapes:
// the package of GET /me (`srvid`, `name`, `price`) and the statement's package (`srvid`,
// `srvname`, `unit_price`).
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { formatMoney, numberValue } from '../../ui2/helpers.js?v=112';
import { summary } from '../../ui2/components.js?v=112';
import { inputCell } from '../../ui2/forms.js?v=112';
import { toast } from '../../ui2/sheets.js?v=112';
import { formSheet } from '../manage.js?v=112';
import { idPart } from '../place/shared.js?v=112';
import { checkedWrite, loadPackages } from '../cards/data.js?v=112';

export const MAX_SELL_PRICE = 100000;
const PRICE_MESSAGE = 'اكتب سعر بيع صالح (0 أو أكبر)';

const text = (value) => (value === null || value === undefined || typeof value === 'object' ? '' : String(value));
const finite = (value) => {
  const n = numberValue(value);
  return Number.isFinite(n) ? n : NaN;
};

// One record from either shape: the first id, name and price the record carries.
export function priceRecord(pkg) {
  const p = pkg && typeof pkg === 'object' ? pkg : {};
  const srvid = p.srvid ?? p.id ?? '';
  const name = (text(p.name).trim() || text(p.srvname).trim());
  const own = finite(p.price);
  const statement = p.unpriced === true ? 0 : finite(p.unit_price);
  const price = Number.isFinite(own) ? own : Number.isFinite(statement) ? statement : 0;
  return { srvid, name, price };
}

// The typed price when it is a number from 0 to 100000, else NaN.
export function sellPrice(value) {
  const n = numberValue(value);
  return Number.isFinite(n) && n >= 0 && n <= MAX_SELL_PRICE ? n : NaN;
}

export function openEditPackagePriceSheet({ pkg, trigger, onSaved } = {}) {
  const rec = priceRecord(pkg);
  const estimate = (value) => {
    const n = sellPrice(value);
    return formatMoney(Number.isFinite(n) ? n * 100 : 0);
  };
  const fields = inputCell({
    label: 'سعر بيع الكارت للعميل',
    name: 'price',
    value: rec.price > 0 ? String(rec.price) : '',
    placeholder: 'مثال: 10 أو 15',
    inputmode: 'decimal',
    dir: 'ltr',
    suffix: 'ج',
    autocomplete: 'off',
    wide: true,
  })
    + inputCell({ label: 'اسم الباقة (اختياري)', name: 'name', value: rec.name, placeholder: 'اسم واضح للفئة', maxlength: 60, autocomplete: 'off', wide: true })
    + `<div class="n-cell n-wide" data-zl-estimate aria-live="polite">${summary('تقدير عائد 100 كارت مفعّل', estimate(rec.price > 0 ? rec.price : ''))}</div>`;

  const sheet = formSheet({
    title: 'تحديد سعر البيع للعميل',
    subtitle: `${rec.name || 'باقة كروت'} · كل كارت يتباع أو يتفعّل من دفعات الـ PDF هيتحسب بالسعر ده`,
    icon: 'money',
    size: 'small',
    label: 'حفظ سعر البيع',
    pendingLabel: 'بنحفظ…',
    trigger,
    fields,
    validate: (values) => (Number.isFinite(sellPrice(values.price)) ? null : { price: PRICE_MESSAGE }),
    submit: async (values, self) => {
      const price = Math.round(sellPrice(values.price) * 100) / 100;
      const name = text(values.name).trim();
      const body = name ? { price, name } : { price };
      await checkedWrite(
        () => api(`/packages/${idPart(rec.srvid)}/price`, { method: 'PUT', body }),
        () => loadPackages(globalThis._zlAppCtx),
      );
      for (const p of Array.isArray(state.packages) ? state.packages : []) {
        if (p && String(p.srvid) === String(rec.srvid)) {
          p.price = price;
          if (name) p.name = name;
        }
      }
      self.close();
      toast(`تم تحديث سعر البيع إلى ${formatMoney(price)} ✓`, 'success');
      if (typeof onSaved === 'function') onSaved({ srvid: rec.srvid, price, name });
    },
  });

  const out = sheet.form.querySelector('[data-zl-estimate] b');
  sheet.scope.listen(sheet.form, 'input', (e) => {
    if (e.target?.name === 'price' && out) out.textContent = estimate(e.target.value);
  });
  return sheet;
}
