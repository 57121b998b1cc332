// Puts the spooler and the file opener where the print commands find them.
// Network printing needs nothing from this layer.
#include "platform/linux/app.hpp"
#include "platform/linux/cups_spooler.hpp"
#include "platform/linux/file_opener.hpp"

namespace zl::gtk {

namespace {

[[maybe_unused]] const bool registered = register_plugin({
    .name = "printing",
    .register_services =
        [](HostServices& services) {
            static CupsSpooler spooler;
            static GioFileOpener opener;
            services.spooler = &spooler;
            services.opener = &opener;
        },
    .setup = {},
    .closed = {},
});

} // namespace

} // namespace zl::gtk
