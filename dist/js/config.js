// Where the service lives. The entry document sets the page global before
// any module runs; the built-in default is the local stand-in.
export const DEFAULT_ORIGIN = 'http://127.0.0.1:8787';

function pageGlobal(name) {
  const value = globalThis[name];
  return typeof value === 'string' && value ? value : '';
}

export const API_BASE = pageGlobal('__ZELLAMO_API_BASE__') || `${DEFAULT_ORIGIN}/api/v1`;

// Hosts customers reach without a card. Routers replace their whole allow list with what
// the page sends, so the login page's own hosts must stay in it.
export const WALLED_GARDEN_DEFAULT = Object.freeze(['8.8.8.8', '8.8.4.4', 'zellamo.net', '*.zellamo.net', 'admin.zellamo.net']);
export const WALLED_GARDEN_REQUIRED = Object.freeze(['zellamo.net', '*.zellamo.net']);
