/*
 * Connects the page's window.__DESKTOP_HOST__ interface to the host's command table through WebKit
 * user scripts and script message handlers. install adds two scripts: a main-world script that
 * turns invoke calls into zl-host-call DOM events and settles them from zl-host-reply events, and
 * an isolated-world script that forwards each call to the zlHost handler and dispatches the answer
 * back. on_message hands the text to Bridge::answer, which runs it through answer_command_message,
 * while emit_event goes the other way as a zl-host-event. Until attach supplies the view, answer
 * passes from_app_page as false and user_input and emit_event do nothing.
 */
#include "platform/linux/bridge.hpp"

#include "core/bridge_protocol.hpp"
#include "platform/linux/glib_ptr.hpp"

#include <webkit2/webkit2.h>

namespace zl::gtk {
namespace {

// Name of the isolated world: channel_script runs there, both message handlers are registered only
// there, and emit_event dispatches from there, reaching the main-world listener through the shared
// DOM.
constexpr const char* host_world = "zellamo-host";
// Must match window.webkit.messageHandlers.zlHost in channel_script and the signal detail built in
// install.
constexpr const char* handler_name = "zlHost";
// Must match messageHandlers.zlInput in channel_script; this handler expects no reply.
constexpr const char* input_handler_name = "zlInput";

// Main world, top frame, before any page script. Everything it needs is taken
// before the page runs, so a page that later replaces JSON or dispatchEvent
// cannot change how commands travel.
constexpr const char* page_interface_script = R"JS((() => {
  if (window.top !== window || location.protocol !== 'zellamo:' || location.host !== 'app') return;
  const doc = document;
  const listen = EventTarget.prototype.addEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const CustomEventCtor = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  listen.call(doc, 'zl-host-reply', (event) => {
    event.stopImmediatePropagation();
    let reply;
    try { reply = parse(String(event.detail)); } catch { return; }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok === true) call.resolve(reply.value);
    else call.reject(String(reply.error));
  }, true);

  listen.call(doc, 'zl-host-event', (event) => {
    event.stopImmediatePropagation();
    let message;
    try { message = parse(String(event.detail)); } catch { return; }
    const handlers = listeners.get(message.name);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler({ event: message.name, payload: message.payload }); }
      catch (err) { setTimeout(() => { throw err; }); }
    }
  }, true);

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      let detail;
      try {
        detail = stringify({ id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (err) {
        reject(String(err && err.message || err));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(doc, new CustomEventCtor('zl-host-call', { detail }));
    });
  }

  function subscribe(name, handler) {
    const key = String(name);
    if (typeof handler !== 'function') return Promise.reject('event.listen needs a function');
    if (!listeners.has(key)) listeners.set(key, new Set());
    listeners.get(key).add(handler);
    return Promise.resolve(() => { listeners.get(key)?.delete(handler); });
  }

  Object.defineProperty(window, '__DESKTOP_HOST__', {
    value: Object.freeze({
      core: Object.freeze({ invoke }),
      event: Object.freeze({ listen: subscribe }),
    }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Isolated world, top frame: the only holder of the message handler.
constexpr const char* channel_script = R"JS((() => {
  if (window.top !== window || location.protocol !== 'zellamo:' || location.host !== 'app') return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zlHost;
  if (!handler) return;
  const answer = (text) => document.dispatchEvent(new CustomEvent('zl-host-reply', { detail: text }));
  document.addEventListener('zl-host-call', (event) => {
    const message = event.detail;
    if (typeof message !== 'string') return;
    let id;
    try { id = JSON.parse(message).id; } catch { return; }
    handler.postMessage(message).then(
      (reply) => answer(typeof reply === 'string' ? reply : JSON.stringify({ id, ok: false, error: 'رد غير صالح من التطبيق' })),
      (err) => answer(JSON.stringify({ id, ok: false, error: String(err && err.message || err) })));
  }, true);
  // The user's own presses and keys (never a script's: those are not trusted) tell the host
  // that an outside address asked for shortly after is the user's wish.
  const input = window.webkit.messageHandlers.zlInput;
  if (input) {
    const seen = (event) => { if (event.isTrusted) input.postMessage(''); };
    for (const type of ['pointerdown', 'keydown', 'touchstart']) window.addEventListener(type, seen, true);
  }
})();)JS";

// Runs with `message` bound from the GVariant dictionary built in emit_event; the main-world
// listener parses the detail as JSON and reads its name and payload.
constexpr const char* dispatch_event_function =
    "document.dispatchEvent(new CustomEvent('zl-host-event', { detail: message }));";

// A non-string value is answered as an empty message rather than skipped, and the reply is always
// a string, which channel_script checks before passing it on. Returning TRUE tells WebKit the
// reply is handled here.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer bridge_ptr) {
    auto* bridge = static_cast<Bridge*>(bridge_ptr);
    std::string message;
    if (jsc_value_is_string(value)) {
        GCharPtr text(jsc_value_to_string(value));
        message = text.get();
    }
    const std::string answer = bridge->answer(message);
    // The reply string is created in the same JavaScript context as the incoming value.
    GObjectPtr<JSCValue> result(jsc_value_new_string(jsc_value_get_context(value), answer.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    return TRUE;
}

// The zlInput message carries no data; only its arrival matters.
void on_input_message(WebKitUserContentManager*, gpointer, gpointer bridge_ptr) {
    static_cast<Bridge*>(bridge_ptr)->user_input();
}

// A null world means the page's main world, where page_interface_script must run to define
// window.__DESKTOP_HOST__. Both variants inject into the top frame at document start, and only on
// URIs matching `allow`.
WebKitUserScript* user_script(const char* source, const char* world, const char* const* allow) {
    if (world == nullptr)
        return webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    return webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                            allow, nullptr);
}

} // namespace

Bridge::Bridge(const AppContext& context, const CommandTable& table, HostServices& services)
    : context_(context), table_(table), services_(services) {}

void Bridge::install(WebKitUserContentManager* manager) {
    const std::string pattern = page_origin(context_.config) + "/*";
    // WebKit takes the allow list as a null-terminated array of URI patterns.
    const char* allow[] = {pattern.c_str(), nullptr};
    for (WebKitUserScript* script : {user_script(page_interface_script, nullptr, allow),
                                     user_script(channel_script, host_world, allow)}) {
        webkit_user_content_manager_add_script(manager, script);
        // The manager holds its own reference, so the one returned by user_script is released at
        // once.
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                           host_world);
    g_signal_connect(manager,
                     (std::string("script-message-with-reply-received::") + handler_name).c_str(),
                     G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, input_handler_name,
                                                                host_world);
    g_signal_connect(manager,
                     (std::string("script-message-received::") + input_handler_name).c_str(),
                     G_CALLBACK(on_input_message), this);
}

// Forwards only while the view shows an app page, so a trusted press on another document never
// counts as the user's wish. With no callback set or no view attached, it does nothing.
void Bridge::user_input() {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    if (on_input_ && uri != nullptr && is_app_page(uri, context_.config))
        on_input_();
}

// The URI is checked for every message, so a message arriving after the view has left the app page
// is answered with from_app_page false.
std::string Bridge::answer(std::string_view message) {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    const bool from_app_page = uri != nullptr && is_app_page(uri, context_.config);
    return answer_command_message(message, from_app_page, table_, services_);
}

// Without a view, or when the view is off the app page, the event is dropped, not queued.
void Bridge::emit_event(std::string_view name, const Json& payload) {
    if (view_ == nullptr)
        return;
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr || !is_app_page(uri, context_.config))
        return;
    // The JSON text here is what the page's zl-host-event listener parses.
    const std::string message = event_message(name, payload);
    GVariantDict args;
    // g_variant_dict_end turns the dictionary into the a{sv} variant that the call consumes.
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "message", "s", message.c_str());
    // The message goes in as an argument value: nothing of it becomes script text.
    webkit_web_view_call_async_javascript_function(view_, dispatch_event_function, -1,
                                                   g_variant_dict_end(&args), host_world, nullptr,
                                                   nullptr, nullptr, nullptr);
}

} // namespace zl::gtk
