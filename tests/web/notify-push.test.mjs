// Web push state, the device label, and the SDK check: a module runs only
// when its text matches the pinned SHA-384 hash; anything unverifiable is
// treated as no push at all.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, webcrypto } from 'node:crypto';
import { state } from '../../dist/js/state.js?v=112';
import {
  getWebPushState, deviceLabel, setWebPushHooks, loadVerifiedModule, unregisterWebPush, requestWebPushPermission,
} from '../../dist/js/web-push.js?v=112';

function world({ protocol = 'https:', permission = 'default', sw = true, notif = true, stored = '' } = {}) {
  const ls = new Map(stored ? [['zl_web_fcm_tok', stored]] : []);
  return {
    location: { protocol },
    navigator: sw ? { serviceWorker: {}, userAgent: 'UA' } : { userAgent: 'UA' },
    Notification: notif ? { permission, requestPermission: async () => 'denied' } : undefined,
    localStorage: { getItem: (k) => ls.get(k) ?? null, setItem: (k, v) => ls.set(k, v), removeItem: (k) => ls.delete(k) },
    ls,
  };
}
const GOOD = { enabled: true, config: { apiKey: 'k', projectId: 'p', appId: 'a', messagingSenderId: '1' }, vapid_key: 'v' };

beforeEach(() => { state.token = 'tok'; });

test('getWebPushState: supported, enabled, permission and registered', async () => {
  const cases = [
    ['https with everything', {}, GOOD, { supported: true, enabled: true, permission: 'default', registered: false }],
    ['plain http', { protocol: 'http:' }, GOOD, { supported: false, enabled: false, permission: 'denied', registered: false }],
    ['no service workers', { sw: false }, GOOD, { supported: false, enabled: false, permission: 'denied', registered: false }],
    ['no notifications', { notif: false }, GOOD, { supported: false, enabled: false, permission: 'denied', registered: false }],
    ['service says off', { permission: 'granted' }, { enabled: false }, { supported: true, enabled: false, permission: 'granted', registered: false }],
    ['config without key', {}, { ...GOOD, vapid_key: '' }, { supported: true, enabled: false, permission: 'default', registered: false }],
    ['config fails: disabled', {}, new Error('down'), { supported: true, enabled: false, permission: 'default', registered: false }],
    ['token stored', { stored: 'T' }, GOOD, { supported: true, enabled: true, permission: 'default', registered: true }],
  ];
  for (const [name, w, cfg, want] of cases) {
    const calls = [];
    setWebPushHooks({ global: () => world(w), api: async (p) => { calls.push(p); if (cfg instanceof Error) throw cfg; return cfg; } });
    assert.deepEqual(await getWebPushState(), want, name);
    await getWebPushState();
    assert.ok(calls.length <= 1, `${name}: the configuration is fetched once per page life`);
  }
});

test('requestWebPushPermission reasons without asking more than needed', async () => {
  for (const [w, cfg, reason] of [[{ protocol: 'http:' }, GOOD, 'unsupported'], [{}, { enabled: false }, 'disabled'], [{}, GOOD, 'denied']]) {
    setWebPushHooks({ global: () => world(w), api: async () => cfg });
    assert.deepEqual(await requestWebPushPermission(), { ok: false, reason });
  }
});

test('device label: the user agent cut to 75 characters, or "Web Browser"', () => {
  assert.equal(deviceLabel('x'.repeat(80)), 'x'.repeat(75));
  assert.equal(deviceLabel('قهوة'.repeat(30)).length, 75);
  assert.equal(deviceLabel(''), 'Web Browser');
  assert.equal(deviceLabel(undefined), 'Web Browser');
});

test('unregister forgets the token and tells the service only while signed in', async () => {
  const calls = [];
  const w = world({ stored: 'T1' });
  setWebPushHooks({ global: () => w, api: async (p, o) => { calls.push([p, o.method, o.body]); return {}; } });
  await unregisterWebPush();
  assert.deepEqual(calls, [['/notifications/device-token', 'DELETE', { token: 'T1' }]]);
  assert.equal(w.ls.has('zl_web_fcm_tok'), false);
  state.token = '';
  w.ls.set('zl_web_fcm_tok', 'T2');
  await unregisterWebPush();
  assert.equal(calls.length, 1);
});

test('SDK check: only text matching the pinned hash is imported', async () => {
  const text = 'export const answer = 42;';
  const sha = createHash('sha384').update(text).digest('hex');
  const b64 = 'sha384-' + createHash('sha384').update(text).digest('base64');
  const fetches = [];
  const g = {
    crypto: webcrypto, btoa, Blob, URL: { createObjectURL: (b) => `data:text/javascript,${encodeURIComponent(text)}`, revokeObjectURL() {} },
    fetch: async (url) => { fetches.push(url); return new Response(text); },
  };
  const cases = [
    ['hex hash matches', sha, 42],
    ['base64 hash matches', b64, 42],
    ['hash of other text', createHash('sha384').update('evil').digest('hex'), null],
    ['no hash pinned', '', null],
  ];
  for (const [name, hash, want] of cases) {
    const mod = await loadVerifiedModule({ url: 'https://sdk.example/app.js', sha384: hash }, g);
    assert.equal(mod ? mod.answer : null, want, name);
  }
  assert.equal(await loadVerifiedModule({ url: 'https://sdk.example/app.js', sha384: sha }, { ...g, crypto: undefined }), null, 'no SubtleCrypto: unverifiable');
  assert.equal(await loadVerifiedModule({ url: 'javascript:1', sha384: sha }, g), null, 'only https or same-origin addresses');
  assert.equal(fetches.length, 3, 'nothing is fetched when no hash is pinned');
});
