// Order receipts under a fake desktop host: without a receipt printer the hostile order goes
// to the A4 sheet in the live page and nothing of it runs or becomes markup; with one, the
// receipt is sent to the printer exactly once.
import test from 'node:test';
import assert from 'node:assert/strict';
import { ROOT } from '../support/browser.mjs';
import { staticSession } from '../support/page-session.mjs';
import { openBridge, hostCalls, waitForCalls } from '../support/bridge-page.mjs';
import { HOSTILE } from '../../dev-service/lib/hostile.js';

const session = staticSession(ROOT);

const hostileOrder = {
  id: 77, nas_name: HOSTILE[0], order_type: 'delivery', created_at: HOSTILE[2], customer_name: HOSTILE[3], guest_phone: HOSTILE[5],
  delivery_zone: HOSTILE[7], delivery_address: HOSTILE[1], scheduled_for: HOSTILE[8], driver_name: HOSTILE[9], driver_phone: HOSTILE[4],
  note: HOSTILE[0], coupon_code: HOSTILE[2], delivery_fee: 15, discount_amount: 5, total_amount: 70,
  items: [{ name: HOSTILE[0], qty: 2, line_total: 60 }, { name: HOSTILE[6], qty: HOSTILE[1], line_total: HOSTILE[3] }],
};

async function printFrom(page, copy) {
  await page.evaluate(() => {
    window.__zlXssHits = [];
    window.__zlXss = (tag) => window.__zlXssHits.push(String(tag));
  });
  return page.evaluate(async ({ order, copy }) => {
    const mod = await import('/dist/js/pages/orders/print.js?v=112');
    return mod.printOrderTicket(order, { copy, count: 2 });
  }, { order: hostileOrder, copy });
}

test('the A4 path: the hostile receipt reaches the live page as text only and runs nothing', async () => {
  const page = await openBridge(session.browser, session.server.url, {});
  assert.equal(await printFrom(page, 'driver'), true);
  await waitForCalls(page, 'window_print');
  // The sheet as the host was asked to print it (the bridge removes it after the print).
  const seen = await page.evaluate(() => {
    const sheet = document.createElement('template');
    sheet.innerHTML = window.__nativePrints[0].sheet || '';
    const root = sheet.content;
    return {
      foreign: root.querySelectorAll('img, svg, iframe, script, details, a, textarea').length,
      copies: root.querySelectorAll('article.n-order-print').length,
      text: root.textContent,
    };
  });
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => window.__zlXssHits), []);
  // The bridge drops scripts and handlers, but an unescaped <img> or <svg> would stay an element.
  assert.equal(seen.foreign, 0);
  assert.equal(seen.copies, 2);
  assert.ok(seen.text.includes(HOSTILE[3]) && seen.text.includes('المبلغ المطلوب تحصيله'), 'the service text shows as text');
  await page.context().close();
});

test('with a receipt printer the receipt prints silently, once', async () => {
  const page = await openBridge(session.browser, session.server.url, { config: { mode: 'network_tcp', network_host: '127.0.0.1' } });
  assert.equal(await printFrom(page, 'customer'), true);
  await waitForCalls(page, 'print_thermal_job');
  await page.waitForTimeout(400);
  assert.equal((await hostCalls(page, 'print_thermal_job')).length, 1);
  assert.deepEqual(await hostCalls(page, 'window_print'), []);
  assert.deepEqual(await page.evaluate(() => window.__zlXssHits), []);
  await page.context().close();
});
