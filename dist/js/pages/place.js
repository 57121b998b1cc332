// The place page: the venue's physical places. A gaming venue gets the lounge console, a
// coworking venue the coworking page; otherwise `bookings` lists the table reservations and
// every other sub-page is the hotel or restaurant floor. Staff may use it only as reception,
// or as the cashier of a gaming venue; for other staff it mounts nothing. Each venue's
// module loads on first use, so a module missing from this build shows a notice instead.
import { state } from '../state.js?v=112';
import { buildShellContext } from '../shell/nav.js?v=112';
import { empty } from '../ui2/components.js?v=112';
import { managePage, actionButton } from './manage.js?v=112';

export { openAddRooms, openRoomQr } from './place/hotel-sheets.js?v=112';
export { openBookingDetails } from './place/bookings.js?v=112';

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

const LOADERS = {
  gaming: () => import('./place/gaming.js?v=112').then((m) => m.mountGaming),
  cowork: () => import('./place/coworking.js?v=112').then((m) => m.mountCowork),
  hotel: () => import('./place/hotel.js?v=112').then((m) => m.mountHotel),
};

function notice(host) {
  const box = document.createElement('div');
  box.className = 'n-view';
  box.dataset.placeMissing = '';
  box.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
  host.appendChild(box);
  return () => box.remove();
}

function mountBookings(host, options) {
  const page = managePage(host, { signal: options.signal, actionsHost: options.actionsHost });
  return import('./place/bookings.js?v=112').then(({ attachReservations }) => {
    if (page.scope.disposed) return () => {};
    const list = attachReservations(page, { sub: 'bookings' });
    if (page.actionsHost) page.actionsHost.innerHTML = actionButton('تحديث', 'bk-reload', { variant: 'out', icon: 'undo' });
    page.actions((action) => {
      if (action === 'bk-reload') list.reload();
    });
    return () => page.scope.dispose();
  });
}

export function mount(host, ctx, options = {}) {
  const shell = options.shellCtx && typeof options.shellCtx === 'object' ? options.shellCtx : buildShellContext(state.me || {});
  if (shell.isStaff && !(shell.staffRole === 'reception' || (shell.staffRole === 'cashier' && shell.venue === 'gaming'))) return () => {};
  let stop = null;
  let gone = false;
  const kind = shell.venue === 'gaming' || shell.venue === 'cowork' ? shell.venue : 'hotel';
  const started = kind === 'hotel' && options.sub === 'bookings'
    ? mountBookings(host, options)
    : LOADERS[kind]().then((mountIt) => (gone ? () => {} : mountIt(host, ctx, options)));
  started
    .catch(() => (gone ? () => {} : notice(host)))
    .then((fn) => {
      if (gone) fn?.();
      else stop = fn;
    });
  return () => {
    gone = true;
    stop?.();
  };
}
