// First-run setup: registers the venue's router and answers the one-line
// command that prepares it. Finishing it marks the owner's setup as done, so
// the next boot lands in the shell instead of the wizard. It creates no card
// packages: the owner buys stock afterwards.
import { createHash, randomBytes } from 'node:crypto';
import { httpError, raw } from '../lib/http.js';

export const ROUTER_TYPES = ['mikrotik', 'openwrt'];
const SCRIPT_EXT = { mikrotik: 'rsc', openwrt: 'sh' };

// A dotted IPv4 address, each part 0-255 without leading zeros.
export function isIPv4(text) {
  const parts = String(text).split('.');
  return parts.length === 4 && parts.every((p) => /^(0|[1-9]\d{0,2})$/.test(p) && Number(p) <= 255);
}

// The origin the router is told to fetch its script from: the address the
// page reached this service at, when it looks like a host name.
function originFrom(headers) {
  const host = String(headers.host || '');
  return /^[A-Za-z0-9.-]+(:\d{1,5})?$/.test(host) ? `http://${host}` : 'http://127.0.0.1:8787';
}

export function setupScript(ext, routerId) {
  return ext === 'sh' ? `#!/bin/sh\necho "zellamo: router ${routerId} linked"\n` : `:log info "zellamo: router ${routerId} linked"\n`;
}

export const sha256 = (text) => createHash('sha256').update(text).digest('hex');

// A shell command that runs the downloaded script only when it is exactly the script the
// service made for this router.
export function checkedShell(url, file, digest) {
  return `wget -qO ${file} "${url}" && echo "${digest}  ${file}" | sha256sum -c - && sh ${file}`;
}

export function setupCommand(type, origin, key, routerId) {
  const url = `${origin}/api/v1/public/router-setup/${key}.${SCRIPT_EXT[type]}`;
  if (type === 'openwrt') return checkedShell(url, '/tmp/zellamo-setup.sh', sha256(setupScript('sh', routerId)));
  return `/tool fetch url="${url}" dst-path=zellamo.rsc; :delay 2s; /import file-name=zellamo.rsc`;
}

function nasTaken(store, nasname, except) {
  return (store.routers || []).some((r) => r.nasname === nasname && r !== except);
}

// 10.200.{owner}.{n}: the stand-in's own address plan for routers set up
// without a typed address.
function autoAddress(store, owner, except) {
  for (let n = 1; n < 255; n += 1) {
    const candidate = `10.200.${owner.id % 256}.${n}`;
    if (!nasTaken(store, candidate, except)) return candidate;
  }
  throw httpError(409, 'مفيش عناوين فاضية للراوتر، اكتب الـ IP بنفسك', 'NO_FREE_ADDRESS');
}

export function register(app) {
  app.post('/api/v1/onboarding/setup', ({ body: sent, account, store, now, headers, log }) => {
    const body = sent && typeof sent === 'object' && !Buffer.isBuffer(sent) ? sent : {};
    if (account.is_staff) throw httpError(403, 'تجهيز الشبكة لصاحب المكان بس', 'OWNER_ONLY');
    const type = body.router_type === undefined || body.router_type === null ? 'mikrotik' : body.router_type;
    if (!ROUTER_TYPES.includes(type)) throw httpError(400, 'اختار نوع الراوتر: MikroTik أو OpenWRT', 'BAD_ROUTER_TYPE');
    let nasIp = body.nas_ip;
    if (nasIp !== undefined && nasIp !== null) {
      if (typeof nasIp !== 'string' || !isIPv4(nasIp.trim())) {
        throw httpError(400, 'اكتب IP الراوتر صح (مثال: 192.168.88.1) أو سيبه فاضي', 'BAD_NAS_IP');
      }
      nasIp = nasIp.trim();
    } else nasIp = null;
    if (body.packages !== undefined && !Array.isArray(body.packages)) {
      throw httpError(400, 'الباقات لازم تكون قائمة', 'BAD_PACKAGES');
    }

    store.routers ||= [];
    store.onboarding ||= [];
    // The wizard's retry re-registers the router it made before setup was finished, as long
    // as that router never reported in; any other setup adds a router.
    const earlier = [...store.onboarding].reverse().find((o) => o.owner_id === account.id && o.during_setup === true) || null;
    const retried = earlier ? store.routers.find((r) => r.id === earlier.router_id) : null;
    let router = retried && !retried.last_seen && retried.is_online !== true ? retried : null;
    const during = router ? true : account.setup_completed !== true;
    if (nasIp && nasTaken(store, nasIp, router)) {
      throw httpError(409, 'الـ IP ده مستخدم لراوتر تاني، اكتب غيره أو سيبه فاضي', 'NAS_IP_TAKEN');
    }
    const nasname = nasIp || (router && !earlier?.nas_ip ? router.nasname : autoAddress(store, account, router));
    if (!router) {
      const mine = store.routers.filter((r) => r.owner_id === account.id).length;
      router = {
        id: store.routers.reduce((max, r) => Math.max(max, Number(r.id) || 0), 0) + 1,
        owner_id: account.id,
        shortname: mine ? `راوتر ${mine + 1}` : 'الراوتر الرئيسي',
        is_online: false,
        last_seen: null,
      };
      store.routers.push(router);
    }
    Object.assign(router, { nasname, router_type: type });

    store.onboardingSeq = (store.onboardingSeq || 0) + 1;
    const key = app.test
      ? createHash('sha256').update(`${account.id}:${router.id}:${store.onboardingSeq}`).digest('hex').slice(0, 24)
      : randomBytes(12).toString('hex');
    const record = { owner_id: account.id, router_id: router.id, router_type: type, nas_ip: nasIp, key, during_setup: during, at: new Date(now()).toISOString() };
    if (earlier && earlier.router_id === router.id) Object.assign(earlier, record);
    else store.onboarding.push(record);
    account.setup_completed = true;
    log(`router ${router.id} ${type} ${nasname}`);

    return {
      setup_command: setupCommand(type, originFrom(headers), key, router.id),
      nas_ip: nasname,
      router: { id: router.id, shortname: router.shortname, nasname, router_type: type },
    };
  });

  // The script a setup command fetches. The stand-in links nothing for real:
  // the script only says which router it belongs to.
  app.get(
    '/api/v1/public/router-setup/:file',
    ({ params, store }) => {
      const m = /^([0-9a-f]{24})\.(rsc|sh)$/.exec(params.file || '');
      const entry = m && (store.onboarding || []).find((o) => o.key === m[1] && SCRIPT_EXT[o.router_type] === m[2]);
      if (!entry) throw httpError(404, 'أمر التجهيز ده انتهى، جهّز الراوتر من جديد', 'NO_SETUP');
      const text = setupScript(m[2], entry.router_id);
      return raw(200, { 'content-type': 'text/plain; charset=utf-8' }, Buffer.from(text));
    },
    { auth: false },
  );
}
