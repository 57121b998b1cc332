// Device beacon for hotspot login pages: on each login form submission it
// reports the device's model, platform and the card code to the service's
// public device log. It never delays or blocks the login; every failure is
// ignored. The service is the origin this script was loaded from.
(function deviceBeacon() {
  if (window.__zlDevBeacon) return;
  window.__zlDevBeacon = true;

  var script = document.currentScript;
  var origin = '';
  try {
    origin = new URL(script && script.src ? script.src : location.href).origin;
  } catch (e) {
    return;
  }
  var endpoint = origin + '/api/v1/public/device-log';
  var hints = { model: '', platform: '', platform_version: '' };

  try {
    var uad = navigator.userAgentData;
    if (uad) {
      hints.platform = String(uad.platform || '');
      if (typeof uad.getHighEntropyValues === 'function') {
        uad.getHighEntropyValues(['model', 'platform', 'platformVersion']).then(function (v) {
          hints.model = String(v.model || '');
          hints.platform = String(v.platform || hints.platform);
          hints.platform_version = String(v.platformVersion || '');
        }, function () {});
      }
    }
  } catch (e) { /* hints are optional */ }

  function field(form, selectors) {
    for (var i = 0; i < selectors.length; i++) {
      var el = (form && form.querySelector(selectors[i])) || document.querySelector(selectors[i]);
      if (el) return el;
    }
    return null;
  }

  function queryMac() {
    try {
      return new URLSearchParams(location.search).get('mac') || '';
    } catch (e) {
      return '';
    }
  }

  document.addEventListener('submit', function (event) {
    try {
      var form = event.target;
      var login = field(form, ['input[name="username"]', '#username', '#code', 'input[name="code"]', 'input[data-voucher-input]']);
      var username = login ? String(login.value || '').trim() : '';
      if (username.length < 2) return;
      var macEl = field(form, ['input[name="mac"]', 'input[name="callingstationid"]']);
      var payload = JSON.stringify({
        username: username,
        mac: macEl ? String(macEl.value || '') : queryMac(),
        model: hints.model,
        platform: hints.platform,
        platform_version: hints.platform_version,
        ua: navigator.userAgent || '',
      });
      var sent = false;
      if (navigator.sendBeacon) {
        sent = navigator.sendBeacon(endpoint, new Blob([payload], { type: 'text/plain;charset=UTF-8' }));
      }
      if (!sent && window.fetch) {
        fetch(endpoint, { method: 'POST', body: payload, keepalive: true, mode: 'no-cors', headers: { 'content-type': 'text/plain;charset=UTF-8' } }).catch(function () {});
      }
    } catch (e) { /* the login goes on regardless */ }
  }, true);
})();
