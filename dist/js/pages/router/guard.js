// Protection of the main router: the anti-tethering lock (TTL = 1) and cloud backups of its
// configuration. Backups and the upload script carry the router's credentials: the script is
// drawn only while its section is open, backup contents are never drawn, and neither goes
// anywhere but the clipboard (on request) or the downloaded file.
import { api, apiBlob } from '../../api.js?v=112';
import { raw, section, row, tag, banner, empty, switchButton, commandBox, button } from '../../ui2/components.js?v=112';
import { createScope, escapeHTML } from '../../ui2/helpers.js?v=112';
import { toast, confirmDialog } from '../../ui2/sheets.js?v=112';
import { actionButton, isUncertain } from '../manage.js?v=112';
import { detail, idPart, refreshWarning, resource } from '../place/shared.js?v=112';

export const MAX_UPLOAD_BYTES = 2 * 1024 * 1024;
export const DEFAULT_BACKUP_NAME = 'router-backup.rsc';

const text = (v) => (v === null || v === undefined || typeof v === 'object' ? '' : String(v));

export function formatSize(value) {
  const n = typeof value === 'number' ? value : Number(text(value).trim() || NaN);
  if (!Number.isFinite(n) || n < 0) return '—';
  if (n < 1024) return `${Math.round(n)} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(2)} MB`;
}

export function sourceLabel(source) {
  if (source === 'agent') return 'تلقائي (Agent)';
  if (source === 'mikrotik') return 'تلقائي (MikroTik)';
  return 'يدوي (.rsc)';
}

export function uploadTooBig(size) {
  return !(Number(size) <= MAX_UPLOAD_BYTES);
}

const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;

// The name a downloaded backup is saved under. The name comes from the service (or from an
// earlier upload): anything that could reach another folder, hide the file or trip the
// file system is not used, and the fixed name stands instead.
export function downloadName(name) {
  const t = text(name).trim();
  if (!t || /[/\\:]/.test(t) || CONTROL.test(t) || t.startsWith('.') || t.length > 200) return DEFAULT_BACKUP_NAME;
  return t;
}

const failure = (err, fallback) => {
  const msg = err && typeof err.message === 'string' ? err.message.trim() : '';
  if (err && isUncertain(err)) return `${msg || fallback} ${refreshWarning}`;
  return msg || fallback;
};

async function copyText(value) {
  try {
    await navigator.clipboard.writeText(text(value));
  } catch {
    // Copying is a convenience; the command stays on screen to copy by hand.
  }
}

function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = downloadName(name);
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function collapsible(key, summary) {
  return `<details class="n-surface n-pad" data-zl-secret="${key}"><summary class="n-row-t">${escapeHTML(summary)}</summary><div data-zl-secret-body></div></details>`;
}

export function mountRouterGuard(host, ownerScope, { router } = {}) {
  const noop = { act() {}, refresh() {}, dispose() {} };
  if (!host || !router) return noop;
  const scope = createScope();
  const untie = ownerScope && typeof ownerScope.add === 'function' ? ownerScope.add(() => scope.dispose()) : () => {};
  const base = () => `/my/routers/${idPart(router.id)}`;
  const res = resource(scope, (signal) => api(`${base()}/backups`, { signal }), () => draw());
  // One protection operation at a time: switching, a backup, an upload or one deletion.
  let busy = '';
  let deleting = '';

  const secrets = () => ({
    ttl: text(res.data?.mikrotik_anti_tether_enable),
    bk: text(res.data?.mikrotik_backup_script),
  });

  function draw() {
    if (scope.disposed) return;
    const data = res.data;
    let body;
    if (!data) body = res.state({ retry: 'guard-retry', label: 'بنحمّل إعدادات الحماية والنسخ الاحتياطي…' });
    else body = (res.error ? banner(res.error, { tone: 'bad', icon: 'warn' }) : '') + drawData(data);
    host.innerHTML = `<div class="n-stack" data-zl-guard>${body}</div>`;
  }

  function drawData(data) {
    const on = data.anti_tether_enabled === true;
    const { ttl, bk } = secrets();
    const ttlRow = row('قفل TTL = 1 على الشبكة', 'يمنع العميل من فتح Hotspot أو مشاركة الإنترنت مع أجهزة تانية', {
      icon: 'lock',
      end: raw(tag(on ? 'مفعّل ✓' : 'متوقف', on ? 'ok' : 'ink')),
      wrap: true,
    });
    const ttlSwitch = switchButton('تفعيل حماية منع المشاركة', on, { attrs: { 'data-n-action': 'guard-ttl' }, disabled: busy === 'ttl' });
    const ttlManual = ttl ? collapsible('ttl', 'عرض أمر MikroTik Terminal للتطبيق اليدوي') : '';
    const protection = section('حماية منع مشاركة الكارت (Anti-Tethering)', raw(`<div class="n-group">${ttlRow}</div>${ttlSwitch}${ttlManual}`));

    const backups = Array.isArray(data.backups) ? data.backups.filter((b) => b && typeof b === 'object') : [];
    const rows = backups.map((b) => {
      const id = text(b.id);
      const buttons = actionButton('تحميل', 'guard-download', { id, variant: 'out', size: 'sm', icon: 'down' }) + actionButton('حذف', 'guard-delete', { id, variant: 'out', size: 'sm', icon: 'trash', disabled: deleting === id });
      return row(text(b.backup_name).trim() || 'backup.rsc', detail(text(b.created_at), formatSize(b.size_bytes), sourceLabel(b.source)), { icon: 'data', end: raw(buttons), wrap: true });
    });
    const list = rows.length
      ? `<div class="n-group" data-zl-backups>${rows.join('')}</div>`
      : empty('لا توجد نسخ احتياطية محفوظة بعد', 'اضغط «نسخ احتياطي الآن» أو ارفع ملف .rsc من جهازك.', { icon: 'data' });
    const nowBtn = button(busy === 'backup' ? 'بنسخ…' : 'نسخ احتياطي الآن', { variant: 'pri', size: 'sm', icon: 'data', disabled: !!busy, attrs: { 'data-n-action': 'guard-backup-now' } });
    const upload = `<label class="n-btn n-btn-out n-btn-sm"${busy ? ' aria-disabled="true"' : ''}><span class="n-btn-l">رفع ملف .rsc</span><input type="file" accept=".rsc,.txt,.conf,.cfg" hidden data-zl-upload${busy ? ' disabled' : ''}></label>`;
    const script = bk ? collapsible('bk', 'أمر MikroTik لرفع .rsc مباشرة للسحابة أو جدولته أسبوعياً') : '';
    const cloud = section('النسخ الاحتياطي السحابي للراوتر (.rsc)', raw(`${list}${script}`), {
      description: 'نسخ أسبوعي تلقائي (آخر 10 نسخ) + نسخ يدوي فوري',
      end: raw(`<div class="n-actions">${nowBtn}${upload}</div>`),
    });
    return protection + cloud;
  }

  // The command boxes are filled when opened and emptied when closed, so the script is in
  // the document only while the user looks at it.
  scope.listen(
    host,
    'toggle',
    (event) => {
      const box = event.target;
      if (!(box instanceof HTMLDetailsElement) || !box.hasAttribute('data-zl-secret')) return;
      const slot = box.querySelector('[data-zl-secret-body]');
      const key = box.getAttribute('data-zl-secret');
      if (!box.open) {
        slot.replaceChildren();
        return;
      }
      const value = secrets()[key];
      const copy = key === 'ttl' ? actionButton('نسخ أمر MikroTik', 'guard-copy-ttl', { variant: 'out', size: 'sm', icon: 'copy' }) : actionButton('نسخ سكريبت النسخ', 'guard-copy-bk', { variant: 'out', size: 'sm', icon: 'copy' });
      slot.innerHTML = commandBox(value) + `<div class="n-actions">${copy}</div>`;
    },
    true,
  );

  scope.listen(host, 'change', (event) => {
    const input = event.target;
    if (!(input instanceof HTMLInputElement) || !input.hasAttribute('data-zl-upload')) return;
    const file = input.files && input.files[0];
    input.value = '';
    if (file) upload(file);
  });

  async function run(key, request, { done, fallback }) {
    if (busy || scope.disposed) return;
    busy = key;
    draw();
    try {
      const answer = await request();
      if (typeof done === 'function') done(answer);
    } catch (err) {
      if (!scope.disposed) toast(failure(err, fallback), 'error');
    } finally {
      busy = '';
      if (!scope.disposed) res.load();
    }
  }

  function toggleTtl() {
    const next = !(res.data?.anti_tether_enabled === true);
    const agentOnline = res.data?.agent_online === true;
    return run('ttl', () => api(`${base()}/anti-tether`, { method: 'POST', body: { enabled: next } }), {
      fallback: 'تعذر تنفيذ الطلب',
      done: (answer) => {
        toast(next ? 'تم تفعيل قفل منع المشاركة (TTL=1) ✓' : 'تم إيقاف قفل منع المشاركة', 'success');
        // Without the agent the router will not apply it by itself: the command is ready to paste.
        if (answer && typeof answer.cli_script === 'string' && answer.cli_script && !agentOnline) copyText(answer.cli_script);
      },
    });
  }

  function backupNow() {
    const agentOnline = res.data?.agent_online === true;
    return run('backup', () => api(`${base()}/backup-now`, { method: 'POST', body: {} }), {
      fallback: 'تعذر بدء النسخ الاحتياطي',
      done: (answer) => {
        if (answer && answer.saved) toast('تم حفظ النسخة الاحتياطية بنجاح ✓', 'success');
        else if (agentOnline) toast('تم إرسال أمر النسخ الاحتياطي للراوتر — ستظهر النسخة خلال ثوانٍ ✓', 'success');
        else toast('تمت جدولة الأمر! انسخ سكريبت الرفع السريع بالأسفل', 'info');
      },
    });
  }

  function upload(file) {
    if (busy || scope.disposed) return undefined;
    if (uploadTooBig(file.size)) {
      toast('الملف أكبر من 2 ميجابايت', 'error');
      return undefined;
    }
    return run(
      'upload',
      async () => api(`${base()}/backup-now`, { method: 'POST', body: { backup_name: file.name, rsc_content: await file.text() } }),
      { fallback: 'تعذر حفظ الملف', done: () => toast('تم رفع وحفظ ملف النسخة الاحتياطية ✓', 'success') },
    );
  }

  async function download(backup) {
    try {
      const blob = await apiBlob(`${base()}/backups/${idPart(backup.id)}/download`, { method: 'GET' });
      if (!scope.disposed) saveBlob(blob, backup.backup_name);
    } catch (err) {
      if (!scope.disposed) toast(failure(err, 'تعذر التحميل'), 'error');
    }
  }

  async function remove(backup, trigger) {
    if (busy) return;
    const name = text(backup.backup_name).trim();
    const yes = await confirmDialog({ title: 'حذف النسخة الاحتياطية', message: `حذف ${name || 'النسخة'} نهائياً؟`, confirmLabel: 'حذف', trigger });
    if (!yes || scope.disposed) return;
    deleting = text(backup.id);
    await run('delete', () => api(`${base()}/backups/${idPart(backup.id)}`, { method: 'DELETE' }), {
      fallback: 'تعذر الحذف',
      done: () => toast('تم الحذف ✓', 'success'),
    });
    deleting = '';
  }

  const findBackup = (id) => (Array.isArray(res.data?.backups) ? res.data.backups : []).find((b) => b && text(b.id) === text(id));

  const view = {
    act(action, node) {
      if (scope.disposed) return undefined;
      if (action === 'guard-retry') return res.load();
      if (action === 'guard-ttl') return toggleTtl();
      if (action === 'guard-backup-now') return backupNow();
      if (action === 'guard-copy-ttl' || action === 'guard-copy-bk') {
        return copyText(secrets()[action === 'guard-copy-ttl' ? 'ttl' : 'bk']).then(() => toast('تم نسخ الأمر ✓', 'success'));
      }
      const backup = findBackup(node?.getAttribute('data-n-id'));
      if (!backup) return undefined;
      if (action === 'guard-download') return download(backup);
      if (action === 'guard-delete') return remove(backup, node);
      return undefined;
    },
    refresh: () => res.load(),
    dispose() {
      untie();
      scope.dispose();
      host.replaceChildren();
    },
  };
  res.load();
  return view;
}
