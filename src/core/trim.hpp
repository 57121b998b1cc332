#pragma once
// Trimming as the user means it: spaces typed or pasted around a value
// (including the no-break and ideographic spaces an Arabic keyboard or a copy
// from a web page brings along) are not part of it.
#include <string_view>

namespace zl {

std::string_view trim(std::string_view text);

} // namespace zl
