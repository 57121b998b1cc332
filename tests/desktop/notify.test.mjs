// Notifications from the page reach the desktop's notification server with
// their title and body: through notification_notify and through the page's
// own `new Notification(...)`, which is allowed from the start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDesktop } from '../support/desktop.mjs';
import { startBusProcess, startPrivateBus } from './fake-bus-process.mjs';

// The notification server's name is this file's alone: it runs on a bus of its own.
let bus;
let server;
let app;
before(async () => {
  bus = await startPrivateBus();
  server = await startBusProcess('notify-recorder.py', { bus });
  app = await startDesktop({ env: { ...bus.env, MESA_SHADER_CACHE_DISABLE: 'true' } });
});
after(async () => {
  await app?.stop();
  await server?.stop();
  await bus?.stop();
});

test('notification_notify shows a system notification with the title and body', async () => {
  assert.deepEqual(await app.invoke('notification_is_permission_granted', {}), { ok: true, value: true });
  assert.deepEqual(await app.invoke('notification_request_permission', {}), { ok: true, value: 'granted' });

  const answer = await app.invoke('notification_notify', { options: { title: 'طلب جديد #512', body: 'ترابيزة T3 — 2 قهوة' } });
  assert.deepEqual(answer, { ok: true, value: null });
  const shown = await server.waitForEvent((n) => n.summary === 'طلب جديد #512', { what: 'the notification' });
  assert.equal(shown.body, 'ترابيزة T3 — 2 قهوة');
  assert.equal(shown.app, 'Zellamo');

  const refused = await app.invoke('notification_notify', { options: 'طلب' });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /options/);
});

test("the page's Notification is granted from the start and shows a system notification", async () => {
  assert.equal(await app.exec('return Notification.permission'), 'granted');
  const asked = await app.execAsync('const done = arguments[0]; Notification.requestPermission().then(done, (e) => done(String(e)));');
  assert.equal(asked, 'granted');

  await app.exec("new Notification('حجز جديد', { body: 'غرفة 204 الساعة 9 مساءً' }); return true;");
  const shown = await server.waitForEvent((n) => n.summary === 'حجز جديد', { what: 'the page notification' });
  assert.equal(shown.body, 'غرفة 204 الساعة 9 مساءً');
});
