// The overlay stack in Chromium: history entries, Back, hash changes, the discard question,
// focus trap and return, inert background, dialogs, action menus, custom selects, dragging.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { kitSession, openLayers } from '../support/kit-harness.mjs';

let kit;
before(async () => {
  kit = await kitSession();
});
after(async () => {
  await kit?.close();
});

// Opens a sheet from the page and records how it closed on window.reasons[name].
const OPEN = `(name, options = {}) => {
  window.reasons = window.reasons || {};
  window.sheets = window.sheets || {};
  const s = window.kit.sheets.openSheet({ title: name, body: '<p>' + name + '</p><button type="button" class="n-btn" id="in-' + name + '">زرار</button>', ...options });
  window.sheets[name] = s;
  s.closed.then((r) => { window.reasons[name] = r; });
  return true;
}`;

const settleHistory = (page, marker) => page.waitForFunction((m) => (history.state || {}).__zlUi2Sheet === m || (m === null && !(history.state || {}).__zlUi2Sheet), marker);

test('two stacked sheets: each Back closes only the top; the page behind is inert meanwhile', async () => {
  const page = await kit.open();
  const start = await page.evaluate(() => history.length);
  await page.evaluate(`(${OPEN})('a')`);
  await page.evaluate(`(${OPEN})('b')`);
  await page.waitForFunction((n) => history.length === n + 2, start);
  assert.equal(await openLayers(page), 2);
  const state = await page.evaluate(() => ({
    lowerInert: document.querySelectorAll('.n-layer')[0].inert,
    topInert: document.querySelectorAll('.n-layer')[1].inert,
    rootInert: document.getElementById('appRoot').inert,
    rootHidden: document.getElementById('appRoot').getAttribute('aria-hidden'),
    toastInert: document.getElementById('toast').inert,
    locked: document.documentElement.classList.contains('n-ov-lock'),
  }));
  assert.deepEqual(state, { lowerInert: true, topInert: false, rootInert: true, rootHidden: 'true', toastInert: false, locked: true });
  // A child added to the body while overlays are open is made inert too.
  await page.evaluate(() => {
    const late = document.createElement('div');
    late.id = 'late';
    late.innerHTML = '<button>later</button>';
    document.body.appendChild(late);
  });
  await page.waitForFunction(() => document.getElementById('late').inert === true);

  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.reasons.b === 'back');
  assert.equal(await openLayers(page), 1);
  assert.equal(await page.evaluate(() => window.reasons.a), undefined);
  assert.equal(await page.evaluate(() => document.querySelector('.n-layer').inert), false, 'the new top takes input');

  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.reasons.a === 'back');
  await page.waitForFunction(() => !document.querySelector('.n-ov'));
  const restored = await page.evaluate(() => ({
    root: document.getElementById('appRoot').inert,
    hidden: document.getElementById('appRoot').hasAttribute('aria-hidden'),
    late: document.getElementById('late').inert,
    locked: document.documentElement.classList.contains('n-ov-lock'),
    marker: (history.state || {}).__zlUi2Sheet,
  }));
  assert.deepEqual(restored, { root: false, hidden: false, late: false, locked: false, marker: undefined });
  assert.deepEqual(page.errors, []);
});

test('closing from the page steps history back; a hash change closes every overlay at once', async () => {
  const page = await kit.open();
  const start = await page.evaluate(() => history.length);
  await page.evaluate(`(${OPEN})('a')`);
  await page.waitForFunction(() => (history.state || {}).__zlUi2Sheet);
  await page.evaluate(() => window.sheets.a.close());
  await page.waitForFunction(() => window.reasons.a === 'close');
  await settleHistory(page, null);
  // The entry was stepped back: a new sheet reuses the same slot instead of growing history.
  await page.evaluate(`(${OPEN})('b')`);
  await page.waitForFunction(() => (history.state || {}).__zlUi2Sheet);
  assert.equal(await page.evaluate(() => history.length), start + 1);

  await page.evaluate(`(${OPEN})('c')`);
  await page.waitForFunction((n) => history.length === n + 2, start);
  await page.evaluate(() => {
    location.hash = '#orders';
  });
  await page.waitForFunction(() => window.reasons.b && window.reasons.c);
  assert.deepEqual(await page.evaluate(() => [window.reasons.b, window.reasons.c]), ['navigation', 'navigation']);
  assert.equal(await openLayers(page), 0);

  // Closing with "navigate" only clears the marker: the caller changes the route itself.
  await page.evaluate(`(${OPEN})('d')`);
  const mark = await page.waitForFunction(() => (history.state || {}).__zlUi2Sheet).then((h) => h.jsonValue());
  const len = await page.evaluate(() => history.length);
  await page.evaluate(() => window.sheets.d.close({ reason: 'navigate' }));
  await page.waitForFunction(() => window.reasons.d === 'navigate');
  await page.waitForFunction(() => !(history.state || {}).__zlUi2Sheet);
  assert.ok(mark > 0);
  assert.equal(await page.evaluate(() => history.length), len, 'no step back, the entry stays');
  assert.deepEqual(page.errors, []);
});

test('a dirty sheet asks before closing; continuing keeps it and its history entry, confirming closes', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    window.reasons = {};
    const s = window.kit.manage.formSheet({
      title: 'باقة',
      fields: window.kit.forms.inputCell({ label: 'الاسم', name: 'name', required: true }),
      submit: () => {},
    });
    window.fs = s;
    s.closed.then((r) => {
      window.reasons.fs = r;
    });
  });
  const marker = await page.waitForFunction(() => (history.state || {}).__zlUi2Sheet).then((h) => h.jsonValue());
  await page.fill('input[name="name"]', 'باقة السهرة');

  // Close button → question → "كمّل التعديل" keeps the sheet and the typed text.
  await page.click('.n-sheet [data-n-close]');
  await page.waitForSelector('.n-dialog[role="alertdialog"]');
  const q = await page.evaluate(() => ({
    title: document.querySelector('.n-dialog h2').textContent,
    text: document.querySelector('.n-dialog p').textContent,
    buttons: [...document.querySelectorAll('.n-dialog .n-dl-f button')].map((b) => b.textContent),
    focused: document.activeElement.textContent,
  }));
  assert.deepEqual(q, { title: 'تقفل من غير ما تحفظ؟', text: 'فيه تعديلات عملتها ولسه ما اتحفظتش.', buttons: ['كمّل التعديل', 'اقفل من غير حفظ'], focused: 'كمّل التعديل' });
  await page.click('text=كمّل التعديل');
  await page.waitForFunction(() => !document.querySelector('.n-layer-dialog:not(.n-closing)'));
  await settleHistory(page, marker);
  assert.equal(await page.inputValue('input[name="name"]'), 'باقة السهرة');
  assert.equal(await page.evaluate(() => window.reasons.fs), undefined);

  // Back: the same question; the sheet keeps its entry when the user continues.
  await page.evaluate(() => history.back());
  await page.waitForSelector('.n-layer-dialog:not(.n-closing) .n-dialog');
  assert.equal(await openLayers(page), 2);
  await page.click('text=كمّل التعديل');
  await settleHistory(page, marker);
  assert.equal(await page.evaluate(() => window.reasons.fs), undefined);

  // Back again and confirm: the sheet closes and history returns to the page's entry.
  await page.evaluate(() => history.back());
  await page.waitForSelector('.n-layer-dialog:not(.n-closing) .n-dialog');
  await page.click('text=اقفل من غير حفظ');
  await page.waitForFunction(() => window.reasons.fs);
  assert.equal(await page.evaluate(() => window.reasons.fs), 'back');
  await settleHistory(page, null);
  await page.waitForFunction(() => !document.querySelector('.n-ov'));

  // Escape on a dirty flag set by the page asks too; confirming closes with reason "escape".
  await page.evaluate(`(${OPEN})('e', { dirty: () => true })`);
  await page.waitForFunction(() => (history.state || {}).__zlUi2Sheet);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.n-layer-dialog:not(.n-closing) .n-dialog');
  await page.click('text=اقفل من غير حفظ');
  await page.waitForFunction(() => window.reasons.e === 'escape');
  await settleHistory(page, null);
  assert.deepEqual(page.errors, []);
});

test('focus moves into the sheet, Tab stays inside, and returns to the opener on close', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    const host = document.getElementById('host');
    host.innerHTML = '<button id="opener">افتح</button><button id="other">تاني</button>';
    document.getElementById('opener').addEventListener('click', () => {
      window.first = window.kit.sheets.openSheet({
        title: 'أ',
        body: '<input id="f1" class="n-in"><button id="child">افتح فرعي</button><a href="#x" id="lnk">لينك</a>',
        footer: '<button id="ok">تمام</button>',
      });
    });
  });
  await page.click('#opener');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f1', 'first control, not the close button');
  const seen = new Set();
  for (let i = 0; i < 7; i++) {
    await page.keyboard.press('Tab');
    seen.add(await page.evaluate(() => (document.activeElement.closest('.n-sheet') ? document.activeElement.id || document.activeElement.getAttribute('aria-label') : 'OUTSIDE')));
  }
  assert.ok(!seen.has('OUTSIDE'));
  assert.deepEqual([...seen].sort(), ['child', 'f1', 'lnk', 'ok', 'قفل'].sort());
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate(() => !!document.activeElement.closest('.n-sheet')));
  }
  // A click on the page behind cannot take focus: it is inert.
  await page.evaluate(() => document.getElementById('other').focus());
  assert.ok(await page.evaluate(() => !!document.activeElement.closest('.n-sheet')));

  // A sheet opened from inside the first returns focus to its opener there.
  await page.evaluate(() => {
    document.getElementById('child').addEventListener('click', () => {
      window.second = window.kit.sheets.openSheet({ title: 'ب', body: '<input id="f2">' });
    });
  });
  await page.click('#child');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f2');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.id === 'child');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.id === 'opener');

  // When the opener is gone, focus lands on the page's heading.
  await page.click('#opener');
  await page.evaluate(() => document.getElementById('opener').remove());
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.id === 'pageTitle');
  assert.deepEqual(page.errors, []);
});

test('close paths: close button, backdrop, Escape; a sheet that may not close stays', async () => {
  const page = await kit.open();
  await page.evaluate(`(${OPEN})('a')`);
  await page.click('.n-sheet [data-n-close]');
  await page.waitForFunction(() => window.reasons.a === 'close');
  await page.evaluate(`(${OPEN})('b', { footer: '<button class="n-btn" data-n-close id="own">خلاص</button>' })`);
  await page.click('#own');
  await page.waitForFunction(() => window.reasons.b === 'close');
  await page.evaluate(`(${OPEN})('c')`);
  await page.mouse.click(1200, 400);
  await page.waitForFunction(() => window.reasons.c === 'scrim');
  await page.evaluate(`(${OPEN})('d', { dismissible: false })`);
  assert.equal(await page.evaluate(() => !!document.querySelector('.n-sheet [data-n-close]')), false);
  await page.keyboard.press('Escape');
  await page.mouse.click(1200, 400);
  assert.equal(await page.evaluate(() => window.sheets.d.close()), false);
  assert.equal(await openLayers(page), 1);
  assert.equal(await page.evaluate(() => window.sheets.d.close({ force: true, reason: 'done' })), true);
  await page.waitForFunction(() => window.reasons.d === 'done');
  // Scope and onClose: the sheet's scope ends with it, onClose hears the reason.
  const r = await page.evaluate(async () => {
    let log = [];
    const s = window.kit.sheets.openSheet({ title: 'x', onClose: (why) => log.push('onClose:' + why) });
    s.scope.add(() => log.push('scope'));
    s.scope.interval(() => log.push('tick'), 5);
    s.close({ reason: 'printed' });
    const reason = await s.closed;
    await new Promise((res) => setTimeout(res, 30));
    return { reason, log, disposed: s.scope.disposed };
  });
  assert.deepEqual(r, { reason: 'printed', log: ['scope', 'onClose:printed'], disposed: true });
  assert.deepEqual(page.errors, []);
});

test('dialogs: confirm answers true or false, prompt validates through the form binder', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    window.answers = [];
    window.kit.sheets.confirmDialog({ message: 'هتمسح الكارت' }).then((v) => window.answers.push(v));
  });
  const d = await page.evaluate(() => ({
    role: document.querySelector('.n-dialog').getAttribute('role'),
    title: document.querySelector('.n-dialog h2').textContent,
    focused: document.activeElement.textContent,
    confirmClass: document.querySelector('[data-n-confirm]').className,
  }));
  assert.deepEqual(d, { role: 'alertdialog', title: 'متأكد؟', focused: 'رجوع', confirmClass: 'n-btn n-btn-bad n-grow' });
  await page.click('[data-n-confirm]');
  await page.waitForFunction(() => window.answers.length === 1);
  await page.evaluate(() => {
    window.kit.sheets.confirmDialog({ danger: false, confirmLabel: 'تمام' }).then((v) => window.answers.push(v));
  });
  assert.match(await page.getAttribute('[data-n-confirm]', 'class'), /n-btn-pri/);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.answers.length === 2);
  await page.evaluate(() => {
    window.kit.sheets.confirmDialog({}).then((v) => window.answers.push(v));
  });
  await page.mouse.click(20, 20);
  await page.waitForFunction(() => window.answers.length === 3);
  assert.deepEqual(await page.evaluate(() => window.answers), [true, false, false]);

  await page.evaluate(() => {
    window.kit.sheets
      .promptDialog({ title: 'اسم المجموعة', label: 'الاسم', validate: (v) => (v.trim().length < 3 ? 'الاسم قصير' : '') })
      .then((v) => window.answers.push(v));
  });
  assert.equal(await page.evaluate(() => document.activeElement.name), 'answer');
  await page.click('.n-dialog button[type="submit"]');
  assert.equal(await page.textContent('.n-dialog .n-err'), 'املا الخانة دي');
  await page.fill('input[name="answer"]', 'اب');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.n-dialog .n-err');
  assert.equal(await page.textContent('.n-dialog .n-err'), 'الاسم قصير');
  await page.fill('input[name="answer"]', 'مجموعة الصيف');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.answers.length === 4);
  assert.equal(await page.evaluate(() => window.answers[3]), 'مجموعة الصيف');
  await page.evaluate(() => {
    window.kit.sheets.promptDialog({ value: 'x' }).then((v) => window.answers.push(v));
  });
  await page.click('.n-dialog [data-n-cancel]');
  await page.waitForFunction(() => window.answers.length === 5);
  assert.equal(await page.evaluate(() => window.answers[4]), null);
  assert.deepEqual(page.errors, []);
});

test('action menu: Arabic-aware filter, keys, Enter picks the first match, popover placement', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    document.getElementById('host').innerHTML = '<button id="trig" style="margin-inline-start:200px">اختار</button>';
    const items = [
      { label: 'إسكندرية', value: 'alex' },
      { label: 'القاهرة', value: 'cairo', current: true },
      { label: 'أسوان', value: 'aswan', detail: 'الصعيد' },
      { label: 'المنصورة', value: 'mans', disabled: true },
      { label: 'مَرْسَى مطروح', value: 'matrouh' },
    ];
    window.pick = window.kit.sheets.actionMenu({ title: 'المدينة', items, command: true, popover: true, trigger: document.getElementById('trig') });
  });
  assert.equal(await page.evaluate(() => document.activeElement.matches('[data-n-menu-search]')), true);
  assert.equal(await page.getAttribute('[data-n-menu-search]', 'placeholder'), 'دوّر على اختيار');
  const visible = () => page.evaluate(() => [...document.querySelectorAll('[data-n-menu-item]')].filter((o) => !o.hidden).map((o) => o.querySelector('b').textContent));
  await page.fill('[data-n-menu-search]', 'اس');
  assert.deepEqual(await visible(), ['إسكندرية', 'أسوان']);
  await page.fill('[data-n-menu-search]', 'مرسى');
  assert.deepEqual(await visible(), ['مَرْسَى مطروح']);
  await page.fill('[data-n-menu-search]', 'صعيد');
  assert.deepEqual(await visible(), ['أسوان']);
  await page.fill('[data-n-menu-search]', 'طنطا');
  assert.deepEqual(await visible(), []);
  assert.equal(await page.isVisible('text=مالقيناش حاجة. جرّب كلمة تانية.'), true);
  await page.fill('[data-n-menu-search]', '');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'إسكندرية');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'مَرْسَى مطروح', 'wraps to the last enabled');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'أسوانالصعيد', 'skips the disabled option');
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'إسكندرية');
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'مَرْسَى مطروح');
  // Popover: right edges aligned, just below the trigger.
  const geo = await page.evaluate(() => {
    const t = document.getElementById('trig').getBoundingClientRect();
    const m = document.querySelector('.n-pop').getBoundingClientRect();
    return { dr: Math.abs(t.right - m.right) <= 1, gap: Math.abs(m.top - t.bottom - 8) <= 1 };
  });
  assert.deepEqual(geo, { dr: true, gap: true }, 'right edges aligned, 8 px below');
  await page.focus('[data-n-menu-search]');
  await page.fill('[data-n-menu-search]', 'اسو');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.pick), 'aswan');

  // Without command mode the current option takes the first focus; Escape gives null.
  await page.evaluate(() => {
    window.pick2 = window.kit.sheets.actionMenu({ items: [{ label: 'أ', value: 1 }, { label: 'ب', value: 2, current: true }] });
  });
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'ب');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.pick2), null);
  assert.deepEqual(page.errors, []);
});

test('custom selects open a menu, fire native input and change, and search from 9 options', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    const F = window.kit.forms;
    const eight = Array.from({ length: 8 }, (_, i) => ({ value: String(i + 1), label: `باقة ${i + 1}` }));
    const nine = [...eight, { value: '9', label: 'باقة 9' }];
    document.getElementById('host').innerHTML = `<form id="f">${F.selectCell({ label: 'الباقة', name: 'eight', options: eight, optional: true })}${F.selectCell({ label: 'الكبيرة', name: 'nine', options: nine, placeholder: 'اختار', required: true })}</form>`;
    window.events = [];
    const f = document.getElementById('f');
    f.addEventListener('input', (e) => window.events.push(`input:${e.target.name}=${e.target.value}`));
    f.addEventListener('change', (e) => window.events.push(`change:${e.target.name}=${e.target.value}`));
  });
  await page.click('[name="eight"] + .n-sel-btn');
  assert.equal(await page.isVisible('[data-n-menu-search]'), false, '8 options: no search');
  assert.equal(await page.textContent('.n-pop [role="listbox"], .n-pop [role="menu"]').then(() => page.getAttribute('.n-pop', 'aria-label')), 'الباقة', 'title without the word اختياري');
  await page.click('.n-mi >> text=باقة 3');
  await page.waitForFunction(() => window.events.length === 2);
  assert.deepEqual(await page.evaluate(() => window.events), ['input:eight=3', 'change:eight=3']);
  assert.equal(await page.textContent('[name="eight"] + .n-sel-btn .n-sel-v'), 'باقة 3');
  // Choosing the current option again changes nothing.
  await page.click('[name="eight"] + .n-sel-btn');
  await page.click('.n-mi >> text=باقة 3');
  await page.waitForFunction(() => !document.querySelector('.n-layer:not(.n-closing)'));
  assert.equal(await page.evaluate(() => window.events.length), 2);

  await page.click('[name="nine"] + .n-sel-btn');
  assert.equal(await page.getAttribute('[data-n-menu-search]', 'placeholder'), 'ابحث في الكبيرة…');
  const options = await page.evaluate(() => [...document.querySelectorAll('.n-mi')].map((o) => o.textContent));
  assert.equal(options.length, 9, 'the empty placeholder is left out of a required select');
  await page.fill('[data-n-menu-search]', '9');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.events.length === 4);
  assert.equal(await page.evaluate(() => document.querySelector('[name="nine"]').value), '9');
  assert.equal(await page.evaluate(() => document.querySelector('[name="nine"] + .n-sel-btn').classList.contains('n-ph')), false);
  // A change made by code also updates the label.
  await page.evaluate(() => {
    const s = document.querySelector('[name="nine"]');
    s.value = '';
    s.dispatchEvent(new Event('change', { bubbles: true }));
  });
  assert.equal(await page.textContent('[name="nine"] + .n-sel-btn .n-sel-v'), 'اختار');
  assert.equal(await page.evaluate(() => document.querySelector('[name="nine"] + .n-sel-btn').classList.contains('n-ph')), true);
  assert.deepEqual(page.errors, []);
});

test('a phone sheet follows the finger: a flick closes it, a short slow drag springs back', async () => {
  const page = await kit.open({ width: 390, height: 800, reducedMotion: 'no-preference' });
  await page.evaluate(`(${OPEN})('a', { body: '<p style="height:300px">محتوى</p>' })`);
  const offset = () => page.evaluate(() => new DOMMatrix(getComputedStyle(document.querySelector('.n-sheet')).transform).m42);
  await page.waitForFunction(() => new DOMMatrix(getComputedStyle(document.querySelector('.n-sheet')).transform).m42 === 0);
  // Pointer events are dispatched from inside the page so that their time stamps, and with
  // them the release velocity, do not depend on how busy the machine is.
  const drag = (steps, { holdMs = 0, release = true } = {}) =>
    page.evaluate(
      async ([moves, hold, up]) => {
        const head = document.querySelector('.n-ph-d');
        const r = head.getBoundingClientRect();
        const x = r.x + r.width / 2;
        const y = r.y + r.height / 2;
        const spin = (ms) => {
          const t = performance.now();
          while (performance.now() - t < ms);
        };
        const ev = (type, dy) => new PointerEvent(type, { clientX: x, clientY: y + dy, pointerId: 7, isPrimary: true, button: 0, bubbles: true, pointerType: 'touch' });
        head.dispatchEvent(ev('pointerdown', 0));
        let last = 0;
        for (const dy of moves) {
          spin(2);
          window.dispatchEvent(ev('pointermove', dy));
          last = dy;
        }
        const during = new DOMMatrix(getComputedStyle(document.querySelector('.n-sheet')).transform).m42;
        if (hold) await new Promise((res) => setTimeout(res, hold));
        if (up) window.dispatchEvent(ev('pointerup', last));
        return during;
      },
      [steps, holdMs, release],
    );

  // Movements under 6 px do nothing.
  assert.equal(await drag([2, 4, 5]), 0);
  // A short drag held still before release springs back and stays open.
  const during = await drag([10, 20, 30, 40], { holdMs: 150 });
  assert.ok(during > 30 && during <= 40, `follows the pointer (${during})`);
  await page.waitForFunction(() => new DOMMatrix(getComputedStyle(document.querySelector('.n-sheet')).transform).m42 === 0);
  assert.equal(await page.evaluate(() => window.reasons.a), undefined);
  // Dragging up past the open position is damped.
  const up = await drag([-20, -60, -100], { release: false });
  assert.ok(up < 0 && up > -60, `rubber band (${up})`);
  await page.evaluate(() => window.dispatchEvent(new PointerEvent('pointerup', { pointerId: 7, isPrimary: true, bubbles: true })));
  await page.waitForFunction(() => new DOMMatrix(getComputedStyle(document.querySelector('.n-sheet')).transform).m42 === 0);
  assert.equal(await offset(), 0);
  // A quick flick of 60 px, far less than half the sheet, closes it with reason "drag".
  await drag([10, 25, 40, 60]);
  await page.waitForFunction(() => window.reasons.a === 'drag');
  await page.waitForFunction(() => !document.querySelector('.n-ov'));
  assert.deepEqual(page.errors, []);
});
