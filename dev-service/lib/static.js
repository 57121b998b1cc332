// Serves dist/ as it stands, except that the entry document's page globals
// are pointed at the origin the page was loaded from.
import { readFile, stat } from 'node:fs/promises';
import { join, normalize, extname, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json; charset=utf-8', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif',
  '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf', '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8', '.pdf': 'application/pdf',
};

const GLOBALS = /(window\.__ZELLAMO_(API_BASE|ORIGIN)__\s*=\s*)(["'])[^"'<>]*\3/g;

export function pointGlobalsAt(html, origin) {
  return html.replace(GLOBALS, (_m, lhs, which, quote) =>
    `${lhs}${quote}${which === 'API_BASE' ? origin + '/api/v1' : origin}${quote}`);
}

// Only a loopback Host header names the origin; anything else gets the
// address the service listens on, so a forged header never reaches the page.
export function originFor(req, port) {
  const host = req.headers.host || '';
  if (/^(127\.0\.0\.1|localhost):\d{1,5}$/.test(host)) return `http://${host}`;
  return `http://127.0.0.1:${port}`;
}

export async function serveStatic(root, req, res, { origin }) {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    res.writeHead(400, { 'content-type': 'text/plain; charset=utf-8' });
    return res.end('bad path');
  }
  if (pathname.split('/').some((part) => part.startsWith('.') && part.length > 0) || pathname.includes('\0')) {
    res.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
    return res.end('not found');
  }
  let file = normalize(join(root, pathname));
  if (file !== normalize(root) && !file.startsWith(normalize(root + sep))) {
    res.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
    return res.end('not found');
  }
  try {
    if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
    let body = await readFile(file);
    if (file === join(root, 'index.html')) body = Buffer.from(pointGlobalsAt(body.toString('utf8'), origin));
    res.writeHead(200, {
      'content-type': TYPES[extname(file).toLowerCase()] || 'application/octet-stream',
      'content-length': body.length,
      'cache-control': 'no-cache, must-revalidate',
      'x-content-type-options': 'nosniff',
    });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404, { 'content-type': 'text/plain; charset=utf-8' });
    res.end('not found');
  }
}
