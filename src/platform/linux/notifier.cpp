/*
 * Connects the page's web notifications to libnotify and offers the same notifier as a host
 * service, through a plugin registered at static initialisation. Set-up grants the page's origin
 * notification permission and allows WebKit's notification permission requests. It also turns each
 * page notification into a libnotify one and injects a script so Notification.requestPermission
 * answers the already-granted state. notify starts libnotify on first use.
 */
#include "platform/linux/notifier.hpp"

#include "core/config.hpp"
#include "platform/linux/app.hpp"
#include "platform/linux/glib_ptr.hpp"

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace zl::gtk {
namespace {

// The page's origin: the embedded assets under our own scheme ("zellamo://app").
std::string page_address() {
    // The trailing slash lets the same address serve both as an origin URI and, with "*" added, as
    // a URL pattern.
    return page_origin(build_config()) + "/";
}

void grant_page_notifications(WebKitWebContext* context) {
    std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)> origin(
        webkit_security_origin_new_for_uri(page_address().c_str()), &webkit_security_origin_unref);
    // The list only borrows the origin. It is freed here, and the origin is released by its owner
    // on return.
    GList* allowed = g_list_append(nullptr, origin.get());
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Returning FALSE leaves every other kind of permission request to other handlers or to
    // WebKit's default.
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_allow(request);
    return TRUE;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* n, gpointer) {
    const char* title = webkit_notification_get_title(n);
    const char* body = webkit_notification_get_body(n);
    (void)notifier().notify(title ? title : "", body ? body : "");
    return TRUE;
}

// WebKit answers the page's Notification.requestPermission() with "denied" unless
// it runs inside a user gesture, even for an origin that is already allowed. The
// page's permission is decided by the host from the start, so the request
// answers that decision; "prompt" is reported as "default", as on Windows.
constexpr const char* request_permission_shim = R"JS((() => {
  const N = window.Notification;
  if (typeof N !== 'function' || typeof N.requestPermission !== 'function') return;
  const ask = N.requestPermission.bind(N);
  const settle = (p) => (p === 'prompt' || p === 'prompt-with-rationale' ? 'default' : p);
  Object.defineProperty(N, 'requestPermission', {
    configurable: true, writable: true,
    value: function requestPermission(callback) {
      const known = N.permission;
      const asked = known === 'granted' || known === 'denied' ? Promise.resolve(known) : ask();
      return asked.then((p) => {
        const answer = settle(p);
        if (typeof callback === 'function') callback(answer);
        return answer;
      });
    },
  });
})();)JS";

void install_request_permission_shim(WebKitWebView* view) {
    const std::string pattern = page_address() + "*";
    const char* allow[] = {pattern.c_str(), nullptr};
    // The script runs in the top frame at document start, so the wrapper is in place before the
    // page's own scripts call requestPermission. The allow list limits it to pages under the page
    // address.
    WebKitUserScript* script =
        webkit_user_script_new(request_permission_shim, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    // The content manager keeps its own reference once the script is added, so this one can be
    // dropped.
    webkit_user_script_unref(script);
}

Result<void> hook_page_notifications(App& app) {
    WebKitWebView* view = app.web_view();
    if (!view)
        return fail("تعذر تجهيز إشعارات الصفحة: مفيش web view");
    WebKitWebContext* context = webkit_web_view_get_context(view);
    g_signal_connect(
        context, "initialize-notification-permissions",
        G_CALLBACK(+[](WebKitWebContext* c, gpointer) { grant_page_notifications(c); }), nullptr);
    // Also now, in case the page's web process is started before the signal is connected.
    grant_page_notifications(context);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
    install_request_permission_shim(view);
    return {};
}

// Registered when this translation unit is initialised. register_services points the services'
// notifier at the shared instance, and the plugin has no closed step.
[[maybe_unused]] const bool registered = register_plugin({
    .name = "notifications",
    .register_services = [](HostServices& s) { s.notifier = &notifier(); },
    .setup = hook_page_notifications,
    .closed = {},
});

} // namespace

Result<void> LibnotifyNotifier::notify(std::string_view title, std::string_view body) {
    // Initialisation runs on the first notification. If it fails, an error is returned and
    // initialisation is tried again on the next call.
    if (!notify_is_initted() && !notify_init("Zellamo"))
        return fail("تعذر تشغيل خدمة الإشعارات");
    std::string t(title), b(body);
    GObjectPtr<NotifyNotification> n(
        notify_notification_new(t.c_str(), b.empty() ? nullptr : b.c_str(), nullptr));
    notify_notification_set_app_name(n.get(), "Zellamo");
    GErrorOut error;
    if (!notify_notification_show(n.get(), &error))
        return fail(std::string("تعذر عرض الإشعار: ") + error.message());
    return {};
}

LibnotifyNotifier& notifier() {
    // A function-local static, so there is one notifier, created on the first call.
    static LibnotifyNotifier instance;
    return instance;
}

} // namespace zl::gtk
