/*
 * Turns one page command message into one JSON answer text. The message is parsed without
 * exceptions and checked for an integer id, the sender and a known command. It is then dispatched,
 * and any thrown std::exception becomes a refusal.
 */
#include "core/bridge_protocol.hpp"

namespace zl {
namespace {

std::string refusal(const Json& id, std::string_view text) {
    return to_page_json(Json{{"id", id}, {"ok", false}, {"error", text}});
}

} // namespace

bool is_app_page(std::string_view uri, const AppConfig& config) {
    // The slash after the origin keeps a host that only begins the same way, such as "appx", from
    // matching.
    return uri.starts_with(page_origin(config) + "/");
}

std::string to_page_json(const Json& value) {
    // Compact output that keeps non-ASCII characters as UTF-8 and replaces invalid UTF-8
    // sequences.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string answer_command_message(std::string_view message, bool from_app_page,
                                   const CommandTable& table, HostServices& host) {
    // With exceptions off, bad JSON yields a discarded value instead of throwing.
    Json request = Json::parse(message, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("id") ||
        !request["id"].is_number_integer())
        return refusal(nullptr, "رسالة أمر غير صالحة");
    const Json id = request["id"];
    // The id is read before the sender check, so even the refusal of a foreign sender can be
    // matched to its request.
    if (!from_app_page)
        return refusal(id, "الأوامر مقبولة من صفحة التطبيق فقط");
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string())
        return refusal(id, "رسالة أمر غير صالحة");
    const std::string name = cmd->get<std::string>();
    if (!table.has(name))
        return refusal(id, "أمر غير معروف: " + name);

    static const Json no_args = Json::object();
    auto args = request.find("args");
    // A missing args member reads as an empty object.
    const Json& arguments = args == request.end() ? no_args : *args;
    // Nothing may throw across the command boundary, whatever a handler does.
    Result<Json> result = fail("تعذر تنفيذ الأمر " + name);
    try {
        result = table.dispatch(name, arguments, host);
    } catch (const std::exception& e) {
        result = fail("تعذر تنفيذ الأمر " + name + ": " + e.what());
    }
    if (!result)
        return refusal(id, result.error());
    return to_page_json(Json{{"id", id}, {"ok", true}, {"value", *result}});
}

std::string event_message(std::string_view name, const Json& payload) {
    return to_page_json(Json{{"name", name}, {"payload", payload}});
}

} // namespace zl
