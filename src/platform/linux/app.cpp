#include "platform/linux/app.hpp"

#include "platform/linux/desktop_app.hpp"

namespace zl::gtk {

std::vector<Plugin>& registered_plugins() {
    // A function-local list: plugins register from static initialisers of
    // other files, whose order relative to this one is not defined.
    static std::vector<Plugin> plugins;
    return plugins;
}

bool register_plugin(Plugin plugin) {
    registered_plugins().push_back(std::move(plugin));
    return true;
}

} // namespace zl::gtk
