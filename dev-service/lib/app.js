// The route table route modules register into: full paths with `:name`
// parameters, one handler per method and path.

const METHODS = ['GET', 'POST', 'PUT', 'PATCH', 'DELETE'];

function compile(path) {
  if (typeof path !== 'string' || !path.startsWith('/')) throw new Error(`route path must start with "/": ${path}`);
  const parts = path.split('/').slice(1);
  return parts.map((part) => (part.startsWith(':') ? { param: part.slice(1) } : { text: part }));
}

function matchParts(parts, segments) {
  if (parts.length !== segments.length) return null;
  const params = {};
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i];
    if (part.param) {
      if (!segments[i]) return null;
      try {
        params[part.param] = decodeURIComponent(segments[i]);
      } catch {
        return null;
      }
    } else if (part.text !== segments[i]) {
      return null;
    }
  }
  return params;
}

export function createApp({ test = false } = {}) {
  const routes = [];
  const meHooks = [];

  function add(method, path, handler, opts = {}) {
    if (typeof handler !== 'function') throw new Error(`handler missing for ${method} ${path}`);
    const testOnly = path.startsWith('/__test/');
    if (testOnly && !test) return;
    const taken = routes.find((r) => r.method === method && r.path === path);
    if (taken) throw new Error(`route registered twice: ${method} ${path}`);
    routes.push({ method, path, parts: compile(path), handler, public: opts.auth === false || testOnly, opts });
  }

  const app = {
    test,
    routes,
    meHooks,
    // Lets an area add its own fields to the GET /me answer without owning it:
    // fn({ account, owner, store, now, answer }) may change `answer` in place.
    onMe(fn) {
      meHooks.push(fn);
    },
    // Finds the route for a request. `allowed` lists the methods of a path
    // that exists under other methods (so the caller can answer 405).
    match(method, pathname) {
      const segments = pathname.split('/').slice(1);
      const allowed = [];
      let best = null;
      for (const route of routes) {
        const params = matchParts(route.parts, segments);
        if (!params) continue;
        if (route.method !== method) {
          allowed.push(route.method);
          continue;
        }
        // A literal segment beats a parameter: /cards/recent wins over /cards/:id.
        const score = route.parts.filter((p) => p.param).length;
        if (!best || score < best.score) best = { route, params, score };
      }
      if (best) return { route: best.route, params: best.params };
      return { route: null, params: {}, allowed: [...new Set(allowed)] };
    },
  };
  for (const method of METHODS) {
    app[method.toLowerCase()] = (path, handler, opts) => add(method, path, handler, opts);
  }
  return app;
}
