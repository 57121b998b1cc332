// Turns the encoder's SVG back into pixels and hands them to readers that share no
// code with it: jsQR in-process and, when installed, zbarimg on a PNG file.
import jsQR from 'jsqr';
import { PNG } from 'pngjs';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Reads the module grid out of the markup, refusing anything but the promised shape:
// a 45 × 45 view box, a white backdrop and one path of 1 × 1 squares.
export function svgModules(svg) {
  const view = /viewBox="0 0 (\d+) (\d+)"/.exec(svg);
  if (!view || view[1] !== view[2]) throw new Error('no square view box');
  const side = Number(view[1]);
  const paths = svg.match(/<path /g) || [];
  if (paths.length !== 1) throw new Error(`expected one path, found ${paths.length}`);
  const d = /<path d="([^"]*)" fill="#000"\/>/.exec(svg);
  if (!d) throw new Error('no black path');
  const grid = new Uint8Array(side * side);
  const rest = d[1].replace(/M(\d+) (\d+)h1v1h-1z/g, (_, x, y) => {
    const i = Number(y) * side + Number(x);
    if (grid[i]) throw new Error(`module ${x},${y} drawn twice`);
    grid[i] = 1;
    return '';
  });
  if (rest !== '') throw new Error(`unexpected path data: ${rest.slice(0, 40)}`);
  return { side, grid };
}

export function rasterise({ side, grid }, scale = 6) {
  const w = side * scale;
  const png = new PNG({ width: w, height: w });
  for (let py = 0; py < w; py++) {
    for (let px = 0; px < w; px++) {
      const v = grid[Math.floor(py / scale) * side + Math.floor(px / scale)] ? 0 : 255;
      const o = (py * w + px) * 4;
      png.data[o] = png.data[o + 1] = png.data[o + 2] = v;
      png.data[o + 3] = 255;
    }
  }
  return png;
}

export function readWithJsQR(png) {
  const code = jsQR(new Uint8ClampedArray(png.data), png.width, png.height, { inversionAttempts: 'dontInvert' });
  return code && { bytes: Buffer.from(code.binaryData), version: code.version };
}

export const hasZbar = (() => {
  try { execFileSync('zbarimg', ['--version'], { stdio: 'ignore' }); return true; } catch { return false; }
})();

// zbarimg exits 4 when it finds no symbol; that is a null answer, not a crash.
export function readWithZbar(png) {
  const dir = mkdtempSync(join(tmpdir(), 'zl-qr-'));
  try {
    const file = join(dir, 'code.png');
    writeFileSync(file, PNG.sync.write(png));
    try {
      return execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', file], { stdio: ['ignore', 'pipe', 'ignore'] });
    } catch (e) {
      if (e.status === 4) return null;
      throw e;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const hasRsvg = (() => {
  try { execFileSync('rsvg-convert', ['--version'], { stdio: 'ignore' }); return true; } catch { return false; }
})();

// Draws the markup itself with librsvg, an SVG renderer that shares nothing with
// the grid parser above, so a malformed document cannot pass unnoticed.
// 270 px over the 45-unit view box gives 6 whole pixels per module.
export function renderWithRsvg(svg) {
  const png = execFileSync('rsvg-convert', ['-w', '270', '-h', '270', '-b', 'white'], { input: svg, stdio: ['pipe', 'pipe', 'ignore'] });
  return PNG.sync.read(png);
}

// A printed raster (rasterDots of escpos-decode.mjs) as a picture, with a white border for
// the paper around the print: the quiet zone a reader looks for.
export function dotsToPng({ width, height, dots }, pad = 16) {
  const w = width + 2 * pad;
  const h = height + 2 * pad;
  const png = new PNG({ width: w, height: h });
  png.data.fill(255);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!dots[y * width + x]) continue;
      const o = ((y + pad) * w + x + pad) * 4;
      png.data[o] = png.data[o + 1] = png.data[o + 2] = 0;
    }
  }
  return png;
}

// Every QR code zbarimg finds in the picture, as text, sorted (zbarimg keeps no page order);
// [] when it finds none.
export function readAllWithZbar(png) {
  const dir = mkdtempSync(join(tmpdir(), 'zl-qr-'));
  try {
    const file = join(dir, 'codes.png');
    writeFileSync(file, PNG.sync.write(png));
    try {
      const out = execFileSync('zbarimg', ['--quiet', '--raw', '-Sdisable', '-Sqrcode.enable', file], { stdio: ['ignore', 'pipe', 'ignore'] });
      return out.toString('utf8').split('\n').filter(Boolean).sort();
    } catch (e) {
      if (e.status === 4) return [];
      throw e;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
