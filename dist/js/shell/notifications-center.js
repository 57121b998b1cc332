// The centre sheet "الإشعارات": the list with its destinations, mark-all-read,
// the three switches and the web push banner. Loaded when the bell is pressed.
import { state } from '../state.js?v=112';
import { openSheet, closeThenNavigate } from '../ui2/sheets.js?v=112';
import { delegate, relativeTimeOrText } from '../ui2/helpers.js?v=112';
import {
  banner, button, empty, errorState, loading, raw, row, section, stack, switchButton, tag,
} from '../ui2/components.js?v=112';
import { kindMeta, destinationOf, destinationHint, BROWSER_PUSH_KEY } from './notifications.js?v=112';

const LIST_FAILED = 'معرفناش نحمّل الإشعارات';

function storageGet(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function storageSet(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Lasts for this page only.
  }
}

const browserOn = () => typeof Notification !== 'undefined' && Notification.permission === 'granted' && storageGet(BROWSER_PUSH_KEY) !== '0';

function itemRow(item, index) {
  const meta = kindMeta(item.kind);
  const dest = destinationOf(item);
  const subtitle = [String(item.body ?? ''), relativeTimeOrText(item.created_at)].filter(Boolean).join(' · ');
  const end = [item.is_read ? '' : tag('جديد', meta.tone), dest ? `<span class="n-notif-hint">${escapeText(destinationHint(dest, item.kind))}</span>` : ''].join('');
  const picture = item.image_url && /^https?:\/\//i.test(String(item.image_url))
    ? `<img class="n-notif-img" alt="" loading="lazy" src="${escapeAttr(item.image_url)}">` : '';
  const main = row(String(item.title ?? '').trim() || 'إشعار', subtitle, {
    icon: meta.icon, tone: meta.tone, end: raw(end), chevron: !!dest,
    attrs: dest ? { 'data-n-notif': String(index) } : undefined,
  });
  return `<div class="n-notif${item.is_read ? '' : ' n-unread'}">${main}${picture}</div>`;
}

function escapeText(v) {
  return String(v ?? '').replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
}
const escapeAttr = escapeText;

export function openNotificationCenter({ trigger, poll, api, toast, webPush, onAct, onUnreadChange }) {
  const sheet = openSheet({
    title: 'الإشعارات', subtitle: 'تنبيهات الطلبات والمخزون والراوتر', icon: 'bell', trigger,
    body: loading({ label: 'بنحمّل الإشعارات…', rows: 4 }),
  });
  const bodyEl = sheet.element.querySelector('.n-bd');
  let pushState = null;
  let pushMod = null;
  const busy = new Set();

  function draw() {
    if (!sheet.element.isConnected && sheet.scope.disposed) return;
    const box = state.notifications;
    const items = Array.isArray(box.items) ? box.items : [];
    const prefs = box.prefs || {};
    const parts = [];
    if (pushState && pushState.supported && pushState.enabled && pushState.permission !== 'granted') {
      parts.push(banner('فعّل إشعارات المتصفح الفورية لتصلك التنبيهات حتى لو التطبيق مقفول.', { tone: 'info', icon: 'bell' })
        + button('تفعيل إشعارات الجهاز', { variant: 'primary', wide: true, attrs: { 'data-n-action': 'push-enable' } }));
    }
    const list = items.length
      ? stack(items.map((it, i) => raw(itemRow(it, i))))
      : empty('لا توجد إشعارات حالياً', 'أي تنبيه جديد عن الكروت أو الطلبات هيظهر هنا.', { icon: 'bell' });
    const end = Number(box.unread_count) > 0 ? raw(button('تحديد الكل كمقروء', { variant: 'ghost', size: 'sm', attrs: { 'data-n-action': 'read-all' } })) : undefined;
    parts.push(section('آخر التنبيهات', raw(list), { end }));
    parts.push(section('إعدادات التنبيهات', raw(stack([
      raw(switchButton('تنبيه اقتراب نفاد الكروت', prefs.notify_low_stock !== false, { attrs: { 'data-n-pref': 'notify_low_stock', title: 'تنبيه عند استهلاك 80% من أحدث دفعة كروت' } })
        + '<p class="n-hint">تنبيه عند استهلاك 80% من أحدث دفعة كروت</p>'),
      raw(switchButton('تنبيه تسجيل دخول كارت', prefs.notify_card_login !== false, { attrs: { 'data-n-pref': 'notify_card_login', title: 'تنبيه فوري عند اتصال كارت على شبكتك' } })
        + '<p class="n-hint">تنبيه فوري عند اتصال كارت على شبكتك</p>'),
      raw(switchButton('إشعارات المتصفح الفورية', browserOn(), { attrs: { 'data-n-pref': 'browser', title: 'تنبيه في المتصفح عند ورود حدث جديد' } })
        + '<p class="n-hint">تنبيه في المتصفح عند ورود حدث جديد</p>'),
    ]))));
    bodyEl.innerHTML = parts.join('');
  }

  async function load() {
    bodyEl.innerHTML = loading({ label: 'بنحمّل الإشعارات…', rows: 4 });
    try {
      pushMod = await webPush();
      const [st] = await Promise.all([pushMod?.getWebPushState?.().catch(() => null), poll()]);
      pushState = st || null;
      if (!sheet.scope.disposed) draw();
    } catch (err) {
      if (sheet.scope.disposed) return;
      bodyEl.innerHTML = errorState(err?.status ? (err.message || LIST_FAILED) : LIST_FAILED, { retry: 'notifs-retry' });
    }
  }

  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-action="notifs-retry"]', () => load()));

  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-notif]', (event, el) => {
    const item = (state.notifications.items || [])[Number(el.getAttribute('data-n-notif'))];
    const dest = destinationOf(item);
    if (!dest) return;
    closeThenNavigate(sheet, () => onAct(dest));
  }));

  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-action="read-all"]', async (event, el) => {
    if (busy.has('read')) return;
    busy.add('read');
    el.disabled = true;
    try {
      await api('/notifications/read', { method: 'POST', body: {} });
      toast('تم تحديد الكل كمقروء', 'success');
      await poll().catch(() => {
        // The list shows what it had; the next poll brings it up to date.
        state.notifications = { ...state.notifications, unread_count: 0, items: (state.notifications.items || []).map((it) => ({ ...it, is_read: true })) };
        onUnreadChange?.(0);
      });
      draw();
    } catch (err) {
      toast(err?.message || 'تعذر تحديث الإشعارات', 'error');
      el.disabled = false;
    } finally {
      busy.delete('read');
    }
  }));

  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-action="push-enable"]', async (event, el) => {
    el.disabled = true;
    let result = null;
    try {
      result = await pushMod?.requestWebPushPermission?.(() => poll().catch(() => {}));
    } catch (err) {
      result = { ok: false, reason: err?.message };
    }
    if (result?.ok) {
      toast('تم تفعيل إشعارات الجهاز بنجاح', 'success');
      pushState = await pushMod.getWebPushState().catch(() => pushState);
      draw();
      return;
    }
    toast(result?.reason === 'denied' ? 'تم رفض إذن الإشعارات من المتصفح' : 'تعذر تفعيل الإشعارات', 'warning');
    el.disabled = false;
  }));

  sheet.scope.add(delegate(sheet.element, 'click', '[data-n-pref]', async (event, el) => {
    const key = el.getAttribute('data-n-pref');
    const wanted = el.getAttribute('aria-checked') !== 'true';
    if (key === 'browser') {
      if (typeof Notification === 'undefined') {
        el.setAttribute('aria-checked', 'false');
        toast('المتصفح لا يدعم إشعارات الويب', 'warning');
        return;
      }
      if (!wanted) {
        storageSet(BROWSER_PUSH_KEY, '0');
        el.setAttribute('aria-checked', 'false');
        toast('تم إيقاف إشعارات المتصفح', 'info');
        return;
      }
      let permission = Notification.permission;
      if (permission !== 'granted') {
        try {
          permission = await Notification.requestPermission();
        } catch {
          permission = 'denied';
        }
      }
      if (permission !== 'granted') {
        el.setAttribute('aria-checked', 'false');
        toast('يرجى السماح بالإشعارات من إعدادات المتصفح', 'warning');
        return;
      }
      storageSet(BROWSER_PUSH_KEY, '1');
      el.setAttribute('aria-checked', 'true');
      toast('تم تفعيل إشعارات المتصفح', 'success');
      return;
    }
    if (busy.has(key)) return;
    busy.add(key);
    el.disabled = true;
    el.setAttribute('aria-checked', String(wanted));
    try {
      const res = await api('/notifications/prefs', { method: 'PUT', body: { [key]: wanted } });
      const merged = { ...(state.notifications.prefs || {}), ...(res?.prefs && typeof res.prefs === 'object' ? res.prefs : { [key]: wanted }) };
      state.notifications = { ...state.notifications, prefs: merged };
      el.setAttribute('aria-checked', String(merged[key] !== false));
      toast(wanted ? 'تم تفعيل الإشعار' : 'تم تعطيل الإشعار', wanted ? 'success' : 'info');
    } catch (err) {
      el.setAttribute('aria-checked', String(!wanted));
      toast(err?.message || 'تعذر حفظ الإعداد', 'error');
    } finally {
      el.disabled = false;
      busy.delete(key);
    }
  }));

  load();
  return sheet;
}
