// QR encoding of card tickets: our fixed-symbol encoder against the npm `qrcode`
// package's SVG output on the same 1,000 card login addresses.
import QRCode from 'qrcode';
import { qrSvg, cardLoginUrl } from '../dist/js/qr.js?v=112';

export const name = 'qr';

const ROUNDS = 5;

function cardAddresses(n) {
  let seed = 0x5eed;
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0);
  const out = [];
  for (let i = 0; i < n; i++) {
    const len = 8 + (next() % 9);
    let code = '';
    for (let j = 0; j < len; j++) code += '0123456789ABCDEFGHJKLMNPQRSTUVWXYZ'[next() % 34];
    out.push(cardLoginUrl(code));
  }
  return out;
}

// Best of several rounds: the least disturbed measure of what the code itself costs.
async function best(fn, inputs) {
  let min = Infinity;
  let bytes = 0;
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = process.hrtime.bigint();
    bytes = 0;
    for (const s of inputs) bytes += (await fn(s)).length;
    min = Math.min(min, Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return { ms: min, bytes };
}

export async function run() {
  const urls = cardAddresses(1000);
  if (urls.some((u) => !u)) throw new Error('card address fixture is broken');
  const ours = (s) => qrSvg(s);
  const theirsDefault = (s) => QRCode.toString(s, { type: 'svg', errorCorrectionLevel: 'L' });
  const theirsSame = (s) => QRCode.toString([{ data: s, mode: 'byte' }],
    { type: 'svg', version: 5, errorCorrectionLevel: 'L', maskPattern: 0 });
  for (const f of [ours, theirsDefault, theirsSame]) await best(f, urls.slice(0, 100));

  const a = await best(ours, urls);
  const b = await best(theirsDefault, urls);
  const c = await best(theirsSame, urls);
  return [
    { what: 'qrSvg, 1000 card addresses', value: a.ms, unit: 'ms', note: `${(a.ms * 1000 / urls.length).toFixed(1)} µs each, ${Math.round(a.bytes / urls.length)} B of SVG` },
    { what: 'qrcode toString svg (level L, own choice of mask)', value: b.ms, unit: 'ms', against: 'qrSvg', ratio: b.ms / a.ms, note: 'goal ≥ 5×' },
    { what: 'qrcode toString svg (version 5, L, mask 0)', value: c.ms, unit: 'ms', against: 'qrSvg', ratio: c.ms / a.ms, note: 'same symbol choices' },
  ];
}
