// Access points: the venue's list (polled while one is being linked), factory-reset devices
// with restore and re-claim, and the claim sheet that ties a device code to a network.
import { api } from '../../api.js?v=112';
import { state } from '../../state.js?v=112';
import { raw, section, table, tag, banner, empty, liveStatus, stack } from '../../ui2/components.js?v=112';
import { createScope, escapeHTML, latinDigits, relativeTime } from '../../ui2/helpers.js?v=112';
import { inputCell, selectCell } from '../../ui2/forms.js?v=112';
import { toast, confirmDialog } from '../../ui2/sheets.js?v=112';
import { actionButton, formSheet, isUncertain } from '../manage.js?v=112';
import { idPart, keepSheet, resource } from '../place/shared.js?v=112';
import { routerName } from './data.js?v=112';

export const LINKING_POLL_MS = 15_000;
export const IDLE_POLL_MS = 60_000;
const DONE = 'تم الربط — الأكسس هيطبّق الإعدادات خلال دقيقة';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);

const MODELS = { 'zl-ap-lite': 'أكسس زيلامو لايت', 'zl-ap-dual': 'أكسس زيلامو دبل باند' };

export function modelName(model) {
  const key = text(model).trim().toLowerCase();
  if (!key) return '—';
  return MODELS[key] || text(model);
}

const STATES = { linked: ['مربوط', 'ok'], link_ready: ['جاري الربط', 'warn'], reset_pending: ['اتعمله ريسيت', 'bad'] };

export function deviceState(value) {
  const known = STATES[text(value)];
  if (known) return { label: known[0], tone: known[1] };
  return { label: text(value).trim() || '—', tone: 'info' };
}

// Codes are typed, scanned or read off a sticker: Arabic-Indic digits, spaces and missing
// dashes are all forgiven.
export function normalizeDeviceCode(value) {
  const typed = latinDigits(text(value)).trim().toUpperCase();
  const rest = typed.replace(/[^A-Z0-9]/g, '');
  if (/^ZL[A-Z0-9]{8}$/.test(rest)) return `ZL-${rest.slice(2, 6)}-${rest.slice(6, 10)}`;
  if (rest.length === 8) return `ZL-${rest.slice(0, 4)}-${rest.slice(4)}`;
  return typed;
}

export function isDeviceCode(code) {
  return /^ZL-[A-Z0-9]{4}-[A-Z0-9]{4}$/.test(text(code));
}

export function utf8Length(value) {
  return new TextEncoder().encode(text(value)).length;
}

const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;

export function ssidError(label, value) {
  const name = text(value).trim();
  if (!name) return `اكتب ${label}`;
  if (CONTROL.test(name)) return `${label} فيه حروف غير مسموحة`;
  if (utf8Length(name) > 32) return `${label} لازم ما يزيدش عن 32 بايت`;
  return '';
}

const positiveId = (id) => {
  const n = Number(id);
  return Number.isInteger(n) && n > 0;
};

// The networks a device can join: the venue's hotspot networks, else its routers.
export function networkOptions(networks, routers) {
  const nets = list(networks).filter((n) => positiveId(n.id));
  if (nets.length) return nets.map((n) => ({ value: String(Number(n.id)), label: text(n.name).trim() || `شبكة ${Number(n.id)}` }));
  return list(routers)
    .filter((r) => positiveId(r.id))
    .map((r) => ({ value: String(Number(r.id)), label: routerName(r) }));
}

export function fiveGhzName(name2g) {
  const name = text(name2g);
  return name ? `${name}-5G` : '';
}

export function claimDefaults(prefill, options) {
  const p = prefill && typeof prefill === 'object' ? prefill : {};
  const ssid2g = text(p.ssid_2g);
  const given5g = text(p.ssid_5g);
  const offered = options.map((o) => o.value);
  const wanted = p.nas_id === null || p.nas_id === undefined ? '' : String(p.nas_id);
  return {
    code: text(p.code),
    ssid_2g: ssid2g,
    ssid_5g: given5g || fiveGhzName(ssid2g),
    nas_id: offered.includes(wanted) ? wanted : offered.length === 1 ? offered[0] : '',
    follow: !given5g,
  };
}

export function validateClaim(values, hasOptions) {
  const errors = {};
  if (!isDeviceCode(normalizeDeviceCode(values.code))) errors.code = 'اكتب الكود بصيغة ZL-XXXX-XXXX';
  if (!hasOptions || !positiveId(values.nas_id)) errors.nas_id = 'اختار الشبكة';
  const e2 = ssidError('اسم الواي فاي 2.4', values.ssid_2g);
  if (e2) errors.ssid_2g = e2;
  const e5 = ssidError('اسم الواي فاي 5G', values.ssid_5g);
  if (e5) errors.ssid_5g = e5;
  return Object.keys(errors).length ? errors : null;
}

export function claimBody(values) {
  return { code: normalizeDeviceCode(values.code), nas_id: Number(values.nas_id), ssid_2g: text(values.ssid_2g).trim(), ssid_5g: text(values.ssid_5g).trim() };
}

const serviceText = (err) => (err && typeof err.message === 'string' ? err.message.trim() : '');

export function claimErrorText(err) {
  const msg = serviceText(err);
  if (isUncertain(err)) return `${msg || 'الربط ما اتأكدش'} راجع قائمة الأجهزة قبل ما تحاول تاني.`;
  const status = Number(err?.status);
  if (status === 403) return 'الكود غلط أو الجهاز مربوط بمكان تاني';
  if (status === 409) return `${msg || 'الشبكة عليها راوتر شغّال بالفعل'} — تواصل مع الدعم لو محتاج تستبدله.`;
  if (status === 400) return msg || 'راجع البيانات وجرّب تاني';
  return msg || 'راجع البيانات وجرّب تاني';
}

export function openClaimDeviceSheet({ trigger, prefill, getNetworks, getRouters, onDone } = {}) {
  const options = networkOptions(typeof getNetworks === 'function' ? getNetworks() : [], typeof getRouters === 'function' ? getRouters() : state.routers);
  const initial = claimDefaults(prefill, options);
  const fields = [
    options.length ? '' : banner('مفيش شبكة متاحة على حسابك حالياً.', { tone: 'warn', icon: 'warn' }),
    inputCell({ label: 'كود الجهاز', name: 'code', value: initial.code, placeholder: 'ZL-XXXX-XXXX', dir: 'ltr', autocomplete: 'off', required: 'اكتب كود الجهاز', hint: 'اكتب الكود أو امسحه بالباركود (مثال: ZL-7K3M-Q9XP)', wide: true }),
    selectCell({ label: 'الشبكة', name: 'nas_id', value: initial.nas_id, options, placeholder: options.length > 1 ? 'اختار الشبكة' : undefined, required: 'اختار الشبكة', disabled: !options.length, wide: true }),
    inputCell({ label: 'اسم الواي فاي 2.4', name: 'ssid_2g', value: initial.ssid_2g, dir: 'auto', autocomplete: 'off', required: 'اكتب اسم الواي فاي 2.4', hint: 'من 1 إلى 32 بايت' }),
    inputCell({ label: 'اسم الواي فاي 5G', name: 'ssid_5g', value: initial.ssid_5g, dir: 'auto', autocomplete: 'off', required: 'اكتب اسم الواي فاي 5G' }),
  ].join('');
  const sheet = formSheet({
    title: 'ضيف أكسس',
    icon: 'wifi',
    trigger,
    fields,
    label: 'اربط الأكسس',
    pendingLabel: 'بنربط الأكسس…',
    validate: (values) => validateClaim(values, options.length > 0),
    submit: async (values, s) => {
      try {
        await api('/my/devices/claim', { method: 'POST', body: claimBody(values) });
      } catch (err) {
        if (isUncertain(err) && typeof onDone === 'function') onDone();
        throw new Error(claimErrorText(err));
      }
      toast(DONE, 'success');
      s.close();
      await s.closed;
      if (typeof onDone === 'function') onDone();
    },
  });
  const form = sheet.form;
  const code = form.elements.namedItem('code');
  const ssid2 = form.elements.namedItem('ssid_2g');
  const ssid5 = form.elements.namedItem('ssid_5g');
  let follow = initial.follow;
  sheet.scope.listen(form, 'input', (event) => {
    if (event.target === code) {
      const at = code.selectionStart;
      const end = code.selectionEnd;
      const upper = latinDigits(code.value).toUpperCase();
      if (upper !== code.value && upper.length === code.value.length) {
        code.value = upper;
        code.setSelectionRange(at, end);
      }
    } else if (event.target === ssid5) follow = false;
    else if (event.target === ssid2 && follow) ssid5.value = fiveGhzName(ssid2.value);
  });
  return sheet;
}

export function sortDevices(devices) {
  const all = list(devices);
  return [...all.filter((d) => d.state === 'reset_pending'), ...all.filter((d) => d.state !== 'reset_pending')];
}

export function deviceNetwork(device) {
  const now = text(device.nas_name).trim();
  const before = text(device.last_nas_name).trim();
  return (device.state === 'reset_pending' ? before || now : now || before) || '—';
}

export function deviceWifi(device) {
  return [text(device.ssid_2g).trim(), text(device.ssid_5g).trim()].filter(Boolean).join(' / ') || '—';
}

export function pollDelay(devices) {
  return list(devices).some((d) => d.state === 'link_ready') ? LINKING_POLL_MS : IDLE_POLL_MS;
}

function resetBanner(device) {
  const where = text(device.last_nas_name).trim() || 'الشبكة السابقة';
  const message = `الأكسس ${text(device.code)} اتعمله ريسيت — كان على ${where} باسم ${deviceWifi(device)}`;
  const buttons = actionButton('رجّعه زي ما كان', 'device-restore', { id: device.code, variant: 'pri', size: 'sm' }) + actionButton('اربطه بشبكة تانية', 'device-reclaim', { id: device.code, variant: 'out', size: 'sm' });
  return banner(raw(stack(raw([`<span>${escapeHTML(message)}</span>`, `<div class="n-actions">${buttons}</div>`].join('')), 'small')), { tone: 'warn', icon: 'warn' });
}

function connection(device) {
  const seen = text(device.last_seen).trim();
  const when = seen ? relativeTime(seen) : '—';
  const dot = device.online === true ? 'on' : seen ? 'off' : 'none';
  return liveStatus(when || '—', dot);
}

function deviceTable(devices) {
  const cols = [{ label: 'الجهاز' }, { label: 'الحالة' }, { label: 'الشبكة' }, { label: 'الواي فاي' }, { label: 'الاتصال' }];
  const rows = devices.map((d) => {
    const st = deviceState(d.state);
    return {
      cells: [raw(`<b>${escapeHTML(modelName(d.model))}</b> <bdi class="n-n" dir="ltr">${escapeHTML(text(d.code))}</bdi>`), raw(tag(st.label, st.tone)), deviceNetwork(d), deviceWifi(d), raw(connection(d))],
      attrs: { 'data-zl-device': text(d.code) },
    };
  });
  return table(cols, rows, { label: 'أجهزة الأكسس' });
}

export function mountRouterDevices(host, ownerScope, { getNetworks, getRouters } = {}) {
  const noop = { act() {}, refresh() {}, openClaim() {}, dispose() {} };
  const staff = state.me?.is_staff === true;
  if (!host || staff) return noop;
  const scope = createScope();
  const untie = ownerScope && typeof ownerScope.add === 'function' ? ownerScope.add(() => scope.dispose()) : () => {};
  // One poll timer: each completed load (failed or not) replaces it.
  let timer = null;
  const stopTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  scope.add(stopTimer);
  const schedule = () => {
    stopTimer();
    if (scope.disposed) return;
    timer = setTimeout(() => {
      timer = null;
      res.load();
    }, pollDelay(res.data?.devices));
  };
  const res = resource(
    scope,
    (signal) => api('/my/devices', { signal }),
    () => {
      draw();
      if (!res.pending) schedule();
    },
  );

  function draw() {
    if (scope.disposed) return;
    const devices = sortDevices(res.data?.devices);
    const add = actionButton('ضيف أكسس', 'device-claim', { variant: 'out', size: 'sm', icon: 'plus' });
    let body;
    if (!res.data) body = res.state({ retry: 'device-retry', label: 'بنحمّل أجهزة الأكسس…' });
    else {
      body = res.error ? banner(res.error, { tone: 'bad', icon: 'warn' }) : '';
      if (!devices.length) {
        body += empty('مفيش أجهزة أكسس مربوطة', 'لو عندك أكسس جديد أو اتعمله ريسيت، اربطه من هنا بالكود اللي على الاستيكر.', {
          icon: 'wifi',
          action: raw(actionButton('ضيف أكسس', 'device-claim', { variant: 'pri', icon: 'plus' })),
        });
      } else {
        body += devices.filter((d) => d.state === 'reset_pending').map(resetBanner).join('');
        body += deviceTable(devices);
      }
    }
    host.innerHTML = section('أجهزة الأكسس', raw(`<div class="n-stack" data-zl-devices>${body}</div>`), { end: raw(add) });
  }

  const find = (code) => list(res.data?.devices).find((d) => text(d.code) === text(code));
  let restoring = false;

  async function restore(device, trigger) {
    if (restoring) return;
    const where = text(device.last_nas_name).trim() || 'الشبكة السابقة';
    const yes = await confirmDialog({
      title: 'ترجّع الأكسس زي ما كان؟',
      message: `الأكسس ${text(device.code)} هيرجع يتربط بشبكة ${where} بنفس أسماء الواي فاي القديمة.`,
      confirmLabel: 'رجّعه زي ما كان',
      danger: false,
      trigger,
    });
    if (!yes || scope.disposed) return;
    restoring = true;
    try {
      await api(`/my/devices/${idPart(device.code)}/restore`, { method: 'POST', body: {} });
      toast(DONE, 'success');
    } catch (err) {
      toast(serviceText(err) || 'تعذر استعادة الأكسس', 'error');
    } finally {
      restoring = false;
    }
    res.load();
  }

  const openClaim = (trigger, prefill) =>
    keepSheet(scope, openClaimDeviceSheet({ trigger, prefill, getNetworks, getRouters, onDone: () => res.load() }));

  const view = {
    act(action, node) {
      if (scope.disposed) return undefined;
      if (action === 'device-retry') return res.load();
      if (action === 'device-claim') return openClaim(node);
      const device = find(node?.getAttribute('data-n-id'));
      if (!device) return undefined;
      if (action === 'device-restore') return restore(device, node);
      if (action === 'device-reclaim') return openClaim(node, { code: device.code, ssid_2g: device.ssid_2g, ssid_5g: device.ssid_5g });
      return undefined;
    },
    refresh: () => res.load(),
    openClaim: (trigger) => openClaim(trigger),
    dispose() {
      untie();
      scope.dispose();
      host.replaceChildren();
    },
  };
  res.load();
  return view;
}
