// The dashboard's markup at venue scale, in Node: 60 packages (most of them
// low or out, so the task list is long), a week of sales and 500 recent sales
// (the page shows five). The browser's patch of this markup is measured by the kit bench.
import { performance } from 'node:perf_hooks';
import { state } from '../dist/js/state.js?v=112';
import { pageMarkup } from '../dist/js/pages/today.js?v=112';

export const name = 'today';

export async function run() {
  state.me = { owner_name: 'أحمد سمير', venue_type: 'cafe' };
  state.stats = { sales_today: 12840, cards_today: 410, online_count: 230, balance: 5400 };
  state.routers = [{ is_online: true, shortname: 'راوتر الصالة', last_seen: new Date().toISOString() }, { is_online: false }];
  state.packages = Array.from({ length: 60 }, (_, i) => ({ srvid: i + 1, name: `باقة ${i + 1}`, stock: (i * 7) % 40, price: i % 9 ? 5 + i : 0 }));
  state.recent = Array.from({ length: 500 }, (_, i) => ({ srvname: `باقة ${i % 60}`, staff_name: i % 3 ? 'الكاشير' : '', cardnum: String(10000000 + i), time: '2026-12-13 10:00:00', price: i % 11 ? 15 : 0, channel: i % 5 ? 'cashier' : 'store' }));
  const today = new Date();
  state.salesDays = Array.from({ length: 7 }, (_, i) => {
    const d = new Date(today.getFullYear(), today.getMonth(), today.getDate() - i, 12);
    return { date: `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`, total: 1000 + i * 137 };
  });
  const view = { summary: { growth_pct: 12.5 }, loading: false, error: '', newCount: 14, hotel: undefined };
  for (let i = 0; i < 20; i++) pageMarkup(view, 'cafe', today);
  const times = [];
  let size = 0;
  for (let i = 0; i < 200; i++) {
    const t = performance.now();
    size = pageMarkup(view, 'cafe', today).length;
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  return [
    { what: 'dashboard markup, 60 packages, median', value: Math.round(times[100] * 1000) / 1000, unit: 'ms', note: `${Math.round(size / 1024)} KiB of markup` },
    { what: 'dashboard markup, 60 packages, p95', value: Math.round(times[190] * 1000) / 1000, unit: 'ms', against: 16, ratio: Math.round((times[190] / 16) * 100) / 100, note: 'against one 60 Hz frame' },
  ];
}
