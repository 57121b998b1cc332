// The published desktop release: by default the version the host already runs,
// so an update check finds nothing newer.
export function defaultDesktopUpdate() {
  return {
    manifest: { version: '1.0.0', notes: '', date: '2026-01-01T00:00:00Z', platforms: {} },
    files: {},
  };
}

export function seed(store) {
  store.desktopUpdate = defaultDesktopUpdate();
}
