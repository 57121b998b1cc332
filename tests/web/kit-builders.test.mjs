// Markup builders: every one escapes hostile values, and the faults of the drawing rules
// (single-point charts, negative bars, scheme-carrying picture paths, bad attribute names) stay mended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
// The release query matters: modules import each other with it, and trusted tokens belong
// to one module instance.
import * as C from '../../dist/js/ui2/components.js?v=112';
import * as F from '../../dist/js/ui2/forms.js?v=112';
import { icon, ICON_NAMES } from '../../dist/js/ui2/icons.js?v=112';
import { raw, content } from '../../dist/js/ui2/helpers.js?v=112';
import { searchInput, actionButton } from '../../dist/js/pages/manage.js?v=112';

const H = `<img src=x onerror=alert(1)>"'&`;
const HA = { 'data-n-action': H, 'data-n-id': H, 'aria-label': H, title: H, onclick: 'steal()', style: 'color:red', 'data-a"b': '1', 'data x': '1', 'data-': '1', 'on-x': '1', href: 'javascript:alert(1)', class: 'evil' };

// Every builder, each given the hostile text in every slot it has.
const BUILDERS = {
  button: () => C.button(H, { icon: H, form: H, attrs: HA }),
  iconButton: () => C.iconButton(H, H, { dot: true, attrs: HA }),
  actions: () => C.actions(H, H),
  pageHeader: () => C.pageHeader(H, H, H),
  surface: () => C.surface(H, { className: `n-ok ${H} x"y`, attrs: HA }),
  group: () => C.group(H, H),
  section: () => C.section(H, H, { end: H, description: H }),
  card: () => C.card(H, H, H),
  stack: () => C.stack([H, H], 'large'),
  columns: () => C.columns([{ body: H, span: H }, { body: H, span: 4, stack: true }]),
  split: () => C.split(H, H, { className: H }),
  deck: () => C.deck(H),
  iconTile: () => C.iconTile(H, H),
  row: () => C.row(H, H, { icon: H, end: H, tone: H, attrs: HA, current: true }),
  taskRow: () => C.taskRow(H, H, { start: H, controls: H, visual: H }),
  tag: () => C.tag(H, H),
  liveStatus: () => C.liveStatus(H, H),
  avatar: () => C.avatar(H, H),
  banner: () => C.banner(H, { tone: H, icon: H }),
  empty: () => C.empty(H, H, { icon: H, action: H }),
  loading: () => C.loading({ label: H, rows: H }),
  errorState: () => C.errorState(H, { retry: H, label: H, description: H }),
  segmented: () => C.segmented([{ value: H, label: H, count: H, attrs: HA }], H, { label: H }),
  chips: () => C.chips([{ value: H, label: H, count: H, attrs: HA }], H, { label: H }),
  stats: () => C.stats([{ label: H, value: H, detail: H, trend: H }]),
  statTabs: () => C.statTabs([{ label: H, value: H, count: H, attrs: HA }], H, H),
  summary: () => C.summary(H, H, { total: true }),
  bigValue: () => C.bigValue(H, H),
  table: () => C.table([{ label: H, mobileLabel: H, align: 'end' }], [{ cells: [H], attrs: HA, progress: H }, [H]], { label: H }),
  tableEmpty: () => C.table([{ label: H }], [], { emptyMessage: H }),
  board: () => C.board([{ title: H, count: H, items: [H], icon: H }, { title: H, emptyText: H }], H),
  orderCard: () => C.orderCard({ title: H, subtitle: H, icon: H, status: H, items: [{ name: H, quantity: H, detail: H, visual: H }], controls: H, attrs: HA, progress: 50, progressLabel: H }),
  tileGrid: () => C.tileGrid([H], { cols: H }),
  tile: () => C.tile(H, H, { icon: H, visual: H, attrs: HA, selected: true }),
  timeline: () => C.timeline([{ icon: H, title: H, detail: H, end: H, tone: H, marker: H }]),
  steps: () => C.steps([{ title: H, detail: H }, { title: H }], 1),
  calendar: () => C.calendar([{ label: H, status: H }], { label: H }),
  gantt: () => C.gantt([{ label: H, bookings: [{ label: H, start: H, width: H, attrs: HA }] }], [H], { now: H, label: H }),
  meter: () => C.meter(H, { label: H, tone: H }),
  networkPath: () => C.networkPath([{ label: H, detail: H, icon: H, status: H, attrs: HA }]),
  bars: () => C.bars([{ label: H, value: H }], { label: H }),
  rank: () => C.rank([{ label: H, value: 3, display: H }]),
  chart: () => C.chart([1, 2], { labels: [H, H], axis: [H], comparison: [2, 1], label: H, comparisonLabel: H, unit: H, height: H }),
  menuItem: () => C.menuItem({ name: H, description: H, price: H, image: H, kind: H, tag: H, attrs: HA, controls: H }),
  menuItems: () => C.menuItems([H]),
  category: () => C.category({ title: H, count: H, icon: H, attrs: HA }),
  ticket: () => C.ticket({ value: H, unit: H, detail: H, price: H, stock: H, level: H, shortcut: H, attrs: HA }),
  tickets: () => C.tickets([H]),
  miniTicket: () => C.miniTicket(H, H, H),
  bigTicket: () => C.bigTicket({ venue: H, value: H, unit: H, description: H, price: H, currency: H, qr: H }),
  voucher: () => C.voucher({ title: H, code: H, description: H, network: H, qr: H }),
  registerTill: () => C.registerTill({ title: H, subtitle: H, visual: H, body: H, total: H, unit: H, controls: H }),
  changeDue: () => C.changeDue(H, H),
  stockShelf: () => C.stockShelf([{ title: H, count: H, max: H, detail: H, attrs: HA }]),
  room: () => C.room({ label: H, status: H, detail: H, time: H, icon: H, attrs: HA, badge: H }),
  roomGrid: () => C.roomGrid([H]),
  floorPlan: () => C.floorPlan([{ title: H, rooms: [H] }]),
  floorLegend: () => C.floorLegend([{ status: H, label: H }]),
  coupon: () => C.coupon({ code: H, title: H, detail: H, value: H, expires: H, attrs: HA }),
  coupons: () => C.coupons([H]),
  loyaltyCard: () => C.loyaltyCard({ title: H, stamps: H, total: H, reward: H }),
  weekOverview: () => C.weekOverview([{ label: H, open: H, close: H }, { label: H, closed: true }]),
  staffBadge: () => C.staffBadge({ venue: H, name: H, role: H, code: H, caption: H, icon: H, attrs: HA }),
  badges: () => C.badges([H]),
  receipt: () => C.receipt({ venue: H, subtitle: H, items: [[H, H], { label: H, value: H }], total: H, totalLabel: H, qr: H }),
  phonePreview: () => C.phonePreview(H, { variant: H, template: H, background: `red;background:url(${H})`, accent: H, foreground: H }),
  wifiPreview: () => C.wifiPreview({ title: H, subtitle: H, network: H, button: H, accent: 'url(javascript:1)' }),
  stage: () => C.stage(H, { variant: H, background: H }),
  messagePreview: () => C.messagePreview({ name: H, subtitle: H, messages: [{ text: H, time: H, outgoing: true }] }),
  commandTile: () => C.commandTile({ title: H, detail: H, icon: H, tone: H, attrs: HA }),
  commandGrid: () => C.commandGrid([H]),
  commandBox: () => C.commandBox(H, { label: H }),
  wallet: () => C.wallet({ label: H, value: H, unit: H, detail: H, brand: H, controls: H }),
  plans: () => C.plans([{ title: H, status: H, price: H, features: [H], controls: H }]),
  stars: () => C.stars(H),
  quote: () => C.quote({ name: H, detail: H, message: H, rating: 4, attrs: HA }),
  permissionMatrix: () => C.permissionMatrix([H], [{ title: H, detail: H, permissions: [{ checked: true, attrs: HA }] }], H),
  summaryFooter: () => C.summaryFooter(H, H),
  menuList: () => C.menuList([{ heading: H }, { label: H, detail: H, icon: H, attrs: HA, current: true }], { label: H, command: true }),
  wizardProgress: () => C.wizardProgress(H, H, H),
  switchButton: () => C.switchButton(H, true, { attrs: HA }),
  qrStand: () => C.qrStand({ title: H, description: H, qr: H, variant: H }),
  formGroup: () => F.formGroup(H, H),
  formSection: () => F.formSection(H, H, H),
  inputCell: () => F.inputCell({ label: H, value: H, type: H, icon: H, prefix: H, suffix: H, hint: H, name: H, placeholder: H, required: H, autocomplete: H, inputmode: H, dir: H, min: H, max: H, step: H, pattern: H, maxlength: H }),
  passwordCell: () => F.inputCell({ label: H, type: 'password', value: H, name: H }),
  moneyCell: () => F.moneyCell({ label: H, value: H, name: H, suffix: H, min: H, max: H }),
  textareaCell: () => F.textareaCell({ label: H, value: `</textarea>${H}`, rows: H, hint: H, name: H, placeholder: H }),
  selectCell: () => F.selectCell({ label: H, value: H, options: [H, { value: H, label: H }], name: H, placeholder: H, hint: H, icon: H }),
  stepperCell: () => F.stepperCell({ label: H, name: H, value: H, min: H, max: H, step: H, suffix: H, hint: H }),
  stepperSolo: () => F.stepperCell({ label: H, name: H, display: 'standalone' }),
  switchCell: () => F.switchCell({ label: H, description: H, name: H, icon: H }),
  checkboxCell: () => F.checkboxCell({ label: H, description: H, name: H, value: H, required: H }),
  radioCards: () => F.radioCards({ label: H, name: H, options: [{ value: H, label: H, detail: H, icon: H, visual: H, end: H }], value: H, required: H }),
  chipsCell: () => F.chipsCell({ label: H, name: H, options: [H], value: [H], required: H }),
  colorSwatches: () => F.colorSwatches({ label: H, name: H, options: [H, '#ff5f0f'], value: H }),
  amountCell: () => F.amountCell({ label: H, name: H, value: H, presets: [H, 50], unit: H }),
  imageUpload: () => F.imageUpload({ label: H, hint: H, name: H, accept: H, maxBytes: H }),
  submitButton: () => F.submitButton(H, { attrs: HA }),
  searchInput: () => searchInput(H, H, H),
  actionButton: () => actionButton(H, H, { id: H, attrs: HA }),
};

// A strict reader of the builders' own output: tags with double-quoted attributes only.
// Anything else (a value that broke out of its quotes, an unquoted value) fails to read.
const ATTRS_OK = new Set('class type id title role tabindex disabled form name value placeholder required readonly autocomplete inputmode dir min max step pattern maxlength for rows accept checked selected colspan scope style viewBox width height fill stroke stroke-width stroke-linecap stroke-linejoin d cx cy r rx ry x y focusable preserveAspectRatio vector-effect src alt loading decoding hidden'.split(' '));
const TAGS_OK = new Set('div span button b p h1 h2 h3 header section aside article ul ol li table thead tbody tr th td svg path circle rect ellipse i small em kbd code pre bdi figure figcaption blockquote fieldset legend label input select option textarea img strong'.split(' '));

function readMarkup(out) {
  const tags = [];
  let i = 0;
  while ((i = out.indexOf('<', i)) >= 0) {
    const m = /^<\/?([a-zA-Z][\w-]*)/.exec(out.slice(i));
    assert.ok(m, `bad tag start at ${i}: ${out.slice(i, i + 40)}`);
    const tag = { name: m[1], attrs: [] };
    i += m[0].length;
    for (;;) {
      while (out[i] === ' ') i++;
      if (out[i] === '>') { i++; break; }
      if (out.startsWith('/>', i)) { i += 2; break; }
      const a = /^([^\s"'>/=]+)(="([^"]*)")?/.exec(out.slice(i));
      assert.ok(a, `bad attribute in <${tag.name}> at: ${out.slice(i, i + 40)}`);
      tag.attrs.push([a[1], a[3] ?? '']);
      i += a[0].length;
      assert.ok(out[i] === ' ' || out[i] === '>' || out[i] === '/', `attribute run-on in <${tag.name}>: ${out.slice(i - 20, i + 20)}`);
    }
    tags.push(tag);
  }
  return tags;
}

function assertSafe(name, out) {
  assert.equal(typeof out, 'string', `${name} returns text`);
  for (const tag of readMarkup(out)) {
    assert.ok(TAGS_OK.has(tag.name), `${name}: unexpected <${tag.name}>`);
    for (const [attr, value] of tag.attrs) {
      const known = ATTRS_OK.has(attr) || /^(data|aria)-[a-z0-9-]+$/.test(attr);
      assert.ok(known, `${name}: attribute ${attr} on <${tag.name}>`);
      if (attr === 'style') assert.match(value, /^[\w\s:;%.#,()-]*$/, `${name}: style ${value}`);
      if (attr === 'style') assert.ok(!/url|expression|background:/i.test(value), `${name}: style ${value}`);
      if (attr === 'src') assert.equal(C.safeImageUrl(value), value, `${name}: src ${value}`);
      if (attr === 'class') assert.match(value, /^[\w\s-]*$/, `${name}: class ${value}`);
    }
  }
}

test('every builder escapes hostile text and drops unsafe attributes', () => {
  for (const [name, build] of Object.entries(BUILDERS)) assertSafe(name, build());
  const hostileKeysOnly = C.attributes(HA);
  assert.equal(hostileKeysOnly, ' data-n-action="&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;" data-n-id="&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;" aria-label="&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;" title="&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;"');
});

test('only tokens made by raw pass unescaped; look-alike objects do not', () => {
  const token = raw('<b>ok</b>');
  assert.equal(content(token), '<b>ok</b>');
  assert.equal(content([token, '<i>', 3]), '<b>ok</b>&lt;i&gt;3');
  assert.equal(content(raw(token)), '<b>ok</b>', 'raw of a token is that token');
  assert.ok(Object.isFrozen(token));
  const forged = JSON.parse('{"__proto__": null, "html": "<b>x</b>"}');
  assert.equal(content(Object.freeze(Object.create(null))), '', 'a prototype-less object is not trusted and draws nothing');
  assert.equal(content({ html: '<b>' }), '[object Object]');
  assert.ok(!content(forged).includes('<b>'));
  assert.equal(C.tag(token, 'ok'), '<span class="n-tag n-t-ok"><b>ok</b></span>');
  assert.equal(C.tag('<b>ok</b>', 'nope'), '<span class="n-tag">&lt;b&gt;ok&lt;/b&gt;</span>', 'unknown tones are ignored');
});

test('attribute bags keep data-, aria-, id and title with valid names only', () => {
  const cases = [
    [{ 'data-n-action': 'save' }, ' data-n-action="save"'],
    [{ 'data-n-go': 'sell', 'aria-pressed': true, id: 'x', title: 'T' }, ' data-n-go="sell" aria-pressed="true" id="x" title="T"'],
    [{ 'data-n-id': 0, 'data-a': false }, ' data-n-id="0" data-a="false"'],
    [{ 'data-n-id': null, 'aria-x': undefined }, ''],
    [{ 'data-a b': 1, 'data-a>b': 1, 'data-a/b': 1, 'data-a=b': 1, 'data-': 1, 'data--': 1, 'aria-': 1, 'aria-a1': 1 }, ''],
    [{ onclick: 1, style: 1, class: 1, href: 1, src: 1, 'xlink:href': 1, 'data-x:y': 1 }, ''],
    [{ 'DATA-N-ACTION': 'x', ID: 'y' }, ' data-n-action="x" id="y"'],
    [null, ''],
  ];
  for (const [bag, want] of cases) assert.equal(C.attributes(bag), want, JSON.stringify(bag));
});

test('chart: a single value is drawn, flat data has a range, empty data shows the empty state', () => {
  const one = C.chart([42], { labels: ['اليوم'] });
  assert.ok(!/NaN|Infinity/.test(one), 'no division by zero');
  assert.match(one, /class="n-chart-line" d="M[\d. ]+L[\d. ]+"/);
  assert.match(one, /aria-label="رسم بياني: اليوم، 42 ج"/);
  const flat = C.chart([0, 0, 0]);
  assert.ok(!/NaN|Infinity/.test(flat));
  const geo = C.chartGeometry([5, -5, 10], [20]);
  assert.equal(geo.n, 3);
  assert.ok(geo.top > 20 && geo.bottom < -5, 'range covers both series and zero, widened');
  assert.equal(geo.main[0][0] > geo.main[2][0], true, 'first value on the right');
  assert.equal(C.chart([], {}).includes('مفيش بيانات للرسم البياني'), true);
  const readings = C.chart([1000, 2500.5], { labels: ['أ', 'ب'], comparison: [900], comparisonLabel: 'قبل', label: 'دخل' });
  assert.match(readings, /aria-label="دخل: أ، 1,000 ج، قبل 900 ج؛ ب، 2,500.5 ج"/);
  assert.match(C.chart([1, 2], { height: 5000 }), /height:800px/);
});

test('bars never draw negative heights and scale to the largest value', () => {
  assert.deepEqual(C.barHeights([10, 5, 0]), [125, 63, 0]);
  assert.deepEqual(C.barHeights([-20, 10]), [0, 125]);
  assert.deepEqual(C.barHeights([0, 0]), [0, 0]);
  assert.deepEqual(C.barHeights([-3, -1]), [0, 0]);
  assert.deepEqual(C.barHeights(['١٠', 'x', 5]), [125, 0, 63]);
  assert.ok(!/height:-/.test(C.bars([{ label: 'أ', value: -50 }, { label: 'ب', value: 4 }])));
});

test('menu item pictures: only web, blob and scheme-less relative addresses are shown', () => {
  const cases = [
    ['https://cdn.example/x.jpg', 'https://cdn.example/x.jpg'],
    ['http://a.b/c.png?x=1', 'http://a.b/c.png?x=1'],
    ['blob:http://a/123', 'blob:http://a/123'],
    ['uploads/menu/1.png', 'uploads/menu/1.png'],
    ['/media/p.webp', '/media/p.webp'],
    ['  img/a.png  ', 'img/a.png'],
    ['javascript:alert(1)', ''],
    ['JaVaScRiPt:alert(1)', ''],
    ['data:image/svg+xml,<svg onload=alert(1)>', ''],
    ['vbscript:x', ''],
    ['//evil.example/x.png', ''],
    ['img/a b.png', ''],
    ['img\\a.png', ''],
    ['img/\u0000a.png', ''],
    ['https://a b', ''],
    ['', ''],
    [42, ''],
  ];
  for (const [input, want] of cases) assert.equal(C.safeImageUrl(input), want, JSON.stringify(input));
  assert.match(C.menuItem({ name: 'x', image: 'javascript:alert(1)', kind: 'burger' }), /class="n-food"/);
  assert.match(C.menuItem({ name: 'x', kind: 'nope' }), new RegExp(C.foodDrawing('pasta').slice(0, 60).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
});

test('component rules: avatar, stock gauge, tabs, tables, permissions and colours', () => {
  assert.equal(C.avatarLetter('الأحمد'), 'أ');
  assert.equal(C.avatarLetter('ال'), 'ا');
  assert.equal(C.avatarLetter('  سارة '), 'س');
  assert.equal(C.avatarLetter(''), '؟');
  const sum = [...'منى'].reduce((s, ch) => s + ch.codePointAt(0), 0);
  assert.match(C.avatar('منى'), new RegExp(`n-t-${['ac', 'info', 'ok', 'warn', 'ink'][sum % 5]}`));

  assert.deepEqual([0, 1, 17, 75, 150, 900].map((n) => C.shelfCells(n)), [0, 1, 2, 5, 9, 9]);
  const shelf = C.stockShelf([{ title: 'أ', count: 0 }, { title: 'ب', count: 5 }, { title: 'ج', count: 40 }]);
  assert.deepEqual([...shelf.matchAll(/class="n-shelf-i([^"]*)"/g)].map((m) => m[1]), [' n-out', ' n-low', '']);

  const seg = C.segmented([{ value: 'a', label: 'A' }, { value: 'b', label: 'B', disabled: true }, { value: 'c', label: 'C' }], 'b');
  assert.match(seg, /data-n-tab="a"[^>]*/);
  assert.match(seg, /aria-selected="true" tabindex="0" data-n-tab="a"/, 'a disabled current falls back to the first enabled');
  assert.match(C.segmented([{ value: 1, label: 'x' }], 1, { tabs: false }), /aria-pressed="true"/);

  const t = C.table([{ label: 'أ' }, { label: 'ب' }], [{ cells: ['1', '2'], attrs: { 'data-n-action': 'open' } }, { cells: ['3', '4'] }]);
  assert.equal((t.match(/data-n-row-action tabindex="0"/g) || []).length, 1);
  assert.match(C.table([{ label: 'أ' }, { label: 'ب' }], []), /<td colspan="2">مفيش بيانات<\/td>/);

  const perm = C.permissionMatrix(['البيع'], [{ title: 'الكاشير', permissions: [{ checked: true, attrs: { 'data-n-action': 'toggle' } }] }]);
  assert.match(perm, /aria-pressed="true" aria-label="الكاشير، البيع، مسموح"/);
  assert.equal(C.hexColor('#ABC', 'x'), '#ABC');
  assert.equal(C.hexColor('#abcd', 'x'), 'x');
  assert.equal(C.hexColor('red', 'x'), 'x');
  assert.match(C.phonePreview('x', {}), /--n-pv-bg:#1a232c;--n-pv-ac:#ff7a1a;--n-pv-fg:#1c0d00/);
  assert.match(C.stars(3.6), /aria-label="4 من 5"/);
  assert.match(C.row('أ', 'ب', { attrs: { 'data-n-action': 'x' } }), /^<button[^>]*class="n-row[^"]*"[^>]*>.*n-row-chev/);
  assert.match(C.row('أ', 'ب', { attrs: { 'data-n-action': 'x' }, end: raw(C.button('ح')) }), /^<div /, 'a row holding a button is not itself a button');
  assert.match(C.errorState(), /حصلت مشكلة وإحنا بنحمّل[\s\S]*data-n-action="retry"[\s\S]*جرّب تاني/);
  assert.ok(!C.errorState('x', { retry: null }).includes('data-n-action'));
  assert.equal((C.loading({ rows: 50 }).match(/n-skel"/g) || []).length, 12);
  assert.match(C.voucher({ title: 'كارت', code: 'AB12', network: 'Cafe' }), /الواي فاي <bdi>Cafe<\/bdi>/);
  assert.match(C.registerTill({ title: 'الكاشير', total: '25' }), /المطلوب/);
  assert.equal((C.wizardProgress(99, 3).match(/<i/g) || []).length, 30);
});

test('form cells carry fresh ids, type defaults and Arabic captions', () => {
  const a = F.inputCell({ label: 'الاسم', name: 'name' });
  const b = F.inputCell({ label: 'الموبايل', name: 'phone', type: 'tel' });
  const idA = a.match(/id="(n-field-\d+)"/)[1];
  const idB = b.match(/id="(n-field-\d+)"/)[1];
  assert.notEqual(idA, idB);
  assert.match(b, /type="tel"[^>]*autocomplete="tel" inputmode="tel" dir="ltr"/);
  assert.match(F.inputCell({ type: 'bogus' }), /type="text"/);
  assert.match(F.inputCell({ type: 'password' }), /autocomplete="current-password"[\s\S]*data-n-reveal aria-label="اظهر الباسورد"/);
  assert.ok(!F.inputCell({ type: 'password', reveal: false }).includes('data-n-reveal'));
  assert.match(F.inputCell({ type: 'number' }), /inputmode="decimal" dir="ltr"/);
  assert.match(F.inputCell({ label: 'ملاحظة', optional: true }), /ملاحظة <span class="n-opt">اختياري<\/span>/);
  assert.match(F.moneyCell({ name: 'p' }), /type="text"[^>]*inputmode="decimal" dir="ltr" data-n-number[\s\S]*جنيه/);
  assert.match(F.textareaCell({ rows: 99 }), /rows="30"/);
  assert.match(F.stepperCell({ label: 'العدد' }), /aria-label="زوّد العدد"[\s\S]*aria-label="قلّل العدد"/);
  assert.match(F.switchCell({ name: 's' }), /role="switch"/);
  assert.match(F.checkboxCell({ name: 'c' }), /data-n-boolean/);
  assert.ok(!F.checkboxCell({ name: 'c', boolean: false }).includes('data-n-boolean'));
  assert.match(F.amountCell({ presets: [50, 100], value: '١٠٠' }), /data-n-preset="50" aria-pressed="false"[\s\S]*data-n-preset="100" aria-pressed="true"/);
  assert.match(F.imageUpload({}), /اختار صورة أو اسحبها هنا[\s\S]*JPG أو PNG لحد 2 ميجا/);
  assert.match(F.imageUpload({}), /data-n-max-bytes="2097152"/);
  const sel = F.selectCell({ label: 'النوع', options: ['أ', 'ب'], placeholder: 'اختار' });
  assert.match(sel, /<option value="" selected>اختار<\/option>/);
  assert.match(sel, /class="n-sel-btn n-ph"/);
  assert.match(F.selectCell({ options: [{ value: 1, label: 'واحد' }, { value: 2, label: 'اتنين' }], value: 2 }), /<span class="n-sel-v">اتنين<\/span>/);
  assert.match(F.selectCell({ options: ['x', 'y'] }), /<option value="x" selected>/);
});

test('icons: every name is drawn, unknown names draw info, sizes are pixels', () => {
  const names = 'home ticket bag bed table desk gamepad menu users phone laptop tag login router wifi money team gear search bell help x chev plus minus check warn info globe print wa share edit trash clock star truck ban bolt wallet cal lock out cam qr copy down chart moon tool power chat gift map store cup play pause undo spark more eye up dn img cash card bank inst calc speed drop leaf call key fire door open data kit eyeOff'.split(' ');
  for (const name of names) {
    assert.ok(ICON_NAMES.includes(name), name);
    const svg = icon(name);
    assert.match(svg, /^<svg class="n-i" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">/);
    assert.ok(svg.length > 150, `${name} draws something`);
  }
  assert.equal(icon('no-such'), icon('info'));
  assert.equal(icon('<script>'), icon('info'));
  assert.match(icon('wifi', 18), /width="18" height="18"/);
  assert.ok(!icon('wifi', -4).includes(' width='));
  assert.ok(!icon('wifi', '"><x').includes(' width='));
});
