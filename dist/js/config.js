// Where the service lives. The entry document sets the page global before
// any module runs; the built-in default is the local stand-in.
export const DEFAULT_ORIGIN = 'http://127.0.0.1:8787';

function pageGlobal(name) {
  const value = globalThis[name];
  return typeof value === 'string' && value ? value : '';
}

export const API_BASE = pageGlobal('__ZELLAMO_API_BASE__') || `${DEFAULT_ORIGIN}/api/v1`;
