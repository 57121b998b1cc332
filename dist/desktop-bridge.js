/* Zellamo desktop bridge.
 *
 * A classic script loaded by index.html before the application's modules. Inside the desktop
 * host (which installs window.__DESKTOP_HOST__ before any page script runs) it adapts the web
 * application to the desktop; in an ordinary browser it returns at once and touches nothing.
 *
 * Sections: activation and state · host calls · styles · toast · silent receipt printing ·
 * public object · boot.
 */
(function () {
  'use strict';

  // ─── Activation and state ──────────────────────────────────────────────────

  var host = window.__DESKTOP_HOST__;
  if (!host || !host.core || typeof host.core.invoke !== 'function') return;

  document.documentElement.classList.add('zld-frameless-root');

  var core = host.core;
  // Host events (tray and menu) arrive through this; absent in hosts without events.
  var listen = host.event && typeof host.event.listen === 'function' ? host.event.listen.bind(host.event) : null;

  // Module addresses are resolved against this script, wherever the page itself lives.
  var SCRIPT_URL = (document.currentScript && document.currentScript.src) || document.baseURI;

  var DEFAULT_PRINTER_CONFIG = Object.freeze({
    mode: 'disabled',
    printer_name: '',
    network_host: '',
    network_port: 9100,
    paper_mm: 80,
    auto_cut: true,
    open_drawer: false,
    minimize_to_tray: true,
  });

  var deskInfo = { version: '1.0.0', os: '', arch: '' };
  var printerCfg = Object.assign({}, DEFAULT_PRINTER_CONFIG);
  // Settles once the stored printer settings have been asked for at boot (answered or not),
  // so a print requested while the page is still starting uses them, not the defaults.
  var configSettled;
  var configLoaded = new Promise(function (resolve) { configSettled = resolve; });

  // ─── Host calls ────────────────────────────────────────────────────────────

  // A promise in every case, even when the host throws synchronously.
  function invoke(command, args) {
    try {
      return Promise.resolve(core.invoke(command, args || {}));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // ─── Styles ────────────────────────────────────────────────────────────────

  var STYLES = [
    '.zld-toast{position:fixed;z-index:2147483000;left:50%;bottom:28px;transform:translate(-50%,12px);',
    'max-width:min(520px,calc(100vw - 32px));padding:11px 18px;border-radius:12px;direction:rtl;',
    'font:500 14px/1.5 Tajawal,Tahoma,Arial,sans-serif;color:#fff;background:#0f766e;',
    'box-shadow:0 10px 30px rgba(0,0,0,.22);opacity:0;pointer-events:none;',
    'transition:opacity .18s ease,transform .18s ease}',
    '.zld-toast.zld-show{opacity:1;transform:translate(-50%,0)}',
    '.zld-toast[data-tone="warn"]{background:#b45309}',
    '.zld-toast[data-tone="err"]{background:#b91c1c}',
  ].join('');

  function injectStyles() {
    if (document.getElementById('zld-styles')) return;
    var style = document.createElement('style');
    style.id = 'zld-styles';
    style.textContent = STYLES;
    (document.head || document.documentElement).appendChild(style);
  }

  // ─── Toast ─────────────────────────────────────────────────────────────────

  var toastTimer = 0;

  function showToast(message, tone) {
    var el = document.getElementById('zl-desk-toast');
    if (!el) {
      el = document.createElement('div');
      el.id = 'zl-desk-toast';
      el.className = 'zld-toast';
      el.setAttribute('role', 'status');
      el.setAttribute('aria-live', 'polite');
      (document.body || document.documentElement).appendChild(el);
    }
    el.textContent = String(message);
    el.setAttribute('data-tone', tone || 'ok');
    el.classList.add('zld-show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.classList.remove('zld-show'); }, 3600);
  }

  // ─── Silent receipt printing ───────────────────────────────────────────────
  // The rasterizer and the ESC/POS encoder live in js/receipt-raster.js and js/escpos.js:
  // plain modules that Node tests import directly. They load on the first silent print.

  var PRINTED_TEXT = 'تمت الطباعة الحرارية ✓';
  var PREPARE_FAILED_TEXT = 'تعذر تجهيز الإيصال للطباعة';
  var rasterizer = null;

  function loadRasterizer() {
    if (!rasterizer) {
      rasterizer = import(new URL('js/receipt-raster.js?v=112', SCRIPT_URL).href);
      rasterizer.catch(function () { rasterizer = null; });
    }
    return rasterizer;
  }

  // Prints one receipt; answers the host's success text, rejects with its error text.
  // `overrideCfg` is the settings dialog's unsaved draft for a test print.
  function silentPrintHtml(html, overrideCfg) {
    var given = overrideCfg !== undefined && overrideCfg !== null;
    var ready = given ? Promise.resolve() : configLoaded;
    return ready.then(function () {
      var config = Object.assign({}, given ? overrideCfg : printerCfg);
      return loadRasterizer()
        .then(function (mod) { return mod.receiptPrintJob(html, config, window); })
        .catch(function (err) {
          // Our own failure (not the host's): an Arabic text like the host's, reason after a colon.
          throw PREPARE_FAILED_TEXT + ': ' + (err && err.message ? err.message : String(err));
        })
        .then(function (job) {
          return invoke('print_thermal_job', {
            req: { config: config, escpos_base64: job.escpos_base64, png_base64: job.png_base64 },
          });
        })
        .then(function (answer) {
          var text = typeof answer === 'string' && answer ? answer : PRINTED_TEXT;
          showToast(text, 'ok');
          return text;
        });
    });
  }

  // ─── Public object ─────────────────────────────────────────────────────────

  window.__ZELLAMO_DESKTOP__ = Object.freeze({
    silentPrintHtml: silentPrintHtml,
    getConfig: function () { return Object.assign({}, printerCfg); },
    getInfo: function () { return Object.assign({}, deskInfo); },
  });

  // ─── Boot ──────────────────────────────────────────────────────────────────

  function boot() {
    injectStyles();
    invoke('get_desktop_info').then(function (info) {
      if (info && typeof info === 'object') deskInfo = Object.assign({}, deskInfo, info);
    }, function () {});
    invoke('load_printer_config').then(function (cfg) {
      if (cfg && typeof cfg === 'object') printerCfg = Object.assign({}, DEFAULT_PRINTER_CONFIG, cfg);
    }, function () {}).then(configSettled);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', boot, { once: true });
  } else {
    boot();
  }
})();
