// The spring that moves sheets, and the two small physics helpers of dragging.

export function prefersReducedMotion() {
  try {
    return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

// Where a flick with velocity v (px/s) would coast to, as a scroll view decelerating at 0.99.
export function project(v) {
  return ((v / 1000) * 0.99) / (1 - 0.99);
}

// Damped distance for a drag past the resting edge: it resists more the further it goes.
export function rubberBand(distance, size) {
  if (!size) return 0;
  return (distance * size * 0.35) / (size + 0.35 * Math.abs(distance) * 3);
}

const MAX_FRAME = 0.034;
const SUBSTEPS = 4;

// One integration of the spring over `dt` seconds; exported for tests of the physics.
export function springStep(state, target, dt, damp = 1, resp = 0.34) {
  const omega = (2 * Math.PI) / Math.max(0.12, resp);
  const stiffness = omega * omega;
  const friction = 2 * Math.max(0.05, damp) * omega;
  const h = Math.min(dt, MAX_FRAME) / SUBSTEPS;
  let { x, v } = state;
  for (let i = 0; i < SUBSTEPS; i++) {
    v += (-stiffness * (x - target) - friction * v) * h;
    x += v * h;
  }
  return { x, v };
}

export function settled(x, v, target) {
  return Math.abs(x - target) < 0.4 && Math.abs(v) < 6;
}

const raf = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(() => fn(Date.now()), 16));
const caf = (id) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));

export function spring(initial, onFrame) {
  let frame = 0;
  let last = 0;
  let target = initial;
  let damp = 1;
  let resp = 0.34;
  let end = null;
  let disposed = false;

  const s = {
    x: initial,
    v: 0,
    set(value) {
      stop();
      s.x = value;
      s.v = 0;
      target = value;
      onFrame?.(s.x, s.v);
    },
    to(next, options = {}) {
      if (disposed) return;
      stop();
      target = next;
      if (typeof options.vel === 'number' && Number.isFinite(options.vel)) s.v = options.vel;
      damp = options.damp ?? 1;
      resp = options.resp ?? 0.34;
      end = options.end || null;
      if (prefersReducedMotion()) {
        finish();
        return;
      }
      last = 0;
      frame = raf(tick);
    },
    dispose() {
      disposed = true;
      stop();
      end = null;
    },
  };

  function stop() {
    if (frame) caf(frame);
    frame = 0;
  }

  function finish() {
    s.x = target;
    s.v = 0;
    frame = 0;
    onFrame?.(s.x, s.v);
    const done = end;
    end = null;
    done?.();
  }

  function tick(now) {
    if (disposed) return;
    const dt = last ? Math.max(0, (now - last) / 1000) : 1 / 60;
    last = now;
    const next = springStep(s, target, dt, damp, resp);
    s.x = next.x;
    s.v = next.v;
    if (settled(s.x, s.v, target)) {
      finish();
      return;
    }
    onFrame?.(s.x, s.v);
    frame = raf(tick);
  }

  return s;
}
