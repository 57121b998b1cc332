// The catalog's sheets: category, item (photo, options, live preview), the option sheet,
// the sort sheet and the customer's preview. Every write goes through the page frame's
// write lock (`frame.catalogWrite`), and every sheet is tied to the page.
import { api } from '../../api.js?v=112';
import { escapeHTML as esc, formatMoney, numberValue, patch } from '../../ui2/helpers.js?v=112';
import { raw, button, empty, menuItem, menuItems, phonePreview, row, tag, banner } from '../../ui2/components.js?v=112';
import { inputCell, textareaCell, selectCell, checkboxCell, switchCell, imageUpload, formGroup } from '../../ui2/forms.js?v=112';
import { openSheet, confirmDialog, toast } from '../../ui2/sheets.js?v=112';
import { formSheet } from '../manage.js?v=112';
import { idPart, findId, equalsId } from '../place/shared.js?v=112';
import { actionLink, sheetActions, closeButton } from '../venue_tools.js?v=112';
import { listMove, validateAmount, mediaUrl, menuLinks, openMenuUrl, itemsOf, optionList, photoProblem, PHOTO_REFUSED } from './data.js?v=112';

const menuPath = (network, tail) => `/hotspot-studio/menu/${idPart(network.id)}${tail}`;
const trimmed = (v) => (v === null || v === undefined ? '' : String(v)).trim();
const priceText = (price) => (price === null || price === undefined || price === '' ? 'بدون سعر' : formatMoney(price));
const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => fn()) : setTimeout(fn, 16));

// ---------------------------------------------------------------------------------------
// Category

export function openCategory(frame, cat, { trigger, thenItem = false } = {}) {
  const editing = !!cat;
  let deleting = false;
  const sheet = formSheet({
    title: editing ? cat.name || 'قسم جديد' : 'قسم جديد',
    trigger,
    fields: inputCell({ label: 'اسم القسم', name: 'name', value: editing ? cat.name ?? '' : '', maxlength: 64, autocomplete: 'off' }),
    extraFooter: editing ? button('احذف القسم', { variant: 'bad', icon: 'trash', attrs: { 'data-n-action': 'delete-category' } }) : '',
    validate: (values) => (trimmed(values.name) ? null : { name: 'اكتب اسم القسم' }),
    submit: async (values) => {
      const sent = editing ? { name: trimmed(values.name), id: cat.id } : { name: trimmed(values.name) };
      const answer = await frame.catalogWrite((network) => api(menuPath(network, '/categories'), { method: 'POST', body: sent }), {
        select: (res, categories) => (editing ? cat.id : res.id ?? categories[categories.length - 1]?.id ?? null),
      });
      sheet.close();
      const made = editing ? null : findId(frame.categories, answer?.id) || frame.categories[frame.categories.length - 1];
      if (thenItem && made && frame.alive) nextFrame(() => openItem(frame, null, { catId: made.id }));
    },
  });
  frame.hold(sheet);
  if (editing) {
    sheetActions(sheet, async (action, node) => {
      if (action !== 'delete-category' || deleting) return;
      const yes = await confirmDialog({ title: 'حذف القسم', message: `هتحذف قسم «${cat.name ?? ''}» بكل أصنافه. متأكد؟`, confirmLabel: 'احذف القسم', trigger: node });
      if (!yes) return;
      deleting = true;
      const buttons = sheet.element.querySelectorAll('.n-ft button');
      for (const b of buttons) b.disabled = true;
      try {
        await frame.catalogWrite((network) => api(menuPath(network, `/categories/${idPart(cat.id)}`), { method: 'DELETE' }), {
          select: (res, categories) => categories[categories.length - 1]?.id ?? null,
        });
        sheet.close({ force: true });
      } catch (err) {
        toast(err?.message || 'الحذف ما تمّش', 'error');
      } finally {
        deleting = false;
        for (const b of buttons) b.disabled = false;
      }
    });
  }
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Options (sizes and add-ons), kept in the item sheet until the item is saved

const OPTION_KINDS = {
  sizes: { one: 'الحجم', add: 'حجم جديد', list: 'الأحجام' },
  addons: { one: 'الإضافة', add: 'إضافة جديدة', list: 'الإضافات' },
};

function openOption(frame, kind, entry, { trigger, save }) {
  const k = OPTION_KINDS[kind];
  const sheet = formSheet({
    title: entry ? `عدّل ${k.one}` : k.add,
    label: entry ? 'احفظ' : 'ضيف',
    size: 'small',
    trigger,
    fields: inputCell({ label: 'الاسم', name: 'name', value: entry?.name ?? '', maxlength: 40, autocomplete: 'off' })
      + inputCell({ label: 'السعر', name: 'price', value: entry ? String(entry.price) : '', inputmode: 'decimal', dir: 'ltr', suffix: 'جنيه' }),
    validate: (values) => {
      const errors = {};
      if (!trimmed(values.name)) errors.name = 'اكتب الاسم';
      if (!validateAmount(values.price, 0, 99999)) errors.price = 'اكتب سعر صحيح، ولو من غير زيادة اكتب صفر';
      return Object.keys(errors).length ? errors : null;
    },
    submit: (values) => {
      save({ name: trimmed(values.name), price: Math.round(numberValue(values.price) * 100) / 100 });
      sheet.close();
    },
  });
  return frame.hold(sheet);
}

// ---------------------------------------------------------------------------------------
// Item

const PHOTO_TYPES = 'image/png,image/jpeg,image/webp';

function readDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('الصورة ما اتقريتش')));
    reader.onerror = () => reject(new Error('الصورة ما اتقريتش'));
    reader.readAsDataURL(file);
  });
}

export function openItem(frame, item, { trigger, catId } = {}) {
  const editing = !!item;
  const network = frame.network;
  const cats = frame.categories;
  const startCat = findId(cats, editing ? item.cat_id ?? catId : catId) || cats[0];
  const opts = { sizes: optionList(item?.options, 'sizes'), addons: optionList(item?.options, 'addons') };
  // The photo: the item's media, an upload in flight, or a failed upload with its file.
  const photo = { media: item?.image && typeof item.image === 'object' ? item.image : null, uploading: false, error: '', file: null };

  const noPrice = editing && (item.price === null || item.price === undefined);
  const fields = `<div data-zl-photo>${photoMarkup()}</div>`
    + imageUpload({ label: 'صورة الصنف', hint: 'PNG أو JPG أو WebP لحد 2 ميجا', name: 'photo', accept: PHOTO_TYPES, refusal: PHOTO_REFUSED })
    + formGroup('',
      raw(inputCell({ label: 'اسم الصنف', name: 'name', value: item?.name ?? '', maxlength: 80, autocomplete: 'off', wide: true })),
      raw(textareaCell({ label: 'وصف الصنف', name: 'descr', value: item?.descr ?? '', maxlength: 200, optional: true, rows: 2 })),
      raw(inputCell({ label: 'السعر', name: 'price', value: noPrice || !editing ? '' : String(item.price), inputmode: 'decimal', dir: 'ltr', suffix: 'جنيه', disabled: noPrice })),
      raw(selectCell({ label: 'القسم', name: 'cat_id', value: String(startCat?.id ?? ''), options: cats.map((c) => ({ value: String(c.id), label: c.name ?? '' })) })),
      raw(checkboxCell({ label: 'اعرض الصنف من غير سعر', name: 'no_price', checked: noPrice })),
      raw(switchCell({ label: 'متاح دلوقتي', description: 'لو قفلته العميل هيشوف إنه خلص', name: 'available', checked: !editing || item.available !== false })),
    )
    + `<input type="hidden" name="options_json" value="${esc(JSON.stringify(opts))}"><input type="hidden" name="image_id" value="${esc(photo.media?.id ?? '')}">`
    + `<div class="n-mn-opts" data-zl-options>${optionsMarkup()}</div>`;

  function photoMarkup() {
    if (photo.uploading) return banner('بنرفع الصورة', { tone: 'info', icon: 'img' });
    if (photo.error) {
      return `<div class="n-mn-photo" data-zl-photo-state="failed">${banner(photo.error, { tone: 'bad', icon: 'warn' })}<div class="n-actions">${button('جرّب تاني', { variant: 'out', size: 'sm', attrs: { 'data-n-action': 'photo-retry' } })}${button('الغي رفع الصورة', { variant: 'out', size: 'sm', attrs: { 'data-n-action': 'photo-remove' } })}</div></div>`;
    }
    const src = mediaUrl(photo.media);
    if (!photo.media) return '';
    return `<div class="n-mn-photo" data-zl-photo-state="ready">${src ? `<img class="n-mn-photo-img" src="${esc(src)}" alt="">` : '<span class="n-mn-photo-img"></span>'}${button('شيل الصورة', { variant: 'out', size: 'sm', icon: 'trash', attrs: { 'data-n-action': 'photo-remove' } })}</div>`;
  }

  function optionsMarkup() {
    return Object.entries(OPTION_KINDS).map(([kind, k]) => {
      const rows = opts[kind].map((o, i) => row(o.name, Number(o.price) > 0 ? `+ ${formatMoney(o.price)}` : 'من غير زيادة', {
        end: raw(button(`عدّل ${o.name}`, { variant: 'out', size: 'sm', icon: 'edit', attrs: { 'data-n-action': 'option-edit', 'data-n-kind': kind, 'data-n-id': i } })
          + button(`احذف ${o.name}`, { variant: 'out', size: 'sm', icon: 'trash', attrs: { 'data-n-action': 'option-delete', 'data-n-kind': kind, 'data-n-id': i } })),
      })).join('');
      return `<section class="n-mn-opt" data-zl-kind="${kind}"><h3>${esc(k.list)}</h3>${rows}${button(k.add, { variant: 'out', size: 'sm', icon: 'plus', attrs: { 'data-n-action': 'option-add', 'data-n-kind': kind } })}</section>`;
    }).join('');
  }

  const previewCard = (values) => {
    const no = values.no_price === true;
    const price = no ? 'بدون سعر' : validateAmount(values.price, 0, 99999.99) ? formatMoney(values.price) : '';
    return menuItems(raw(menuItem({
      name: trimmed(values.name) || 'اسم الصنف', description: trimmed(values.descr), price, image: mediaUrl(photo.media), kind: 'coffee',
      available: values.available !== false, tag: values.available === false ? 'خلص' : '',
    })));
  };

  const sheet = formSheet({
    title: editing ? item.name || 'صنف جديد' : 'صنف جديد',
    size: 'large',
    trigger,
    fields,
    preview: (values) => previewCard(values),
    extraFooter: editing ? button('احذف الصنف', { variant: 'bad', icon: 'trash', attrs: { 'data-n-action': 'delete-item' } }) : '',
    validate: (values) => {
      if (photo.uploading) return 'استنّى الصورة تترفع';
      if (photo.error) return photo.error;
      const errors = {};
      if (!trimmed(values.name)) errors.name = 'اكتب اسم الصنف';
      if (values.no_price !== true && !validateAmount(values.price, 0, 99999.99)) errors.price = 'اكتب سعر صحيح أو اختار العرض من غير سعر';
      return Object.keys(errors).length ? errors : null;
    },
    submit: async (values) => {
      const cat = findId(frame.categories, values.cat_id) || startCat;
      const body = {
        id: editing ? item.id : 0,
        cat_id: cat?.id ?? null,
        name: trimmed(values.name),
        price: values.no_price === true ? null : Math.round(numberValue(values.price) * 100) / 100,
        descr: trimmed(values.descr),
        image_id: photo.media?.id ?? null,
        available: values.available !== false,
        options: { sizes: opts.sizes.map((o) => ({ ...o })), addons: opts.addons.map((o) => ({ ...o })) },
      };
      await frame.catalogWrite((net) => api(menuPath(net, '/items'), { method: 'POST', body }), { select: cat?.id });
      sheet.close();
    },
  });
  frame.hold(sheet);
  const form = sheet.form;
  const saveButton = () => sheet.element.querySelector('button[data-n-action="save"]');
  const syncHidden = () => {
    form.elements.namedItem('options_json').value = JSON.stringify(opts);
    form.elements.namedItem('image_id').value = photo.media?.id ?? '';
  };
  const redrawPhoto = () => {
    patch(sheet.element.querySelector('[data-zl-photo]'), photoMarkup());
    const save = saveButton();
    if (save && !sheet.binding.pending) save.disabled = photo.uploading;
    syncHidden();
    form.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const redrawOptions = () => {
    patch(sheet.element.querySelector('[data-zl-options]'), optionsMarkup());
    syncHidden();
    form.dispatchEvent(new Event('input', { bubbles: true }));
  };

  async function upload(file) {
    photo.uploading = true;
    photo.error = '';
    photo.file = file;
    redrawPhoto();
    try {
      const dataUrl = await readDataUrl(file);
      const res = await frame.upload(network, dataUrl, 'item');
      if (!res?.media || typeof res.media !== 'object') throw new Error('الصورة ما اترفعتش');
      photo.media = res.media;
      photo.file = null;
      if (!sheet.scope.disposed) toast('الصورة اترفعت', 'success');
    } catch (err) {
      photo.error = err?.message || 'الصورة ما اترفعتش';
    } finally {
      photo.uploading = false;
      if (!sheet.scope.disposed) redrawPhoto();
    }
  }

  sheet.scope.listen(form, 'change', (event) => {
    const t = event.target;
    if (t?.name === 'no_price') {
      const price = form.elements.namedItem('price');
      price.disabled = t.checked;
      form.dispatchEvent(new Event('input', { bubbles: true }));
    }
    if (t?.type === 'file') {
      const file = t.files && t.files[0];
      if (!file || photoProblem(file)) return;
      upload(file);
    }
  });

  sheetActions(sheet, async (action, node) => {
    const kind = node.getAttribute('data-n-kind');
    const index = Number(node.getAttribute('data-n-id'));
    switch (action) {
      case 'photo-remove':
        if (photo.uploading) return;
        photo.media = null;
        photo.error = '';
        photo.file = null;
        form.elements.namedItem('photo').value = '';
        form.elements.namedItem('photo').dispatchEvent(new Event('change', { bubbles: true }));
        redrawPhoto();
        return;
      case 'photo-retry':
        if (photo.file && !photo.uploading) upload(photo.file);
        return;
      case 'option-add':
        openOption(frame, kind, null, { trigger: node, save: (o) => { opts[kind].push(o); redrawOptions(); } });
        return;
      case 'option-edit':
        if (opts[kind]?.[index]) openOption(frame, kind, opts[kind][index], { trigger: node, save: (o) => { opts[kind][index] = o; redrawOptions(); } });
        return;
      case 'option-delete':
        if (opts[kind]?.[index]) {
          opts[kind].splice(index, 1);
          redrawOptions();
        }
        return;
      case 'delete-item': {
        const yes = await confirmDialog({ title: 'حذف الصنف', message: `متأكد إنك عايز تحذف «${item.name ?? ''}»؟`, confirmLabel: 'احذف الصنف', trigger: node });
        if (!yes) return;
        node.disabled = true;
        try {
          await frame.catalogWrite((net) => api(menuPath(net, `/items/${idPart(item.id)}`), { method: 'DELETE' }), { select: item.cat_id });
          sheet.close({ force: true });
        } catch (err) {
          toast(err?.message || 'الحذف ما تمّش', 'error');
        } finally {
          node.disabled = false;
        }
        return;
      }
      default:
    }
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// Sort

// `cat` null sorts the categories, else the category's items.
export function openSort(frame, cat, { trigger } = {}) {
  const isItems = !!cat;
  let busy = false;
  const current = () => (isItems ? itemsOf(findId(frame.categories, cat.id)) : frame.categories);
  let list = current();
  const body = () => `<ol class="n-mn-sort" data-zl-sort>${list.map((entry, i) => `<li class="n-mn-sort-r"><span class="n-mn-sort-n">${i + 1}</span><b>${esc(entry.name ?? '')}</b><span class="n-actions">${
    button('لفوق', { variant: 'out', size: 'sm', icon: 'up', disabled: busy || i === 0, attrs: { 'data-n-action': 'move', 'data-n-id': i, 'data-n-to': i - 1 } })
  }${button('لتحت', { variant: 'out', size: 'sm', icon: 'dn', disabled: busy || i === list.length - 1, attrs: { 'data-n-action': 'move', 'data-n-id': i, 'data-n-to': i + 1 } })}</span></li>`).join('')}</ol>`;
  const sheet = openSheet({
    title: isItems ? 'رتّب الأصناف' : 'رتّب الأقسام',
    subtitle: 'الأول هو اللي العميل بيشوفه فوق',
    trigger,
    body: raw(`<div data-zl-sort-host>${body()}</div>`),
    footer: raw(closeButton()),
  });
  frame.hold(sheet);
  const draw = () => patch(sheet.element.querySelector('[data-zl-sort-host]'), body());
  sheetActions(sheet, async (action, node) => {
    if (action !== 'move' || busy) return;
    const from = Number(node.getAttribute('data-n-id'));
    const to = Number(node.getAttribute('data-n-to'));
    const next = listMove(list, from, to);
    if (next === list) return;
    const before = list;
    busy = true;
    list = next;
    draw();
    const sent = isItems ? { type: 'items', cat_id: cat.id, ids: next.map((x) => x.id) } : { type: 'cats', ids: next.map((x) => x.id) };
    try {
      await frame.catalogWrite((net) => api(menuPath(net, '/reorder'), { method: 'POST', body: sent }), { select: isItems ? cat.id : undefined, message: '' });
      list = current();
    } catch (err) {
      list = before;
      toast('الترتيب ما اتحفظش', 'error');
    } finally {
      busy = false;
      if (!sheet.scope.disposed) draw();
    }
  });
  return sheet;
}

// ---------------------------------------------------------------------------------------
// The customer's view

export function openMenuPreview(data, { trigger } = {}) {
  const brand = data?.brand || {};
  const cats = (data?.categories || []).filter((c) => itemsOf(c).length);
  const links = menuLinks(brand, data?.portal_url, data?.network);
  const href = openMenuUrl(links, brand);
  const inner = cats.length
    ? cats.map((c) => `<section class="n-mn-pv-cat"><h3>${esc(c.name ?? '')}</h3>${menuItems(raw(itemsOf(c).map((i) => menuItem({
      name: i.name ?? '', description: i.descr ?? '', price: priceText(i.price), image: mediaUrl(i.image), kind: 'coffee', available: i.available !== false, tag: i.available === false ? 'خلص' : '',
    })).join('')))}</section>`).join('')
    : empty('مفيش أصناف في المنيو', '', { icon: 'menu' });
  const phone = phonePreview(raw(`<div class="n-mn-pv"><h2>${esc(brand.display_name ?? '')}</h2>${inner}</div>`), { variant: 'portal', accent: brand.btn_color, background: brand.bg_color });
  return openSheet({
    title: 'المنيو زي ما العميل بيشوفه',
    size: 'large',
    trigger,
    body: raw(phone),
    footer: raw(actionLink('افتح المنيو', href, 'globe') + closeButton()),
  });
}
