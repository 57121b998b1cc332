// Texts for the hostile seed: each tries to become markup, script, a URL or
// a style. A page that shows them as text is safe; any that runs calls
// window.__zlXss(tag), which the page-test sweep watches for.
export const HOSTILE = [
  '<img src=x onerror="__zlXss(\'img\')">',
  '"><script>__zlXss("script")</script>',
  "'><svg onload=__zlXss('svg')>",
  '</textarea><iframe srcdoc="<script>parent.__zlXss(\'iframe\')</script>"></iframe>',
  'javascript:__zlXss("href")',
  '<a href="javascript:__zlXss(\'a\')" onclick="__zlXss(\'click\')">اضغط</a>',
  '${__zlXss("template")}',
  '<details open ontoggle=__zlXss("details")>',
  '<style>*{background:url(javascript:__zlXss("css"))}</style>',
  '" onmouseover="__zlXss(\'attr\')" data-x="',
];

// A hostile text for a field, marked with the field's name so a finding
// points at its source. A script address keeps its scheme first, where a
// link would take it.
export function hostile(field, index = 0) {
  const payload = HOSTILE[index % HOSTILE.length];
  return payload.startsWith('javascript:') ? `${payload}//${field}` : `${field}${payload}`;
}
