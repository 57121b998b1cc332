// The shared state's token: read from storage at load, a new one empties the
// per-account caches, and storage that is missing or throws never stops the app.
import { test } from 'node:test';
import assert from 'node:assert/strict';

let instance = 0;
// A fresh module instance per case, loaded against the given storage.
async function loadState(storage) {
  if (storage === undefined) delete globalThis.localStorage;
  else globalThis.localStorage = storage;
  instance += 1;
  return import(`../../dist/js/state.js?v=112&case=${instance}`);
}

function memory(initial = {}) {
  const map = new Map(Object.entries(initial));
  return {
    map,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}

const throwing = {
  getItem() { throw new Error('SecurityError'); },
  setItem() { throw new Error('QuotaExceededError'); },
  removeItem() { throw new Error('SecurityError'); },
};

test('the token at load comes from storage, or is empty', async () => {
  const cases = [
    ['stored token', memory({ zl_saas_token: 'abc' }), 'abc'],
    ['nothing stored', memory(), ''],
    ['no storage at all', undefined, ''],
    ['storage that throws', throwing, ''],
  ];
  for (const [name, storage, token] of cases) {
    const { state } = await loadState(storage);
    assert.equal(state.token, token, name);
  }
});

test('a new token empties the bundle, partner and online caches; the same token keeps them', async () => {
  const storage = memory({ zl_saas_token: 'first' });
  const { state, setToken } = await loadState(storage);
  const fill = () => Object.assign(state, {
    bundles: [{ id: 1 }], bundleOrders: [{ id: 2 }], bundlesLoaded: true, bundleBalance: 40,
    bundleAccount: { role: 'partner' }, partnerSummary: { cycles: 1 }, online: [{ mac: 'x' }],
    packages: [{ srvid: 1 }],
  });

  fill();
  setToken('first');
  assert.deepEqual(state.bundles, [{ id: 1 }], 'the same token is not a new account');
  assert.equal(state.bundlesLoaded, true);

  setToken('second');
  assert.deepEqual(
    { b: state.bundles, o: state.bundleOrders, l: state.bundlesLoaded, bal: state.bundleBalance, acc: state.bundleAccount, p: state.partnerSummary, on: state.online },
    { b: [], o: [], l: false, bal: 0, acc: null, p: null, on: [] },
  );
  assert.equal(state.token, 'second');
  assert.equal(storage.map.get('zl_saas_token'), 'second');

  fill();
  setToken('');
  assert.deepEqual(state.online, [], 'signing out is a change of account too');
  assert.equal(state.token, '');
  assert.equal(storage.map.has('zl_saas_token'), false);
});

test('storage that throws never stops the app', async () => {
  const { state, setToken } = await loadState(throwing);
  assert.doesNotThrow(() => setToken('kept-in-memory'));
  assert.equal(state.token, 'kept-in-memory');
  assert.doesNotThrow(() => setToken(''));
  assert.equal(state.token, '');

  const { state: s2, setToken: set2 } = await loadState(undefined);
  assert.doesNotThrow(() => set2('x'));
  assert.equal(s2.token, 'x');
});
