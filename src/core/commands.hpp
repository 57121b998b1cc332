#pragma once
// The full command table of the host: every command the page may invoke.
#include "core/command_table.hpp"

namespace zl {

CommandTable build_command_table();

} // namespace zl
