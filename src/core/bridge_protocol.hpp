#pragma once
// The messages commands travel in between the page's host interface and the
// host. The page sends {"id": n, "cmd": "name", "args": {...}}; the host answers
// {"id": n, "ok": true, "value": <JSON>} or {"id": n, "ok": false, "error": "text"}.
// Answers are JSON text handed to the page as a string: data, never script.
#include "core/command_table.hpp"
#include "core/config.hpp"
#include "core/host_services.hpp"

#include <string>
#include <string_view>

namespace zl {

// True for addresses of the page's own origin (zellamo://app/...), the only
// documents whose commands the host answers.
bool is_app_page(std::string_view uri, const AppConfig& config);

// Answers one command message. `from_app_page` is the host's own view of the
// sending document; when false every command is refused.
std::string answer_command_message(std::string_view message, bool from_app_page,
                                   const CommandTable& table, HostServices& host);

// The event message the page's event.listen handlers receive: {"name", "payload"}.
std::string event_message(std::string_view name, const Json& payload);

// Serialises a value for the page; invalid UTF-8 in texts is replaced, never fatal.
std::string to_page_json(const Json& value);

} // namespace zl
