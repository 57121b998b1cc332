// The team page: the owner's staff logins (add, pause and resume, new password, delete) with
// their sales, and the staff sales report by period. The two sub-tabs switch in place and
// share one request slot. Passwords live only in their form or prompt: never in page state,
// storage, toasts or attributes, and they end with their sheet.
import { api } from '../api.js?v=112';
import { state } from '../state.js?v=112';
import { avatar, button, chips, empty, errorState, loading, pageHeader, permissionMatrix, rank, raw, row, section, stats, tag, taskRow } from '../ui2/components.js?v=112';
import { inputCell, radioCards } from '../ui2/forms.js?v=112';
import { confirmDialog, promptDialog, toast } from '../ui2/sheets.js?v=112';
import { actionButton, formSheet, managePage } from './manage.js?v=112';
import { findId, idPart, submitMutation } from './place/shared.js?v=112';
import {
  PERIODS, PERMISSIONS, PERMISSION_COLUMNS, ROLES, SHORT_PASSWORD, isActive, newPassword, newPasswordError, periodDays,
  recentShifts, reportFigures, reportRanking, staffBody, staffDetail, staffErrors, staffFigures, staffName, teamSub,
} from './team/logic.js?v=112';

const STAFF_WIFI = 'devices/staff';
const LOADS = {
  staff: { loading: 'بنحمّل حسابات الفريق…', failed: 'تعذر تحميل حسابات الفريق' },
  report: { loading: 'بنحمّل تقرير الكاشيرات…', failed: 'تعذر تحميل تقرير المبيعات' },
};

// The service's own message when it speaks the user's language; browser and abort texts do not.
function failureText(err, fallback) {
  if (!err || err.name === 'AbortError' || err.name === 'TimeoutError') return fallback;
  const message = typeof err.message === 'string' ? err.message : '';
  return /[\u0600-\u06FF]/.test(message) ? message : fallback;
}

// One id per sheet: a create the browser repeats after a dropped connection, or the owner
// presses again after an uncertain answer, is the same request and makes one account.
const requestId = () => (globalThis.crypto?.randomUUID ? globalThis.crypto.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`);

export function openStaffFormSheet({ trigger, onChange } = {}) {
  const request = requestId();
  return formSheet({
    title: 'إضافة موظف جديد',
    subtitle: 'حساب دخول بصلاحيات مخصصة وتقرير مبيعات مستقل',
    icon: 'team',
    label: 'إنشاء حساب الموظف',
    pendingLabel: 'بننشئ الحساب…',
    trigger,
    fields: inputCell({ label: 'الاسم بالكامل', name: 'display_name', placeholder: 'مثال: كاشير شيفت المساء', required: 'اكتب الاسم (حرفين على الأقل)', maxlength: 80, autocomplete: 'off', wide: true })
      + inputCell({ label: 'اسم الدخول (إنجليزي)', name: 'username', placeholder: 'cashier1', required: 'اسم الدخول 3 حروف على الأقل', maxlength: 40, dir: 'ltr', autocomplete: 'off' })
      // Without "new-password" the browser offers the owner's own saved password here.
      + inputCell({ label: 'كلمة المرور', name: 'password', type: 'password', placeholder: '6 أحرف على الأقل', required: SHORT_PASSWORD, maxlength: 128, autocomplete: 'new-password' })
      + radioCards({ label: 'الدور والصلاحية', name: 'role', value: 'cashier', cols: 2, options: ROLES.map(({ value, label, detail, icon }) => ({ value, label, detail, icon })) }),
    validate: (values) => staffErrors(values),
    submit: async (values, sheet) => {
      // An uncertain create reloads the list and keeps the sheet with its values, so the owner
      // looks at the list before pressing again; it is never sent twice by itself.
      await submitMutation(() => api('/staff', { method: 'POST', body: { ...staffBody(values), request_id: request } }), { uncertain: true, refresh: onChange });
      sheet.close();
      toast('حساب الموظف اتعمل بنجاح ✓', 'success');
      if (typeof onChange === 'function') await Promise.resolve().then(onChange).catch(() => {});
    },
  });
}

export function mount(host, ctx, options = {}) {
  // Staff never manage the team: the page stays empty for them, as the cards page does.
  if (state.me?.is_staff === true || options.shellCtx?.isStaff === true) return () => {};
  const actionsHost = options.actionsHost || null;
  const page = managePage(host, { signal: options.signal, actionsHost });
  const { scope, view } = page;
  const s = {
    sub: teamSub(options.sub),
    days: periodDays(),
    staff: { data: null, error: '', pending: false },
    report: { data: null, error: '', pending: false },
    slot: null,
    busy: new Set(),
  };

  view.innerHTML = `${actionsHost ? '' : pageHeader('الفريق', 'حسابات الكاشير والموظفين وواي فاي الاستاف', raw('<div class="n-actions" data-team-head></div>'))}<div data-team-body></div>`;
  const headEl = actionsHost || view.querySelector('[data-team-head]');
  const bodyEl = view.querySelector('[data-team-body]');

  // One slot for both tabs: a new load of either aborts the one in flight.
  async function load(kind) {
    if (!page.alive) return;
    if (s.slot) s.slot.abort();
    const controller = scope.abortController();
    s.slot = controller;
    const slot = s[kind];
    slot.pending = true;
    slot.error = '';
    render();
    const path = kind === 'staff' ? '/staff' : `/staff/report?days=${s.days}`;
    try {
      const answer = await api(path, { signal: controller.signal });
      if (controller.signal.aborted) return;
      slot.data = answer && typeof answer === 'object' ? answer : {};
    } catch (err) {
      if (controller.signal.aborted) return;
      slot.error = failureText(err, LOADS[kind].failed);
    }
    slot.pending = false;
    s.slot = null;
    controller.abort();
    if (page.alive) render();
  }
  // An aborted load leaves its tab waiting; its next visit loads again.
  const settleAborted = () => {
    for (const kind of ['staff', 'report']) if (kind !== s.sub) s[kind].pending = false;
  };
  const reload = () => load(s.sub);

  function drawHead() {
    if (!headEl) return;
    headEl.innerHTML = s.sub === 'report'
      ? actionButton('تحديث التقرير', 'team-reload', { variant: 'out', icon: 'chart' })
      : button('واي فاي الاستاف', { variant: 'out', icon: 'wifi', attrs: { 'data-n-go': STAFF_WIFI } }) + actionButton('إضافة موظف', 'staff-add', { variant: 'pri', icon: 'plus' });
  }

  function top(kind) {
    const slot = s[kind];
    if (slot.error) return errorState(slot.error, { retry: 'team-reload' });
    if (slot.data === null && slot.pending) return loading({ label: LOADS[kind].loading, rows: 3 });
    return '';
  }

  function staffRow(item) {
    const id = String(item.id ?? '');
    const busy = s.busy.has(id);
    const active = isActive(item);
    const name = staffName(item);
    const controls = actionButton(active ? 'إيقاف' : 'تفعيل', 'staff-toggle', { id, variant: 'out', size: 'sm', disabled: busy })
      + actionButton('تغيير الباسورد', 'staff-password', { id, variant: 'out', size: 'sm', disabled: busy })
      + actionButton('حذف', 'staff-delete', { id, variant: 'bad', size: 'sm', disabled: busy });
    return `<div data-team-row="${encodeURIComponent(id)}">${taskRow(name, staffDetail(item), {
      start: raw(avatar(name)), visual: raw(tag(active ? 'مفعّل' : 'موقوف', active ? 'ok' : 'bad')), controls: raw(controls),
    })}</div>`;
  }

  function staffView(data) {
    const items = (Array.isArray(data.items) ? data.items : []).filter((it) => it && typeof it === 'object');
    const addEnd = actionsHost ? '' : actionButton('إضافة موظف', 'staff-add', { variant: 'out', size: 'sm', icon: 'plus' });
    const list = items.length
      ? `<div class="n-group" data-team-list>${items.map(staffRow).join('')}</div>`
      : empty('لسه ما أضفتش أي حساب كاشير', 'اضغط «إضافة موظف» عشان كل كاشير يكون ليه دخول وتقرير مبيعات خاص بيه.', { icon: 'team', action: raw(actionButton('إضافة أول موظف', 'staff-add', { variant: 'pri', icon: 'plus' })) });
    const wifi = `<div class="n-group" data-team-wifi>${row('واي فاي الاستاف', 'أكواد دخول مجانية للموظفين من غير قيود العملاء', {
      icon: 'wifi', wrap: true, end: raw(button('إدارة أكواد الاستاف', { variant: 'out', size: 'sm', attrs: { 'data-n-go': STAFF_WIFI } })),
    })}</div>`;
    const matrix = permissionMatrix(PERMISSION_COLUMNS, PERMISSIONS.map(([title, detail, on]) => ({ title, detail, permissions: on.map((checked) => ({ checked })) })), 'صلاحيات الفريق');
    return `<div data-team-figures>${stats(staffFigures(items))}</div>${wifi}`
      + section('حسابات الكاشير والموظفين', raw(list), { end: addEnd ? raw(addEnd) : undefined })
      + section('مقارنة الصلاحيات حسب الدور', raw(`<div data-team-perms>${matrix}</div>`));
  }

  function reportView(data) {
    const ranking = reportRanking(data.items);
    const shifts = recentShifts(data.recent_shifts);
    const ranked = ranking.length
      ? `<div class="n-surface n-pad" data-team-rank>${rank(ranking)}</div>`
      : empty('لا توجد مبيعات مسجلة في هذه الفترة', 'اختر فترة أطول أو تابع بعد أول وردية.', { icon: 'chart' });
    const recent = shifts.length
      ? section('آخر الورديات المقفولة حسب الكاشير', raw(`<div class="n-group" data-team-shifts>${shifts.map((it) => row(it.title, it.detail, { icon: 'clock', wrap: true, end: raw(tag(it.tag)) })).join('')}</div>`))
      : '';
    return `<div data-team-figures>${stats(reportFigures(data, s.days))}</div>${section('ترتيب المبيعات حسب الموظف', raw(ranked))}${recent}`;
  }

  function render() {
    if (!page.alive) return;
    drawHead();
    const kind = s.sub;
    const slot = s[kind];
    let out = top(kind);
    if (kind === 'report') {
      const periodChips = chips(PERIODS.map(([value, label]) => ({ value, label, attrs: { 'data-n-action': 'team-period', 'data-n-id': String(value) } })), s.days, { label: 'الفترة' });
      out = `<div data-team-periods>${periodChips}</div>${out}`;
    }
    if (slot.data !== null) out += kind === 'staff' ? staffView(slot.data) : reportView(slot.data);
    bodyEl.innerHTML = `<div class="n-stack" data-team-view="${kind}">${out}</div>`;
  }

  function switchTo(sub) {
    s.sub = teamSub(sub);
    settleAborted();
    load(s.sub);
  }
  if (typeof options.setSubHandler === 'function') options.setSubHandler(switchTo);

  const itemFor = (id) => findId(s.staff.data?.items, id);
  // After a write the staff list is reloaded when it is on screen; otherwise the next visit loads it.
  const afterWrite = () => (s.sub === 'staff' ? load('staff') : undefined);

  async function guarded(id, run) {
    if (!id || s.busy.has(id)) return;
    s.busy.add(id);
    render();
    try {
      await run();
    } finally {
      s.busy.delete(id);
      render();
    }
  }

  function toggle(id) {
    const item = itemFor(id);
    if (!item) return;
    const next = !isActive(item);
    return guarded(id, async () => {
      try {
        await submitMutation(() => api(`/staff/${idPart(id)}`, { method: 'PUT', body: { is_active: next } }), { uncertain: true, refresh: afterWrite });
      } catch (err) {
        toast(failureText(err, 'تعذر التحديث'), 'error');
        return;
      }
      toast(next ? 'تم تفعيل الكاشير ✓' : 'تم إيقاف الكاشير ✓', 'success');
      afterWrite();
    });
  }

  async function changePassword(id, trigger) {
    const item = itemFor(id);
    if (!item || s.busy.has(id)) return;
    const answer = await promptDialog({
      title: 'تغيير كلمة المرور',
      message: `أدخل كلمة المرور الجديدة لـ ${staffName(item)} (6 أحرف على الأقل):`,
      label: 'كلمة المرور الجديدة',
      type: 'password',
      autocomplete: 'new-password',
      confirmLabel: 'حدّث الباسورد',
      validate: (value) => newPasswordError(value),
      trigger,
    });
    if (answer === null || !page.alive) return;
    const password = newPassword(answer);
    if (newPasswordError(password)) {
      toast(SHORT_PASSWORD, 'error');
      return;
    }
    await guarded(id, async () => {
      try {
        await submitMutation(() => api(`/staff/${idPart(id)}`, { method: 'PUT', body: { password } }), { uncertain: true, refresh: afterWrite });
      } catch (err) {
        toast(failureText(err, 'تعذر التحديث'), 'error');
        return;
      }
      toast('تم تحديث كلمة مرور الكاشير ✓', 'success');
    });
  }

  async function remove(id, trigger) {
    const item = itemFor(id);
    if (!item || s.busy.has(id)) return;
    const yes = await confirmDialog({
      title: 'حذف حساب كاشير',
      message: `هل تريد حذف حساب «${staffName(item)}»؟ ستظل مبيعاته السابقة محفوظة في التقارير.`,
      confirmLabel: 'حذف الآن',
      danger: true,
      trigger,
    });
    if (!yes || !page.alive) return;
    await guarded(id, async () => {
      try {
        await submitMutation(() => api(`/staff/${idPart(id)}`, { method: 'DELETE' }), { uncertain: true, refresh: afterWrite });
      } catch (err) {
        toast(failureText(err, 'تعذر الحذف'), 'error');
        return;
      }
      toast('تم حذف حساب الكاشير ✓', 'success');
      afterWrite();
    });
  }

  page.actions((action, node) => {
    const id = node.getAttribute('data-n-id') || '';
    switch (action) {
      case 'team-reload': reload(); break;
      case 'team-period': {
        const days = periodDays(id);
        if (days !== s.days) {
          s.days = days;
          load('report');
        }
        break;
      }
      case 'staff-add': openStaffFormSheet({ trigger: node, onChange: afterWrite }); break;
      case 'staff-toggle': toggle(id); break;
      case 'staff-password': changePassword(id, node); break;
      case 'staff-delete': remove(id, node); break;
      default: break;
    }
  });

  render();
  load(s.sub);
  return () => scope.dispose();
}

export default mount;
