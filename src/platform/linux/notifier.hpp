#pragma once
// System notifications through libnotify (org.freedesktop.Notifications), for the
// notification_* commands and for the page's own `new Notification(...)`.
#include "core/notifier.hpp"

namespace zl::gtk {

class LibnotifyNotifier final : public Notifier {
  public:
    // Linux desktops have no per-application permission to ask for: like the
    // Windows host, the program may notify from the start.
    bool permission_granted() override { return true; }
    std::string request_permission() override { return "granted"; }
    Result<void> notify(std::string_view title, std::string_view body) override;
};

LibnotifyNotifier& notifier();

} // namespace zl::gtk
