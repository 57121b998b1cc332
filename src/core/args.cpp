/*
 * Builds the Arabic error texts for named command arguments and decodes single JSON values into
 * the types commands read. Each decoder answers a reason text instead of converting loosely. The
 * arg helpers in the header use find_arg to locate a member and wrap a decoder's reason in
 * invalid_arg_error.
 */
#include "core/args.hpp"

#include <limits>

namespace zl {

std::string missing_arg_error(std::string_view name, std::string_view command) {
    return "الوسيط " + std::string(name) + " مطلوب للأمر " + std::string(command);
}

std::string invalid_arg_error(std::string_view name, std::string_view command,
                              std::string_view reason) {
    return "قيمة غير صالحة للوسيط " + std::string(name) + " في الأمر " + std::string(command) +
           ": " + std::string(reason);
}

const Json* find_arg(const Json& args, std::string_view name) {
    // Arguments that are not an object, such as an array or null, make every named argument read
    // as missing.
    if (!args.is_object())
        return nullptr;
    auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

template <> Result<std::string> decode_value<std::string>(const Json& value) {
    if (!value.is_string())
        return fail("متوقع نص");
    return value.get<std::string>();
}

template <> Result<bool> decode_value<bool>(const Json& value) {
    if (!value.is_boolean())
        return fail("متوقع true أو false");
    return value.get<bool>();
}

template <> Result<std::uint16_t> decode_value<std::uint16_t>(const Json& value) {
    // Whole numbers only: 9100.5, "9100" and 70000 are all refused.
    constexpr auto max = std::numeric_limits<std::uint16_t>::max();
    // JSON integers arrive as unsigned or signed, and both kinds are range-checked, so -1 and
    // 70000 fail; floats match neither test.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= max)
        return static_cast<std::uint16_t>(value.get<std::uint64_t>());
    if (value.is_number_integer() && !value.is_number_unsigned() &&
        value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= max)
        return static_cast<std::uint16_t>(value.get<std::int64_t>());
    return fail("متوقع رقم صحيح من 0 إلى 65535");
}

template <> Result<std::int64_t> decode_value<std::int64_t>(const Json& value) {
    if (value.is_number_unsigned()) {
        // Unsigned values above 9223372036854775807 are refused instead of wrapping negative.
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fail("الرقم أكبر من المسموح");
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return fail("متوقع رقم صحيح");
}

template <> Result<Json> decode_value<Json>(const Json& value) {
    // Any value passes, null included, although arg_as treats null as missing before a decoder is
    // reached.
    return value;
}

} // namespace zl
