/*
 * Fills one command table from every command group; because add replaces a handler of the same
 * name, a later group wins over an earlier one on a name clash.
 */
#include "core/commands.hpp"

#include "core/outside.hpp"
#include "core/print_commands.hpp"
#include "core/printer_store.hpp"
#include "core/service_commands.hpp"
#include "core/window_commands.hpp"

namespace zl {

CommandTable build_command_table() {
    CommandTable table;
    add_window_commands(table);
    add_printer_config_commands(table);
    add_print_commands(table);
    add_service_commands(table);
    add_outside_commands(table);
    return table;
}

} // namespace zl
