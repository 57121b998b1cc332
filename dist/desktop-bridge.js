/* Zellamo desktop bridge.
 *
 * A classic script loaded by index.html before the application's modules. Inside the desktop
 * host (which installs window.__DESKTOP_HOST__ before any page script runs) it adapts the web
 * application to the desktop; in an ordinary browser it returns at once and touches nothing.
 *
 * Sections: activation and state · host calls · markup helpers · styles · toast · silent
 * receipt printing · print hooks (native print, A4 sheet, receipt pop-ups, the ticket) ·
 * image addresses · window chrome · settings dialog · updates and notifications · PDF
 * hand-over · host events · public object · boot.
 *
 * Everything the bridge draws from outside values (printer names, host errors, update notes)
 * goes in as text, never as markup.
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

  // The local stand-in, as in js/config.js; the entry document normally names the service.
  var DEFAULT_ORIGIN = 'http://127.0.0.1:8787';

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
  // The host treats any other mode text as "disabled"; so does the bridge.
  var SILENT_MODES = ['system_raw', 'network_tcp', 'system_image'];

  var deskInfo = { version: '1.0.0', os: '', arch: '' };
  var printerCfg = Object.assign({}, DEFAULT_PRINTER_CONFIG);
  var isMaximized = false;
  // Settles once the stored printer settings have been asked for at boot (answered or not),
  // so a print requested while the page is still starting uses them, not the defaults.
  var configSettled;
  var configLoaded = new Promise(function (resolve) { configSettled = resolve; });

  function silentOn(cfg) {
    return SILENT_MODES.indexOf((cfg || printerCfg).mode) !== -1;
  }

  // ─── Host calls ────────────────────────────────────────────────────────────

  // A promise in every case, even when the host throws synchronously.
  function invoke(command, args) {
    try {
      return Promise.resolve(core.invoke(command, args || {}));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  // The host rejects with its error text; anything else is shown by its message.
  function errorText(err) {
    if (err && typeof err === 'object' && typeof err.message === 'string' && err.message) return err.message;
    return String(err);
  }

  function ignore() {}

  // ─── Markup helpers ────────────────────────────────────────────────────────

  // el('button', { className: 'x', type: 'button', attrs: { 'aria-label': '…' }, on: { click: f } },
  //    ['text', node]): strings become text nodes, never markup.
  function el(tag, props, children) {
    var node = document.createElement(tag);
    var p = props || {};
    Object.keys(p).forEach(function (key) {
      var value = p[key];
      if (key === 'attrs') {
        Object.keys(value).forEach(function (name) {
          if (value[name] !== null && value[name] !== undefined && value[name] !== false) {
            node.setAttribute(name, value[name] === true ? '' : String(value[name]));
          }
        });
      } else if (key === 'on') {
        Object.keys(value).forEach(function (type) { node.addEventListener(type, value[type]); });
      } else if (key === 'svg') {
        node.innerHTML = value; // built-in constant icons only
      } else {
        node[key] = value;
      }
    });
    (children || []).forEach(function (child) {
      if (child === null || child === undefined || child === false) return;
      node.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    });
    return node;
  }

  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  function svgIcon(paths) {
    return '<svg viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" stroke-width="1.8"'
      + ' stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">' + paths + '</svg>';
  }

  var ICONS = {
    min: svgIcon('<path d="M5 12h14"/>'),
    max: svgIcon('<rect x="5" y="5" width="14" height="14" rx="2"/>'),
    restore: svgIcon('<rect x="4" y="8" width="12" height="12" rx="2"/><path d="M8 8V6a2 2 0 0 1 2-2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-2"/>'),
    close: svgIcon('<path d="M6 6l12 12M18 6L6 18"/>'),
  };

  // ─── Styles ────────────────────────────────────────────────────────────────
  // Injected once as #zld-styles: desktop.css only loads on wide screens and for print, while
  // the frame, the controls and the dialog are needed at every window width.

  var FONT = "var(--n-font, 'Tajawal', system-ui, Tahoma, Arial, sans-serif)";
  var STYLES = [
    // Frameless window: the page draws its own 16 px rounded frame on a transparent window;
    // the body becomes the scroller so the corners stay put while the page scrolls.
    '@media screen{',
    'html.zld-frameless-root{background:transparent!important;overflow:hidden;height:100%}',
    'html.zld-frameless-root body{height:100vh;overflow-x:hidden;overflow-y:auto;border-radius:16px;',
    'clip-path:inset(0 round 16px);background:var(--zl-bg,#f4f6fb)}',
    'html.zld-frameless-root #appRoot{border-radius:16px;min-height:100%}',
    'html.zld-frameless-root body.zld-maximized,html.zld-frameless-root body.zld-maximized #appRoot{border-radius:0;clip-path:none}',
    'body.zld-frameless .n-paper{margin:0;border-radius:0}',
    '}',
    // The wide shell scrolls its paper, not the body, so its scroll reset on a page change
    // (paper.scrollTop) still works inside the frame.
    '@media screen and (min-width:1024px){',
    'html.zld-frameless-root .is-pos .n-frame{height:100vh}',
    'html.zld-frameless-root .is-pos .n-paper{box-sizing:border-box;height:100vh;overflow-x:hidden;overflow-y:auto}',
    '}',

    // Toast.
    '.zld-toast{position:fixed;z-index:2147483000;left:50%;bottom:28px;transform:translate(-50%,12px);',
    'max-width:min(520px,calc(100vw - 32px));padding:11px 18px;border-radius:12px;direction:rtl;',
    'font:500 14px/1.5 ' + FONT + ';color:#fff;background:#0f766e;white-space:pre-line;',
    'box-shadow:0 10px 30px rgba(0,0,0,.22);opacity:0;pointer-events:none;',
    'transition:opacity .18s ease,transform .18s ease}',
    '.zld-toast.zld-show{opacity:1;transform:translate(-50%,0)}',
    '.zld-toast[data-tone="warn"]{background:#b45309}',
    '.zld-toast[data-tone="err"]{background:#b91c1c}',

    // Window controls, separator, pill.
    '.zld-win-ctrls{display:flex;align-items:center;gap:2px;flex:none;direction:rtl}',
    '.zld-wbtn{display:grid;place-items:center;width:38px;height:32px;padding:0;border:0;border-radius:8px;',
    'background:transparent;color:var(--n-ink-2,#3d4454);cursor:pointer;transition:background .14s,color .14s}',
    '.zld-wbtn:hover{background:color-mix(in srgb,var(--zl-text,#171b26) 8%,transparent)}',
    '.zld-wbtn[data-zld-win="close"]:hover{background:#e1372d;color:#fff}',
    '.zld-wbtn:focus-visible,.zld-bar-btn:focus-visible{outline:none;box-shadow:var(--n-focus,0 0 0 3px rgba(255,95,15,.32))}',
    '.zld-win-sep{flex:none;width:1px;height:22px;margin:0 4px;background:var(--zl-line,#e3e6ee)}',
    '.zld-bar-btn{display:inline-flex;align-items:center;gap:8px;flex:none;padding:6px 12px;border:1px solid var(--zl-line,#e3e6ee);',
    'border-radius:999px;background:var(--zl-surface,#fff);color:var(--zl-muted,#5f6678);cursor:pointer;',
    'font:600 13px/1.2 ' + FONT + ';white-space:nowrap}',
    '.zld-bar-btn:hover{border-color:color-mix(in srgb,var(--zl-brand,#ff5f0f) 40%,var(--zl-line,#e3e6ee))}',
    '.zld-dot{width:8px;height:8px;border-radius:50%;background:#9aa1b2;flex:none}',
    '.zld-bar-btn.zld-on{color:#0a7a3c;border-color:#11a15255;background:color-mix(in srgb,#11a152 8%,var(--zl-surface,#fff))}',
    '.zld-bar-btn.zld-on .zld-dot{background:#11a152;box-shadow:0 0 0 3px #11a15233}',
    '.n-mtop .zld-bar-btn .zld-pill-t{display:none}',
    '.n-mtop .zld-bar-btn{padding:9px}',
    '.zld-nosel{-webkit-user-select:none;user-select:none}',
    '.n-panel-full>.n-ph-d{display:flex;align-items:center;gap:8px}',

    // Floating chrome for screens without a top bar: only the strip and the buttons take clicks.
    '.zld-float-chrome{position:fixed;z-index:2147482000;top:0;left:0;right:0;height:52px;display:flex;',
    'align-items:center;gap:6px;padding:0 10px;pointer-events:none;direction:ltr}',
    '.zld-float-chrome[hidden]{display:none}',
    '.zld-float-drag{flex:1;align-self:stretch;pointer-events:auto}',
    '.zld-float-chrome .zld-win-ctrls{pointer-events:auto;order:-1}',

    // Settings dialog.
    '.zld-scrim{position:fixed;inset:0;z-index:2147482500;display:grid;place-items:center;padding:24px;',
    'background:var(--n-scrim,rgba(12,16,26,.48));direction:rtl}',
    '.zld-modal{width:min(560px,100%);max-height:calc(100vh - 48px);overflow:auto;border-radius:22px;',
    'background:var(--zl-surface,#fff);color:var(--zl-text,#171b26);font:500 14px/1.55 ' + FONT + ';',
    'box-shadow:var(--n-sh3,0 28px 70px -18px rgba(17,24,39,.38));text-align:right}',
    '.zld-modal:focus{outline:none}',
    '.zld-mh{display:flex;align-items:flex-start;gap:12px;padding:20px 22px 12px}',
    '.zld-mh h2{margin:0;font:800 18px/1.35 ' + FONT + '}',
    '.zld-mh p{margin:2px 0 0;color:var(--zl-muted,#5f6678);font-size:12.5px;direction:ltr;text-align:right}',
    '.zld-mh>div{flex:1;min-width:0}',
    '.zld-x{flex:none;width:34px;height:34px;border:0;border-radius:10px;background:transparent;color:var(--zl-muted,#5f6678);',
    'font-size:22px;line-height:1;cursor:pointer}',
    '.zld-x:hover{background:color-mix(in srgb,var(--zl-text,#171b26) 8%,transparent)}',
    '.zld-mb{display:flex;flex-direction:column;gap:16px;padding:4px 22px 18px}',
    '.zld-sec{display:flex;flex-direction:column;gap:8px}',
    '.zld-sec-t{margin:0;font-weight:700;font-size:13.5px}',
    '.zld-modes{display:grid;grid-template-columns:1fr 1fr;gap:8px}',
    '.zld-mode{display:flex;flex-direction:column;gap:2px;padding:10px 12px;border:1.5px solid var(--zl-line,#e3e6ee);',
    'border-radius:14px;background:transparent;color:inherit;text-align:right;cursor:pointer;font:inherit}',
    '.zld-mode b{font-size:14px}',
    '.zld-mode small{color:var(--zl-muted,#5f6678);font-size:12px}',
    '.zld-mode.zld-sel{border-color:var(--zl-brand,#ff5f0f);background:color-mix(in srgb,var(--zl-brand,#ff5f0f) 8%,transparent)}',
    '.zld-row{display:flex;gap:8px;align-items:center}',
    '.zld-row>.zld-in{flex:1;min-width:0}',
    '.zld-in{box-sizing:border-box;width:100%;padding:9px 12px;border:1px solid var(--zl-line,#e3e6ee);border-radius:12px;',
    'background:var(--zl-bg,#f4f6fb);color:inherit;font:inherit}',
    '.zld-in:focus{outline:none;border-color:var(--zl-brand,#ff5f0f);box-shadow:var(--n-focus,0 0 0 3px rgba(255,95,15,.32))}',
    '.zld-port{max-width:120px}',
    '.zld-btn{display:inline-flex;align-items:center;justify-content:center;gap:6px;padding:9px 16px;',
    'border:1px solid var(--zl-line,#e3e6ee);border-radius:12px;background:var(--zl-surface,#fff);color:inherit;',
    'font:700 13.5px/1.2 ' + FONT + ';cursor:pointer;white-space:nowrap}',
    '.zld-btn:hover{border-color:color-mix(in srgb,var(--zl-brand,#ff5f0f) 40%,var(--zl-line,#e3e6ee))}',
    '.zld-btn:disabled{opacity:.55;cursor:progress}',
    '.zld-btn.zld-primary{border-color:transparent;background:var(--zl-brand,#ff5f0f);color:#fff}',
    '.zld-seg{display:flex;gap:8px}',
    '.zld-seg .zld-btn{flex:1}',
    '.zld-seg .zld-btn.zld-sel{border-color:var(--zl-brand,#ff5f0f);color:var(--n-ac-ink,#c24400);',
    'background:color-mix(in srgb,var(--zl-brand,#ff5f0f) 8%,transparent)}',
    '.zld-chk{display:flex;align-items:center;gap:10px;cursor:pointer}',
    '.zld-chk input{width:18px;height:18px;accent-color:var(--zl-brand,#ff5f0f)}',
    '.zld-tools{display:flex;flex-wrap:wrap;gap:8px}',
    '.zld-mf{display:flex;gap:8px;justify-content:flex-start;padding:14px 22px 18px;border-top:1px solid var(--zl-line,#e3e6ee)}',

    // Update banner.
    '.zld-upd{position:fixed;z-index:2147482800;bottom:20px;inset-inline-end:20px;width:min(440px,calc(100vw - 40px));',
    'box-sizing:border-box;padding:16px 18px;border-radius:16px;direction:rtl;text-align:right;',
    'background:var(--zl-surface,#fff);color:var(--zl-text,#171b26);border:1px solid var(--zl-line,#e3e6ee);',
    'box-shadow:var(--n-sh3,0 28px 70px -18px rgba(17,24,39,.38));font:500 14px/1.55 ' + FONT + '}',
    '.zld-upd h3{margin:0 0 4px;font:800 15px/1.4 ' + FONT + '}',
    '.zld-upd p{margin:0 0 12px;color:var(--zl-muted,#5f6678);white-space:pre-line;max-height:160px;overflow:auto}',
    '.zld-upd .zld-row{gap:8px}',

    // The bridge's A4 sheet prints with its page margin alone (see printA4).
    '@media print{body.n-printing-a4 #nPrintA4.zld-a4{padding:0!important}}',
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
    var node = document.getElementById('zl-desk-toast');
    if (!node) {
      node = el('div', { id: 'zl-desk-toast', className: 'zld-toast', attrs: { role: 'status', 'aria-live': 'polite' } });
      (document.body || document.documentElement).appendChild(node);
    }
    node.textContent = String(message);
    node.setAttribute('data-tone', tone || 'ok');
    node.classList.add('zld-show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { node.classList.remove('zld-show'); }, 3600);
  }

  function toastError(err) {
    showToast(errorText(err), 'err');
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

  // ─── Print hooks ───────────────────────────────────────────────────────────
  // The application prints as in a browser: window.print() for the 58 mm ticket and for the
  // kit's A4 sheet, an empty pop-up written with document.write for receipts and statements.
  // The bridge keeps the browser's own functions and answers both in its own way.

  var nativeOpen = window.open;
  var nativePrint = window.print;

  // The system print dialog over the page as it is; the browser's own print if the host fails.
  function nativeWindowPrint() {
    return invoke('window_print').catch(function () {
      try { nativePrint.call(window); } catch (e) { /* no print at all here */ }
    });
  }

  // A4 sheet ─ the kit's print styles show only #nPrintA4 while the body has n-printing-a4.
  // The sheet is a document of its own inside a shadow root: its styles (a pop-up's `body {}`
  // rule among them) reach nothing of the application, which looks the same on screen while
  // the sheet waits for the printer. Its `html`/`:root` and `body` rules are pointed at the
  // sheet's own stand-ins, and its page margin is the only one: the kit's 10 mm padding is for
  // the sheets pages build themselves and is not added on top (see STYLES).

  var A4_PRINT_DELAY_MS = 120;
  var A4_CLEANUP_MS = 30000;
  var A4_MARGIN = '10mm';
  var a4Cleanup = null;

  // What a sheet may not carry into the live page: nothing runs, nothing loads a page.
  var A4_DROPPED = 'script,iframe,frame,frameset,object,embed,applet,base,meta,link,noscript,template,portal';
  var URL_ATTRS = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'srcdoc', 'background', 'poster'];

  function scrubForPrint(root) {
    Array.prototype.forEach.call(root.querySelectorAll(A4_DROPPED), function (n) { n.remove(); });
    var all = root.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var node = all[i];
      for (var a = node.attributes.length - 1; a >= 0; a--) {
        var name = node.attributes[a].name.toLowerCase();
        var value = String(node.attributes[a].value).replace(/[\u0000-\u0020\u007f]+/g, '').toLowerCase();
        if (name.indexOf('on') === 0 || name === 'srcdoc'
          || (URL_ATTRS.indexOf(name) !== -1 && /^(javascript|vbscript|data:text\/html)/.test(value))) {
          node.removeAttribute(node.attributes[a].name);
        }
      }
    }
    return root;
  }

  // The sheet's own root and body inside the shadow root.
  var A4_HTML = 'zld-a4-html';
  var A4_BODY = 'zld-a4-body';
  // `html`, `:root` and `body` as selectors (not inside a name such as `.body-x` or `#html`).
  var ROOT_SELECTOR = /(^|[\s>+~,(])(?::root|html)(?![\w-])/gi;
  var BODY_SELECTOR = /(^|[\s>+~,(])body(?![\w-])/gi;

  function pointAtSheet(selector) {
    return selector.replace(ROOT_SELECTOR, '$1.' + A4_HTML).replace(BODY_SELECTOR, '$1.' + A4_BODY);
  }

  // Walks the sheet's rules: style rules are re-aimed, @page rules are lifted out (a shadow root
  // has no pages) and answered as text.
  function adoptRules(list, pageRules) {
    for (var i = list.length - 1; i >= 0; i--) {
      var rule = list[i];
      if (typeof CSSPageRule !== 'undefined' && rule instanceof CSSPageRule) {
        pageRules.push(rule.cssText);
        if (rule.parentRule && rule.parentRule.deleteRule) rule.parentRule.deleteRule(i);
        else if (rule.parentStyleSheet) rule.parentStyleSheet.deleteRule(i);
      } else if (rule.selectorText !== undefined) {
        var aimed = pointAtSheet(rule.selectorText);
        if (aimed !== rule.selectorText) rule.selectorText = aimed;
        if (rule.cssRules && rule.cssRules.length) adoptRules(rule.cssRules, pageRules);
      } else if (rule.cssRules) {
        adoptRules(rule.cssRules, pageRules);
      }
    }
  }

  function buildA4Sheet(html) {
    var parsed = new DOMParser().parseFromString(String(html), 'text/html');
    var sheet = el('div', { id: 'nPrintA4', className: 'n-print-a4 zld-a4' });
    var shadow = sheet.attachShadow({ mode: 'open' });
    var body = el('div', { className: A4_BODY });
    var root = el('div', { className: A4_HTML }, [body]);
    var styles = [];
    Array.prototype.forEach.call(parsed.querySelectorAll('style'), function (style) {
      styles.push(style.textContent);
      style.remove();
    });
    if (parsed.body) {
      var dir = parsed.documentElement.getAttribute('dir') || parsed.body.getAttribute('dir');
      if (dir) root.setAttribute('dir', dir);
      Array.prototype.forEach.call(parsed.body.childNodes, function (child) {
        body.appendChild(document.importNode(child, true));
      });
    } else {
      body.innerHTML = String(html);
    }
    scrubForPrint(body);
    Array.prototype.forEach.call(body.querySelectorAll('img[src^="/api/"]'), fixImage);
    // Style sheets of the shadow root's own, built before the sheet is in the document.
    var pageRules = [];
    shadow.adoptedStyleSheets = styles.map(function (text) {
      var css = new CSSStyleSheet();
      css.replaceSync(text);
      adoptRules(css.cssRules, pageRules);
      return css;
    });
    shadow.appendChild(root);
    return { sheet: sheet, pageRules: pageRules };
  }

  function printA4(html) {
    if (a4Cleanup) a4Cleanup();
    var old = document.getElementById('nPrintA4');
    if (old) old.remove();

    var built = buildA4Sheet(html);
    var sheet = built.sheet;
    // The printed page's margin: the sheet's own @page rules, else the kit's 10 mm. Page rules
    // shape printed pages only; the screen never sees them.
    var pages = el('style', { id: 'zld-a4-page', attrs: { media: 'print' } });
    pages.textContent = '@page{margin:' + A4_MARGIN + '}' + built.pageRules.join('');
    var oldPages = document.getElementById('zld-a4-page');
    if (oldPages) oldPages.remove();
    (document.head || document.documentElement).appendChild(pages);
    document.body.appendChild(sheet);
    document.body.classList.add('n-printing-a4');

    var timer = 0;
    var printTimer = 0;
    function cleanup() {
      clearTimeout(timer);
      clearTimeout(printTimer);
      window.removeEventListener('afterprint', cleanup);
      if (a4Cleanup === cleanup) a4Cleanup = null;
      sheet.remove();
      pages.remove();
      if (!document.getElementById('nPrintA4')) document.body.classList.remove('n-printing-a4');
    }
    a4Cleanup = cleanup;
    printTimer = setTimeout(function () {
      timer = setTimeout(cleanup, A4_CLEANUP_MS);
      window.addEventListener('afterprint', cleanup);
      nativeWindowPrint();
    }, A4_PRINT_DELAY_MS);
  }

  // Receipt pop-ups ─ a stand-in window whose document collects what is written to it.

  // "width=360" opens the receipt pop-ups; "width=3600" is not one of them.
  var RECEIPT_FEATURES = /(^|[\s,;])width\s*=\s*360(?![0-9])/i;

  function printWindow(silent) {
    var buffer = '';
    var printed = false;

    function flush() {
      if (printed || !buffer.trim()) return;
      printed = true;
      var html = buffer;
      if (silent) silentPrintHtml(html).catch(toastError);
      else printA4(html);
    }
    function joined(args) {
      return Array.prototype.map.call(args, function (chunk) { return String(chunk); }).join('');
    }

    var doc = {
      open: function () { buffer = ''; printed = false; return doc; },
      write: function () { buffer += joined(arguments); },
      writeln: function () { buffer += joined(arguments) + '\n'; },
      close: function () { if (silent) flush(); },
    };
    return {
      document: doc,
      opener: null,
      closed: false,
      print: function () { flush(); },
      focus: ignore,
      blur: ignore,
      close: ignore,
    };
  }

  window.open = function (url, target, features) {
    var address = url === undefined || url === null ? '' : String(url);
    if (address !== '' && address !== 'about:blank') return nativeOpen.apply(window, arguments);
    var silent = silentOn() && RECEIPT_FEATURES.test(String(features === undefined || features === null ? '' : features));
    return printWindow(silent);
  };

  // The 58 mm ticket ─ #printTicket, filled by the till before it calls window.print().
  window.print = function () {
    if (document.getElementById('nPrintA4')) {
      nativeWindowPrint();
      return;
    }
    var ticket = document.getElementById('printTicket');
    if (silentOn() && ticket && ticket.innerHTML.trim()) {
      silentPrintHtml(ticket.innerHTML).catch(toastError);
      return;
    }
    nativeWindowPrint();
  };

  // ─── Image addresses ───────────────────────────────────────────────────────
  // The page lives under the host's own scheme, where "/api/…" names nothing: service images
  // are pointed at the service. Images already there when the watcher starts are left alone.

  function serviceOrigin() {
    var given = window.__ZELLAMO_ORIGIN__;
    if (typeof given === 'string' && /^https?:\/\/[^/]+$/i.test(given.replace(/\/+$/, ''))) return given.replace(/\/+$/, '');
    return DEFAULT_ORIGIN;
  }

  function fixImage(img) {
    var src = img.getAttribute('src');
    if (src && src.indexOf('/api/') === 0) img.setAttribute('src', serviceOrigin() + src);
  }

  function startImageWatcher() {
    new MutationObserver(function (records) {
      records.forEach(function (record) {
        if (record.type === 'attributes') {
          if (record.target.nodeName === 'IMG') fixImage(record.target);
          return;
        }
        Array.prototype.forEach.call(record.addedNodes, function (node) {
          if (node.nodeType !== 1) return;
          if (node.nodeName === 'IMG') fixImage(node);
          else Array.prototype.forEach.call(node.querySelectorAll('img[src^="/api/"]'), fixImage);
        });
      });
    }).observe(document.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['src'] });
  }

  // ─── Window chrome ─────────────────────────────────────────────────────────

  var LABEL_CONTROLS = 'التحكم بالنافذة';
  var LABEL_MIN = 'تصغير';
  var LABEL_MAX = 'ملء الشاشة';
  var LABEL_RESTORE = 'استعادة الحجم';
  var LABEL_CLOSE = 'إغلاق';
  var PILL_ON = 'الطابعة الصامتة مفعّلة';
  var PILL_OFF = 'الطابعة الحرارية';

  // The shell's top bar is .n-topbar on wide windows and .n-mtop below 1024 px; .n-bar is the
  // generic name (but not a column of a bar chart). The first one shown wins.
  var TOP_BAR = '.n-topbar, .n-mtop, .n-bar:not(.n-bars .n-bar)';
  var SHEET_HEADER = '.n-panel-full > .n-ph-d';
  var NOT_DRAG = 'button, a, input, select, textarea, label, [role="button"], .zld-win-ctrls, .n-find, .n-nav, .zld-modal, .n-dlg';
  var DRAG_ZONE = TOP_BAR + ', ' + SHEET_HEADER + ', .zld-float-drag, .n-brand';
  var SIDE_DRAG_PX = 84;

  function applyMaximized() {
    if (document.body) document.body.classList.toggle('zld-maximized', isMaximized);
    var label = isMaximized ? LABEL_RESTORE : LABEL_MAX;
    Array.prototype.forEach.call(document.querySelectorAll('.zld-wbtn[data-zld-win="max"]'), function (button) {
      if (button.getAttribute('data-zld-state') === String(isMaximized)) return;
      button.setAttribute('data-zld-state', String(isMaximized));
      button.innerHTML = isMaximized ? ICONS.restore : ICONS.max;
      button.title = label;
      button.setAttribute('aria-label', label);
    });
  }

  function toggleMaximize() {
    return invoke('window_toggle_maximize').then(function (value) {
      isMaximized = value === true;
      applyMaximized();
    }, ignore);
  }

  function refreshMaximized() {
    return invoke('window_is_maximized').then(function (value) {
      isMaximized = value === true;
      applyMaximized();
    }, ignore);
  }

  function winButton(kind, label, icon, action) {
    return el('button', {
      type: 'button',
      className: 'zld-wbtn',
      title: label,
      svg: icon,
      attrs: { 'data-zld-win': kind, 'aria-label': label },
      on: {
        click: function (event) {
          event.preventDefault();
          event.stopPropagation();
          action();
        },
      },
    });
  }

  function windowControls(id) {
    var group = el('div', { className: 'zld-win-ctrls', attrs: { id: id || null, role: 'group', 'aria-label': LABEL_CONTROLS } }, [
      winButton('min', LABEL_MIN, ICONS.min, function () { invoke('window_minimize').catch(ignore); }),
      winButton('max', isMaximized ? LABEL_RESTORE : LABEL_MAX, isMaximized ? ICONS.restore : ICONS.max, toggleMaximize),
      winButton('close', LABEL_CLOSE, ICONS.close, function () { invoke('window_close').catch(ignore); }),
    ]);
    group.querySelector('[data-zld-win="max"]').setAttribute('data-zld-state', String(isMaximized));
    return group;
  }

  function separator(id) {
    return el('span', { className: 'zld-win-sep', attrs: { id: id || null, 'aria-hidden': 'true' } });
  }

  // Drag zones: a primary press on the page's own title areas moves the window; a double
  // press there maximises or restores it. Controls inside those areas keep their clicks.
  function onPress(event) {
    if (event.button !== 0) return;
    var target = event.target;
    if (!target || target.nodeType !== 1 || typeof target.closest !== 'function') return;
    if (target.closest(NOT_DRAG)) return;
    var inZone = !!target.closest(DRAG_ZONE) || (!!target.closest('.n-side') && event.clientY <= SIDE_DRAG_PX);
    if (!inZone) return;
    if (event.detail === 2) {
      event.preventDefault();
      toggleMaximize();
      return;
    }
    invoke('window_start_dragging').catch(ignore);
  }

  function installDragHandling() {
    document.addEventListener('mousedown', onPress, true);
  }

  function visibleTopBar() {
    var bars = document.querySelectorAll(TOP_BAR);
    for (var i = 0; i < bars.length; i++) {
      if (!bars[i].closest('#zld-float-chrome') && bars[i].getClientRects().length) return bars[i];
    }
    return null;
  }

  function refreshPill() {
    var pill = document.getElementById('zld-bar-pill');
    if (!pill) return;
    var on = silentOn();
    pill.classList.toggle('zld-on', on);
    var text = pill.querySelector('.zld-pill-t');
    if (text) setText(text, on ? PILL_ON : PILL_OFF);
    var title = on ? PILL_ON : PILL_OFF;
    if (pill.title !== title) pill.title = title;
  }

  function barPill() {
    return el('button', {
      type: 'button',
      id: 'zld-bar-pill',
      className: 'zld-bar-btn',
      on: { click: function (event) { event.preventDefault(); openDesktopSettingsModal(); } },
    }, [
      el('span', { className: 'zld-dot', attrs: { 'aria-hidden': 'true' } }),
      el('span', { className: 'zld-pill-t' }),
    ]);
  }

  // Puts the pill and the controls into the top bar, or shows the floating strip on screens
  // without one, and gives full-screen sheet headers their own controls. Leaves the page as it
  // is when everything is already in place, so its own mutations settle after one pass.
  function mountBarPill() {
    if (!document.body) return;
    var bar = visibleTopBar();
    var float = document.getElementById('zld-float-chrome');
    if (bar) {
      if (float && !float.hidden) float.hidden = true;
      var pill = document.getElementById('zld-bar-pill') || barPill();
      if (!bar.contains(pill)) {
        var help = bar.querySelector('.n-help-b') || bar.querySelector('[data-n-shell="help"]');
        if (help) help.parentNode.insertBefore(pill, help);
        else bar.appendChild(pill);
      }
      var controls = document.getElementById('zld-win-ctrls');
      if (!controls || !bar.contains(controls)) {
        bar.appendChild(document.getElementById('zld-win-sep') || separator('zld-win-sep'));
        bar.appendChild(controls || windowControls('zld-win-ctrls'));
      }
    } else if (!float) {
      document.body.appendChild(el('div', { id: 'zld-float-chrome', className: 'zld-float-chrome' }, [
        el('div', { className: 'zld-float-drag' }),
        windowControls('zld-win-ctrls-float'),
      ]));
    } else if (float.hidden) {
      float.hidden = false;
    }
    Array.prototype.forEach.call(document.querySelectorAll(SHEET_HEADER), function (header) {
      if (header.querySelector('.zld-win-ctrls')) return;
      header.classList.add('zld-nosel');
      header.appendChild(separator());
      header.appendChild(windowControls());
    });
    refreshPill();
    applyMaximized();
  }

  var mountFrame = 0;
  function scheduleMount() {
    if (mountFrame) return;
    mountFrame = requestAnimationFrame(function () {
      mountFrame = 0;
      mountBarPill();
    });
  }

  var resizeTimer = 0;
  function startChromeWatcher() {
    new MutationObserver(scheduleMount).observe(document.body, { childList: true, subtree: true });
    window.addEventListener('resize', function () {
      scheduleMount(); // the shell swaps its wide and narrow bars by width alone
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(refreshMaximized, 160);
    });
  }

  // ─── Settings dialog ───────────────────────────────────────────────────────

  var MODES = [
    { mode: 'disabled', title: 'معطّل', sub: 'نافذة طباعة المتصفح العادية' },
    { mode: 'system_raw', title: 'USB حرارية (ESC/POS)', sub: 'صامت فوري لـ Xprinter / Epson' },
    { mode: 'network_tcp', title: 'شبكة LAN (:9100)', sub: 'طباعة مباشرة عبر IP الطابعة' },
    { mode: 'system_image', title: 'طابعة نظام عادية', sub: 'طباعة صامتة عبر تعريف الجهاز' },
  ];
  var SAVED_TEXT = 'تم حفظ إعدادات الطابعة والتطبيق ✓';
  var BAD_PORT_TEXT = 'البورت لازم يكون رقم صحيح من 1 لـ 65535';
  var modalSeq = 0;

  // Arabic-Indic and Persian digits typed by the user count as digits.
  function latinDigits(text) {
    return String(text).replace(/[\u0660-\u0669\u06f0-\u06f9]/g, function (d) {
      var code = d.charCodeAt(0);
      return String(code - (code >= 0x06f0 ? 0x06f0 : 0x0660));
    });
  }

  // The port field: empty, 0 or not a number all mean the printer's usual 9100.
  function portValue(text) {
    var clean = latinDigits(text).trim();
    var n = clean === '' ? NaN : Number(clean);
    return !isFinite(n) || n === 0 ? 9100 : n;
  }

  function validPort(n) {
    return typeof n === 'number' && Math.floor(n) === n && n >= 1 && n <= 65535;
  }

  function closeDesktopSettingsModal() {
    var scrim = document.getElementById('zl-desk-scrim');
    if (scrim) scrim.remove();
  }

  function testReceiptHtml() {
    var now = new Date().toLocaleString('ar-EG-u-nu-latn');
    var esc = function (s) {
      return String(s).replace(/[&<>"']/g, function (c) { return '&#' + c.charCodeAt(0) + ';'; });
    };
    return '<div class="n-r-c"><h2>Zellamo Desktop</h2><div class="n-r-st">اختبار الطباعة الحرارية ✓</div>'
      + '<div>' + esc(now) + '</div></div>'
      + '<div class="n-r-rule"></div>'
      + '<div class="n-r-row"><span>الطباعة الصامتة</span><span>شغالة 100%</span></div>'
      + '<div class="n-r-row"><span>دعم اللغة العربية</span><span>ممتاز ✓</span></div>'
      + '<div class="n-r-rule"></div>'
      + '<div class="n-r-tot"><span>الإجمالي التجريبي</span><span>50.00 ج.م</span></div>'
      + '<div class="n-r-rule"></div>'
      + '<div class="n-r-c"><div>شكراً لاستخدامك Zellamo</div></div>';
  }

  function openDesktopSettingsModal() {
    var seq = ++modalSeq;
    closeDesktopSettingsModal();
    return invoke('list_system_printers').then(function (list) {
      return Array.isArray(list) ? list.map(String) : [];
    }, function () { return []; }).then(function (printers) {
      if (seq !== modalSeq) return; // a later request draws its own dialog
      closeDesktopSettingsModal();
      showSettings(printers);
    });
  }

  function showSettings(initialPrinters) {
    var draft = Object.assign({}, printerCfg);
    var printers = initialPrinters;
    var busy = false;

    var modal = el('div', { className: 'zld-modal', tabIndex: -1, attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'zld-modal-title' } });
    var scrim = el('div', { id: 'zl-desk-scrim', className: 'zld-scrim' }, [modal]);
    scrim.addEventListener('click', function (event) { if (event.target === scrim) close(); });
    scrim.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') { event.stopPropagation(); close(); }
    });

    function close() {
      if (scrim.parentNode) scrim.remove();
    }

    function section(title, children) {
      return el('div', { className: 'zld-sec' }, [title ? el('p', { className: 'zld-sec-t' }, [title]) : null].concat(children));
    }

    function checkbox(label, key) {
      return el('label', { className: 'zld-chk' }, [
        el('input', { type: 'checkbox', checked: draft[key] === true, attrs: { 'data-zld-key': key }, on: { change: function (e) { draft[key] = e.target.checked; } } }),
        el('span', {}, [label]),
      ]);
    }

    function button(label, onClick, extra) {
      return el('button', Object.assign({ type: 'button', className: 'zld-btn', on: { click: onClick } }, extra || {}), [label]);
    }

    function draw() {
      var focusedKey = document.activeElement && modal.contains(document.activeElement)
        ? document.activeElement.getAttribute('data-zld-key') : null;
      var mode = draft.mode;
      var needsPrinter = mode === 'system_raw' || mode === 'system_image';
      var isNetwork = mode === 'network_tcp';
      var enabled = SILENT_MODES.indexOf(mode) !== -1;

      var header = el('div', { className: 'zld-mh' }, [
        el('div', {}, [
          el('h2', { id: 'zld-modal-title' }, ['إعدادات تطبيق سطح المكتب والطابعة الحرارية']),
          el('p', {}, ['Zellamo Desktop v' + deskInfo.version + ' · ' + deskInfo.os + ' (' + deskInfo.arch + ')']),
        ]),
        el('button', { type: 'button', className: 'zld-x', attrs: { 'aria-label': 'إغلاق', 'data-zld-key': 'x' }, on: { click: close } }, ['×']),
      ]);

      var body = el('div', { className: 'zld-mb' });
      body.appendChild(section('نظام الطباعة الحرارية الصامتة (بدون نافذة تأكيد)', [
        el('div', { className: 'zld-modes', attrs: { role: 'group' } }, MODES.map(function (m) {
          var on = m.mode === mode;
          return el('button', {
            type: 'button',
            className: 'zld-mode' + (on ? ' zld-sel' : ''),
            attrs: { 'data-zld-mode': m.mode, 'aria-pressed': on ? 'true' : 'false', 'data-zld-key': 'mode-' + m.mode },
            on: { click: function () { draft.mode = m.mode; draw(); } },
          }, [el('b', {}, [m.title]), el('small', {}, [m.sub])]);
        })),
      ]));

      if (needsPrinter) {
        var select = el('select', {
          className: 'zld-in',
          attrs: { 'data-zld-key': 'printer', 'aria-label': 'اختر الطابعة المثبتة على الجهاز' },
          on: { change: function (e) { draft.printer_name = e.target.value; } },
        }, [el('option', { value: '' }, ['— اختر طابعة —'])].concat(printers.map(function (name) {
          return el('option', { value: name, selected: name === draft.printer_name }, [name]);
        })));
        body.appendChild(section('اختر الطابعة المثبتة على الجهاز', [
          el('div', { className: 'zld-row' }, [select, button('تحديث', refreshPrinters, { attrs: { 'data-zld-key': 'refresh' } })]),
        ]));
      }

      if (isNetwork) {
        body.appendChild(section('عنوان IP الطابعة الشبكية', [
          el('input', {
            className: 'zld-in', type: 'text', value: draft.network_host || '', placeholder: '192.168.1.100', dir: 'ltr',
            attrs: { 'data-zld-key': 'host', autocomplete: 'off', spellcheck: 'false', 'aria-label': 'عنوان IP الطابعة الشبكية' },
            on: { input: function (e) { draft.network_host = e.target.value.trim(); } },
          }),
        ]));
        body.appendChild(section('البورت (Port)', [
          el('div', { className: 'zld-row' }, [
            el('input', {
              className: 'zld-in zld-port', type: 'text', inputMode: 'numeric', dir: 'ltr',
              value: String(draft.network_port === 0 ? 9100 : draft.network_port),
              attrs: { 'data-zld-key': 'port', autocomplete: 'off', 'aria-label': 'البورت (Port)' },
              on: { input: function (e) { draft.network_port = portValue(e.target.value); } },
            }),
            button('فحص', testPrinter, { attrs: { 'data-zld-key': 'test-net' } }),
          ]),
        ]));
      }

      if (enabled) {
        body.appendChild(section('مقاس الورق الحراري', [
          el('div', { className: 'zld-seg', attrs: { role: 'group' } }, [[80, '80mm (قياسي)'], [58, '58mm (صغير)']].map(function (p) {
            var on = Number(draft.paper_mm) === p[0] || (p[0] === 80 && Number(draft.paper_mm) !== 58);
            return button(p[1], function () { draft.paper_mm = p[0]; draw(); }, {
              className: 'zld-btn' + (on ? ' zld-sel' : ''),
              attrs: { 'data-zld-paper': String(p[0]), 'aria-pressed': on ? 'true' : 'false', 'data-zld-key': 'paper-' + p[0] },
            });
          })),
          checkbox('قص الورق تلقائياً (Auto-Cut)', 'auto_cut'),
          checkbox('فتح درج الكاشير بعد الطباعة', 'open_drawer'),
        ]));
      }

      body.appendChild(section(null, [checkbox('إبقاء التطبيق شغال في شريط المهام (System Tray) عند الإغلاق', 'minimize_to_tray')]));
      body.appendChild(el('div', { className: 'zld-tools' }, [
        enabled ? button('طباعة إيصال تجريبي', testReceipt, { attrs: { 'data-zld-key': 'test-receipt' } }) : null,
        button('التحقق من التحديثات', function () { checkForUpdates(true); }, { attrs: { 'data-zld-key': 'check-update' } }),
      ]));

      var footer = el('div', { className: 'zld-mf' }, [
        button('حفظ الإعدادات', save, { className: 'zld-btn zld-primary', disabled: busy, attrs: { 'data-zld-key': 'save' } }),
        button('إلغاء', close, { attrs: { 'data-zld-key': 'cancel' } }),
      ]);

      modal.replaceChildren(header, body, footer);
      var again = focusedKey && modal.querySelector('[data-zld-key="' + focusedKey + '"]');
      if (again) again.focus();
    }

    function refreshPrinters() {
      invoke('list_system_printers').then(function (list) {
        printers = Array.isArray(list) ? list.map(String) : [];
        if (scrim.parentNode) draw();
        showToast('تم العثور على ' + printers.length + ' طابعة', 'ok');
      }, toastError);
    }

    function testPrinter() {
      invoke('test_network_printer', { host: draft.network_host, port: validPort(draft.network_port) ? draft.network_port : 9100 })
        .then(function (answer) { showToast(String(answer), 'ok'); }, toastError);
    }

    function testReceipt() {
      silentPrintHtml(testReceiptHtml(), Object.assign({}, draft)).catch(toastError);
    }

    function save() {
      if (busy) return;
      if (draft.mode === 'network_tcp' && !validPort(draft.network_port)) {
        showToast(BAD_PORT_TEXT, 'err');
        return;
      }
      busy = true;
      draw();
      invoke('save_printer_config', { config: Object.assign({}, draft) }).then(function (saved) {
        busy = false;
        printerCfg = Object.assign({}, DEFAULT_PRINTER_CONFIG, saved && typeof saved === 'object' ? saved : draft);
        showToast(SAVED_TEXT, 'ok');
        refreshPill();
        close();
      }, function (err) {
        busy = false;
        if (scrim.parentNode) draw();
        toastError(err);
      });
    }

    draw();
    document.body.appendChild(scrim);
    modal.focus();
  }

  // ─── Updates and notifications ─────────────────────────────────────────────

  var UPDATE_NOW = 'تحديث الآن';

  function showUpdateBanner(update) {
    var old = document.getElementById('zl-desk-upd');
    if (old) old.remove();
    var version = update.version === undefined || update.version === null ? '' : String(update.version);
    var notes = update.body === undefined || update.body === null ? '' : String(update.body);

    var install = el('button', { type: 'button', className: 'zld-btn zld-primary', attrs: { 'data-zld-upd': 'install' } }, [UPDATE_NOW]);
    var later = el('button', { type: 'button', className: 'zld-btn', attrs: { 'data-zld-upd': 'later' } }, ['لاحقاً']);
    var banner = el('div', { id: 'zl-desk-upd', className: 'zld-upd', attrs: { role: 'status' } }, [
      el('h3', {}, ['تحديث جديد جاهز لـ Zellamo (v' + version + ')']),
      el('p', {}, [notes.trim() ? notes : 'تحسينات جديدة ومميزات أحدث للوحة التحكم']),
      el('div', { className: 'zld-row' }, [install, later]),
    ]);

    later.addEventListener('click', function () { banner.remove(); });
    install.addEventListener('click', function () {
      if (install.disabled) return;
      install.disabled = true;
      install.textContent = 'جاري التحميل…';
      invoke('updater_download_and_install', { rid: update.rid }).then(function () {
        install.textContent = 'إعادة التشغيل…';
        return invoke('process_restart');
      }).catch(function (err) {
        install.disabled = false;
        install.textContent = UPDATE_NOW;
        showToast('تعذر تثبيت التحديث: ' + errorText(err), 'err');
      });
    });
    document.body.appendChild(banner);
    return banner;
  }

  // Answers the update record when one is offered, else null; never rejects.
  function checkForUpdates(manual) {
    return invoke('updater_check').then(function (update) {
      if (!update || typeof update !== 'object' || update.available !== true) {
        if (manual) showToast('تطبيقك على أحدث إصدار (v' + deskInfo.version + ') ✓', 'ok');
        return null;
      }
      showUpdateBanner(update);
      return update;
    }, function () {
      if (manual) showToast('تعذر التحقق من التحديثات حالياً', 'warn');
      return null;
    });
  }

  // Answers true when the notification was handed to the system; never rejects.
  function notify(title, body) {
    return invoke('notification_is_permission_granted').then(function (granted) {
      return granted === true;
    }, function () { return true; }).then(function (granted) {
      if (granted) return 'granted';
      return invoke('notification_request_permission').catch(function () { return 'denied'; });
    }).then(function (permission) {
      if (permission !== 'granted') return false;
      var options = {
        title: title === undefined || title === null || String(title) === '' ? 'Zellamo' : String(title),
        body: body === undefined || body === null ? '' : String(body),
      };
      return invoke('notification_notify', { options: options }).then(function () { return true; });
    }).catch(function () { return false; });
  }

  // ─── PDF hand-over ─────────────────────────────────────────────────────────

  var BASE64_SLICE = 32768;

  function bytesToBase64(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += BASE64_SLICE) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_SLICE)));
    }
    return btoa(parts.join(''));
  }

  function blobBytes(blob) {
    if (blob instanceof ArrayBuffer) return Promise.resolve(new Uint8Array(blob));
    if (ArrayBuffer.isView(blob)) return Promise.resolve(new Uint8Array(blob.buffer, blob.byteOffset, blob.byteLength));
    if (blob && typeof blob.arrayBuffer === 'function') return blob.arrayBuffer().then(function (b) { return new Uint8Array(b); });
    return Promise.reject('ملف الـ PDF غير صالح');
  }

  // Saves the PDF through the host and opens it; answers the saved path, rejects with the
  // host's error text.
  function openPdfBlob(blob, fileName, opts) {
    var toDownloads = !!(opts && opts.saveToDownloads);
    return blobBytes(blob).then(function (bytes) {
      var name = fileName === undefined || fileName === null || String(fileName) === '' ? 'zellamo-cards.pdf' : String(fileName);
      return invoke('save_and_open_pdf', { filename: name, base64Data: bytesToBase64(bytes), saveDownloads: toDownloads });
    }).then(function (path) {
      if (toDownloads) showToast('تم حفظ وفتح ملف الـ PDF', 'ok');
      return path;
    });
  }

  // ─── Outside addresses and saved files ─────────────────────────────────────

  var SAVE_FAILED_TEXT = 'تعذر حفظ الملف';

  function savedText(name) {
    return 'الملف اتحفظ في التنزيلات باسم ' + name;
  }

  // Asks the host to open an outside address in the browser. The host opens it only shortly
  // after the user's own press or key in the window; answers true once opened, rejects with
  // the host's reason otherwise.
  function openOutside(url) {
    return invoke('open_outside', { url: url === undefined || url === null ? '' : String(url) }).then(function () { return true; });
  }

  // ─── Host events ───────────────────────────────────────────────────────────

  function subscribeHostEvents() {
    if (!listen) return;
    var on = function (name, handler) {
      try {
        Promise.resolve(listen(name, handler)).catch(ignore);
      } catch (e) { /* a host without this event */ }
    };
    on('zl-desktop:navigate', function (event) {
      var route = event && event.payload;
      if (typeof route === 'string' && route) location.hash = '#' + route;
    });
    on('zl-desktop:open-printer', function () { openDesktopSettingsModal(); });
    on('zl-desktop:check-update', function () { checkForUpdates(true); });
    // A file the page downloaded (a CSV export, an <a download>) is in Downloads: say where.
    on('zl-desktop:file-saved', function (event) {
      var saved = event && event.payload;
      if (saved && typeof saved.name === 'string') showToast(savedText(saved.name), 'ok');
    });
    on('zl-desktop:file-failed', function (event) {
      var failed = event && event.payload;
      showToast(failed && typeof failed.error === 'string' && failed.error ? failed.error : SAVE_FAILED_TEXT, 'err');
    });
  }

  // ─── Public object ─────────────────────────────────────────────────────────

  window.__ZELLAMO_DESKTOP__ = Object.freeze({
    openSettings: function () { return openDesktopSettingsModal(); },
    checkForUpdates: function (manual) { return checkForUpdates(!!manual); },
    silentPrintHtml: silentPrintHtml,
    openPdfBlob: openPdfBlob,
    openOutside: openOutside,
    notify: notify,
    getConfig: function () { return Object.assign({}, printerCfg); },
    getInfo: function () { return Object.assign({}, deskInfo); },
  });

  // ─── Boot ──────────────────────────────────────────────────────────────────

  var AUTO_UPDATE_CHECK_MS = 5000;

  function boot() {
    injectStyles();
    document.body.classList.add('zld-frameless');
    installDragHandling();
    mountBarPill();
    refreshMaximized();
    startImageWatcher();
    startChromeWatcher();
    var info = invoke('get_desktop_info').then(function (answer) {
      if (answer && typeof answer === 'object') deskInfo = Object.assign({}, deskInfo, answer);
    }, ignore);
    var config = invoke('load_printer_config').then(function (cfg) {
      if (cfg && typeof cfg === 'object') printerCfg = Object.assign({}, DEFAULT_PRINTER_CONFIG, cfg);
    }, ignore).then(configSettled);
    Promise.all([info, config]).then(refreshPill);
    subscribeHostEvents();
    setTimeout(function () { checkForUpdates(false); }, AUTO_UPDATE_CHECK_MS);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', boot, { once: true });
  } else {
    boot();
  }
})();
