// QR encoding of card tickets: our fixed-symbol encoder against the npm `qrcode`
// package's SVG output on the same 1,000 card login addresses.
import QRCode from 'qrcode';
import { qrSvg, cardLoginUrl } from '../dist/js/qr.js?v=112';

export const name = 'qr';

const ROUNDS = 9;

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

// Best of several rounds, the contenders taking turns within each round so that
// a busy machine slows them alike: the least disturbed measure of each.
async function race(contenders, inputs) {
  const best = contenders.map(() => ({ ms: Infinity, bytes: 0 }));
  for (let r = 0; r < ROUNDS; r++) {
    for (let c = 0; c < contenders.length; c++) {
      const t0 = process.hrtime.bigint();
      let bytes = 0;
      for (const s of inputs) bytes += (await contenders[c](s)).length;
      const ms = Number(process.hrtime.bigint() - t0) / 1e6;
      if (ms < best[c].ms) best[c] = { ms, bytes };
    }
  }
  return best;
}

export async function run() {
  const urls = cardAddresses(1000);
  if (urls.some((u) => !u)) throw new Error('card address fixture is broken');
  const ours = (s) => qrSvg(s);
  const theirsDefault = (s) => QRCode.toString(s, { type: 'svg', errorCorrectionLevel: 'L' });
  const theirsSame = (s) => QRCode.toString([{ data: s, mode: 'byte' }],
    { type: 'svg', version: 5, errorCorrectionLevel: 'L', maskPattern: 0 });
  await race([ours, theirsDefault, theirsSame], urls.slice(0, 100));
  const [a, b, c] = await race([ours, theirsDefault, theirsSame], urls);
  return [
    { what: 'qrSvg, 1000 card addresses', value: a.ms, unit: 'ms', note: `${(a.ms * 1000 / urls.length).toFixed(1)} µs each, ${Math.round(a.bytes / urls.length)} B of SVG` },
    { what: 'qrcode toString svg (level L, own choice of mask)', value: b.ms, unit: 'ms', against: 'qrSvg', ratio: b.ms / a.ms, note: 'goal ≥ 5×' },
    { what: 'qrcode toString svg (version 5, L, mask 0)', value: c.ms, unit: 'ms', against: 'qrSvg', ratio: c.ms / a.ms, note: 'same symbol choices' },
  ];
}
