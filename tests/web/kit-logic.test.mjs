// Pure rules of the kit and the page frame: uncertain writes, toast kinds, sheet physics,
// the Arabic-aware menu search and disposal scopes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isUncertain } from '../../dist/js/pages/manage.js?v=112';
import { toastKind, toastDuration } from '../../dist/js/ui.js?v=112';
import { project, rubberBand, springStep, settled } from '../../dist/js/ui2/motion.js?v=112';
import { normalizeSearch } from '../../dist/js/ui2/sheets.js?v=112';
import { createScope } from '../../dist/js/ui2/helpers.js?v=112';

test('isUncertain: no answer or a server failure may have applied the write', () => {
  const cases = [
    [{ status: undefined }, true],
    [{}, true],
    [new Error('network'), true],
    [Object.assign(new Error('x'), { status: 0 }), true],
    [Object.assign(new Error('x'), { status: 500 }), true],
    [Object.assign(new Error('x'), { status: 502 }), true],
    [Object.assign(new Error('x'), { status: 504 }), true],
    [Object.assign(new Error('x'), { status: 499 }), false],
    [Object.assign(new Error('x'), { status: 400 }), false],
    [Object.assign(new Error('x'), { status: 401 }), false],
    [Object.assign(new Error('x'), { status: 404 }), false],
    [Object.assign(new Error('x'), { status: 409 }), false],
    [Object.assign(new Error('x'), { status: 422 }), false],
    [{ status: '503' }, true],
    [{ status: '400' }, false],
    [null, true],
    [undefined, true],
  ];
  for (const [err, want] of cases) assert.equal(isUncertain(err), want, JSON.stringify(err && err.status));
});

test('toast kind follows the words of the message; errors stay longer', () => {
  const cases = [
    ['تم الحفظ', 'success'],
    ['اتحفظ ✓', 'success'],
    ['اتسجل بنجاح', 'success'],
    ['تمت الإضافة', 'info'],
    ['فشل الحفظ', 'error'],
    ['تم  خطأ في البيانات', 'error'],
    ['تم فشل', 'error'],
    ['الرقم غير صالح', 'error'],
    ['ممنوع الدخول', 'error'],
    ['لا يمكن الحذف', 'error'],
    ['تجاوزت الحد', 'error'],
    ['اختر باقة', 'warning'],
    ['أدخل الرقم', 'warning'],
    ['تنبيه: الرصيد قليل', 'warning'],
    ['تحذير', 'warning'],
    ['الطابعة جاهزة', 'info'],
    ['', 'info'],
    [null, 'info'],
  ];
  for (const [text, kind] of cases) assert.equal(toastKind(text), kind, String(text));
  assert.equal(toastDuration('error'), 3400);
  for (const k of ['success', 'warning', 'info']) assert.equal(toastDuration(k), 2600);
});

test('sheet physics: projection, rubber band and a spring that settles on target', () => {
  assert.ok(Math.abs(project(1000) - 99) < 1e-9);
  assert.equal(project(0), 0);
  assert.ok(Math.abs(project(-500) + 49.5) < 1e-9);
  assert.equal(rubberBand(100, 0), 0);
  assert.ok(Math.abs(rubberBand(100, 400) - (100 * 400 * 0.35) / (400 + 0.35 * 100 * 3)) < 1e-9);
  assert.ok(rubberBand(-100, 400) < 0 && rubberBand(-100, 400) === -rubberBand(100, 400));
  assert.ok(rubberBand(1000, 400) < 140, 'resists more the further it goes');

  // Critically damped from 500 px to 0 with the sheet's response: settles within a second
  // of 60 Hz frames and never overshoots past the open position by more than a pixel.
  let s = { x: 500, v: 0 };
  let frames = 0;
  let minX = Infinity;
  while (!settled(s.x, s.v, 0) && frames < 600) {
    s = springStep(s, 0, 1 / 60, 1, 0.34);
    minX = Math.min(minX, s.x);
    frames++;
  }
  assert.ok(frames < 60, `settled after ${frames} frames`);
  assert.ok(minX > -1, 'no overshoot when critically damped');
  // An underdamped spring (the fast spring-back) overshoots a little.
  let u = { x: 300, v: -2000 };
  let under = Infinity;
  for (let i = 0; i < 60; i++) {
    u = springStep(u, 0, 1 / 60, 0.82, 0.32);
    under = Math.min(under, u.x);
  }
  assert.ok(under < 0);
  // A long frame is capped, so a stalled tab does not fling the sheet.
  const big = springStep({ x: 500, v: 0 }, 0, 5, 1, 0.34);
  const capped = springStep({ x: 500, v: 0 }, 0, 0.034, 1, 0.34);
  assert.deepEqual(big, capped);
});

test('menu search reads hamza forms and diacritics as plain letters', () => {
  assert.equal(normalizeSearch('  أحمد  '), 'احمد');
  assert.equal(normalizeSearch('إسكندرية'), 'اسكندرية');
  assert.equal(normalizeSearch('آخر'), 'اخر');
  assert.equal(normalizeSearch('مُحَمَّد'), 'محمد');
  assert.equal(normalizeSearch('WiFi'), 'wifi');
  assert.ok(normalizeSearch('كارت الأسبوع').includes(normalizeSearch('اسبوع')));
});

test('disposal scope: last in first out, once, failures collected, timers end', async () => {
  const order = [];
  const scope = createScope();
  scope.add(() => order.push('a'));
  const removeB = scope.add(() => order.push('b'));
  scope.add(() => {
    order.push('c');
    throw new Error('first');
  });
  scope.add(() => {
    order.push('d');
    throw new Error('second');
  });
  removeB();
  let fired = 0;
  scope.timeout(() => fired++, 5);
  scope.interval(() => fired++, 5);
  const ctl = scope.abortController();
  assert.throws(() => scope.dispose(), /second/);
  assert.deepEqual(order, ['d', 'c', 'a']);
  assert.equal(scope.disposed, true);
  assert.equal(ctl.signal.aborted, true);
  scope.dispose();
  assert.deepEqual(order, ['d', 'c', 'a'], 'second dispose runs nothing');
  let late = 0;
  scope.add(() => late++);
  assert.equal(late, 1, 'adding to a disposed scope runs at once');
  assert.equal(scope.abortController().signal.aborted, true);
  scope.timeout(() => fired++, 1);
  await new Promise((r) => setTimeout(r, 30));
  assert.equal(fired, 0);
  assert.throws(() => createScope().add('not a function'), TypeError);

  // A controller that aborts by itself leaves the scope.
  const s2 = createScope();
  const c2 = s2.abortController();
  let extra = 0;
  s2.add(() => extra++);
  c2.abort();
  s2.dispose();
  assert.equal(extra, 1);
  // A fired timeout removes its own cleanup.
  const s3 = createScope();
  let ran = 0;
  s3.timeout(() => ran++, 1);
  await new Promise((r) => setTimeout(r, 15));
  assert.equal(ran, 1);
  s3.dispose();
});
