// Test-side reader of the ESC/POS streams the desktop sends to receipt printers: walks the
// commands a receipt may hold and turns the GS v 0 image back into dots. It knows only the
// commands our encoder emits and throws on anything else, so a stray byte fails a test.

export function base64ToBytes(b64) {
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

// Command lengths after the command bytes themselves, by their first two bytes.
const COMMANDS = [
  { name: 'init', prefix: [0x1b, 0x40], args: 0 },
  { name: 'align', prefix: [0x1b, 0x61], args: 1 },
  { name: 'feed', prefix: [0x1b, 0x64], args: 1 },
  { name: 'drawer', prefix: [0x1b, 0x70], args: 3 },
  { name: 'cut', prefix: [0x1d, 0x56], args: 2 },
];

// → { commands: [{ name, at, ... }], raster: the first image or null }
export function decodeEscPos(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const commands = [];
  let i = 0;
  const need = (n, what) => {
    if (i + n > bytes.length) throw new Error(`truncated ${what} at byte ${i}: need ${n}, have ${bytes.length - i}`);
  };
  while (i < bytes.length) {
    const at = i;
    if (bytes[i] === 0x1d && bytes[i + 1] === 0x76 && bytes[i + 2] === 0x30) {
      need(8, 'GS v 0 header');
      const mode = bytes[i + 3];
      const bytesPerRow = bytes[i + 4] | (bytes[i + 5] << 8);
      const height = bytes[i + 6] | (bytes[i + 7] << 8);
      i += 8;
      need(bytesPerRow * height, 'GS v 0 image');
      const data = bytes.slice(i, i + bytesPerRow * height);
      i += bytesPerRow * height;
      commands.push({ name: 'raster', at, mode, bytesPerRow, height, width: bytesPerRow * 8, data });
      continue;
    }
    const cmd = COMMANDS.find((c) => c.prefix[0] === bytes[i] && c.prefix[1] === bytes[i + 1]);
    if (!cmd) throw new Error(`unknown byte 0x${bytes[i].toString(16).padStart(2, '0')} at ${i}`);
    need(2 + cmd.args, cmd.name);
    const args = Array.from(bytes.slice(i + 2, i + 2 + cmd.args));
    i += 2 + cmd.args;
    commands.push({ name: cmd.name, at, args });
  }
  return { commands, raster: commands.find((c) => c.name === 'raster') || null };
}

// One byte per dot (1 = black), row after row, width = bytes per row × 8.
export function rasterDots(raster) {
  const { width, height, bytesPerRow, data } = raster;
  const dots = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      dots[y * width + x] = (data[y * bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
  }
  return { width, height, dots };
}

// Bounding box of the black dots inside a rectangle (whole raster by default), or null.
export function inkBox({ width, dots }, { x0 = 0, y0 = 0, x1 = width, y1 = dots.length / width } = {}) {
  let box = null;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      if (!dots[y * width + x]) continue;
      if (!box) box = { left: x, right: x, top: y, bottom: y };
      else {
        if (x < box.left) box.left = x;
        if (x > box.right) box.right = x;
        if (y < box.top) box.top = y;
        if (y > box.bottom) box.bottom = y;
      }
    }
  }
  return box;
}
