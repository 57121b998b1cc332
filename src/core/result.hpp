#pragma once
// Errors are values: every fallible host operation answers Result<T>, whose error
// is the text the user sees. Nothing throws across the command boundary.
#include <expected>
#include <string>

namespace zl {

template <class T> using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

} // namespace zl
