// The router telemetry view's markup over 720 samples a day (the stand-in's `telemetry-720`
// data), in Node: the first draw of 24 hours and a switch to 30 days, against one frame.
// The browser's own layout of the markup is not included.
import { performance } from 'node:perf_hooks';
import { telemetryFor } from '../dev-service/routes/router.js';
import { telemetryBody } from '../dist/js/pages/router/telemetry.js?v=112';

export const name = 'router';

function measure(answer, range) {
  for (let i = 0; i < 10; i++) telemetryBody(answer, range);
  const times = [];
  let size = 0;
  for (let i = 0; i < 60; i++) {
    const t = performance.now();
    size = telemetryBody(answer, range).length;
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  return { median: times[30], size };
}

export async function run() {
  const now = Date.parse('2026-03-01T12:00:00');
  const router = { id: 1 };
  const day = measure(telemetryFor(router, '24h', now, 'dense'), '24h');
  const month = measure(telemetryFor(router, '30d', now, 'dense'), '30d');
  const row = (what, m) => ({ what, value: Math.round(m.median * 1000) / 1000, unit: 'ms', against: 16.7, ratio: Math.round((m.median / 16.7) * 100) / 100, note: `${Math.round(m.size / 1024)} KiB of markup; target under 2 frames` });
  return [row('telemetry first draw, 720 points, median', day), row('telemetry range switch to 30 days, median', month)];
}
