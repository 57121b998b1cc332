/*
 * Strips whitespace from both ends of a view without copying: the helpers measure one whitespace
 * character at either end, either one ASCII byte or a multi-byte UTF-8 form from the table, and
 * trim removes them until neither end has one.
 */
#include "core/trim.hpp"

#include <array>

namespace zl {

namespace {

// UTF-8 forms of the Unicode White_Space characters beyond ASCII.
constexpr std::array<std::string_view, 19> wide_spaces = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

bool ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t space_at_front(std::string_view text) {
    if (text.empty())
        return 0;
    if (ascii_space(text.front()))
        return 1;
    for (auto s : wide_spaces)
        if (text.starts_with(s))
            return s.size();
    return 0;
}

// The last byte of a multi-byte UTF-8 form is a continuation byte, never ASCII, so the one-byte
// test cannot cut such a form in half.
std::size_t space_at_back(std::string_view text) {
    if (text.empty())
        return 0;
    if (ascii_space(text.back()))
        return 1;
    for (auto s : wide_spaces)
        if (text.ends_with(s))
            return s.size();
    return 0;
}

} // namespace

std::string_view trim(std::string_view text) {
    while (auto n = space_at_front(text))
        text.remove_prefix(n);
    while (auto n = space_at_back(text))
        text.remove_suffix(n);
    return text;
}

} // namespace zl
