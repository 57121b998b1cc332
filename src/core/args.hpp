#pragma once
// Named arguments of a host command. Names match exactly (case-sensitive);
// members a command does not know are ignored. Every error names the argument
// and the command, so the page can show it as it is.
//
//   auto host = arg<std::string>(args, "host", "test_network_printer");
//   auto save = optional_arg<bool>(args, "saveDownloads", "save_and_open_pdf");
//   auto cfg  = arg_as<PrinterConfig>(args, "config", "save_printer_config", decode_fn);
#include "core/json.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

// "الوسيط {name} مطلوب للأمر {command}"
std::string missing_arg_error(std::string_view name, std::string_view command);
// "قيمة غير صالحة للوسيط {name} في الأمر {command}: {reason}"
std::string invalid_arg_error(std::string_view name, std::string_view command,
                              std::string_view reason);

// Reads one JSON value as T, or answers the reason it cannot (in Arabic).
// Provided for std::string, bool, std::uint16_t, std::int64_t and Json (any value).
template <class T> Result<T> decode_value(const Json& value);
template <> Result<std::string> decode_value<std::string>(const Json& value);
template <> Result<bool> decode_value<bool>(const Json& value);
template <> Result<std::uint16_t> decode_value<std::uint16_t>(const Json& value);
template <> Result<std::int64_t> decode_value<std::int64_t>(const Json& value);
template <> Result<Json> decode_value<Json>(const Json& value);

// The member `name` of `args`, or null when args is not an object or lacks it.
const Json* find_arg(const Json& args, std::string_view name);

// A required argument read with a caller's decoder (for records such as
// PrinterConfig). A missing member or null is "missing".
template <class T>
Result<T> arg_as(const Json& args, std::string_view name, std::string_view command,
                 const std::function<Result<T>(const Json&)>& decode) {
    const Json* value = find_arg(args, name);
    if (value == nullptr || value->is_null())
        return fail(missing_arg_error(name, command));
    auto decoded = decode(*value);
    if (!decoded)
        return fail(invalid_arg_error(name, command, decoded.error()));
    return decoded;
}

template <class T>
Result<T> arg(const Json& args, std::string_view name, std::string_view command) {
    return arg_as<T>(args, name, command, [](const Json& v) { return decode_value<T>(v); });
}

// An optional argument: a missing member or null is std::nullopt; a value of
// the wrong type is still an error.
template <class T>
Result<std::optional<T>> optional_arg(const Json& args, std::string_view name,
                                      std::string_view command) {
    const Json* value = find_arg(args, name);
    if (value == nullptr || value->is_null())
        return std::optional<T>{};
    auto decoded = decode_value<T>(*value);
    if (!decoded)
        return fail(invalid_arg_error(name, command, decoded.error()));
    return std::optional<T>{std::move(*decoded)};
}

} // namespace zl
