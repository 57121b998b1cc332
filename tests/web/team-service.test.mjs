// The team's stand-in over HTTP: who may call it, the length checks and roles, user names
// taken in any letter case or as a phone, pause and delete ending open sessions, sign-in
// recording the last login, sales feeding the figures and the report, deleted sellers kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const svc = () => session.svc;
const as = (user, method, path, body) => svc().apiAs(user, method, path, body);
const add = (body, user = 'cafe') => as(user, 'POST', '/staff', { display_name: 'كاشير المساء', username: 'evening', password: 'secret1', role: 'cashier', ...body });

async function login(username, password) {
  const res = await fetch(`${svc().url}/api/v1/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username, password }) });
  return { status: res.status, data: await res.json() };
}
const withToken = async (token, method, path, body) => {
  const res = await fetch(`${svc().url}/api/v1${path}`, { method, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, data: await res.json() };
};
const staffList = async (user = 'cafe') => (await as(user, 'GET', '/staff')).data.items;
const idOf = async (username, user = 'cafe') => (await staffList(user)).find((m) => m.username === username)?.id;

test('a user name taken by any account, in any letter case or as a phone, is 409 with the service message', async () => {
  for (const username of ['Cashier', 'CAFE', '01000000001', ' reception ']) {
    const res = await add({ username });
    assert.equal(res.status, 409, username);
    assert.equal(res.data.ok, false);
    assert.match(res.data.error, /اسم الدخول ده مستخدم/);
  }
  assert.equal((await add({})).status, 200);
  assert.equal((await add({ username: 'EVENING' })).status, 409, 'a login just made is taken too');
});

test('short fields, long fields and unknown roles are 422; six spaces are a password; no role is a cashier', async () => {
  const cases = [
    [{ display_name: ' a ' }, 'NAME_SHORT'],
    [{ username: 'ab' }, 'USERNAME_SHORT'],
    [{ username: '  ab  ' }, 'USERNAME_SHORT'],
    [{ password: '12345' }, 'PASSWORD_SHORT'],
    [{ password: 123456 }, 'PASSWORD_SHORT'],
    [{ role: 'waiter' }, 'BAD_ROLE'],
    [{ role: 'toString' }, 'BAD_ROLE'],
    [{ display_name: 'x'.repeat(81) }, 'NAME_LONG'],
  ];
  for (const [body, code] of cases) {
    const res = await add(body);
    assert.equal(res.status, 422, JSON.stringify(body));
    assert.equal(res.data.code, code, JSON.stringify(body));
  }
  const made = await add({ username: 'spaces', password: '      ', role: undefined });
  assert.equal(made.status, 200);
  assert.equal(made.data.item.role, 'cashier');
  assert.equal((await login('spaces', '      ')).status, 200, 'the password is kept as typed');
  const id = await idOf('spaces');
  assert.equal((await as('cafe', 'PUT', `/staff/${id}`, { password: '12345' })).status, 422);
  assert.equal((await as('cafe', 'PUT', `/staff/${id}`, {})).status, 422);
  assert.equal((await as('cafe', 'PUT', `/staff/${id}`, { is_active: 'false' })).status, 422);
  assert.equal((await as('cafe', 'GET', '/staff/report?days=14')).status, 422);
});

test('staff tokens get 403 on every route; another owner\'s staff and unknown ids are 404; never 401', async () => {
  const routes = [['GET', '/staff'], ['GET', '/staff/report?days=30'], ['POST', '/staff', { display_name: 'xx', username: 'xyz', password: '123456' }], ['PUT', '/staff/21', { is_active: false }], ['DELETE', '/staff/21']];
  for (const user of ['cashier', 'reception', 'waiter']) {
    for (const [method, path, body] of routes) assert.equal((await as(user, method, path, body)).status, 403, `${user} ${method} ${path}`);
  }
  for (const [method, path, body] of [['PUT', '/staff/22', { is_active: false }], ['DELETE', '/staff/22'], ['PUT', '/staff/1', { password: '123456' }], ['DELETE', '/staff/abc'], ['DELETE', '/staff/9999']]) {
    assert.equal((await as('cafe', method, path, body)).status, 404, `${method} ${path}`);
  }
  assert.equal((await login('reception', 'zellamo123')).status, 200, 'the hotel\'s reception was not touched');
});

test('pause ends the open session and refuses sign-in; resume lets it in; a new password works at the next sign-in', async () => {
  const { data } = await login('cashier', 'zellamo123');
  const old = data.token;
  assert.equal((await withToken(old, 'GET', '/me')).status, 200);
  assert.equal((await as('cafe', 'PUT', '/staff/21', { is_active: false })).status, 200);
  assert.equal((await withToken(old, 'GET', '/me')).status, 401);
  const refused = await login('cashier', 'zellamo123');
  assert.equal(refused.status, 403);
  assert.equal(refused.data.code, 'ACCOUNT_DISABLED');
  assert.equal((await staffList()).find((m) => m.id === 21).is_active, false);
  assert.equal((await as('cafe', 'PUT', '/staff/21', { is_active: true })).status, 200);
  assert.equal((await as('cafe', 'PUT', '/staff/21', { password: 'newpass1' })).status, 200);
  assert.equal((await login('cashier', 'zellamo123')).status, 401);
  assert.equal((await login('cashier', 'newpass1')).status, 200);
});

test('sign-in records the last login; a new cashier\'s sale shows today; delete ends the session and keeps the sales in the report', async () => {
  assert.equal((await add({ username: 'evening' })).status, 200);
  let member = (await staffList()).find((m) => m.username === 'evening');
  assert.deepEqual([member.last_login_at, member.today_sales, member.today_cards, member.is_active], [null, 0, 0, true]);
  const { data } = await login('evening', 'secret1');
  const pkg = (await withToken(data.token, 'GET', '/me')).data.packages[0];
  const sold = await withToken(data.token, 'POST', '/cards/issue', { srvid: pkg.srvid, quantity: 1 });
  assert.equal(sold.status, 200, JSON.stringify(sold.data));
  member = (await staffList()).find((m) => m.username === 'evening');
  assert.match(member.last_login_at, /^\d{4}-\d\d-\d\d \d\d:\d\d/);
  assert.deepEqual([member.today_sales, member.today_cards, member.month_sales], [pkg.price, 1, pkg.price]);

  assert.equal((await as('cafe', 'DELETE', `/staff/${member.id}`)).status, 200);
  assert.equal((await withToken(data.token, 'GET', '/me')).status, 401);
  assert.equal((await login('evening', 'secret1')).status, 401);
  assert.equal(await idOf('evening'), undefined);
  const report = (await as('cafe', 'GET', '/staff/report?days=7')).data;
  const gone = report.items.find((it) => it.username === 'evening');
  assert.deepEqual([gone?.name, gone?.total_sales, gone?.cards_count], ['كاشير المساء', pkg.price, 1]);
  const owner = report.items.find((it) => it.name === 'صاحب المكان');
  assert.equal(owner.username, undefined, 'the owner\'s own sales have no user name');
  assert.equal((await add({ username: 'evening2' })).data.item.id > member.id, true, 'a deleted id is never given again');
});

test('the café\'s report holds more than twelve closed shifts over 30 days, fewer over 7; the hostile venue lists its staff', async () => {
  const month = (await as('cafe', 'GET', '/staff/report?days=30')).data;
  const week = (await as('cafe', 'GET', '/staff/report?days=7')).data;
  assert.ok(month.recent_shifts.length > 12, String(month.recent_shifts.length));
  assert.ok(week.recent_shifts.length < month.recent_shifts.length);
  const closed = month.recent_shifts.map((s) => s.closed_at);
  assert.deepEqual(closed, [...closed].sort().reverse(), 'newest first');
  assert.ok((await staffList('restaurant')).some((m) => m.role === 'waiter'), 'a role the app does not know');
  assert.ok((await staffList('hostile')).length >= 2);
});
