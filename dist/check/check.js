// The public card balance page: one form, one request, and a result drawn
// from text nodes only, since anything in the answer may be hostile.
import { describeCard } from './format.js?v=112';

const ENDPOINT = '/api/v1/public/card-status';
const IDLE_LABEL = 'فحص الكارت الآن';
const BUSY_LABEL = 'جاري الفحص...';
const AUTO_CHECK_DELAY_MS = 80;

// A failure whose message is meant for the user, unlike the browser's own
// (English, technical) network and parse errors.
class CheckError extends Error {}

const form = document.getElementById('ckForm');
const input = document.getElementById('ckCode');
const button = document.getElementById('ckBtn');
const errorBox = document.getElementById('ckError');
const resultBox = document.getElementById('ckResult');
let busy = false;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text != null) node.textContent = text;
  return node;
}

function showError(message) {
  errorBox.textContent = message;
  errorBox.hidden = false;
}

function renderResult(card) {
  const view = describeCard(card);
  const head = el('div', 'ck-head');
  head.append(el('h2', 'ck-pkg', view.packageName), el('span', `ck-badge ${view.badge.positive ? 'ck-pos' : 'ck-neg'}`, view.badge.text));
  const parts = [head];

  if (view.percent != null) {
    const bar = el('div', 'ck-bar');
    bar.setAttribute('role', 'progressbar');
    bar.setAttribute('aria-label', 'الرصيد المتبقي');
    bar.setAttribute('aria-valuemin', '0');
    bar.setAttribute('aria-valuemax', '100');
    bar.setAttribute('aria-valuenow', String(view.percent));
    const fill = el('span', 'ck-fill');
    fill.style.width = `${view.percent}%`;
    bar.append(fill);
    parts.push(bar);
  }

  const grid = el('div', 'ck-grid');
  for (const cell of view.cells) {
    const box = el('div', 'ck-cell');
    const value = el('b', 'ck-v');
    if (cell.ltr) {
      const run = el('span', null, cell.value);
      run.dir = 'ltr';
      value.append(run);
    } else {
      value.textContent = cell.value;
    }
    box.append(el('span', 'ck-k', cell.label), value);
    grid.append(box);
  }
  if (view.device) {
    const box = el('div', 'ck-cell ck-wide');
    const value = el('b', 'ck-v');
    value.append(el('span', 'ck-ico', view.device.icon), ' ', el('span', 'ck-dev', view.device.name));
    if (view.device.mac) {
      // The brackets stay outside the left-to-right run: Chromium mirrors a
      // closing bracket that ends an isolated run at the end of the line.
      const mac = el('span', 'ck-mac', view.device.mac);
      mac.dir = 'ltr';
      value.append(' (', mac, ')');
    }
    box.append(el('span', 'ck-k', view.device.label), value);
    grid.append(box);
  }
  parts.push(grid);
  resultBox.replaceChildren(...parts);
  resultBox.hidden = false;
}

async function fetchStatus(code) {
  const res = await fetch(`${ENDPOINT}?code=${encodeURIComponent(code)}`, {
    headers: { accept: 'application/json' },
    cache: 'no-store',
    credentials: 'omit',
  });
  const data = await res.json();
  if (!data || typeof data !== 'object' || data.ok !== true) {
    const message = data && typeof data.error === 'string' && data.error.trim() ? data.error : 'تعذر الفحص';
    throw new CheckError(message);
  }
  return data;
}

async function check() {
  if (busy) return;
  const code = input.value.trim();
  errorBox.hidden = true;
  resultBox.hidden = true;
  if (code.length < 3) {
    showError('اكتب كود كارت صحيحاً');
    return;
  }
  busy = true;
  button.disabled = true;
  button.textContent = BUSY_LABEL;
  try {
    const card = await fetchStatus(code);
    if (card.found === false) showError('لم يتم العثور على كارت بهذا الكود');
    else renderResult(card);
  } catch (err) {
    showError(err instanceof CheckError ? err.message : 'تعذر الاتصال بالسيرفر');
  } finally {
    busy = false;
    button.disabled = false;
    button.textContent = IDLE_LABEL;
  }
}

// The product mark is decoration: if it cannot be loaded the card reads fine without it.
const mark = document.querySelector('.ck-mark');
if (mark) {
  if (mark.complete && mark.naturalWidth === 0) mark.hidden = true;
  else mark.addEventListener('error', () => { mark.hidden = true; }, { once: true });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  check();
});

const fromAddress = new URLSearchParams(location.search).get('code');
if (fromAddress !== null) {
  input.value = fromAddress.trim();
  setTimeout(check, AUTO_CHECK_DELAY_MS);
}
