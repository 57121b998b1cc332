// Every notification kind, one the app does not know among them, for the
// coworking owner, so the centre shows each tone, icon and destination hint.
import { wallClock } from './20-shell.js';

const ALL_KINDS = [
  ['menu_order', 'طلب جديد من مقعد 4', 'لاتيه وكرواسون', false, 'orders'],
  ['promo', 'خصم على باقات الشهر', 'وفّر 15% على الباقات الشهرية', false, 'https://zellamo.example/promo'],
  ['outage', 'الراوتر فاصل', 'راوتر الدور التاني مش بيرد', false, 'router/status'],
  ['update', 'نسخة جديدة', 'تحسينات في شاشة البيع', true, ''],
  ['billing', 'رصيد المحفظة قليل', 'اشحن عشان تكمل تجهيز الكروت', false, 'account'],
  ['low_stock', 'الكروت قربت تخلص', 'باقة ساعتين فاضل منها 8 كروت', false, 'bundle:2'],
  ['router_reset', 'الأكسس اتعمله ريستارت', 'نقطة الأكسس في الصالة رجعت لإعدادات المصنع', false, ''],
  ['hotel_service', 'نداء من مقعد 7', 'محتاجين مية', true, 'orders'],
  ['mystery_kind', 'تنبيه من نوع جديد', 'اتعرض كتنبيه عادي', true, 'none'],
];

export function seed(store, { now }) {
  const owner = (store.accounts || []).find((a) => a.username === 'coworking');
  if (!owner) return;
  store.notifications ||= [];
  let id = store.notifications.reduce((m, n) => Math.max(m, n.id), 0);
  const t = now();
  ALL_KINDS.forEach(([kind, title, body, read, action], i) => {
    id += 1;
    store.notifications.push({
      id, owner_id: owner.id, kind, title, body, is_read: read, action_url: action,
      created_at: wallClock(t - (ALL_KINDS.length - i) * 11 * 60_000),
    });
  });
}
