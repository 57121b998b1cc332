// The week behind the dashboard chart: per owner, the totals of the six days
// before today (newest first) and the month figures. Accounts not listed
// have no sales history, so their chart is today's figure and zeros.
export const HISTORY = {
  1: { days: [410, 295, 520, 380, 0, 610], this_month: 8200, last_month: 7400 },
  2: { days: [1200, 980, 1430, 870, 1100, 1320], this_month: 21000, last_month: 24500 },
  3: { days: [2300, 1900, 2750, 2100, 2600, 3050], this_month: 48000, last_month: 41000 },
  4: { days: [640, 720, 510, 880, 930, 700], this_month: 15000, last_month: 15000 },
  5: { days: [300, 260, 410, 0, 150, 380], this_month: 5200, last_month: 4800 },
  6: { days: [100, 0, 50, 0, 0, 75], this_month: 900, last_month: 1200 },
  11: { days: [99, 0, 0, 0, 0, 0], this_month: 99, last_month: 0 },
  12: { none: true },
};

export function seed(store) {
  store.salesHistory = JSON.parse(JSON.stringify(HISTORY));
}

// Sessions the service still lists for an owner whose routers are all down.
export function staleSessions(store, ownerId = 10, count = 2) {
  const sessions = (store.onlineSessions ||= []);
  for (let i = 0; i < count; i++) {
    sessions.push({
      id: 39000 + i, owner_id: ownerId, username: `${ownerId}${String(51000 + i).padStart(7, '0')}`, device_label: `موبايل ${i + 1}`,
      device_type: 'mobile', mac: `AA:BB:${ownerId}:00:00:0${i}`, ip: `10.5.${ownerId}.${i + 10}`, mb: 20, duration_sec: 600,
    });
  }
}

export const scenarios = {
  'offline-with-sessions': (store) => staleSessions(store),
  // No sales recorded at all: the chart shows its empty state.
  'no-sales': (store) => {
    for (const account of store.accounts || []) store.salesHistory[account.id] = { none: true };
  },
};
