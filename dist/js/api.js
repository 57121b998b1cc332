// The one client every page talks to the service through: bearer token,
// JSON envelope, and the end of the session on a 401.
import { API_BASE } from './config.js?v=112';
import { state, setToken } from './state.js?v=112';

export const NETWORK_ERROR = 'حدث خطأ في الاتصال';
export const SESSION_ENDED = 'انتهت الجلسة';
export const FILE_ERROR = 'تعذر تحميل الملف';

const LOGIN_PATH = '/auth/login';
let unauthorizedHandler = null;

export function setUnauthorizedHandler(fn) {
  unauthorizedHandler = typeof fn === 'function' ? fn : null;
}

// `status` is undefined when no answer arrived: the request may or may not
// have taken effect.
function apiError(message, { status, code, data } = {}) {
  const err = new Error(message);
  err.status = status;
  err.code = code;
  err.data = data;
  return err;
}

function isBlob(body) {
  return typeof Blob !== 'undefined' && body instanceof Blob;
}

function buildHeaders(defaultType, extra, token) {
  const headers = new Headers({ 'Content-Type': defaultType });
  if (extra) new Headers(extra).forEach((value, name) => headers.set(name, value));
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return headers;
}

function errorText(body, fallback) {
  return body && typeof body.error === 'string' && body.error ? body.error : fallback;
}

function pathOnly(path) {
  return String(path).split(/[?#]/, 1)[0];
}

async function send(path, init, signal) {
  try {
    return await fetch(API_BASE + path, { ...init, signal });
  } catch (err) {
    if (err && err.name === 'AbortError') throw err;
    throw apiError(NETWORK_ERROR);
  }
}

// Drops the session only when the refused token is still the one held: an
// answer to a request of an earlier session must not end the current one.
function endSession(sentToken) {
  if (!sentToken || state.token !== sentToken) return false;
  setToken('');
  if (unauthorizedHandler) unauthorizedHandler();
  return true;
}

export async function api(path, { method = 'GET', body, headers, signal } = {}) {
  const token = state.token;
  const blob = isBlob(body);
  const init = {
    method,
    headers: buildHeaders(blob ? body.type || 'application/octet-stream' : 'application/json', headers, token),
  };
  if (blob) init.body = body;
  else if (body !== undefined && body !== null) init.body = JSON.stringify(body);

  const res = await send(path, init, signal);
  let text;
  try {
    text = await res.text();
  } catch (err) {
    // The answer broke off: whether the request took effect is unknown.
    if (err && err.name === 'AbortError') throw err;
    throw apiError(NETWORK_ERROR);
  }
  let data = {};
  try {
    const parsed = JSON.parse(text);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) data = parsed;
  } catch {
    // A body that is not JSON counts as an empty object.
  }

  if (res.status === 401 && pathOnly(path) !== LOGIN_PATH && endSession(token)) {
    throw apiError(errorText(data, SESSION_ENDED), { status: 401, code: data.code, data });
  }
  if (!res.ok || data.ok !== true) {
    throw apiError(errorText(data, NETWORK_ERROR), { status: res.status, code: data.code, data });
  }
  return data;
}

export async function apiBlob(path, { method = 'POST', body, headers, signal, onResponse } = {}) {
  const token = state.token;
  const init = { method, headers: buildHeaders('application/json', headers, token) };
  if (body !== undefined && body !== null) init.body = JSON.stringify(body);

  const res = await send(path, init, signal);
  if (res.status === 401 && endSession(token)) {
    throw apiError(SESSION_ENDED, { status: 401 });
  }
  if (!res.ok) {
    let data;
    try {
      const parsed = JSON.parse(await res.text());
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) data = parsed;
    } catch {
      // No readable error body: the fixed text stands.
    }
    throw apiError(errorText(data, FILE_ERROR), { status: res.status, code: data?.code, data });
  }
  if (onResponse) onResponse(res);
  try {
    return await res.blob();
  } catch (err) {
    if (err && err.name === 'AbortError') throw err;
    throw apiError(NETWORK_ERROR);
  }
}
