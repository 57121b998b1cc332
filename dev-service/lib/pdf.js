// A small PDF writer for card sheets: pages of outlined boxes and lines of Latin text in the
// two standard fonts every PDF reader has (Helvetica and Courier), so tools such as pdftotext
// read the card numbers and PINs back as text. Text outside printable ASCII is left out: the
// standard fonts carry no Arabic glyphs, and the stand-in does not embed a font.

const MM = 72 / 25.4;
export const mm = (value) => value * MM;

// Paper sizes in millimetres, portrait.
export const PAPERS = {
  a4: [210, 297],
  a5: [148, 210],
  letter: [216, 279],
  roll58: [58, 0],
  roll80: [80, 0],
};

const ascii = (text) => String(text ?? '').replace(/[^\x20-\x7e]/g, '').trim();
const escapeText = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);
const n = (value) => (Math.round(value * 100) / 100).toString();

// page: { width, height (points), boxes: [{ x, y, w, h }], texts: [{ x, y, size, text, mono }] }
// with x/y measured from the top-left corner, as the card layout thinks of them.
function contentStream(page) {
  const out = ['0.6 w 0.55 0.55 0.55 RG'];
  for (const b of page.boxes || []) out.push(`${n(b.x)} ${n(page.height - b.y - b.h)} ${n(b.w)} ${n(b.h)} re S`);
  out.push('0 0 0 rg');
  for (const t of page.texts || []) {
    const text = ascii(t.text);
    if (!text) continue;
    out.push(`BT /${t.mono ? 'F2' : 'F1'} ${n(t.size)} Tf ${n(t.x)} ${n(page.height - t.y - t.size)} Td (${escapeText(text)}) Tj ET`);
  }
  return out.join('\n');
}

export function renderPdf(pages, { title = 'Zellamo cards' } = {}) {
  const objects = [];
  const add = (body) => {
    objects.push(body);
    return objects.length;
  };
  const catalog = add(null);
  const pageTree = add(null);
  const helvetica = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  const courier = add('<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>');
  const info = add(`<< /Title (${escapeText(ascii(title))}) /Producer (Zellamo stand-in) >>`);
  const kids = [];
  for (const page of pages.length ? pages : [{ width: mm(210), height: mm(297) }]) {
    const stream = contentStream(page);
    const contents = add(`<< /Length ${Buffer.byteLength(stream, 'latin1')} >>\nstream\n${stream}\nendstream`);
    kids.push(add(`<< /Type /Page /Parent ${pageTree} 0 R /MediaBox [0 0 ${n(page.width)} ${n(page.height)}] `
      + `/Resources << /Font << /F1 ${helvetica} 0 R /F2 ${courier} 0 R >> >> /Contents ${contents} 0 R >>`));
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pageTree} 0 R >>`;
  objects[pageTree - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;

  let body = '%PDF-1.4\n%\xe2\xe3\xcf\xd3\n';
  const offsets = [];
  objects.forEach((obj, i) => {
    offsets.push(Buffer.byteLength(body, 'latin1'));
    body += `${i + 1} 0 obj\n${obj}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body, 'latin1');
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) body += `${String(off).padStart(10, '0')} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R /Info ${info} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}

const clampInt = (value, lo, hi, fallback) => {
  const v = Number(value);
  return Number.isFinite(v) ? Math.min(hi, Math.max(lo, Math.round(v))) : fallback;
};
const length = (value, fallback) => {
  const v = Number(value);
  return Number.isFinite(v) && v >= 0 && v < 500 ? v : fallback;
};

// The sheet grid of a template: paper in points, cells left to right, top to bottom.
export function sheetGrid(template) {
  const sheet = template && typeof template.sheet === 'object' && template.sheet ? template.sheet : {};
  const kind = String(sheet.paper || 'A4').toLowerCase();
  const roll = kind === 'roll58' || kind === 'roll80';
  const [pw, ph] = PAPERS[kind] || PAPERS.a4;
  const cardW = length(template?.w, 51) || 51;
  const cardH = length(template?.h, 26) || 26;
  const cols = roll ? 1 : clampInt(sheet.cols, 1, 10, 2);
  const rows = roll ? 3 : clampInt(sheet.rows, 1, 30, 5);
  const gap = length(sheet.gap, 3);
  const gapY = length(sheet.gapY, gap);
  const margin = roll ? 2 : 5;
  const [mt, mr, mb, ml] = ['mt', 'mr', 'mb', 'ml'].map((k) => length(sheet[k], margin));
  let width = pw;
  let height = roll ? mt + mb + rows * cardH + (rows - 1) * gapY : ph;
  if (!roll && sheet.orient === 'l') [width, height] = [height, width];
  const cellW = Math.max(5, (width - ml - mr - gap * (cols - 1)) / cols);
  const cellH = Math.max(5, (height - mt - mb - gapY * (rows - 1)) / rows);
  const cells = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) cells.push({ x: mm(ml + c * (cellW + gap)), y: mm(mt + r * (cellH + gapY)), w: mm(cellW), h: mm(cellH) });
  }
  return { width: mm(width), height: mm(height), cells };
}

// One PDF of cards laid out with a template: each card its box with its number, PIN, package
// and place in the batch.
export function cardSheetPdf(template, cards, { title } = {}) {
  const grid = sheetGrid(template);
  const pages = [];
  cards.forEach((card, i) => {
    const slot = i % grid.cells.length;
    if (slot === 0) pages.push({ width: grid.width, height: grid.height, boxes: [], texts: [] });
    const page = pages[pages.length - 1];
    const cell = grid.cells[slot];
    page.boxes.push(cell);
    const size = Math.max(5, Math.min(11, cell.h / 6));
    const lines = [
      { text: `No. ${card.code}`, mono: true },
      { text: `PIN ${card.pin}`, mono: true },
      { text: `${card.series} #${card.serial}` },
      { text: card.price !== undefined && card.price !== null ? `${card.price} EGP` : '' },
    ];
    lines.forEach((line, k) => page.texts.push({ x: cell.x + 6, y: cell.y + 5 + k * size * 1.35, size, ...line }));
  });
  return renderPdf(pages, { title });
}
