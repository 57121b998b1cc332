// In-place patching, toasts, the right-click menu, drawn-component behaviour and the page
// frame's disposal, in Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { kitSession } from '../support/kit-harness.mjs';

let kit;
const pending = new Set();
before(async () => {
  // A request that never answers: only an abort can end it.
  kit = await kitSession({
    routes: {
      '/slow': (req, res) => {
        pending.add(res);
        req.on('close', () => pending.delete(res));
      },
    },
  });
});
after(async () => {
  for (const res of pending) res.destroy();
  await kit?.close();
});

test('patch keeps focus, caret and node identity; keyed children move instead of being rebuilt', async () => {
  const page = await kit.open();
  const result = await page.evaluate(() => {
    const { patch } = window.kit.helpers;
    const host = document.getElementById('host');
    const list = (keys, extra = '') => `<input id="q" value="بحث">${extra}<ul>${keys.map((k) => `<li data-n-key="${k}" class="i-${k}">${k}</li>`).join('')}</ul>`;
    patch(host, list(['a', 'b', 'c']));
    const q = document.getElementById('q');
    q.focus();
    q.value = 'بحث جديد';
    q.setSelectionRange(2, 4);
    const before = Object.fromEntries([...host.querySelectorAll('li')].map((li) => [li.dataset.nKey, li]));
    for (const li of Object.values(before)) li.expando = li.dataset.nKey;
    patch(host, list(['c', 'a', 'd']) + '<p>جديد</p>');
    const after = [...host.querySelectorAll('li')];
    return {
      order: after.map((li) => li.textContent),
      sameC: after[0] === before.c,
      sameA: after[1] === before.a,
      dNew: after[2].expando === undefined,
      bGone: !before.b.isConnected,
      focused: document.activeElement === q,
      caret: [q.selectionStart, q.selectionEnd],
      typed: q.value,
      p: host.querySelector('p').textContent,
    };
  });
  assert.deepEqual(result, { order: ['c', 'a', 'd'], sameC: true, sameA: true, dNew: true, bGone: true, focused: true, caret: [2, 4], typed: 'بحث جديد', p: 'جديد' });

  // Attributes follow the markup; a different action or tag replaces the node; text updates in place.
  const second = await page.evaluate(() => {
    const { patch } = window.kit.helpers;
    const host = document.getElementById('host');
    patch(host, '<button data-n-action="a" class="x" title="t">1</button><span>نص</span>');
    const b1 = host.querySelector('button');
    const text = host.querySelector('span').firstChild;
    patch(host, '<button data-n-action="a" class="y">2</button><span>نص تاني</span>');
    const kept = host.querySelector('button') === b1;
    const attrs = [b1.className, b1.hasAttribute('title'), b1.textContent];
    const sameText = host.querySelector('span').firstChild === text;
    patch(host, '<button data-n-action="b">3</button>');
    return { kept, attrs, sameText, replaced: host.querySelector('button') !== b1, count: host.childNodes.length };
  });
  assert.deepEqual(second, { kept: true, attrs: ['y', false, '2'], sameText: true, replaced: true, count: 1 });

  // A keyed row that holds focus keeps it while rows move around it.
  const third = await page.evaluate(() => {
    const { patch } = window.kit.helpers;
    const host = document.getElementById('host');
    const rows = (keys) => keys.map((k) => `<div data-n-key="${k}"><button id="b-${k}">${k}</button></div>`).join('');
    patch(host, rows(['1', '2', '3', '4']));
    document.getElementById('b-3').focus();
    patch(host, rows(['3', '1', '4']));
    const moved = document.activeElement.id;
    patch(host, rows(['4', '1', '3', '2']));
    return [moved, document.activeElement.id, [...host.children].map((d) => d.dataset.nKey).join('')];
  });
  assert.deepEqual(third, ['b-3', 'b-3', '4132']);
  assert.deepEqual(page.errors, []);
});

test('toasts: one at a time, kind from the words, errors stay 3.4 s and others 2.6 s', async () => {
  const page = await kit.open();
  // A paused clock: only runFor moves time, however slow the machine is.
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  const state = () => page.evaluate(() => {
    const t = document.getElementById('toast');
    return { hidden: t.hidden, shown: t.classList.contains('n-show'), kind: t.dataset.kind, text: t.querySelector('.n-toast-t')?.textContent, count: t.querySelectorAll('.n-toast-t').length };
  });
  await page.evaluate(() => window.kit.sheets.toast('تم حفظ الباقة'));
  assert.deepEqual(await state(), { hidden: false, shown: true, kind: 'success', text: 'تم حفظ الباقة', count: 1 });
  await page.clock.runFor(1000);
  await page.evaluate(() => window.kit.sheets.toast('فشل الاتصال بالراوتر'));
  assert.deepEqual(await state(), { hidden: false, shown: true, kind: 'error', text: 'فشل الاتصال بالراوتر', count: 1 });
  // The first toast's timer (due at 2600 ms) must not hide the newer one.
  await page.clock.runFor(3399);
  assert.equal((await state()).shown, true);
  await page.clock.runFor(2);
  assert.equal((await state()).shown, false);
  assert.equal((await state()).hidden, false, 'still fading');
  await page.clock.runFor(240);
  assert.equal((await state()).hidden, true);

  await page.evaluate(() => window.kit.sheets.toast('اختر باقة الأول'));
  assert.equal((await state()).kind, 'warning');
  await page.clock.runFor(2599);
  assert.equal((await state()).shown, true);
  await page.clock.runFor(2);
  assert.equal((await state()).shown, false);
  // A given type wins over the words; markup in the text stays text.
  await page.evaluate(() => window.kit.sheets.toast('<img src=x onerror="window.hit=1">تم', 'info'));
  const s = await state();
  assert.equal(s.kind, 'info');
  assert.equal(s.text, '<img src=x onerror="window.hit=1">تم');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#toast img').length + (window.hit || 0)), 0);
  await page.evaluate(() => window.kit.sheets.toast('رسالة', 'nonsense'));
  assert.equal((await state()).kind, 'info');
  assert.deepEqual(page.errors, []);
});

test('context menu: card items, the quick menu with and without the desktop bridge, copy, placement', async () => {
  const page = await kit.open({ permissions: ['clipboard-read', 'clipboard-write'] });
  await page.evaluate(() => {
    const C = window.kit.components;
    const r = C.raw;
    document.getElementById('host').innerHTML = `
      <nav><button data-n-go="orders" id="navOrders"><span>الطلبات</span></button></nav>
      ${C.row('كارت ساعة', r('<code dir="ltr">A7K2-9QX-LONG-CODE-1234</code>'), { end: r(C.actions(r(C.button('اطبع الكارت')), r(C.button('حذف', { variant: 'bad' })), r(C.button('نسخ الكود')), r(C.button('تعديل السعر')), r(C.iconButton('واتساب', 'wa')), r(C.button('ابدأ جلسة')), r(C.button('تحصيل')), r(C.button('كلام طويل جدا جدا جدا جدا جدا جدا جدا جدا')))) })}
      <div id="blank" style="height:300px"></div>
      <input id="field" value="نص">`;
    window.done = [];
    window.remove = window.kit.contextMenu.installGlobalContextMenu(document.getElementById('host'), {
      go: (p) => window.done.push('go:' + p),
      refresh: () => window.done.push('refresh'),
      toggleTheme: () => window.done.push('theme'),
    });
  });
  const menu = () => page.evaluate(() => {
    const m = document.querySelector('.n-cm');
    if (!m) return null;
    return { title: m.querySelector('.n-cm-h b')?.textContent, items: [...m.querySelectorAll('.n-cm-i, .n-cm-sep')].map((b) => (b.tagName === 'HR' ? '—' : b.querySelector('.n-cm-l').textContent + (b.classList.contains('n-t-bad') ? ' [bad]' : ''))) };
  });

  await page.click('.n-row', { button: 'right' });
  assert.deepEqual(await menu(), { title: 'كارت ساعة', items: ['اطبع الكارت', 'حذف [bad]', 'نسخ الكود', 'تعديل السعر', 'واتساب', 'ابدأ جلسة', '—', 'نسخ النص'] });
  const icons = await page.evaluate(() => [...document.querySelectorAll('.n-cm-i')].map((b) => b.getAttribute('data-n-icon')));
  assert.deepEqual(icons, ['print', 'trash', 'copy', 'edit', 'wa', 'plus', 'copy']);
  await page.click('.n-cm-i:has-text("نسخ النص")');
  await page.waitForFunction(() => document.getElementById('toast').textContent.includes('تم النسخ ✓'));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'A7K2-9QX-LONG-CODE-1234');

  await page.click('#navOrders', { button: 'right' });
  assert.deepEqual(await menu(), { title: 'الطلبات', items: ['فتح «الطلبات»', 'بيع كارت سريع', '—', 'تحديث البيانات'] });
  await page.click('.n-cm-i:has-text("بيع كارت سريع")');
  assert.equal(await menu(), null, 'choosing closes the menu');

  await page.click('#blank', { button: 'right', position: { x: 10, y: 10 } });
  assert.deepEqual(await menu(), { title: 'خيارات سريعة', items: ['تحديث الصفحة الحالية', 'بيع كارت سريع', 'الطلبات دلوقتي', '—', 'التبديل للوضع الليلي'] });
  await page.keyboard.press('Escape');
  assert.equal(await menu(), null);
  await page.evaluate(() => {
    window.__ZELLAMO_DESKTOP__ = { openSettings: () => window.done.push('settings'), checkForUpdates: (manual) => window.done.push('update:' + manual) };
    window.kit.setTheme('dark');
  });
  await page.click('#blank', { button: 'right', position: { x: 10, y: 10 } });
  assert.deepEqual((await menu()).items, ['تحديث الصفحة الحالية', 'بيع كارت سريع', 'الطلبات دلوقتي', '—', 'التبديل للوضع الفاتح', '—', 'إعدادات الطابعة الحرارية', 'التحقق من تحديثات التطبيق']);
  await page.click('.n-cm-i:has-text("إعدادات الطابعة الحرارية")');
  await page.click('#blank', { button: 'right', position: { x: 10, y: 10 } });
  await page.click('.n-cm-i:has-text("التحقق من تحديثات التطبيق")');
  await page.click('#blank', { button: 'right', position: { x: 10, y: 10 } });
  await page.click('.n-cm-i:has-text("الطلبات دلوقتي")');
  assert.deepEqual(await page.evaluate(() => window.done), ['go:sell', 'settings', 'update:true', 'go:orders/live']);

  // Text fields keep the browser's own menu; an outside press closes ours.
  const native = await page.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 });
    document.getElementById('field').dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(native, false);
  // Near the bottom-right corner the menu opens to the left of and above the pointer.
  const vp = page.viewportSize();
  await page.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: innerWidth - 5, clientY: innerHeight - 5 });
    document.getElementById('blank').dispatchEvent(e);
  });
  const box = await page.evaluate(() => document.querySelector('.n-cm').getBoundingClientRect().toJSON());
  assert.ok(box.right <= vp.width - 5 && box.bottom <= vp.height - 10 + 0.5, JSON.stringify(box));
  assert.ok(box.left >= 10 && box.top >= 10);
  await page.mouse.click(50, 50);
  assert.equal(await menu(), null);
  await page.evaluate(() => window.remove());
  await page.click('#blank', { button: 'right' });
  assert.equal(await menu(), null, 'removed');
  assert.deepEqual(page.errors, []);
});

test('managePage: delegated actions skip disabled buttons; aborting the signal ends timers, listeners and requests', async () => {
  const page = await kit.open();
  const r = await page.evaluate(async () => {
    const { managePage, actionButton } = window.kit.manage;
    const host = document.getElementById('host');
    host.innerHTML = '';
    const actionsHost = document.createElement('div');
    document.body.appendChild(actionsHost);
    const ctl = new AbortController();
    const frame = managePage(host, { signal: ctl.signal, actionsHost });
    const log = [];
    frame.view.innerHTML = actionButton('احفظ', 'save', { id: '7' }) + actionButton('امسح', 'del', { id: '8', disabled: true }) + '<span data-n-action="span" aria-disabled="true">x</span>';
    actionsHost.innerHTML = actionButton('جديد', 'add');
    frame.actions((action, node) => log.push(`${action}:${node.getAttribute('data-n-id') || ''}`));
    frame.view.querySelector('[data-n-action="save"]').click();
    frame.view.querySelector('[data-n-action="del"]').click();
    frame.view.querySelector('[data-n-action="span"]').click();
    actionsHost.querySelector('[data-n-action="add"]').click();

    let ticks = 0;
    frame.scope.interval(() => ticks++, 10);
    let heard = 0;
    frame.scope.listen(window, 'zl:test', () => heard++);
    const req = frame.scope.abortController();
    const fetching = fetch('/slow', { signal: req.signal }).then(() => 'answered', (e) => e.name);
    await new Promise((res) => setTimeout(res, 60));
    const aliveBefore = frame.alive;
    ctl.abort();
    const ticksAtAbort = ticks;
    window.dispatchEvent(new Event('zl:test'));
    frame.view.querySelector('[data-n-action="save"]').click();
    actionsHost.querySelector('[data-n-action="add"]').click();
    await new Promise((res) => setTimeout(res, 60));
    const ended = await fetching;

    const done = new AbortController();
    done.abort();
    const second = managePage(document.createElement('div'), { signal: done.signal });
    return { log, ticksMoved: ticksAtAbort > 0, ticksAfter: ticks - ticksAtAbort, heard, ended, aliveBefore, aliveAfter: frame.alive, disposed: frame.scope.disposed, secondDisposed: second.scope.disposed, secondAlive: second.alive, viewClass: frame.view.className, viewParent: frame.view.parentNode === host };
  });
  assert.deepEqual(r, {
    log: ['save:7', 'add:'],
    ticksMoved: true,
    ticksAfter: 0,
    heard: 0,
    ended: 'AbortError',
    aliveBefore: true,
    aliveAfter: false,
    disposed: true,
    secondDisposed: true,
    secondAlive: false,
    viewClass: 'n-view',
    viewParent: true,
  });
  assert.deepEqual(page.errors, []);
});

test('drawn components: RTL tab keys, chart read-outs, clickable rows, tooltips', async () => {
  const page = await kit.open();
  await page.evaluate(() => {
    const C = window.kit.components;
    const host = document.getElementById('host');
    host.innerHTML =
      C.segmented([{ value: 'a', label: 'أ' }, { value: 'b', label: 'ب' }, { value: 'c', label: 'ج', disabled: true }, { value: 'd', label: 'د' }], 'a') +
      C.chart([10, 20, 30], { labels: ['س', 'ح', 'ن'] }) +
      C.table([{ label: 'أ' }], [{ cells: ['صف'], attrs: { 'data-n-action': 'open' } }]) +
      '<button id="tipped" data-n-tip="رصيد المحفظة">؟</button>';
    window.clicks = [];
    host.addEventListener('click', (e) => {
      const t = e.target.closest('[data-n-tab],[data-n-action]');
      if (t) window.clicks.push(t.getAttribute('data-n-tab') || t.getAttribute('data-n-action'));
    });
    window.unbind = C.bindComponents(host);
  });
  await page.focus('[data-n-tab="a"]');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.nTab), 'b', 'ArrowLeft moves forward in right-to-left');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.nTab), 'd', 'disabled tabs are skipped');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.nTab), 'a', 'wraps');
  await page.keyboard.press('End');
  const sel = await page.evaluate(() => [...document.querySelectorAll('[role=tab]')].map((t) => `${t.dataset.nTab}:${t.getAttribute('aria-selected')}:${t.tabIndex}`));
  assert.deepEqual(sel, ['a:false:-1', 'b:false:-1', 'c:false:-1', 'd:true:0']);
  assert.deepEqual(await page.evaluate(() => window.clicks), ['b', 'd', 'a', 'd']);

  await page.focus('[data-n-chart]');
  assert.equal(await page.textContent('.n-chart-read'), 'س، 10 ج');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.textContent('.n-chart-read'), 'ح، 20 ج');
  await page.keyboard.press('End');
  assert.equal(await page.textContent('.n-chart-read'), 'ن، 30 ج');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('.n-chart-read'), 'ح، 20 ج');
  await page.keyboard.press('Home');
  assert.equal(await page.textContent('.n-chart-read'), 'س، 10 ج');
  // Pointer: the leftmost point is the last value.
  const plot = await page.evaluate(() => document.querySelector('.n-chart-plot').getBoundingClientRect().toJSON());
  await page.mouse.move(plot.left + 4, plot.top + plot.height / 2);
  assert.equal(await page.textContent('.n-chart-read'), 'ن، 30 ج');

  await page.focus('tr[data-n-row-action]');
  await page.keyboard.press('Enter');
  await page.keyboard.press(' ');
  assert.deepEqual((await page.evaluate(() => window.clicks)).slice(-2), ['open', 'open']);

  await page.hover('#tipped');
  const tip = await page.evaluate(() => {
    const t = document.querySelector('.n-tip');
    const b = document.getElementById('tipped').getBoundingClientRect();
    const r = t.getBoundingClientRect();
    return { text: t.textContent, hidden: t.hidden, above: Math.round(b.top - r.bottom), inside: r.left >= 8 && r.right <= innerWidth - 8 };
  });
  assert.deepEqual(tip, { text: 'رصيد المحفظة', hidden: false, above: 12, inside: true });
  await page.evaluate(() => window.unbind());
  assert.equal(await page.evaluate(() => document.querySelectorAll('.n-tip').length), 0);
  await page.focus('[data-n-tab="a"]');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.nTab), 'a', 'unbound: keys do nothing');
  assert.deepEqual(page.errors, []);
});
