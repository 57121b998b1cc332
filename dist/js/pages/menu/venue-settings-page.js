// The skeleton the `offers` and `delivery` sub-pages of the menu share: the venue record and
// coupons as the page frame read them, replaced by the closing reads of writes; the saves
// bound to the frame's write lock; one click handler for the sub-page's buttons.
import { patch } from '../../ui2/helpers.js?v=112';
import { toast } from '../../ui2/sheets.js?v=112';
import { delegate } from '../../ui2/helpers.js?v=112';
import { equalsId } from '../place/shared.js?v=112';
import { menuVenueSaves } from './venue-settings.js?v=112';

export function venueSubPage(box, frame, { render, onAction }) {
  let seen = null; // the frame's data the local copies came from
  let record = null;
  let couponList = null;
  const alive = () => frame.alive && box.isConnected;

  const sync = () => {
    const data = frame.data;
    if (data !== seen) {
      seen = data;
      record = data?.venue || null;
      couponList = Array.isArray(data?.coupons) ? data.coupons : null;
    }
  };

  const shows = (network) => alive() && frame.network && equalsId(frame.network.id, network.id);

  const saves = menuVenueSaves(frame, {
    apply(network, next) {
      if (!shows(network)) return;
      sync();
      record = next;
      draw();
    },
    applyCoupons(network, list) {
      if (!shows(network)) return;
      sync();
      couponList = list;
      draw();
    },
  });

  const page = {
    get record() {
      sync();
      return record;
    },
    get settings() {
      sync();
      return record?.settings || {};
    },
    get coupons() {
      sync();
      return couponList || [];
    },
    saves,
    hold: (sheet) => frame.hold(sheet),
  };

  function draw() {
    if (!alive()) return;
    sync();
    patch(box, render(page));
  }

  const stop = delegate(box, 'click', '[data-n-action]', (event, node) => {
    if (node.matches(':disabled')) return;
    Promise.resolve(onAction(page, node.getAttribute('data-n-action'), node)).catch((err) => toast(err?.message || 'العملية ما تمّتش', 'error'));
  });

  draw();
  return {
    page,
    draw,
    dispose: () => stop(),
    action: (name) => {
      if (alive()) onAction(page, name, null);
    },
  };
}
