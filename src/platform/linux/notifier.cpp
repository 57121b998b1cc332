#include "platform/linux/notifier.hpp"

#include "platform/linux/app.hpp"

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace zl::gtk {
namespace {

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

// The page's origin: the embedded assets under our own scheme.
constexpr const char* page_origin = "zellamo://app/";

void grant_page_notifications(WebKitWebContext* context) {
    std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)> origin(
        webkit_security_origin_new_for_uri(page_origin), &webkit_security_origin_unref);
    GList* allowed = g_list_append(nullptr, origin.get());
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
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
    return {};
}

[[maybe_unused]] const bool registered = register_plugin({
    .name = "notifications",
    .register_services = [](HostServices& s) { s.notifier = &notifier(); },
    .setup = hook_page_notifications,
    .closed = {},
});

} // namespace

Result<void> LibnotifyNotifier::notify(std::string_view title, std::string_view body) {
    if (!notify_is_initted() && !notify_init("Zellamo"))
        return fail("تعذر تشغيل خدمة الإشعارات");
    std::string t(title), b(body);
    std::unique_ptr<NotifyNotification, GObjectUnref> n(
        notify_notification_new(t.c_str(), b.empty() ? nullptr : b.c_str(), nullptr));
    notify_notification_set_app_name(n.get(), "Zellamo");
    GError* raw = nullptr;
    if (!notify_notification_show(n.get(), &raw)) {
        std::unique_ptr<GError, GErrorFree> err(raw);
        return fail(std::string("تعذر عرض الإشعار: ") + (err ? err->message : ""));
    }
    return {};
}

LibnotifyNotifier& notifier() {
    static LibnotifyNotifier instance;
    return instance;
}

} // namespace zl::gtk
