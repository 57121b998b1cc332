// Sign-in and the first-run setup wizard: two full-screen views that stand in
// place of the shell. Both hand control back to the start-up sequence (its
// bootSession) when they are done; neither decides by itself which screen
// comes next.
import { state, setToken } from '../state.js?v=112';
import { api } from '../api.js?v=112';
import { API_BASE, DEFAULT_ORIGIN } from '../config.js?v=112';
import { createScope, delegate, escapeHTML as esc, patch } from '../ui2/helpers.js?v=112';
import { raw, button, banner, commandBox, wizardProgress, tag, row, group } from '../ui2/components.js?v=112';
import { inputCell, radioCards, bindForm, submitButton } from '../ui2/forms.js?v=112';
import { toast } from '../ui2/sheets.js?v=112';

export const TEXT = Object.freeze({
  heading: 'تطبيق مدير الشبكة',
  tagline: 'أصدر الكروت واطبعها بلوتوث وتابع شبكتك لحظياً',
  userLabel: 'رقم الموبايل أو اسم المستخدم',
  passLabel: 'كلمة المرور',
  signIn: 'تسجيل الدخول ←',
  signingIn: 'بنفتح حسابك…',
  noAccount: 'لسه معندكش حساب؟',
  register: 'سجّل مكانك مجاناً',
  loginFailed: 'تعذر تسجيل الدخول',
  welcomeBadge: 'مرحباً بك في Zellamo',
  setupFailed: 'تعذر التجهيز',
  setupDone: 'تم تجهيز الشبكة والراوتر بنجاح ✓',
  copied: 'تم نسخ أمر الراوتر ✓',
  copyRefused: 'المتصفح منع النسخ التلقائي — الأمر متحدد في المربع، انسخه بنفسك',
  noCommand: 'الخدمة مبعتتش أمر التجهيز — جرّب تجهّز الراوتر تاني من صفحة الراوتر جوه التطبيق',
});

export const REGISTER_PATH = '../register/';

// ---------------------------------------------------------------------------------------
// Full-screen mount: at most one full-screen view lives at a time.

let current = null;

function mountFullScreen(appRoot) {
  const previous = current;
  current = null;
  if (previous) {
    try {
      previous.dispose();
    } catch {
      // A view that fails to clean up must not keep the next one out.
    }
  }
  appRoot.replaceChildren();
  const container = document.createElement('div');
  container.className = 'n-ui n-full-screen';
  appRoot.append(container);
  const scope = createScope();
  current = scope;
  scope.add(() => {
    if (current === scope) current = null;
  });
  return { container, scope };
}

function logo() {
  return '<div class="n-auth-logo"><img class="n-auth-logo-l" src="img/logo.png" alt="Zellamo" width="172" height="48"><img class="n-auth-logo-d" src="img/logo-dark.png" alt="Zellamo" width="172" height="48"></div>';
}

// ---------------------------------------------------------------------------------------
// The registration link

function httpOrigin(value) {
  if (typeof value !== 'string' || !value) return '';
  try {
    const url = new URL(value);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.origin : '';
  } catch {
    return '';
  }
}

// Inside the desktop host the page lives in the program's own asset scheme,
// where "../register/" names a file that was never packaged and would take
// the window away from the app. There the link goes to the service's own
// registration page and opens in the user's browser; a web deployment keeps
// the relative address next to the app.
export function registerLink(win = globalThis) {
  const protocol = win.location?.protocol || '';
  const desktop = Boolean(win.__ZELLAMO_DESKTOP__ || win.__DESKTOP_HOST__) || !/^https?:$/.test(protocol);
  if (!desktop) return { href: REGISTER_PATH, external: false };
  const origin = httpOrigin(win.__ZELLAMO_ORIGIN__) || httpOrigin(API_BASE) || DEFAULT_ORIGIN;
  return { href: new URL('register/', `${origin}/`).href, external: true };
}

// ---------------------------------------------------------------------------------------
// Sign-in

export function loginBody(values) {
  return { username: String(values.username ?? '').trim(), password: String(values.password ?? '') };
}

function loginMarkup() {
  const link = registerLink();
  const target = link.external ? ' target="_blank" rel="noopener noreferrer"' : '';
  const fields = [
    '<div class="n-auth-slot" data-zl-auth-error hidden></div>',
    inputCell({ label: TEXT.userLabel, name: 'username', placeholder: '01012345678', dir: 'ltr', autocomplete: 'username', required: true, wide: true }),
    inputCell({ label: TEXT.passLabel, name: 'password', type: 'password', placeholder: '••••••••', autocomplete: 'current-password', required: true, wide: true }),
    submitButton(TEXT.signIn),
  ].join('');
  return `<main class="n-view n-auth n-auth-login">
    <header class="n-auth-hero">${logo()}<h1 tabindex="-1">${TEXT.heading}</h1><p>${TEXT.tagline}</p></header>
    <section class="n-surface n-auth-card"><form class="n-stack n-auth-form" novalidate>${fields}</form></section>
    <p class="n-auth-alt">${TEXT.noAccount} <a href="${esc(link.href)}"${target} data-zl-register>${TEXT.register}</a></p>
  </main>`;
}

// Between a successful sign-in and the next screen (the account is loading)
// the form stays shown as busy and takes no more input.
function holdSignedIn(form) {
  form.inert = true;
  form.setAttribute('aria-busy', 'true');
  const submit = form.querySelector('button[type="submit"]');
  if (!submit) return;
  submit.disabled = true;
  submit.classList.add('n-busy');
  submit.innerHTML = `<span class="n-spin" aria-hidden="true"></span><span class="n-btn-l" role="status">${esc(TEXT.signingIn)}</span>`;
}

export function renderLoginUI2(appRoot, onSuccess) {
  const { container, scope } = mountFullScreen(appRoot);
  container.innerHTML = loginMarkup();
  const form = container.querySelector('form');
  const slot = container.querySelector('[data-zl-auth-error]');

  const hideError = () => {
    slot.hidden = true;
    slot.replaceChildren();
  };
  const showError = (message) => {
    slot.innerHTML = banner(message, { tone: 'bad', icon: 'warn' });
    slot.hidden = false;
  };

  bindForm(form, {
    scope,
    pendingLabel: TEXT.signingIn,
    // Spaces alone are no user name, though the browser counts them as one.
    validate: (values) => (loginBody(values).username ? null : { username: 'املا الخانة دي' }),
    async onSubmit(values, { signal }) {
      hideError();
      let token = '';
      try {
        const res = await api('/auth/login', { method: 'POST', body: loginBody(values), signal });
        token = typeof res.token === 'string' ? res.token : '';
        if (!token) throw new Error(TEXT.loginFailed);
      } catch (err) {
        if (scope.disposed) return;
        const message = (err && err.message) || TEXT.loginFailed;
        showError(message);
        throw new Error(message);
      }
      if (scope.disposed) return;
      setToken(token);
      scope.dispose();
      holdSignedIn(form);
      onSuccess?.();
    },
  });
  // Once the binding is gone the browser would send the form itself, the
  // password in the address, if it were submitted again.
  form.addEventListener('submit', (event) => event.preventDefault());

  // A keyboard and mouse user starts typing at once; a phone keeps its
  // keyboard down until the field is touched.
  if (window.matchMedia?.('(pointer: fine)').matches) form.elements.username?.focus({ preventScroll: true });
}

// ---------------------------------------------------------------------------------------
// Setup wizard

const ROUTERS = [
  { value: 'mikrotik', label: 'راوتر MikroTik', detail: 'أمر بسطر واحد في Terminal يربط الهوت سبوت تلقائياً', icon: 'router' },
  { value: 'openwrt', label: 'OpenWRT / DD-WRT', detail: 'سكربت wget | sh جاهز للربط في أقل من دقيقة', icon: 'wifi' },
];

// The example address carries a left-to-right mark so that it reads in its
// own order inside the Arabic hint; the visible text is unchanged.
const IP_PLACEHOLDER = 'تلقائي (مثال: \u200e10.200.x.x)';

export function setupBody() {
  const ip = String(state.wizNasIp ?? '').trim();
  return { router_type: state.wizRouter || 'mikrotik', nas_ip: ip || null, packages: [] };
}

function welcomeName(me) {
  const owner = String(me?.owner_name ?? '').trim();
  return owner || String(me?.managername ?? '').trim();
}

function stepBadge(step) {
  return tag(step === 0 ? TEXT.welcomeBadge : `الخطوة ${step} من 2`, 'ac');
}

function welcomeStep(me) {
  const name = welcomeName(me);
  const venue = String(me?.venue_name ?? '');
  const rows = [
    row('1. اربط الراوتر بسطر واحد', 'MikroTik أو OpenWRT جاهز تلقائياً على شبكتك', { icon: 'router', wrap: true }),
    row('2. اشترِ مخزون كروت من التوليد السريع', 'لن يتم إنشاء باقات عشوائية تلقائياً — اختر الباقة المناسبة لك أولاً', { icon: 'ticket', wrap: true }),
    row('3. ابدأ البيع الفردي والطباعة', 'كروت جاهزة للطباعة الحرارية 58mm أو PDF أو الإرسال واتساب', { icon: 'print', wrap: true }),
  ].map(raw);
  return [
    `<h2 tabindex="-1">${name ? `أهلاً بيك يا <bdi>${esc(name)}</bdi> 👋` : 'أهلاً بيك 👋'}</h2>`,
    `<p class="n-auth-lead">تم إنشاء حساب مكانك (<bdi>${esc(venue)}</bdi>) بنجاح. اربط الراوتر الآن ثم اشترِ مخزون الكروت من «باقات التوليد السريع» وابدأ البيع.</p>`,
    group(...rows),
    button('تجهيز الراوتر الآن ←', { variant: 'pri', size: 'lg', wide: true, attrs: { 'data-zl-wiz': 'start' } }),
  ].join('');
}

function routerStep(view) {
  const busy = view.busy;
  return [
    '<h2 tabindex="-1">اختار نوع الراوتر عندك</h2>',
    '<p class="n-auth-lead">هنسجّل الراوتر ونربط شبكتك ونطلعلك أمر التجهيز التلقائي.</p>',
    wizardProgress(2, 1),
    `<form class="n-stack n-auth-form" data-zl-wiz-form novalidate>`,
    radioCards({ name: 'wiz_router', cols: 2, value: state.wizRouter || 'mikrotik', options: ROUTERS }),
    inputCell({ label: 'IP الراوتر (اختياري — يُترك فارغاً للتخصيص التلقائي)', name: 'wiz_ip', placeholder: IP_PLACEHOLDER, dir: 'ltr', autocomplete: 'off', value: state.wizNasIp, wide: true }),
    view.error ? banner(view.error, { tone: 'bad', icon: 'warn' }) : '',
    '<div class="n-actions n-auth-nav">',
    button('رجوع', { variant: 'out', size: 'lg', disabled: busy, attrs: { 'data-zl-wiz': 'back' } }),
    button(busy ? 'بنجهّز…' : 'جهّز شبكتي الآن', { variant: 'pri', size: 'lg', grow: true, submit: true, disabled: busy, attrs: { 'data-zl-wiz': 'setup', 'aria-busy': busy ? 'true' : null } }),
    '</div></form>',
  ].join('');
}

function doneStep() {
  const command = String(state.lastSetupCmd ?? '');
  return [
    '<h2 tabindex="-1">شبكتك جاهزة للشغل ✓</h2>',
    '<p class="n-auth-lead">تم ربط الراوتر بنجاح. انسخ الأمر ده في الراوتر ثم ادخل واشتري أول مخزون كروت من «باقات التوليد السريع للكروت».</p>',
    wizardProgress(2, 2),
    command ? commandBox(command) : banner(TEXT.noCommand, { tone: 'warn', icon: 'warn' }),
    '<div class="n-stack n-stack-sm">',
    button('نسخ أمر تجهيز الراوتر', { variant: 'out', size: 'lg', wide: true, icon: 'copy', disabled: !command, attrs: { 'data-zl-wiz': 'copy' } }),
    button('افتح التطبيق الآن ←', { variant: 'pri', size: 'lg', wide: true, attrs: { 'data-zl-wiz': 'open' } }),
    '</div>',
  ].join('');
}

function wizardMarkup(view) {
  const step = state.wizStep === 1 || state.wizStep === 2 ? state.wizStep : 0;
  const body = step === 0 ? welcomeStep(state.me) : step === 1 ? routerStep(view) : doneStep();
  return `<main class="n-view n-auth n-auth-wizard" data-zl-wiz-step="${step}">
    <header class="n-auth-top">${logo()}${stepBadge(step)}</header>
    <section class="n-surface n-auth-card n-stack">${body}</section>
  </main>`;
}

// Writing to the clipboard needs the browser's consent; whether it was given
// is known only from the promise.
async function writeClipboard(text) {
  try {
    if (!navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function selectText(node) {
  const selection = window.getSelection?.();
  if (!node || !selection) return;
  const range = document.createRange();
  range.selectNodeContents(node);
  selection.removeAllRanges();
  selection.addRange(range);
  node.scrollIntoView?.({ block: 'nearest' });
}

export function renderWizardUI2(appRoot, onComplete) {
  const { container, scope } = mountFullScreen(appRoot);
  const view = { busy: false, error: '' };
  let drawnStep = -1;

  function draw() {
    if (scope.disposed) return;
    patch(container, wizardMarkup(view));
    // A new step is announced from its heading; a redraw of the same step
    // leaves focus where the user is.
    if (drawnStep !== state.wizStep) {
      const first = drawnStep === -1;
      drawnStep = state.wizStep;
      if (!first) container.querySelector('.n-auth-card h2')?.focus({ preventScroll: false });
    }
  }

  function goTo(step) {
    state.wizStep = step;
    view.error = '';
    draw();
  }

  async function setUp() {
    if (view.busy) return;
    view.busy = true;
    view.error = '';
    draw();
    const controller = scope.abortController();
    try {
      const res = await api('/onboarding/setup', { method: 'POST', body: setupBody(), signal: controller.signal });
      if (scope.disposed) return;
      state.lastSetupCmd = typeof res.setup_command === 'string' ? res.setup_command : '';
      state.wizStep = 2;
      toast(TEXT.setupDone, 'success');
    } catch (err) {
      if (scope.disposed) return;
      view.error = (err && err.message) || TEXT.setupFailed;
    } finally {
      controller.abort();
      view.busy = false;
      draw();
    }
  }

  async function copy() {
    const command = String(state.lastSetupCmd ?? '');
    if (!command) return;
    const copied = await writeClipboard(command);
    if (scope.disposed) return;
    if (copied) {
      toast(TEXT.copied, 'success');
      return;
    }
    selectText(container.querySelector('.n-cmdbox pre'));
    toast(TEXT.copyRefused, 'warning');
  }

  scope.add(delegate(container, 'click', '[data-zl-wiz]', (event, el) => {
    if (el.disabled) return;
    const action = el.getAttribute('data-zl-wiz');
    if (action === 'setup') return; // the form's submit runs it, Enter included
    event.preventDefault();
    if (action === 'start') goTo(1);
    else if (action === 'back' && !view.busy) goTo(0);
    else if (action === 'copy') copy();
    else if (action === 'open') {
      scope.dispose();
      onComplete?.();
    }
  }));
  scope.add(delegate(container, 'submit', '[data-zl-wiz-form]', (event) => {
    event.preventDefault();
    setUp();
  }));
  scope.add(delegate(container, 'change', 'input[name="wiz_router"]', (_event, input) => {
    if (!input.checked) return;
    state.wizRouter = input.value;
    draw();
  }));
  scope.add(delegate(container, 'input', 'input[name="wiz_ip"]', (_event, input) => {
    state.wizNasIp = input.value;
  }));

  draw();
}
