// Page functions shared by the management pages: the page frame with its disposal scope and
// delegated actions, action buttons, form sheets and search fields, and the rule that tells
// an uncertain write from a refused one.
import { createScope, delegate, markupText } from '../ui2/helpers.js?v=112';

// Every page reaches optional modules through the kit's findExport (see docs/ui-kit.md).
export { findExport } from '../ui2/helpers.js?v=112';
import { button, raw, bindComponents } from '../ui2/components.js?v=112';
import { bindForm, inputCell } from '../ui2/forms.js?v=112';
import { openSheet } from '../ui2/sheets.js?v=112';

// A write may or may not have happened when no answer arrived or the service failed itself.
export function isUncertain(err) {
  const status = err && typeof err === 'object' ? err.status : undefined;
  if (status === undefined || status === null || status === '') return true;
  const n = Number(status);
  return !Number.isFinite(n) || n === 0 || n >= 500;
}

const isDisabled = (node) => node.matches(':disabled') || node.getAttribute('aria-disabled') === 'true' || node.closest('fieldset:disabled') !== null;

export function managePage(host, { signal, actionsHost } = {}) {
  const scope = createScope();
  const view = document.createElement('div');
  view.className = 'n-view';
  host.appendChild(view);
  bindComponents(host, scope);

  if (signal) {
    if (signal.aborted) scope.dispose();
    else {
      const stop = () => scope.dispose();
      signal.addEventListener('abort', stop, { once: true });
      scope.add(() => signal.removeEventListener('abort', stop));
    }
  }

  return {
    scope,
    view,
    actionsHost: actionsHost || null,
    get alive() {
      return !scope.disposed && host.isConnected;
    },
    actions(handler) {
      const roots = [view, actionsHost].filter((r, i, all) => r && all.indexOf(r) === i);
      for (const root of roots) {
        if (scope.disposed) break;
        scope.add(
          delegate(root, 'click', '[data-n-action]', (event, node) => {
            if (isDisabled(node)) return;
            handler(node.getAttribute('data-n-action'), node, event);
          }),
        );
      }
    },
  };
}

export function actionButton(label, action, { id, attrs, ...options } = {}) {
  return button(label, { ...options, attrs: { ...(attrs || {}), 'data-n-action': action, 'data-n-id': id } });
}

let formSeq = 0;

export function formSheet({ fields, label = 'احفظ', extraFooter, pendingLabel, validate, submit, ...sheetOptions } = {}) {
  const formId = `n-manage-form-${++formSeq}`;
  const footer = markupText(extraFooter) + button(label, { variant: 'pri', wide: true, size: 'lg', submit: true, form: formId, attrs: { 'data-n-action': 'save' } });
  const sheet = openSheet({ ...sheetOptions, body: raw(`<form id="${formId}" class="n-stack" novalidate>${markupText(fields)}</form>`), footer: raw(footer) });
  const form = sheet.element.querySelector(`#${formId}`);

  // A submit that closes its own sheet runs while the form is still pending (and still
  // dirty against its old snapshot); such a close waits for the submit to finish and goes
  // ahead only when the submit succeeded.
  let waiting = null;
  const result = { ...sheet, form, binding: null };
  result.close = (opts = {}) => {
    if (!opts.force && result.binding && result.binding.pending) {
      waiting = opts;
      return true;
    }
    return sheet.close(opts);
  };
  result.binding = bindForm(form, {
    scope: sheet.scope,
    validate,
    pendingLabel,
    onSubmit: async (values, ctx) => {
      waiting = null;
      try {
        if (typeof submit === 'function') await submit(values, result, ctx);
      } catch (err) {
        waiting = null;
        throw err;
      }
      const pendingClose = waiting;
      waiting = null;
      if (pendingClose) queueMicrotask(() => sheet.close({ ...pendingClose, force: true }));
    },
  });
  return result;
}

export function searchInput(name, label, value) {
  // The label is the placeholder for sighted users and a visually hidden caption for the rest.
  return `<div class="n-search">${inputCell({ label, name, value, type: 'search', placeholder: label, autocomplete: 'off', icon: 'search' })}</div>`;
}
