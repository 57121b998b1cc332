// Screenshots of the kit's main components at phone and desktop widths, light and dark,
// kept under test-output/screenshots/ for review. Each view is also checked for the layout
// faults a screenshot would show: sideways overflow and overlays spilling off screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { kitSession } from '../support/kit-harness.mjs';
import { screenshot } from '../support/browser.mjs';

let kit;
before(async () => {
  kit = await kitSession();
});
after(async () => {
  await kit?.close();
});

const noSidewaysOverflow = (page) => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
const insideViewport = (page, selector) =>
  page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
  }, selector);

for (const width of [390, 1340]) {
  for (const theme of ['light', 'dark']) {
    test(`kit at ${width} px, ${theme}`, async () => {
      const page = await kit.open({ width, height: width < 981 ? 844 : 860, theme });
      await page.evaluate(() => {
        window.kit.renderGallery();
        window.kit.contextMenu.installGlobalContextMenu(document.getElementById('host'), {});
      });
      await page.evaluate(() => document.fonts.ready);
      const tag = `${width}-${theme}`;
      assert.ok(await noSidewaysOverflow(page), 'the page does not scroll sideways');

      await page.evaluate(() => window.kit.sheets.toast('تم حفظ الباقة ✓'));
      await screenshot(page, `kit-gallery-top-${tag}`);
      await page.evaluate(() => document.querySelector('#host .n-group').scrollIntoView({ block: 'start' }));
      await page.click('#host .n-row', { button: 'right', position: { x: 40, y: 20 } });
      assert.ok(await insideViewport(page, '.n-cm'));
      await screenshot(page, `kit-gallery-lists-${tag}`);
      await page.keyboard.press('Escape');
      await page.evaluate(() => document.querySelector('#host .n-board').scrollIntoView({ block: 'start' }));
      await screenshot(page, `kit-gallery-board-${tag}`);
      await page.evaluate(() => document.getElementById('galleryForm').scrollIntoView({ block: 'start' }));
      await page.click('#galleryForm button[type="submit"]');
      await page.fill('#galleryForm [name="name"]', '');
      await page.click('#galleryForm button[type="submit"]');
      await page.waitForSelector('#galleryForm .n-err');
      await screenshot(page, `kit-gallery-form-${tag}`);

      await page.evaluate(() => {
        const { manage, forms: F, components: C } = window.kit;
        manage.formSheet({
          title: 'باقة جديدة',
          subtitle: 'املا البيانات واحفظ',
          icon: 'ticket',
          fields: [
            F.inputCell({ label: 'اسم الباقة', name: 'name', required: true, value: 'باقة السهرة' }),
            F.moneyCell({ label: 'السعر', name: 'price', value: '25' }),
            F.selectCell({ label: 'السرعة', name: 'speed', placeholder: 'اختار السرعة', options: ['2 ميجا', '4 ميجا', '8 ميجا'] }),
            F.stepperCell({ label: 'عدد الأجهزة', name: 'devices', value: 1 }),
            F.switchCell({ label: 'تظهر للكاشير', description: 'تبان في شاشة البيع', name: 'visible', checked: true }),
          ].join(''),
          extraFooter: C.button('رجوع', { variant: 'out', attrs: { 'data-n-close': '' } }),
          submit: () => {},
        });
      });
      assert.ok(await insideViewport(page, '.n-sheet'));
      await screenshot(page, `kit-sheet-${tag}`);

      await page.click('.n-sheet .n-sel-btn');
      await page.waitForSelector('.n-menu');
      await screenshot(page, `kit-menu-${tag}`);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('.n-menu'));

      await page.evaluate(() => {
        window.kit.sheets.confirmDialog({ title: 'تمسح الباقة؟', message: 'الكروت اللي اتباعت مش هتتأثر، بس مش هتقدر تبيع منها تاني.', confirmLabel: 'امسح الباقة' });
      });
      assert.ok(await insideViewport(page, '.n-dialog'));
      await screenshot(page, `kit-dialog-${tag}`);
      assert.deepEqual(page.errors, []);
    });
  }
}
