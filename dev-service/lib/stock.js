// Card stock: a package's stock is the number of its cards that are ready and unsold, counted
// from `store.cards` whenever it is asked for, so a sale, a void or a new batch changes it
// without anyone keeping a second count in step.
//
// Stock card record (in `store.cards`, beside the public balance-page cards): `id`, `owner_id`,
// `srvid`, `srvname`, `series` (the batch), `code`, `pin`, `state` ("in_stock", "sold" or
// "voided"), `status` (what the balance page shows: "unused" until first login, then
// "active"), `total_mb`, `used_mb`, `expires_at`, `online`, `created_at`.

export const IN_STOCK = 'in_stock';

// `store.cards` may be a list or a Map (the balance-page seed accepts both).
export function cardList(store) {
  const cards = store.cards;
  if (cards instanceof Map) return [...cards.values()];
  return Array.isArray(cards) ? cards : [];
}

export function addCards(store, cards) {
  if (store.cards instanceof Map) for (const card of cards) store.cards.set(card.id, card);
  else (store.cards ||= []).push(...cards);
}

export const isInStock = (card) => !!card && card.state === IN_STOCK;

// srvid → ready cards, for one owner.
export function stockBySrvid(store, ownerId) {
  const counts = new Map();
  for (const card of cardList(store)) {
    if (card.owner_id !== ownerId || !isInStock(card)) continue;
    counts.set(card.srvid, (counts.get(card.srvid) || 0) + 1);
  }
  return counts;
}

export function packageStock(store, pkg) {
  return stockBySrvid(store, pkg.owner_id).get(pkg.srvid) || 0;
}

// Codes of stock cards: eight digits starting with 3, in order, so a reset gives the same ones
// (the balance-page cards use the 7001 range).
function nextCode(store) {
  store.seq ||= {};
  store.seq.card = (store.seq.card || 0) + 1;
  return { n: store.seq.card, code: `3${String(store.seq.card).padStart(7, '0')}` };
}

// Makes `count` cards of a package in one state and adds them to the store.
export function makeCards(store, pkg, count, { series = '', state = IN_STOCK, at = 0 } = {}) {
  const made = [];
  for (let i = 0; i < count; i++) {
    const { n, code } = nextCode(store);
    made.push({
      id: `sc-${n}`,
      owner_id: pkg.owner_id,
      srvid: pkg.srvid,
      srvname: pkg.name,
      series,
      code,
      pin: String((n * 7919) % 10000).padStart(4, '0'),
      state,
      status: state === IN_STOCK ? 'unused' : 'active',
      total_mb: Number(pkg.quota_mb) || 0,
      used_mb: 0,
      expires_at: null,
      online: false,
      device_label: '',
      device_mac: '',
      device_type: '',
      created_at: at,
    });
  }
  addCards(store, made);
  return made;
}
