// The stand-in's menu routes over HTTP: every catalog write answers the whole catalog, an
// item written without options keeps them, a reorder must name every id, photos are kept and
// served, the AI commit appends and counts, the brand is replaced whole, staff are refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { serviceSession } from '../support/page-session.mjs';

const session = serviceSession();
const as = (method, path, body, user = 'cafe') => session.svc.apiAs(user, method, `/hotspot-studio${path}`, body);
const PNG = readFileSync(new URL('../../dist/img/mark-32.png', import.meta.url));

test('catalog writes answer the whole catalog; an item without options keeps the stored ones', async () => {
  const before = (await as('GET', '/brand/11')).data;
  const coffee = before.categories[0].items.find((i) => i.name === 'قهوة تركي');
  assert.equal(coffee.options.sizes.length, 2);
  const { data } = await as('POST', '/menu/11/items', { id: coffee.id, cat_id: coffee.cat_id, name: coffee.name, price: coffee.price, descr: coffee.descr, image_id: null, available: false });
  const after = data.categories[0].items.find((i) => i.id === coffee.id);
  assert.equal(after.available, false);
  assert.deepEqual(after.options, coffee.options);
  assert.equal(data.categories.length, before.categories.length);

  const made = (await as('POST', '/menu/11/categories', { name: 'فطار' })).data;
  assert.equal(made.categories.at(-1).id, made.id);
  const moved = (await as('POST', '/menu/11/items', { id: 0, cat_id: made.id, name: 'فول', price: null, descr: '', image_id: null, available: true, options: { sizes: [{ name: 'كبير', price: 5 }], addons: [] } })).data;
  assert.deepEqual(moved.categories.at(-1).items.map((i) => [i.name, i.price, i.options.sizes.length]), [['فول', null, 1]]);
  const gone = (await as('DELETE', `/menu/11/categories/${made.id}`)).data;
  assert.equal(gone.categories.length, before.categories.length);
});

test('a reorder names every id or changes nothing', async () => {
  const cats = (await as('GET', '/brand/11')).data.categories;
  const ids = cats.map((c) => c.id);
  const partial = await as('POST', '/menu/11/reorder', { type: 'cats', ids: ids.slice(1) });
  assert.equal(partial.status, 400);
  const doubled = await as('POST', '/menu/11/reorder', { type: 'cats', ids: [ids[0], ...ids.slice(0, -1)] });
  assert.equal(doubled.status, 400);
  assert.deepEqual((await as('GET', '/brand/11')).data.categories.map((c) => c.id), ids);
  const done = (await as('POST', '/menu/11/reorder', { type: 'cats', ids: [...ids].reverse() })).data;
  assert.deepEqual(done.categories.map((c) => c.id), [...ids].reverse());
});

test('an uploaded photo is kept and served at a relative /media address; other types are refused', async () => {
  const { data } = await as('POST', '/upload/11', { kind: 'item', data_base64: `data:image/png;base64,${PNG.toString('base64')}` });
  assert.match(data.media.url, /^\/media\/\d+$/);
  const res = await fetch(session.svc.url + data.media.url);
  assert.equal(res.headers.get('content-type'), 'image/png');
  assert.deepEqual(Buffer.from(await res.arrayBuffer()), PNG);
  const svg = await as('POST', '/upload/11', { kind: 'item', data_base64: `data:image/svg+xml;base64,${Buffer.from('<svg/>').toString('base64')}` });
  assert.equal(svg.status, 400);
  const used = (await as('POST', '/menu/11/items', { id: 0, cat_id: 1, name: 'بالصورة', price: 5, descr: '', image_id: data.media.id, available: true, options: { sizes: [], addons: [] } })).data;
  assert.deepEqual(used.categories[0].items.at(-1).image, data.media);
  assert.equal((await as('POST', '/menu/11/items', { id: 0, cat_id: 1, name: 'x', price: 5, image_id: 99999 })).status, 400, 'a photo of nobody');
});

test('the AI reading answers an unnamed category; the commit appends and counts', async () => {
  const read = (await as('POST', '/menu/11/ai-import', { image_base64: `data:image/png;base64,${PNG.toString('base64')}`, mime_type: 'image/png' })).data;
  assert.equal(read.categories[0].name, '');
  const before = (await as('GET', '/brand/11')).data.categories.length;
  const done = (await as('POST', '/menu/11/ai-import-commit', { categories: [{ name: 'عام', items: [{ name: 'شاي', price: 12, descr: '' }, { name: 'قهوة', price: 0, descr: 'x' }] }] })).data;
  assert.deepEqual([done.items_added, done.categories_added, done.categories.length], [2, 1, before + 1]);
});

test('the brand is replaced whole, a malformed colour refused; staff and other owners are refused', async () => {
  const brand = (await as('GET', '/brand/11')).data.brand;
  const bad = await as('PUT', '/brand/11', { ...brand, btn_color: '#12345' });
  assert.equal(bad.status, 400);
  const put = (await as('PUT', '/brand/11', { display_name: 'جديد', btn_color: '#AABBCC', menu_enabled: true })).data.brand;
  assert.deepEqual([put.display_name, put.menu_slug, put.public_menu_enabled, put.menu_enabled], ['جديد', '', false, true]);
  const networks = (await session.svc.apiAs('cafe', 'GET', '/hotspot-studio/networks')).data.networks;
  assert.equal(networks.find((n) => n.id === 11).menu_enabled, true);
  assert.equal((await as('GET', '/brand/11', undefined, 'cashier')).status, 403);
  assert.equal((await as('GET', '/brand/21')).status, 404);
  const admin = (await session.svc.apiAs('admin', 'GET', '/hotspot-studio/networks')).data.networks;
  assert.equal(admin[0].id, 0, 'the administrator\'s list starts with the default brand');
});
