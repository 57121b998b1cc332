// Addresses that reach links, images and QR codes: what httpUrl lets through, what an action
// link may point at, and the WhatsApp and telephone addresses made from typed phone numbers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  httpUrl, actionLink, whatsappLink, whatsappShare, telephone, serviceOrigin,
} from '../../dist/js/pages/venue_tools.js?v=112';
import { DEFAULT_ORIGIN } from '../../dist/js/config.js?v=112';

function withOrigin(origin, fn) {
  const before = globalThis.__ZELLAMO_ORIGIN__;
  globalThis.__ZELLAMO_ORIGIN__ = origin;
  try {
    return fn();
  } finally {
    if (before === undefined) delete globalThis.__ZELLAMO_ORIGIN__;
    else globalThis.__ZELLAMO_ORIGIN__ = before;
  }
}

test('httpUrl keeps absolute http(s) addresses and refuses every other kind', () => {
  const cases = [
    // [value, base, expected]
    ['', undefined, ''],
    ['   \t', undefined, ''],
    [null, undefined, ''],
    [42, undefined, ''],
    [{ toString: () => 'https://a.example/' }, undefined, ''],
    ['https://menu.example/c/5?t=1#x', undefined, 'https://menu.example/c/5?t=1#x'],
    ['  HTTP://Menu.Example/a b  ', undefined, 'http://menu.example/a%20b'],
    ['javascript:alert(1)', undefined, ''],
    [' JavaScript:alert(1)', undefined, ''],
    ['java\nscript:alert(1)', undefined, ''],
    ['data:text/html,<script>alert(1)</script>', undefined, ''],
    ['ftp://files.example/a', undefined, ''],
    ['file:///etc/passwd', undefined, ''],
    ['blob:https://a.example/uuid', undefined, ''],
    ['https://user@a.example/', undefined, ''],
    ['https://user:secret@a.example/', undefined, ''],
    ['https://:secret@a.example/', undefined, ''],
    ['img/logo.png', 'https://menu.example/brand/page', 'https://menu.example/brand/img/logo.png'],
    ['/img/logo.png', 'https://menu.example/brand/page', 'https://menu.example/img/logo.png'],
    ['/img/logo.png', 'not a base', ''],
    ['https://a.example/x', 'not a base', 'https://a.example/x'],
    ['x', 'javascript:alert(1)', ''],
    ['x', 'zellamo://app/index.html', ''],
  ];
  for (const [value, base, expected] of cases) {
    assert.equal(httpUrl(value, base), expected, JSON.stringify([value, base]));
  }
});

test('relative service addresses resolve against the service origin, not the page', () => {
  assert.equal(httpUrl('/uploads/a.png'), `${DEFAULT_ORIGIN}/uploads/a.png`);
  withOrigin('https://api.zellamo.example/', () => {
    assert.equal(serviceOrigin(), 'https://api.zellamo.example');
    assert.equal(httpUrl('/uploads/a.png'), 'https://api.zellamo.example/uploads/a.png');
    assert.equal(httpUrl('hotspot/driver.php?o=5'), 'https://api.zellamo.example/hotspot/driver.php?o=5');
  });
  // A blank page global falls back to the built-in origin.
  withOrigin('  ', () => assert.equal(httpUrl('/x'), `${DEFAULT_ORIGIN}/x`));
});

test('actionLink draws only http(s) and telephone targets, escaped, opening outside safely', () => {
  assert.equal(actionLink('افتح', 'javascript:alert(1)', 'open'), '');
  assert.equal(actionLink('افتح', 'data:text/html,x', 'open'), '');
  assert.equal(actionLink('افتح', '', 'open'), '');
  assert.equal(actionLink('كلّمه', 'tel:javascript', 'call'), '');

  const out = actionLink('<img src=x onerror=alert(1)>', 'https://a.example/?q="><script>', 'globe');
  assert.match(out, /^<a class="n-btn n-btn-out" href="https:\/\/a\.example\/\?q=%22%3E%3Cscript%3E" target="_blank" rel="noopener noreferrer">/);
  assert.ok(out.includes('&lt;img src=x onerror=alert(1)&gt;'));
  assert.ok(!out.includes('<img') && !out.includes('<script'));

  const wa = actionLink('واتساب', whatsappLink('01012345678'), 'wa', { variant: 'wa' });
  assert.match(wa, /^<a class="n-btn n-btn-wa" href="https:\/\/wa\.me\/201012345678" target="_blank"/);

  const tel = actionLink('كلّمه', telephone('+20 10 1234 5678'), 'call', { outside: false });
  assert.match(tel, /^<a class="n-btn n-btn-out" href="tel:\+201012345678"><svg/);
  assert.ok(!tel.includes('target='));
});

test('whatsappLink turns typed numbers into one international wa.me address', () => {
  const same = 'https://wa.me/201012345678';
  const cases = [
    ['01012345678', same],
    ['010 1234 5678', same],
    ['+20 101 234 5678', same],
    ['00201012345678', same],
    ['٠١٠١٢٣٤٥٦٧٨', same],
    ['۰۱۰۱۲۳۴۵۶۷۸', same],
    ['+٢٠ ١٠١ ٢٣٤ ٥٦٧٨', same],
    ['+20 010 1234 5678', same],
    ['201012345678', same],
    ['+971 50 123 4567', 'https://wa.me/971501234567'],
    ['0097150123456', 'https://wa.me/97150123456'],
    ['1234567890', 'https://wa.me/1234567890'],
    ['123456789', ''],
    ['00123456789', ''],
    ['1234567890123456', ''],
    ['', ''],
    [null, ''],
    ['مفيش رقم', ''],
  ];
  for (const [phone, expected] of cases) assert.equal(whatsappLink(phone), expected, String(phone));

  assert.equal(whatsappLink('01012345678', 'طلب #5 & الحساب 100 ج'), `${same}?text=${encodeURIComponent('طلب #5 & الحساب 100 ج')}`);
  assert.equal(whatsappLink('123', 'أهلاً'), '');
  assert.equal(whatsappShare('تعالى جرّب المنيو: https://m.example/?a=1&b=2'), `https://wa.me/?text=${encodeURIComponent('تعالى جرّب المنيو: https://m.example/?a=1&b=2')}`);
  assert.equal(whatsappShare(''), '');
  assert.equal(whatsappShare(null), '');
});

test('telephone keeps digits made Latin and a leading plus', () => {
  const cases = [
    ['01012345678', 'tel:01012345678'],
    ['٠١٠ ١٢٣ ٤٥٦٧٨', 'tel:01012345678'],
    ['+20 (10) 1234-5678', 'tel:+201012345678'],
    ['(+20) 10', 'tel:+2010'],
    ['0020 10', 'tel:002010'],
    ['12+34', 'tel:1234'],
    ['+', ''],
    ['رقم', ''],
    ['', ''],
    [undefined, ''],
  ];
  for (const [phone, expected] of cases) assert.equal(telephone(phone), expected, String(phone));
});
