// The state machines of the venue pages with stub reads and writes: the cancellable loader,
// guarded writes and the per-key write runner.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  resource, submitMutation, mutationButtons, refreshWarning, idPart,
} from '../../dist/js/pages/place/shared.js?v=112';
import { createScope } from '../../dist/js/ui2/helpers.js?v=112';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const tick = () => new Promise((r) => setImmediate(r));

function httpError(message, status) {
  const err = new Error(message);
  err.status = status;
  return err;
}

// A read whose answers the test hands out one by one; it ignores its signal on purpose,
// like a slow reader would, so that only the loader's own checks keep late answers out.
function scriptedRead() {
  const calls = [];
  const read = (signal) => {
    const d = deferred();
    calls.push({ signal, ...d });
    return d.promise;
  };
  return { read, calls };
}

test('resource: a newer load aborts the older one, whose late answer is dropped', async () => {
  const scope = createScope();
  const { read, calls } = scriptedRead();
  const seen = [];
  const res = resource(scope, read, () => seen.push([res.pending, res.data, res.error]));

  const first = res.load();
  assert.deepEqual(seen, [[true, null, '']]);
  assert.match(res.state({ label: 'بنحمّل الصالة…' }), /n-loading[\s\S]*بنحمّل الصالة…/);

  const second = res.load();
  assert.equal(calls[0].signal.aborted, true);
  assert.equal(calls[1].signal.aborted, false);

  calls[1].resolve(['new']);
  await second;
  calls[0].resolve(['old, late']);
  await first;
  assert.deepEqual(res.data, ['new']);
  assert.equal(res.pending, false);
  assert.deepEqual(seen.at(-1), [false, ['new'], '']);
  assert.equal(seen.length, 3, 'the late answer drew nothing');
  // A settled load lets its controller go.
  assert.equal(calls[1].signal.aborted, true);
  assert.equal(res.state(), '');
});

test('resource: a failed reload keeps the last data and shows it under the error state', async () => {
  const scope = createScope();
  const { read, calls } = scriptedRead();
  const res = resource(scope, read, () => {});
  const drawList = (rows) => `<ul>${rows.map((r) => `<li>${r}</li>`).join('')}</ul>`;

  let load = res.load();
  calls[0].resolve(['طاولة 1']);
  await load;

  load = res.load();
  assert.equal(res.view(drawList), '<ul><li>طاولة 1</li></ul>', 'a reload keeps the data on screen, with no skeleton');
  calls[1].reject(httpError('الخدمة مش متاحة دلوقتي', 503));
  await load;
  assert.deepEqual(res.data, ['طاولة 1']);
  assert.equal(res.error, 'الخدمة مش متاحة دلوقتي');
  const view = res.view(drawList, { retry: 'reload-floor' });
  assert.match(view, /^<div class="n-empty n-error" role="alert">.*الخدمة مش متاحة دلوقتي.*data-n-action="reload-floor".*<\/div><ul><li>طاولة 1<\/li><\/ul>$/s);

  // The next load clears the error; a failure with no message gets the fixed text.
  load = res.load();
  assert.equal(res.error, '');
  calls[2].reject(new Error(''));
  await load;
  assert.equal(res.error, 'البيانات ما اتحمّلتش');
  load = res.load();
  calls[3].reject(undefined);
  await load;
  assert.equal(res.error, 'البيانات ما اتحمّلتش');
});

test('resource: nothing is drawn or read once the page is gone; fallback when idle and empty', async () => {
  const scope = createScope();
  const { read, calls } = scriptedRead();
  let draws = 0;
  const res = resource(scope, read, () => draws++);
  assert.equal(res.state({ fallback: '<p>فاضي</p>' }), '<p>فاضي</p>');
  assert.equal(res.state(), '');

  const load = res.load();
  scope.dispose();
  assert.equal(calls[0].signal.aborted, true);
  calls[0].resolve(['late']);
  await load;
  assert.equal(res.data, null);
  assert.equal(draws, 1);

  await res.load();
  assert.equal(calls.length, 1, 'no read after disposal');
});

function recorder() {
  const log = [];
  return {
    log,
    request: (outcome) => async () => {
      log.push('request');
      if (outcome instanceof Error) throw outcome;
      return outcome;
    },
    refresh: async () => log.push('refresh'),
    after: async (result) => log.push(`after:${result.id}`),
  };
}

test('submitMutation: a done write runs after, then refreshes, and answers the result', async () => {
  const r = recorder();
  const result = await submitMutation(r.request({ id: 7 }), { refresh: r.refresh, after: r.after, message: (x) => `اتحفظ ${x.id}`, uncertain: true });
  assert.deepEqual(result, { id: 7 });
  assert.deepEqual(r.log, ['request', 'after:7', 'refresh']);

  // A reload that fails (or throws at once) never turns a done write into a failure.
  for (const refresh of [async () => { throw httpError('reload failed', 500); }, () => { throw new Error('sync'); }]) {
    assert.deepEqual(await submitMutation(async () => ({ id: 8 }), { refresh, message: 'تم' }), { id: 8 });
  }
  // Neither does a message function that throws.
  assert.deepEqual(await submitMutation(async () => 1, { message: () => { throw new Error('x'); } }), 1);
});

test('submitMutation: only a failure of the request itself can be uncertain', async () => {
  const cases = [
    // [name, failure, uncertain option, expected: 'uncertain' message | 'same']
    ['500 with uncertain', httpError('السيرفر وقع', 500), true, `السيرفر وقع ${refreshWarning}`],
    ['no answer with uncertain', httpError('حدث خطأ في الاتصال', undefined), true, `حدث خطأ في الاتصال ${refreshWarning}`],
    ['no answer, no message', httpError('', undefined), true, `العملية ما اتأكدتش ${refreshWarning}`],
    ['aborted', new DOMException('signal is aborted without reason', 'AbortError'), true, `العملية ما اتأكدتش ${refreshWarning}`],
    ['409 refused', httpError('الطلب اتقفل خلاص', 409), true, 'same'],
    ['500 without uncertain', httpError('السيرفر وقع', 500), false, 'same'],
  ];
  for (const [name, failure, uncertain, expected] of cases) {
    const r = recorder();
    await assert.rejects(submitMutation(r.request(failure), { refresh: r.refresh, after: r.after, uncertain }), (err) => {
      if (expected === 'same') {
        assert.equal(err, failure, name);
        assert.deepEqual(r.log, ['request'], name);
      } else {
        assert.equal(err.message, expected, name);
        assert.equal(err.uncertain, true, name);
        assert.equal(err.status, failure.status, name);
        assert.equal(err.cause, failure, name);
        assert.deepEqual(r.log, ['request', 'refresh'], `${name}: reloaded once, never repeated`);
      }
      return true;
    });
  }
});

test('submitMutation: a failing after passes on as it is; a refused id is not uncertain', async () => {
  const r = recorder();
  const own = new Error('الطباعة ما اشتغلتش');
  await assert.rejects(
    submitMutation(r.request({ id: 3 }), { refresh: r.refresh, uncertain: true, after: async () => { r.log.push('after'); throw own; } }),
    (err) => err === own,
  );
  assert.deepEqual(r.log, ['request', 'after', 'refresh']);

  let reloads = 0;
  await assert.rejects(
    submitMutation(async () => `/orders/${idPart('..')}`, { refresh: () => reloads++, uncertain: true }),
    (err) => err.message === 'رقم العنصر مش صالح' && !err.uncertain,
  );
  assert.equal(reloads, 0);
});

function fakeButton() {
  const box = { cleared: 0, isConnected: true, innerHTML: 'old error', replaceChildren() { this.cleared++; this.innerHTML = ''; } };
  const panel = { querySelector: (sel) => (sel === '[data-n-mutation-error]' ? box : null) };
  return { disabled: false, box, closest: (sel) => (sel === '[data-n-mutation-panel]' ? panel : null) };
}

test('mutationButtons: one write per key at a time, the button held meanwhile', async () => {
  const scope = createScope();
  let reloads = 0;
  const run = mutationButtons(scope, () => reloads++);
  const gate = deferred();
  let sent = 0;
  const slow = { request: async () => { sent++; await gate.promise; return { ok: true }; }, uncertain: true };
  const a = fakeButton();
  const b = fakeButton();
  const other = fakeButton();

  const first = run('order:5', a, slow);
  await tick();
  assert.equal(a.disabled, true);
  assert.equal(a.box.cleared, 1);
  const duplicate = run('order:5', b, slow);
  await tick();
  assert.equal(sent, 1, 'the same key from another button sends nothing');
  assert.equal(b.disabled, false);
  const parallel = run('order:6', other, { request: async () => { sent++; return 'x'; } });
  assert.equal(await parallel, 'x');
  assert.equal(sent, 2);

  gate.resolve();
  assert.deepEqual(await first, { ok: true });
  assert.equal(await duplicate, undefined);
  assert.equal(a.disabled, false);
  assert.equal(reloads, 2);
  assert.equal(await run('order:5', b, { request: async () => 'again' }), 'again', 'the key is free again');
});

test('mutationButtons: failures land in the panel, escaped, and free the key; nothing runs after disposal', async () => {
  const scope = createScope();
  let reloads = 0;
  const run = mutationButtons(scope, () => reloads++);
  const btn = fakeButton();
  assert.equal(await run('k', btn, { request: async () => { throw httpError('<img src=x onerror=alert(1)>', 500); }, uncertain: true }), undefined);
  assert.match(btn.box.innerHTML, /n-banner n-t-bad/);
  assert.ok(btn.box.innerHTML.includes(`&lt;img src=x onerror=alert(1)&gt; ${refreshWarning}`));
  assert.ok(!btn.box.innerHTML.includes('<img'));
  assert.equal(reloads, 1);
  assert.equal(btn.disabled, false);

  await run('k', btn, { request: async () => { throw httpError('', 422); } });
  assert.ok(btn.box.innerHTML.includes('العملية ما تمّتش'));

  scope.dispose();
  let sent = 0;
  assert.equal(await run('k2', fakeButton(), { request: async () => sent++ }), undefined);
  assert.equal(sent, 0);
});
