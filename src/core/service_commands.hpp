#pragma once
// The host services the page calls through core.invoke: updates, restart and
// notifications.
#include "core/command_table.hpp"

namespace zl {

// updater_check, updater_download_and_install, process_restart,
// notification_is_permission_granted, notification_request_permission,
// notification_notify.
void add_service_commands(CommandTable& table);

} // namespace zl
