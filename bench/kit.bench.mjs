// UI kit in Chromium: patching a 500-row list in place (against rebuilding it with
// innerHTML) and opening and closing a sheet.
import { kitSession } from '../tests/support/kit-harness.mjs';

export const name = 'kit';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

export async function run() {
  const kit = await kitSession();
  try {
    const page = await kit.open({ reducedMotion: 'no-preference' });
    const list = await page.evaluate(async () => {
      const { helpers, components: C } = window.kit;
      const r = C.raw;
      const host = document.getElementById('host');
      const frame = () => new Promise((res) => requestAnimationFrame(() => res()));
      const rows = (v, order = (i) => i) =>
        C.group(
          Array.from({ length: 500 }, (_, j) => {
            const i = order(j);
            // Every tenth row changes between draws, as a polling order list would.
            const n = i % 10 === v % 10 ? v : 0;
            return r(`<div data-n-key="${i}">${C.row(`طلب ${i}`, `طرابيزة ${i % 40} · ${n} دقيقة`, { icon: 'bag', end: r(C.tag(helpers.formatMoney(i * 3 + n), 'ac')), attrs: { 'data-n-action': 'open', 'data-n-id': String(i) } })}</div>`);
          }),
        );
      const time = async (fn) => {
        await frame();
        const t0 = performance.now();
        fn();
        void host.offsetHeight;
        return performance.now() - t0;
      };
      const markup = [];
      for (let v = 0; v < 24; v++) markup.push(rows(v));
      const reversed = rows(0, (j) => 499 - j);
      const first = await time(() => helpers.patch(host, markup[0]));
      const patchTimes = [];
      for (let v = 1; v < 24; v++) patchTimes.push(await time(() => helpers.patch(host, markup[v])));
      const reorder = await time(() => helpers.patch(host, reversed));
      const rebuild = [];
      for (let v = 1; v < 24; v++) rebuild.push(await time(() => (host.innerHTML = markup[v])));
      const buildT0 = performance.now();
      for (let k = 0; k < 10; k++) rows(k);
      const build = (performance.now() - buildT0) / 10;
      host.innerHTML = '';
      return { first, patchTimes, reorder, rebuild, build };
    });

    const sheet = await page.evaluate(async () => {
      const { sheets, forms: F } = window.kit;
      const frame = () => new Promise((res) => requestAnimationFrame(() => res()));
      const gone = () => new Promise((res) => {
        const check = () => (document.querySelector('.n-ov') ? requestAnimationFrame(check) : res());
        check();
      });
      const body = [F.inputCell({ label: 'الاسم', name: 'name' }), F.moneyCell({ label: 'السعر', name: 'price' }), F.selectCell({ label: 'السرعة', name: 's', options: ['2', '4', '8'] }), F.switchCell({ label: 'ظاهر', name: 'v' })].join('');
      const opens = [];
      const settles = [];
      const closes = [];
      for (let k = 0; k < 12; k++) {
        await frame();
        const t0 = performance.now();
        const s = sheets.openSheet({ title: 'باقة', body, footer: '<button class="n-btn n-btn-pri">احفظ</button>' });
        await frame();
        opens.push(performance.now() - t0);
        const panel = s.element;
        await new Promise((res) => {
          const check = () => (new DOMMatrix(getComputedStyle(panel).transform).m41 === 0 && new DOMMatrix(getComputedStyle(panel).transform).m42 === 0 ? res() : requestAnimationFrame(check));
          check();
        });
        settles.push(performance.now() - t0);
        const t1 = performance.now();
        s.close();
        await gone();
        closes.push(performance.now() - t1);
        await new Promise((res) => setTimeout(res, 200));
      }
      return { opens, settles, closes };
    });

    const patchMs = median(list.patchTimes);
    const rebuildMs = median(list.rebuild);
    return [
      { what: 'build markup of a 500-row list', value: list.build, unit: 'ms' },
      { what: 'first draw of 500 rows (patch + layout)', value: list.first, unit: 'ms' },
      { what: 'patch 500 rows, 50 changed (median of 23)', value: patchMs, unit: 'ms', against: `innerHTML rebuild ${rebuildMs.toFixed(1)} ms`, ratio: rebuildMs / patchMs },
      { what: 'patch 500 keyed rows into reverse order', value: list.reorder, unit: 'ms' },
      { what: 'open a sheet to its first frame (median of 12)', value: median(sheet.opens), unit: 'ms' },
      { what: 'sheet spring settled after opening', value: median(sheet.settles), unit: 'ms' },
      { what: 'close a sheet until removed', value: median(sheet.closes), unit: 'ms' },
    ];
  } finally {
    await kit.close();
  }
}
