// The venue-unit summary (rooms or tables switched on for this account),
// which decides whether the shell offers the place page to venues that are
// not hotels by type. Pure at import; state and the API client are loaded
// on first use.

const lower = (v) => String(v ?? '').trim().toLowerCase();

export function isRestaurantAccount(me) {
  return !!me && ['food', 'restaurant'].includes(lower(me.venue_type));
}

export function isVenueAccount(me) {
  return !!me && (isRestaurantAccount(me) || lower(me.venue_type) === 'hotel' || me.managername === 'admin');
}

export function summarizeHotel(record, nas, me) {
  const rec = record && typeof record === 'object' ? record : {};
  const rooms = Array.isArray(rec.rooms) ? rec.rooms : [];
  const enabled = !!(rec.settings && rec.settings.enabled === true);
  return {
    nas,
    venue_mode: rec.venue_mode || (isRestaurantAccount(me) ? 'restaurant' : 'hotel'),
    enabled,
    allowed: isVenueAccount(me) || enabled,
    total: rooms.length,
    occ: rooms.filter((r) => Number(r && r.active_stays) > 0).length,
  };
}

let deps = null;
function loadDeps() {
  deps ||= Promise.all([import('../api.js?v=112'), import('../state.js?v=112')])
    .then(([a, s]) => ({ api: a.api, state: s.state }));
  return deps;
}

// Resolves with the summary, or nothing (non-venue account, failure, or an
// answer that no longer belongs to the signed-in user or chosen branch).
export async function loadHotelSummary({ signal } = {}) {
  try {
    const { api, state } = await loadDeps();
    const me = state.me;
    if (!isVenueAccount(me)) {
      state.hotelSummary = undefined;
      return undefined;
    }
    const token = state.token;
    const wanted = state.hotelNas;
    const { networks } = await api('/hotspot-studio/networks', { signal });
    // An id not above 0 is the administrator's default brand, not a network.
    const list = (Array.isArray(networks) ? networks : []).filter((n) => n && Number(n.id) > 0);
    if (!list.length) return undefined;
    const chosen = list.find((n) => String(n.id) === String(wanted)) || list[0];
    const record = await api(`/hotel/${encodeURIComponent(chosen.id)}`, { signal });
    if (state.token !== token || state.me !== me || state.hotelNas !== wanted) return undefined;
    const summary = summarizeHotel(record, chosen.id, me);
    state.hotelSummary = summary;
    return summary;
  } catch {
    return undefined;
  }
}
