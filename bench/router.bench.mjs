// The router page at its heaviest, in Chromium through the real shell:
// - telemetry over 720 samples a day (the stand-in's "telemetry-720"): the first draw of 24 hours
//   and the switch to 30 days, the view's markup written into the page and laid out;
// - the remote control view over 200 more routers ("router-admin-200", as `admin`): the list's
//   first draw and one search keystroke (the list redrawn and laid out).
// Script time of each against one frame; the answers are fetched beforehand.
import { newPage } from '../tests/support/browser.mjs';
import { withServiceBrowser, FRAME, best } from './page-bench.mjs';

export const name = 'router';

const RUNS = 9;

async function telemetry(svc, browser) {
  await svc.reset({ scenario: 'telemetry-720' });
  const page = await newPage(browser);
  try {
    await svc.signIn(page, 'cafe', { hash: 'router/status' });
    await page.locator('.n-view [data-zl-telemetry-data]').waitFor();
    return await page.evaluate(async (runs) => {
      const { telemetryBody, telemetryPath } = await import('/js/pages/router/telemetry.js?v=112');
      const { api } = await import('/js/api.js?v=112');
      const { state } = await import('/js/state.js?v=112');
      const router = state.routers.find((r) => r.is_online) || state.routers[0];
      const answers = { '24h': await api(telemetryPath(router.id, '24h')), '30d': await api(telemetryPath(router.id, '30d')) };
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = { first: [], switch: [], nodes: 0, points: answers['24h'].points.length };
      const host = document.createElement('div');
      document.querySelector('#nPage').append(host);
      // What the view does with an answer: the markup, written over what was there, laid out.
      const draw = (range) => {
        const t = performance.now();
        host.innerHTML = telemetryBody(answers[range], range);
        void host.offsetHeight;
        return performance.now() - t;
      };
      for (let i = 0; i < runs; i++) {
        host.replaceChildren();
        await frame();
        out.first.push(draw('24h'));
        out.nodes = host.querySelectorAll('*').length;
        await frame();
        out.switch.push(draw('30d'));
        await frame();
      }
      host.remove();
      return out;
    }, RUNS);
  } finally {
    await page.context().close();
  }
}

async function control(svc, browser) {
  await svc.reset({ scenario: 'router-admin-200' });
  const page = await newPage(browser);
  try {
    await svc.signIn(page, 'admin', { hash: 'router/status' });
    await page.locator('.n-view [data-zl-path]').waitFor();
    return await page.evaluate(async (runs) => {
      const { mountAdminControl } = await import('/js/pages/router/control.js?v=112');
      const { api } = await import('/js/api.js?v=112');
      const { createScope } = await import('/js/ui2/helpers.js?v=112');
      const list = await api('/admin/routers');
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = { first: [], key: [], routers: list.routers.length, rows: 0 };
      for (let i = 0; i < runs; i++) {
        const host = document.createElement('div');
        document.querySelector('#nPage').append(host);
        const scope = createScope();
        mountAdminControl(host, scope, {});
        await new Promise((resolve) => {
          const check = () => (host.querySelector('[data-zl-control-rows]') ? resolve() : setTimeout(check, 0));
          check();
        });
        await frame();
        const q = host.querySelector('input[name="q"]');
        const type = (text) => {
          q.value = text;
          const t = performance.now();
          q.dispatchEvent(new Event('input', { bubbles: true }));
          void host.offsetHeight;
          return performance.now() - t;
        };
        // The whole list as its first draw makes it (an empty search redraws every row).
        out.first.push(type(''));
        await frame();
        out.key.push(type(i % 2 ? 'zellamo' : '10.200.1'));
        out.rows = host.querySelectorAll('[data-zl-control-rows] .n-row').length;
        scope.dispose();
        host.remove();
        await frame();
      }
      return out;
    }, RUNS);
  } finally {
    await page.context().close();
  }
}

export async function run() {
  return withServiceBrowser(async ({ svc, browser }) => {
    const t = await telemetry(svc, browser);
    const c = await control(svc, browser);
    const row = (what, xs, note, frames) => ({ what, value: best(xs), unit: 'ms', against: FRAME, ratio: best(xs) / 16.7, note: `${note}; best of ${RUNS}; target under ${frames}` });
    const tNote = `${t.points} points, ${t.nodes} elements drawn`;
    const cNote = `${c.routers} routers listed`;
    return [
      row('telemetry first draw, 24 hours (markup and layout)', t.first, tNote, 'two frames'),
      row('telemetry range switch to 30 days (markup and layout)', t.switch, tNote, 'two frames'),
      row('control list drawn in full (markup and layout)', c.first, cNote, 'one frame'),
      row('control search keystroke (list redrawn and laid out)', c.key, `${cNote}, ${c.rows} left after the last search`, 'one frame'),
    ];
  });
}
