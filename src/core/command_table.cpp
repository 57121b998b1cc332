/*
 * Looks up a handler by name through the map's transparent comparator, which takes the string_view
 * without building a string, and returns the handler's answer unchanged.
 */
#include "core/command_table.hpp"

namespace zl {

Result<Json> CommandTable::dispatch(std::string_view name, const Json& args, HostServices& host) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return fail("أمر غير معروف: " + std::string(name));
    return it->second(args, host);
}

} // namespace zl
