// The desktop update endpoint: the release manifest (our own format, described
// in docs/update-manifest.md) and the files it names. Tests put a release in
// `store.desktopUpdate` (in process) or through POST /__test/desktop-update.
import { httpError, raw } from '../lib/http.js';
import { defaultDesktopUpdate } from '../seed/60-desktop-update.js';

const JSON_TYPE = { 'content-type': 'application/json; charset=utf-8' };

function release(store) {
  return store.desktopUpdate || defaultDesktopUpdate();
}

// Only plain names: a file name never reaches outside the release's own files.
function fileName(name) {
  if (!/^[A-Za-z0-9._-]+$/.test(name) || name.startsWith('.')) throw httpError(404, 'الملف ده مش موجود', 'NOT_FOUND');
  return name;
}

export function register(app) {
  app.get('/app/download/desktop/latest.json', ({ store }) => {
    const r = release(store);
    const text = typeof r.manifestText === 'string' ? r.manifestText : JSON.stringify(r.manifest);
    return raw(200, JSON_TYPE, Buffer.from(text, 'utf8'));
  }, { auth: false });

  app.get('/app/download/desktop/files/:name', ({ store, params }) => {
    const name = fileName(params.name);
    const files = release(store).files || {};
    if (!Object.hasOwn(files, name)) throw httpError(404, 'الملف ده مش موجود', 'NOT_FOUND');
    return raw(200, { 'content-type': 'application/octet-stream' }, Buffer.from(files[name], 'base64'));
  }, { auth: false });

  // Test mode only: replace the published release.
  app.post('/__test/desktop-update', ({ store, body }) => {
    if (!body || typeof body !== 'object') throw httpError(400, 'body must be an object', 'BAD_RELEASE');
    const next = { manifest: body.manifest ?? null, files: body.files || {} };
    if (typeof body.manifestText === 'string') next.manifestText = body.manifestText;
    for (const [name, data] of Object.entries(next.files)) {
      fileName(name);
      if (typeof data !== 'string') throw httpError(400, `file ${name} must be base64 text`, 'BAD_RELEASE');
    }
    store.desktopUpdate = next;
    return { files: Object.keys(next.files) };
  });
}
