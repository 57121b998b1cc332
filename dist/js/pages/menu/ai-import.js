// Importing a paper menu from a photo: pick → analysing → review → commit. The service reads
// the photo; the review edits its answer before anything is added. These writes take no
// write lock, and the committed catalog lands only on a page that still shows its network.
import { api } from '../../api.js?v=112';
import { escapeHTML as esc, patch } from '../../ui2/helpers.js?v=112';
import { raw, button, banner, loading, tag } from '../../ui2/components.js?v=112';
import { imageUpload, bindForm } from '../../ui2/forms.js?v=112';
import { openSheet, toast } from '../../ui2/sheets.js?v=112';
import { idPart } from '../place/shared.js?v=112';
import { sheetActions } from '../venue_tools.js?v=112';
import { aiReview, commitCategories, reviewCount, toggleAll, priceOf } from './data.js?v=112';

function readDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('تعذر تحليل الصورة')));
    reader.onerror = () => reject(new Error('تعذر تحليل الصورة'));
    reader.readAsDataURL(file);
  });
}

export function openAiMenuImportSheet(frame, { trigger } = {}) {
  const network = frame.network;
  const before = new Set((frame.categories || []).map((c) => String(c.id)));
  const st = { step: 'pick', error: '', review: null, busy: false, commitError: '' };

  const pick = `<form class="n-stack" data-zl-ai-pick novalidate>${imageUpload({ label: 'اختر صورة المنيو أو اسحبها هنا', hint: 'JPG أو PNG أو WebP', name: 'menu_photo', accept: 'image/*', maxBytes: 0 })}<p class="n-mn-ai-lead"><b>صوّر المنيو الورقي أو ارفع صورته</b><span>هنرتبلك الأقسام والأسعار وتقدر تعدل أي صنف قبل الحفظ.</span></p></form>`;
  const sheet = openSheet({
    title: 'استيراد منيو من صورة (AI)',
    subtitle: 'يدعم المنيو العربي والإنجليزي ويستخرج الأقسام والأصناف تلقائياً',
    size: 'large',
    trigger,
    body: raw(`<div data-zl-ai-top></div>${pick}<div data-zl-ai-body></div>`),
    footer: raw('<div class="n-mn-ai-foot" data-zl-ai-foot></div>'),
  });
  frame.hold(sheet);
  const el = sheet.element;
  const form = el.querySelector('[data-zl-ai-pick]');
  bindForm(form, { scope: sheet.scope });

  function reviewMarkup() {
    const r = st.review;
    const count = reviewCount(r);
    const title = `تم استخراج ${count} صنف${r.provider ? ` عبر ${r.provider}` : ''} — راجع وعدّل قبل الحفظ`;
    const cats = r.categories.map((c, ci) => `<section class="n-mn-ai-cat"><label class="n-mn-ai-catname"><span class="n-sr">اسم القسم</span><input class="n-in" data-zl-ai="cat" data-ci="${ci}" value="${esc(c.name)}" maxlength="64"></label>${c.items.map((it, ii) => `<div class="n-mn-ai-item${it.keep ? '' : ' n-off'}">
<label class="n-mn-ai-keep"><input type="checkbox" data-zl-ai="keep" data-ci="${ci}" data-ii="${ii}"${it.keep ? ' checked' : ''}><span>حفظ الصنف</span></label>
<label><span>الصنف</span><input class="n-in" data-zl-ai="name" data-ci="${ci}" data-ii="${ii}" value="${esc(it.name)}" maxlength="80"></label>
<label><span>السعر</span><input class="n-in" inputmode="decimal" dir="ltr" data-zl-ai="price" data-ci="${ci}" data-ii="${ii}" value="${esc(String(it.price))}"></label>
<label class="n-mn-ai-descr"><span>وصف مختصر</span><input class="n-in" data-zl-ai="descr" data-ci="${ci}" data-ii="${ii}" value="${esc(it.descr)}" maxlength="200"></label></div>`).join('')}</section>`).join('');
    return `${banner(title, { tone: 'ok', icon: 'spark' })}<div class="n-actions n-mn-ai-tools">${button('تحديد / إلغاء الكل', { variant: 'out', size: 'sm', attrs: { 'data-n-action': 'ai-all' } })}${button('صورة تانية', { variant: 'out', size: 'sm', icon: 'img', attrs: { 'data-n-action': 'ai-again' } })}${tag(`${r.categories.length} قسم`, 'info')}</div>${st.commitError ? banner(st.commitError, { tone: 'bad', icon: 'warn' }) : ''}${cats}`;
  }

  function draw() {
    if (sheet.scope.disposed) return;
    form.hidden = st.step !== 'pick';
    let top = '';
    let body = '';
    let foot = '';
    if (st.step === 'pick') top = st.error ? banner(st.error, { tone: 'bad', icon: 'warn' }) : '';
    else if (st.step === 'analysing') {
      top = banner('جاري تحليل صورة المنيو بالذكاء الاصطناعي…', { tone: 'info', icon: 'spark' });
      body = loading({ label: 'قد يستغرق ذلك عدة ثوانٍ حسب عدد الأصناف' });
    } else {
      body = reviewMarkup();
      foot = button(st.busy ? 'بنحفظ…' : 'حفظ وإضافة الأصناف للمنيو ✓', { variant: 'pri', wide: true, size: 'lg', disabled: st.busy, attrs: { 'data-n-action': 'ai-commit' } });
    }
    patch(el.querySelector('[data-zl-ai-top]'), top);
    patch(el.querySelector('[data-zl-ai-body]'), body);
    patch(el.querySelector('[data-zl-ai-foot]'), foot);
  }

  async function analyse(file) {
    st.step = 'analysing';
    st.error = '';
    draw();
    try {
      const dataUrl = await readDataUrl(file);
      const answer = await api(`/hotspot-studio/menu/${idPart(network.id)}/ai-import`, {
        method: 'POST', body: { image_base64: dataUrl, mime_type: file.type || 'image/jpeg' },
      });
      if (sheet.scope.disposed) return;
      st.review = aiReview(answer);
      st.commitError = '';
      st.step = 'review';
    } catch (err) {
      if (sheet.scope.disposed) return;
      st.step = 'pick';
      st.error = err?.message || 'تعذر تحليل الصورة';
    }
    form.reset();
    draw();
  }

  sheet.scope.listen(form, 'change', (event) => {
    const input = event.target;
    if (input?.type !== 'file' || st.step !== 'pick') return;
    const file = input.files && input.files[0];
    if (file) analyse(file);
  });

  // Review edits change the review in place; nothing is redrawn while typing.
  const edit = (event) => {
    const t = event.target;
    const field = t?.getAttribute?.('data-zl-ai');
    if (!field || !st.review) return;
    const cat = st.review.categories[Number(t.getAttribute('data-ci'))];
    if (!cat) return;
    if (field === 'cat') {
      cat.name = t.value;
      return;
    }
    const it = cat.items[Number(t.getAttribute('data-ii'))];
    if (!it) return;
    if (field === 'keep') {
      it.keep = t.checked;
      t.closest('.n-mn-ai-item')?.classList.toggle('n-off', !t.checked);
    } else if (field === 'price') it.price = priceOf(t.value);
    else it[field] = t.value;
  };
  sheet.scope.listen(el, 'input', edit);
  sheet.scope.listen(el, 'change', edit);

  sheetActions(sheet, async (action) => {
    if (action === 'ai-all' && st.review && !st.busy) {
      st.review = toggleAll(st.review);
      draw();
    } else if (action === 'ai-again' && !st.busy) {
      st.step = 'pick';
      st.review = null;
      st.error = '';
      draw();
    } else if (action === 'ai-commit' && st.review && !st.busy) {
      const categories = commitCategories(st.review);
      if (!categories.length) {
        toast('اختار صنف واحد على الأقل للحفظ', 'warning');
        return;
      }
      st.busy = true;
      st.commitError = '';
      draw();
      try {
        const answer = await api(`/hotspot-studio/menu/${idPart(network.id)}/ai-import-commit`, { method: 'POST', body: { categories } });
        const items = Number.isFinite(Number(answer.items_added)) ? Number(answer.items_added) : 0;
        const cats = Number.isFinite(Number(answer.categories_added)) ? Number(answer.categories_added) : 0;
        toast(`تمت إضافة ${items} صنف في ${cats} قسم جديد ✓`, 'success');
        sheet.close({ force: true });
        frame.applyCatalog(network, answer, (res, list) => (list.find((c) => !before.has(String(c.id))) || list[list.length - 1])?.id ?? null);
      } catch (err) {
        st.commitError = err?.message || 'تعذر حفظ الأصناف';
      } finally {
        st.busy = false;
        draw();
      }
    }
  });

  draw();
  return sheet;
}
