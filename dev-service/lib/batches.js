// Batch counters, computed from the cards of a batch (its owner and `series` in `store.cards`)
// whenever they are asked for, so a sale at the till, a PDF export or a new batch made by any
// route changes them without a second count kept in step.
//
// A card exported to PDF is reserved: its `state` becomes "printed", so it leaves the till's
// stock (the till sells only "in_stock" cards) but can be printed again. Cards sold or voided
// at the till are not printable.
import { cardList, IN_STOCK } from './stock.js';

export const PRINTED = 'printed';
const LEFT_TILL = new Set(['sold', 'voided']);

export const isPrintable = (card) => card.state === IN_STOCK || card.state === PRINTED;

export function batchCards(store, batch) {
  return cardList(store).filter((c) => c.owner_id === batch.owner_id && c.series === batch.series);
}

// The printable cards of a batch in batch order, each with its serial (1-based place in the
// whole batch).
export function printableCards(store, batch) {
  return batchCards(store, batch)
    .map((card, i) => ({ card, serial: i + 1 }))
    .filter(({ card }) => isPrintable(card));
}

export function batchCounters(store, batch) {
  const cards = batchCards(store, batch);
  // A batch record with no cards behind it keeps what it says about itself.
  if (!cards.length) return {};
  let printed = 0;
  let inStock = 0;
  let dispensed = 0;
  let used = 0;
  for (const card of cards) {
    if (card.state === PRINTED) printed += 1;
    else if (card.state === IN_STOCK) inStock += 1;
    else if (LEFT_TILL.has(card.state)) dispensed += 1;
    if (card.status && card.status !== 'unused') used += 1;
  }
  return {
    printable_pdf: printed + inStock,
    pdf_printed: printed,
    available_thermal: inStock,
    thermal_dispensed: dispensed,
    used_count: used,
  };
}

// The WhatsApp number stored for the batch's package (PUT /services/contacts/:srvid).
export function contactPhone(store, batch) {
  const contact = (store.serviceContacts || []).find((c) => c.owner_id === batch.owner_id && c.srvid === batch.srvid);
  return contact ? contact.whatsapp_phone : batch.whatsapp_phone || '';
}

// A batch as GET /bundles/orders answers it: its counters and contact as they are now.
export function withCounters(store, batch) {
  return { ...batch, ...batchCounters(store, batch), whatsapp_phone: contactPhone(store, batch) };
}

// Reserves the printable cards from index `from` (0-based among the printable ones), `count`
// of them (all the rest when no count is given). Answers the cards with their serials; fewer
// than asked when the range runs past the printable cards.
export function reserveRange(store, batch, { from = 0, count } = {}) {
  const printable = printableCards(store, batch);
  const end = count === undefined ? printable.length : Math.min(printable.length, from + count);
  const chosen = printable.slice(from, end);
  for (const { card } of chosen) card.state = PRINTED;
  return chosen;
}
