/*
 * Registers the update, restart and notification commands. Each handler checks its service pointer
 * in the host and answers the "unavailable" text, which names the command, when that service is
 * null. Results with no value become JSON null through to_null. Where a command takes arguments,
 * the arguments are checked before the service, so a malformed call reports its argument error
 * first.
 */
#include "core/service_commands.hpp"

#include "core/args.hpp"
#include "core/host_services.hpp"
#include "core/notifier.hpp"
#include "core/process_control.hpp"
#include "core/updater.hpp"

namespace zl {
namespace {

Result<Json> unavailable(std::string_view command) {
    return fail("الخدمة " + std::string(command) + " مش متاحة في النسخة دي");
}

// Maps a successful void result to JSON null and passes an error text through unchanged.
Result<Json> to_null(Result<void> done) {
    if (!done)
        return std::unexpected(done.error());
    return Json(nullptr);
}

Result<Json> notify(const Json& args, HostServices& host) {
    constexpr std::string_view command = "notification_notify";
    auto options = arg<Json>(args, "options", command);
    if (!options)
        return std::unexpected(options.error());
    // options must be an object; this is checked before any of its members are read.
    if (!options->is_object())
        return fail(invalid_arg_error("options", command, "لازم يكون object"));
    auto title = optional_arg<std::string>(*options, "title", command);
    auto body = optional_arg<std::string>(*options, "body", command);
    // Both optional members are read before either is checked, so a bad title is reported ahead of
    // a bad body.
    if (!title)
        return std::unexpected(title.error());
    if (!body)
        return std::unexpected(body.error());
    if (!host.notifier)
        return unavailable(command);
    std::string shown_title = title->value_or("");
    // A missing or empty title is shown as "Zellamo", and a missing body is sent as empty text.
    if (shown_title.empty())
        shown_title = "Zellamo";
    return to_null(host.notifier->notify(shown_title, body->value_or("")));
}

} // namespace

void add_service_commands(CommandTable& table) {
    table.add("updater_check", [](const Json&, HostServices& host) -> Result<Json> {
        if (!host.updater)
            return unavailable("updater_check");
        // The updater's own JSON answer is returned unchanged.
        return host.updater->check();
    });
    table.add("updater_download_and_install",
              [](const Json& args, HostServices& host) -> Result<Json> {
                  constexpr std::string_view command = "updater_download_and_install";
                  // rid is required as a 64-bit integer and is read before the updater is checked.
                  auto rid = arg<std::int64_t>(args, "rid", command);
                  if (!rid)
                      return std::unexpected(rid.error());
                  if (!host.updater)
                      return unavailable(command);
                  return to_null(host.updater->download_and_install(*rid));
              });
    table.add("process_restart", [](const Json&, HostServices& host) -> Result<Json> {
        if (!host.process)
            return unavailable("process_restart");
        // restart() only comes back when the new program could not be started.
        return to_null(host.process->restart());
    });
    table.add("notification_is_permission_granted",
              [](const Json&, HostServices& host) -> Result<Json> {
                  if (!host.notifier)
                      return unavailable("notification_is_permission_granted");
                  return Json(host.notifier->permission_granted());
              });
    table.add("notification_request_permission",
              [](const Json&, HostServices& host) -> Result<Json> {
                  if (!host.notifier)
                      return unavailable("notification_request_permission");
                  return Json(host.notifier->request_permission());
              });
    table.add("notification_notify", notify);
}

} // namespace zl
