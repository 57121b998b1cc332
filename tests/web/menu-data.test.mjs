// The menu's pure rules: link names and addresses, photo addresses, the brand payload, list
// moves, amounts, the review of an AI-read menu and the per-session write lock.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.__ZELLAMO_API_BASE__ = 'https://api.zellamo.test/api/v1';
const D = await import('../../dist/js/pages/menu/data.js');

test('cleanSlug keeps lower-case latin letters, digits and hyphens, at most 40', () => {
  for (const [input, out] of [
    ['  Nile-Cafe ', 'nile-cafe'],
    ['كافيه 12_ab!', '12ab'],
    ['<b>x</b>', 'bxb'],
    ['a'.repeat(50), 'a'.repeat(40)],
    [null, ''],
  ]) assert.equal(D.cleanSlug(input), out, String(input));
});

test('menuLinks from the brand, the portal address and the network', () => {
  const net = { id: 7 };
  const portal = 'https://wifi.zellamo.test/portal/7';
  const cases = [
    ['no portal', {}, '', { direct: '', subdomain: '', custom: '', hotspot: '', cname: '' }],
    ['malformed portal', {}, 'javascript:alert(1)', { direct: '', subdomain: '', custom: '', hotspot: '', cname: '' }],
    ['portal with a user', {}, 'https://u:p@wifi.zellamo.test/', { direct: '', subdomain: '', custom: '', hotspot: '', cname: '' }],
    ['no slug: n and the id', {}, portal, {
      direct: 'https://wifi.zellamo.test/m/n7', subdomain: 'https://n7.wifi.zellamo.test/', custom: '', hotspot: `${portal}#menu-sheet`, cname: 'wifi.zellamo.test',
    }],
    ['slug cleaned; http portal has no subdomain', { menu_slug: ' My_Cafe ' }, 'http://wifi.zellamo.test:8080/p', {
      direct: 'http://wifi.zellamo.test:8080/m/mycafe', subdomain: 'http://wifi.zellamo.test:8080/m/mycafe', custom: '', hotspot: 'http://wifi.zellamo.test:8080/p#menu-sheet', cname: 'wifi.zellamo.test',
    }],
    ['custom domain active', { menu_slug: 'x', custom_domain: 'Menu.Cafe.com', custom_domain_ssl_status: 'active' }, portal, { custom: 'https://menu.cafe.com' }],
    ['custom domain pending', { custom_domain: 'menu.cafe.com', custom_domain_ssl_status: 'pending' }, portal, { custom: '' }],
    ['custom domain malformed', { custom_domain: 'evil.com/"><x', custom_domain_ssl_status: 'active' }, portal, { custom: '' }],
    ['custom domain without a two-letter end', { custom_domain: 'menu.cafe.1', custom_domain_ssl_status: 'active' }, portal, { custom: '' }],
  ];
  for (const [name, brand, url, want] of cases) {
    const got = D.menuLinks(brand, url, net);
    for (const [key, value] of Object.entries(want)) assert.equal(got[key], value, `${name}: ${key}`);
  }
});

test('the address QR and preview use follows the two switches', () => {
  const links = D.menuLinks({ menu_slug: 'nile', custom_domain: 'menu.nile.com', custom_domain_ssl_status: 'active' }, 'https://wifi.zellamo.test/p', { id: 1 });
  const cases = [
    [{ public_menu_enabled: true, menu_enabled: true }, links.direct, links.custom],
    [{ public_menu_enabled: false, menu_enabled: true }, links.hotspot, links.hotspot],
    [{ public_menu_enabled: false, menu_enabled: false }, '', ''],
  ];
  for (const [brand, published, open] of cases) {
    assert.equal(D.publishedUrl(links, brand), published);
    assert.equal(D.openMenuUrl(links, brand), open);
  }
  const pending = D.menuLinks({ menu_slug: 'nile', custom_domain: 'menu.nile.com', custom_domain_ssl_status: 'error' }, 'https://wifi.zellamo.test/p', { id: 1 });
  assert.equal(D.openMenuUrl(pending, { public_menu_enabled: true }), 'https://nile.wifi.zellamo.test/', 'no active domain: the subdomain');
});

test('mediaUrl resolves against the API base origin and refuses other schemes and credentials', () => {
  for (const [input, out] of [
    [{ id: 1, url: '/media/1' }, 'https://api.zellamo.test/media/1'],
    ['/media/2', 'https://api.zellamo.test/media/2'],
    [{ url: 'https://cdn.test/x.png' }, 'https://cdn.test/x.png'],
    [{ url: 'javascript:alert(1)' }, ''],
    [{ url: 'https://user:pw@cdn.test/x.png' }, ''],
    [{ url: 'data:image/png;base64,AAAA' }, ''],
    [null, ''],
    [{ url: '' }, ''],
  ]) assert.equal(D.mediaUrl(input), out, JSON.stringify(input));
});

test('brandPayload: colours normalised, texts trimmed, switches off for id 0, media by id', () => {
  const brand = {
    display_name: ' كافيه ', promo_title: ' عرض ', promo_text: ' x ', promo_url: '', google_review_url: ' g ', whatsapp_order_phone: ' 010 ', call_phone: '', maps_url: ' m ',
    menu_slug: ' NILE ', custom_domain: ' Menu.Nile.COM ', bg_mode: 'image', logo: { id: 4, url: '/media/4' }, bg: null,
    menu_enabled: true, promo_enabled: true, public_menu_enabled: true, btn_color: '#abc', bg_color: '1a2B3c', custom_domain_ssl_status: 'active',
  };
  assert.deepEqual(D.brandPayload(brand, 7), {
    display_name: 'كافيه', promo_title: 'عرض', promo_text: 'x', promo_url: '', google_review_url: 'g', whatsapp_order_phone: '010', call_phone: '', maps_url: 'm',
    menu_slug: 'nile', custom_domain: 'menu.nile.com', btn_color: '#AABBCC', bg_color: '#1A2B3C', bg_mode: 'image', logo_id: 4, bg_id: null,
    menu_enabled: true, promo_enabled: true, public_menu_enabled: true,
  });
  const zero = D.brandPayload(brand, 0);
  assert.deepEqual([zero.menu_enabled, zero.promo_enabled, zero.public_menu_enabled], [false, false, false]);
  for (const [colour, out] of [['', ''], ['#', ''], ['#FfF', '#FFFFFF'], ['123456', '#123456'], [null, '']]) {
    assert.equal(D.brandPayload({ btn_color: colour }, 1).btn_color, out, String(colour));
  }
  assert.equal(D.brandPayload({ bg_mode: 'video' }, 1).bg_mode, 'color');
  for (const bad of ['#12345', '#ggg', 'red', '#1234567']) {
    assert.throws(() => D.brandPayload({ bg_color: bad }, 1), (err) => err.message === 'راجع لون صفحة الواي فاي الأول' && err.status === 400, bad);
  }
});

test('networkBrand and branchLabel give the venue name a default', () => {
  assert.equal(D.branchLabel({ id: 3, name: ' واي فاي ' }), 'واي فاي');
  assert.equal(D.branchLabel({ id: 3, nasname: '10.0.0.1' }), '10.0.0.1');
  assert.equal(D.branchLabel({ id: 3 }), 'شبكة 3');
  assert.equal(D.networkBrand({ display_name: '  ' }, { id: 3, name: 'النيل' }).display_name, 'النيل');
  assert.equal(D.networkBrand({ display_name: 'كافيه' }, { id: 3, name: 'النيل' }).display_name, 'كافيه');
});

test('the network to show: by route, else last shown, else first; ids not above 0 are no network', () => {
  const list = [{ id: 0 }, { id: '-1' }, { id: 31 }, { id: 32 }];
  assert.deepEqual(D.usableNetworks(list).map((n) => n.id), [31, 32]);
  assert.equal(D.chooseNetwork(list, '32', 31).id, 32);
  assert.equal(D.chooseNetwork(list, '99', 32).id, 32);
  assert.equal(D.chooseNetwork(list, '0', null).id, 31, 'id 0 in the route is not taken');
  assert.equal(D.chooseNetwork([{ id: 0 }], null, null), null);
});

test('listMove swaps neighbours and refuses impossible moves', () => {
  const list = ['a', 'b', 'c'];
  assert.deepEqual(D.listMove(list, 0, 1), ['b', 'a', 'c']);
  assert.deepEqual(D.listMove(list, 2, 1), ['a', 'c', 'b']);
  assert.deepEqual(list, ['a', 'b', 'c'], 'the list itself is untouched');
  for (const [from, to] of [[0, -1], [2, 3], [1, 1], [0.5, 1], [null, 1]]) assert.equal(D.listMove(list, from, to), list, `${from}→${to}`);
});

test('validateAmount: bounds included, blanks refused, Arabic-Indic digits read', () => {
  for (const [value, ok] of [
    ['0', true], ['99999.99', true], ['100000', false], ['-0.01', false], ['', false], ['  ', false], [null, false],
    ['١٢٫٥', true], ['abc', false], ['12abc', false], [15, true], [Infinity, false],
  ]) assert.equal(D.validateAmount(value, 0, 99999.99), ok, String(value));
});

test('photoProblem: PNG, JPEG and WebP up to exactly 2 MiB', () => {
  const MiB2 = 2 * 1024 * 1024;
  for (const [file, ok] of [
    [{ type: 'image/png', size: MiB2 }, true], [{ type: 'image/webp', size: 10 }, true], [{ type: 'image/jpeg', size: MiB2 + 1 }, false],
    [{ type: 'image/gif', size: 10 }, false], [{ type: '', size: 10 }, false], [null, false],
  ]) assert.equal(D.photoProblem(file) === '', ok, JSON.stringify(file));
  assert.equal(D.photoProblem({ type: 'image/gif', size: 1 }), 'اختار صورة PNG أو JPG أو WebP لحد 2 ميجا');
});

test('the AI review: unnamed categories become عام, unreadable prices 0, toggle all, commit filter', () => {
  const review = D.aiReview({
    provider: 'Gemini',
    categories: [
      { name: '', items: [{ name: 'شاي', price: '١٥' }, { name: 'قهوة', price: 'غير واضح', descr: ' سادة ' }] },
      { name: 'ساندوتشات', items: [{ name: 'فول' }, { name: '  ', price: 5 }] },
      { name: 'فاضي', items: [] },
      null,
    ],
  });
  assert.equal(review.provider, 'Gemini');
  assert.deepEqual(review.categories.map((c) => c.name), ['عام', 'ساندوتشات', 'فاضي']);
  assert.deepEqual(review.categories[0].items.map((i) => [i.keep, i.price]), [[true, 15], [true, 0]]);
  assert.equal(D.reviewCount(review), 4);

  const off = D.toggleAll(review);
  assert.ok(off.categories.every((c) => c.items.every((i) => !i.keep)), 'all ticked: untick all');
  off.categories[0].items[0].keep = true;
  const on = D.toggleAll(off);
  assert.ok(on.categories.every((c) => c.items.every((i) => i.keep)), 'one unticked: tick all');
  assert.deepEqual(D.commitCategories(off), [{ name: 'عام', items: [{ name: 'شاي', price: 15, descr: '' }] }]);

  review.categories[1].name = '  ';
  assert.deepEqual(D.commitCategories(review), [
    { name: 'عام', items: [{ name: 'شاي', price: 15, descr: '' }, { name: 'قهوة', price: 0, descr: 'سادة' }] },
  ], 'blank category names and blank item names are dropped, as are empty categories');
  assert.deepEqual(D.commitCategories(D.toggleAll(on)), [], 'nothing ticked: nothing to send');
});

test('the write lock: one write per network and app context, released after a throw', async () => {
  const ctx = {};
  let release;
  const first = D.withMenuLock(ctx, 11, () => new Promise((r) => { release = r; }));
  await assert.rejects(D.withMenuLock(ctx, 11, async () => 'second'), (err) => err.message === 'فيه تعديل بيتحفظ دلوقتي. استنى لحظة وجرّب تاني.' && err.status === 409);
  assert.equal(await D.withMenuLock(ctx, 12, async () => 'other network'), 'other network');
  assert.equal(await D.withMenuLock({}, 11, async () => 'other session'), 'other session');
  release('done');
  assert.equal(await first, 'done');
  await assert.rejects(D.withMenuLock(ctx, '11', async () => { throw new Error('boom'); }), /boom/);
  assert.equal(D.isLocked(ctx, 11), false);
  assert.equal(await D.withMenuLock(ctx, 11, async () => 'again'), 'again');
  D.menuSession(ctx).lastNetwork = 11;
  assert.equal(D.menuSession(ctx).lastNetwork, 11, 'the session record is shared');
  assert.equal(D.menuSession({}).lastNetwork, null, 'a new context starts clean');
});
