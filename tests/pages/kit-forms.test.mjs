// The form binder in Chromium: Arabic messages, first error focused, pending state, double
// submit, thrown errors, dirty tracking, cell behaviours, uploads and form sheets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { kitSession } from '../support/kit-harness.mjs';

let kit;
before(async () => {
  kit = await kitSession();
});
after(async () => {
  await kit?.close();
});

// Draws a form of the given cells (builder calls evaluated in the page) and binds it.
async function mount(page, cellsSource, bindSource = '{}') {
  await page.evaluate(
    ([cells, bind]) => {
      const F = window.kit.forms;
      const C = window.kit.components;
      const host = document.getElementById('host');
      const markup = new Function('F', 'C', `return [${cells}].join('')`)(F, C);
      host.innerHTML = `<form id="f" class="n-stack">${markup}<button type="submit" class="n-btn n-btn-pri" id="go"><span>احفظ</span></button></form>`;
      window.calls = [];
      const options = new Function('calls', `return (${bind})`)(window.calls);
      window.binding = F.bindForm(document.getElementById('f'), options);
    },
    [cellsSource, bindSource],
  );
}

const errors = (page) =>
  page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#f .n-err')].map((p) => {
    const cell = p.closest('.n-cell');
    const field = cell.querySelector('[name]');
    return [field.name, p.textContent];
  })));

test('an empty required field gets "املا الخانة دي" under it, is focused, and nothing is submitted', async () => {
  const page = await kit.open();
  await mount(page, `F.inputCell({ label: 'الاسم', name: 'name', required: true }), F.inputCell({ label: 'الموبايل', name: 'phone', type: 'tel', required: true })`, `{ onSubmit: (v) => calls.push(v) }`);
  await page.fill('[name="phone"]', '010');
  await page.click('#go');
  assert.deepEqual(await errors(page), { name: 'املا الخانة دي' });
  const a11y = await page.evaluate(() => {
    const input = document.querySelector('[name="name"]');
    const err = document.getElementById(input.getAttribute('aria-describedby').split(' ').pop());
    return { focused: document.activeElement === input, invalid: input.getAttribute('aria-invalid'), described: err && err.textContent, role: err && err.getAttribute('role'), cell: input.closest('.n-cell').classList.contains('n-invalid') };
  });
  assert.deepEqual(a11y, { focused: true, invalid: 'true', described: 'املا الخانة دي', role: 'alert', cell: true });
  assert.equal(await page.evaluate(() => window.calls.length), 0);
  // Typing clears that field's message; the form then submits.
  await page.fill('[name="name"]', 'منى');
  assert.deepEqual(await errors(page), {});
  assert.equal(await page.getAttribute('[name="name"]', 'aria-invalid'), null);
  await page.click('#go');
  await page.waitForFunction(() => window.calls.length === 1);
  assert.deepEqual(await page.evaluate(() => window.calls[0]), { name: 'منى', phone: '010' });
  assert.deepEqual(page.errors, []);
});

test('each broken constraint has its own Arabic message; the first broken field is focused', async () => {
  const page = await kit.open();
  await mount(
    page,
    `F.inputCell({ label: 'إيميل', name: 'email', type: 'email', value: 'mona@' }),
     F.inputCell({ label: 'من', name: 'low', type: 'number', min: 5, value: '2' }),
     F.inputCell({ label: 'لحد', name: 'high', type: 'number', max: 10, value: '12' }),
     F.inputCell({ label: 'خطوة', name: 'step', type: 'number', step: 5 }),
     F.moneyCell({ label: 'سعر', name: 'money', value: 'عشرة' }),
     F.moneyCell({ label: 'سعر عربي', name: 'money2', value: '١٢٫٥', min: 0, max: 100 }),
     F.moneyCell({ label: 'سعر كبير', name: 'money3', value: '٥٠٠', max: 100 }),
     F.inputCell({ label: 'كود', name: 'code', pattern: '[0-9]{4}', value: 'ab' }),
     F.inputCell({ label: 'مخصوص', name: 'own', required: 'اكتب اسم الشبكة' }),
     F.checkboxCell({ label: 'موافق', name: 'agree', required: true }),
     F.radioCards({ label: 'المدة', name: 'dur', required: true, options: [{ value: 'h', label: 'ساعة' }, { value: 'd', label: 'يوم' }] }),
     F.chipsCell({ label: 'الأيام', name: 'days', required: true, options: ['سبت', 'أحد'] }),
     F.imageUpload({ name: 'pic', required: true }),
     F.inputCell({ label: 'مقفول', name: 'off', required: true, disabled: true }),
     F.inputCell({ label: 'قصير', name: 'short', maxlength: 3, value: 'abcdef' })`,
    `{ onSubmit: (v) => calls.push(v) }`,
  );
  // Typed, not preset: a preset value would become the step base.
  await page.fill('[name="step"]', '7');
  await page.click('#go');
  assert.deepEqual(await errors(page), {
    email: 'اكتب إيميل صح',
    low: 'اكتب قيمة من 5 وطالع',
    high: 'اكتب قيمة لحد 10',
    step: 'اكتب رقم مناسب',
    money: 'اكتب رقم مناسب',
    money3: 'اكتب قيمة لحد 100',
    code: 'راجع القيمة دي',
    own: 'اكتب اسم الشبكة',
    agree: 'اختار الإجابة',
    dur: 'اختار من هنا',
    days: 'اختار من هنا',
    pic: 'اختار ملف',
    short: 'اكتب لحد 3 حرف',
  });
  assert.equal(await page.evaluate(() => document.activeElement.name), 'email');
  assert.equal(await page.evaluate(() => window.calls.length), 0);
  // A custom validity message is shown as it is.
  await page.evaluate(() => {
    document.getElementById('f').innerHTML = window.kit.forms.inputCell({ label: 'س', name: 'x', value: 'y' }) + '<button id="go2">احفظ</button>';
    document.querySelector('[name="x"]').setCustomValidity('الرقم ده مستخدم');
  });
  await page.click('#go2');
  assert.equal(await page.textContent('.n-err'), 'الرقم ده مستخدم');
  assert.deepEqual(page.errors, []);
});

test('a second submit while one runs is ignored; the pressed button shows the pending label', async () => {
  const page = await kit.open();
  await mount(
    page,
    `F.inputCell({ label: 'الاسم', name: 'name', value: 'أ' }), C.button('حفظ ونسخة', { submit: true, attrs: { id: 'copy' } })`,
    `{ pendingLabel: 'بنبعت…', onSubmit: (v, ctx) => { calls.push({ v, submitter: ctx.submitter && ctx.submitter.id, signal: ctx.signal }); return new Promise((r) => { window.finish = r; }); } }`,
  );
  await page.fill('[name="name"]', 'سهرة');
  assert.equal(await page.evaluate(() => window.binding.dirty), true);
  await page.click('#copy');
  await page.waitForFunction(() => window.calls.length === 1);
  const busy = await page.evaluate(() => ({
    pending: window.binding.pending,
    copy: [document.getElementById('copy').disabled, document.getElementById('copy').textContent],
    go: [document.getElementById('go').disabled, document.getElementById('go').textContent],
    aria: document.getElementById('f').getAttribute('aria-busy'),
    submitter: window.calls[0].submitter,
  }));
  assert.deepEqual(busy, { pending: true, copy: [true, 'بنبعت…'], go: [true, 'احفظ'], aria: 'true', submitter: 'copy' });
  await page.focus('[name="name"]');
  await page.keyboard.press('Enter');
  await page.evaluate(() => document.getElementById('f').requestSubmit());
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => window.calls.length), 1);
  await page.evaluate(() => window.finish());
  await page.waitForFunction(() => !window.binding.pending);
  const after = await page.evaluate(() => ({
    copy: [document.getElementById('copy').disabled, document.getElementById('copy').textContent],
    go: document.getElementById('go').disabled,
    dirty: window.binding.dirty,
    aborted: window.calls[0].signal.aborted,
  }));
  assert.deepEqual(after, { copy: [false, 'حفظ ونسخة'], go: false, dirty: false, aborted: true });
  assert.deepEqual(page.errors, []);
});

test('validate and thrown errors are shown by field and at the top; the form stays usable', async () => {
  const page = await kit.open();
  await mount(
    page,
    `F.inputCell({ label: 'الاسم', name: 'name', value: 'x' }), F.inputCell({ label: 'الكود', name: 'code', value: '1' })`,
    `{ validate: (v) => (v.name === 'x' ? { code: 'الكود ده مستخدم', nothing: 'راجع البيانات تاني' } : v.name === 'y' ? 'الخدمة مش متاحة' : null),
       onSubmit: (v) => { calls.push(v); if (v.name === 'z') { const e = new Error('الاسم موجود قبل كده'); e.fieldErrors = { name: 'اختار اسم تاني' }; throw e; } if (v.name === 'w') throw {}; } }`,
  );
  const top = () => page.evaluate(() => [...document.querySelectorAll('#f .n-form-err')].map((p) => p.textContent));
  await page.click('#go');
  await page.waitForSelector('#f .n-err');
  assert.deepEqual(await errors(page), { code: 'الكود ده مستخدم' });
  assert.deepEqual(await top(), ['راجع البيانات تاني']);
  assert.equal(await page.evaluate(() => document.activeElement.name), 'code');
  await page.fill('[name="name"]', 'y');
  await page.click('#go');
  await page.waitForFunction(() => document.querySelector('#f .n-form-err'));
  assert.deepEqual(await top(), ['الخدمة مش متاحة']);
  assert.deepEqual(await errors(page), {});
  await page.fill('[name="name"]', 'z');
  await page.click('#go');
  await page.waitForFunction(() => window.calls.length === 1 && !window.binding.pending);
  assert.deepEqual(await errors(page), { name: 'اختار اسم تاني' });
  assert.deepEqual(await top(), ['الاسم موجود قبل كده']);
  assert.equal(await page.evaluate(() => document.getElementById('go').disabled), false);
  await page.fill('[name="name"]', 'w');
  await page.click('#go');
  await page.waitForFunction(() => window.calls.length === 2 && !window.binding.pending);
  assert.deepEqual(await top(), ['الحفظ مكملش، جرّب تاني']);
  // Reset clears every message.
  await page.evaluate(() => document.getElementById('f').reset());
  assert.deepEqual(await top(), []);
  assert.deepEqual(page.errors, []);
});

test('values: booleans, lists, disabled fields; steppers, presets, password reveal and the dirty flag', async () => {
  const page = await kit.open();
  await mount(
    page,
    `F.switchCell({ label: 'ظاهر', name: 'visible', checked: true }),
     F.checkboxCell({ label: 'مدفوع', name: 'paid' }),
     F.checkboxCell({ label: 'أ', name: 'tags', value: 'a', boolean: false, checked: true }),
     F.checkboxCell({ label: 'ب', name: 'tags', value: 'b', boolean: false, checked: true }),
     F.chipsCell({ label: 'الأيام', name: 'days', options: ['سبت', 'أحد'] }),
     F.radioCards({ label: 'المدة', name: 'dur', value: 'd', options: [{ value: 'h', label: 'ساعة' }, { value: 'd', label: 'يوم' }] }),
     F.inputCell({ label: 'مقفول', name: 'off', value: 'x', disabled: true }),
     F.stepperCell({ label: 'العدد', name: 'n', value: '', min: 2, max: 4 }),
     F.amountCell({ presets: [50, 100] }),
     F.inputCell({ label: 'الباسورد', name: 'pw', type: 'password', value: 's3cret' })`,
  );
  const values = () => page.evaluate(() => window.kit.forms.serializeForm(document.getElementById('host')));
  assert.deepEqual(await values(), { visible: true, paid: false, tags: ['a', 'b'], days: [], dur: 'd', n: '', amount: '', pw: 's3cret' });
  assert.equal(await page.evaluate(() => window.binding.dirty), false);

  const plus = '[name="n"] ~ [data-n-step="1"], .n-stepper [data-n-step="1"]';
  await page.click(plus);
  assert.equal(await page.inputValue('[name="n"]'), '3', 'an empty stepper starts at its minimum');
  await page.click(plus);
  await page.click(plus);
  assert.equal(await page.inputValue('[name="n"]'), '4', 'capped at the maximum');
  await page.click('.n-stepper [data-n-step="-1"]');
  assert.equal(await page.inputValue('[name="n"]'), '3');

  await page.click('[data-n-preset="100"]');
  assert.equal(await page.inputValue('[name="amount"]'), '100');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[data-n-preset]')].map((b) => b.getAttribute('aria-pressed'))), ['false', 'true']);
  await page.fill('[name="amount"]', '٥٠');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[data-n-preset]')].map((b) => b.getAttribute('aria-pressed'))), ['true', 'false'], 'Arabic digits match the preset');

  await page.click('[data-n-reveal]');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('[name="pw"]').type, document.querySelector('[data-n-reveal]').getAttribute('aria-label')]), ['text', 'اخفي الباسورد']);
  await page.click('[data-n-reveal]');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('[name="pw"]').type, document.querySelector('[data-n-reveal]').getAttribute('aria-label')]), ['password', 'اظهر الباسورد']);

  await page.click('text=سبت');
  await page.click('label:has-text("ساعة")');
  assert.equal(await page.evaluate(() => document.querySelector('input[value="h"]').closest('.n-choice').classList.contains('n-on')), true);
  assert.deepEqual(await values(), { visible: true, paid: false, tags: ['a', 'b'], days: ['سبت'], dur: 'h', n: '3', amount: '٥٠', pw: 's3cret' });
  assert.equal(await page.evaluate(() => window.binding.dirty), true);
  await page.evaluate(() => window.binding.markClean());
  assert.equal(await page.evaluate(() => window.binding.dirty), false);
  // Binding twice is refused; disposing restores the form.
  assert.equal(await page.evaluate(() => { try { window.kit.forms.bindForm(document.getElementById('f')); return 'bound'; } catch { return 'refused'; } }), 'refused');
  await page.evaluate(() => window.binding.dispose());
  assert.equal(await page.evaluate(() => [window.kit.forms.getFormBinding(document.getElementById('f')), document.getElementById('f').noValidate]).then(JSON.stringify), '[null,false]');
  assert.deepEqual(page.errors, []);
});

test('image upload: wrong type and oversize are refused in Arabic, a good picture is previewed', async () => {
  const page = await kit.open();
  await mount(page, `F.imageUpload({ name: 'pic', maxBytes: 1024 })`);
  const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000' + '1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082', 'hex');
  await page.setInputFiles('[name="pic"]', { name: 'a.gif', mimeType: 'image/gif', buffer: png });
  assert.equal(await page.textContent('.n-err'), 'اختار صورة من النوع المطلوب');
  assert.equal(await page.evaluate(() => document.querySelector('[name="pic"]').files.length), 0);
  await page.setInputFiles('[name="pic"]', { name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(4096, 1) });
  assert.equal(await page.textContent('.n-err'), 'الصورة أكبر من الحجم المسموح');
  await page.setInputFiles('[name="pic"]', { name: 'ok.png', mimeType: 'image/png', buffer: png });
  const ok = await page.evaluate(() => ({
    err: document.querySelectorAll('.n-err').length,
    label: document.querySelector('.n-upload-l').textContent,
    preview: !document.querySelector('.n-upload-pv').hidden && document.querySelector('.n-upload-pv img').src.startsWith('blob:'),
    value: window.kit.forms.serializeForm(document.getElementById('f')).pic.name,
    dirty: window.binding.dirty,
  }));
  assert.deepEqual(ok, { err: 0, label: 'غيّر الصورة', preview: true, value: 'ok.png', dirty: true });
  await page.evaluate(() => document.getElementById('f').reset());
  await page.waitForFunction(() => document.querySelector('.n-upload-l').textContent === 'اختار صورة أو اسحبها هنا');
  assert.deepEqual(page.errors, []);
});

test('form sheets: numbered form, save button after the extra footer, errors keep the sheet, a close from submit waits for success', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    window.log = [];
    const F = window.kit.forms;
    const C = window.kit.components;
    window.fs = window.kit.manage.formSheet({
      title: 'موظف جديد',
      fields: [F.inputCell({ label: 'الاسم', name: 'name', required: true })].join(''),
      extraFooter: C.button('رجوع', { variant: 'out', attrs: { 'data-n-close': '' } }),
      pendingLabel: 'بنضيف…',
      submit: async (values, sheet, ctx) => {
        window.log.push(values.name);
        if (values.name === 'غلط') throw new Error('الاسم مستخدم');
        sheet.close();
        await new Promise((r) => setTimeout(r, 50));
        window.log.push(sheet.element.isConnected && !ctx.signal.aborted ? 'still open during submit' : 'closed early');
      },
    });
    window.fs.closed.then((r) => window.log.push('closed:' + r));
  });
  const shape = await page.evaluate(() => ({
    form: /^n-manage-form-\d+$/.test(window.fs.form.id) && window.fs.form.className,
    footer: [...window.fs.element.querySelectorAll('.n-ft button')].map((b) => [b.textContent, b.getAttribute('data-n-action'), b.getAttribute('form'), b.type]),
    binding: typeof window.fs.binding.serialize,
  }));
  assert.equal(shape.form, 'n-stack');
  assert.deepEqual(shape.footer, [['رجوع', null, null, 'button'], ['احفظ', 'save', await page.evaluate(() => window.fs.form.id), 'submit']]);
  assert.equal(shape.binding, 'function');
  await page.fill('[name="name"]', 'غلط');
  await page.click('.n-ft [data-n-action="save"]');
  await page.waitForSelector('.n-form-err');
  assert.equal(await page.textContent('.n-form-err'), 'الاسم مستخدم');
  assert.equal(await page.evaluate(() => window.fs.element.isConnected), true);
  await page.fill('[name="name"]', 'سارة');
  await page.click('.n-ft [data-n-action="save"]');
  await page.waitForFunction(() => window.log.includes('closed:close'));
  assert.deepEqual(await page.evaluate(() => window.log), ['غلط', 'سارة', 'still open during submit', 'closed:close']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('.n-dialog').length), 0, 'no discard question after a successful save');
  assert.deepEqual(page.errors, []);
});
