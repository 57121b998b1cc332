// The envelope every answer of the service uses, and the two ways a handler
// can leave it: a refusal (httpError) or a non-JSON body (raw).

const MAX_BODY = 25 * 1024 * 1024;

export class HttpError extends Error {
  constructor(status, message, code, extra) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }
}

// A refusal: answers `status` with {ok:false, error: message, code?, ...extra}.
export function httpError(status, message, code, extra) {
  return new HttpError(status, message, code, extra);
}

const RAW = Symbol('raw');

// A file or any other non-JSON body, sent as it is.
export function raw(status, headers, body) {
  return { [RAW]: true, status, headers: headers || {}, body: body ?? Buffer.alloc(0) };
}

export function isRaw(value) {
  return Boolean(value && value[RAW]);
}

export function refusalBody(err) {
  const body = { ok: false, error: err.message };
  if (err.code) body.code = err.code;
  if (err.extra && typeof err.extra === 'object') Object.assign(body, err.extra);
  return body;
}

export function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'content-type': 'application/json; charset=utf-8',
    'content-length': Buffer.byteLength(text),
    'cache-control': 'no-store',
    ...headers,
  });
  res.end(text);
}

export function sendRaw(res, value, headers = {}) {
  const body = Buffer.isBuffer(value.body) || value.body instanceof Uint8Array ? value.body : Buffer.from(String(value.body));
  res.writeHead(value.status || 200, { 'content-length': body.length, 'cache-control': 'no-store', ...headers, ...value.headers });
  res.end(body);
}

export function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(httpError(413, 'حجم البيانات المرسلة أكبر من المسموح', 'TOO_LARGE'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// JSON bodies become objects; anything else stays a Buffer for the handler.
export function parseBody(buffer, contentType = '') {
  if (!buffer.length) return {};
  if (/^application\/json\b/i.test(contentType) || (!contentType && /^\s*[{[]/.test(buffer.toString('utf8', 0, 16)))) {
    try {
      return JSON.parse(buffer.toString('utf8'));
    } catch {
      throw httpError(400, 'البيانات المرسلة مش مفهومة', 'BAD_JSON');
    }
  }
  return buffer;
}
