#pragma once
// The user's texts carry "{}" where a value goes ("تعذر الاتصال بالطابعة {}: {}").
// This standard library has no std::format; fill puts the values in, in order.
#include <initializer_list>
#include <string>
#include <string_view>

namespace zl {

inline std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
            next != values.end()) {
            out += *next++;
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

} // namespace zl
