// A copy of dist/ (by symbolic links) whose page modules are small probes,
// so shell tests see exactly what the shell hands a page (sub, params,
// signal, sub handler, guard) whatever the real pages do:
//   cards      registers an in-place sub handler
//   portal     registers a navigation guard answered by window.__zlGuardAnswer()
//   team       throws while mounting (an Arabic message)
//   customers  fails to load (a broken import)
//   settings   has no module at all
// Every probe logs into window.__zlPageLog.
import { mkdtempSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DIST } from './browser.mjs';

const PROBE = `
export function probe(id, { inPlace = false, guard = false } = {}) {
  return function mount(host, ctx, opts) {
    const log = (window.__zlPageLog ||= []);
    log.push({ id, event: 'mount', sub: opts.sub, params: opts.params, actions: !!opts.actionsHost, sameCtx: ctx === window._zlAppCtx });
    host.innerHTML = '<div class="n-probe" data-probe="' + id + '"><h2>probe ' + id + '</h2><p data-probe-sub></p>'
      + '<input name="probe-field" aria-label="probe field"><button type="button" data-n-go="router/names">router names</button>'
      + '<span data-count></span> <span data-m2-sales></span></div>';
    const show = (sub) => {
      host.querySelector('[data-probe-sub]').textContent = String(sub);
      host.firstElementChild.dataset.sub = String(sub);
    };
    show(opts.sub);
    if (inPlace) opts.setSubHandler((sub) => {
      log.push({ id, event: 'sub', sub });
      show(sub);
    });
    if (guard) opts.setNavigationGuard(() => (window.__zlGuardAnswer ? window.__zlGuardAnswer() : true));
    opts.signal.addEventListener('abort', () => log.push({ id, event: 'abort' }));
    return () => log.push({ id, event: 'cleanup' });
  };
}
`;

const PAGES = {
  today: '', sell: '', orders: '', place: '', menu: '', devices: '', router: '', money: '',
  cards: '{ inPlace: true }',
  portal: '{ guard: true }',
};

export function makeShellRoot() {
  const root = mkdtempSync(join(tmpdir(), 'zl-shell-'));
  for (const name of readdirSync(DIST)) if (name !== 'js') symlinkSync(join(DIST, name), join(root, name));
  mkdirSync(join(root, 'js'));
  for (const name of readdirSync(join(DIST, 'js'))) if (name !== 'pages') symlinkSync(join(DIST, 'js', name), join(root, 'js', name));
  const pages = join(root, 'js', 'pages');
  mkdirSync(pages);
  writeFileSync(join(pages, 'probe.js'), PROBE);
  for (const [id, opts] of Object.entries(PAGES)) {
    writeFileSync(join(pages, `${id}.js`), `import { probe } from './probe.js?v=112';\nexport const mount = probe('${id}'${opts ? `, ${opts}` : ''});\n`);
  }
  writeFileSync(join(pages, 'team.js'), "export function mount() { throw new Error('الصفحة وقعت وهي بتفتح'); }\n");
  writeFileSync(join(pages, 'customers.js'), "import { nothingHere } from './probe.js?v=112';\nexport const mount = nothingHere;\n");
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// Seed accounts and the pages each must see in the navigation, in table order.
const ALL = ['today', 'sell', 'orders', 'place', 'menu', 'customers', 'devices', 'cards', 'portal', 'router', 'money', 'team', 'settings'];
const NO_PLACE = ALL.filter((p) => p !== 'place');
export const NAV_BY_ACCOUNT = {
  cafe: { side: NO_PLACE, dock: ['today', 'sell', 'devices', 'money'], home: 'today' },
  restaurant: { side: ALL, dock: ['today', 'sell', 'orders', 'money'], home: 'today' },
  hotel: { side: ALL, dock: ['today', 'sell', 'orders', 'money'], home: 'today' },
  gaming: { side: ALL, dock: ['today', 'sell', 'orders', 'money'], home: 'today' },
  partner: { side: NO_PLACE, dock: ['today', 'sell', 'devices', 'money'], home: 'today' },
  cashier: { side: ['sell', 'orders'], dock: ['sell', 'orders'], home: 'sell' },
  reception: { side: ['sell', 'orders', 'place'], dock: ['sell', 'place', 'orders'], home: 'sell' },
  kitchen: { side: ['orders'], dock: ['orders'], home: 'orders' },
  housekeeping: { side: ['orders'], dock: ['orders'], home: 'orders' },
  'gaming-cashier': { side: ['sell', 'orders', 'place'], dock: ['sell', 'orders'], home: 'sell' },
  waiter: { side: ['orders'], dock: ['orders'], home: 'orders' },
};
