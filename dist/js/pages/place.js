// The place page: the venue's physical places. A gaming venue gets the lounge console; the
// other venues' floors are not part of this build yet. Staff may use it only as reception, or
// as the cashier of a gaming venue; for other staff it mounts nothing.
import { state } from '../state.js?v=112';
import { buildShellContext } from '../shell/nav.js?v=112';
import { empty } from '../ui2/components.js?v=112';
import { mountGaming } from './place/gaming.js?v=112';

const NOT_IN_BUILD = 'الجزء ده مش موجود في النسخة دي لسه';

export function mount(host, ctx, options = {}) {
  const shell = options.shellCtx && typeof options.shellCtx === 'object' ? options.shellCtx : buildShellContext(state.me || {});
  if (shell.isStaff && !(shell.staffRole === 'reception' || (shell.staffRole === 'cashier' && shell.venue === 'gaming'))) return () => {};
  if (shell.venue === 'gaming') return mountGaming(host, ctx, options);
  const box = document.createElement('div');
  box.className = 'n-view';
  box.innerHTML = empty(NOT_IN_BUILD, 'هيتضاف مع تحديث قريب للتطبيق.', { icon: 'info' });
  host.appendChild(box);
  return () => box.remove();
}
