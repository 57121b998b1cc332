#pragma once
// Everything a command may reach outside its arguments. Each member is a small
// interface declared by the core and implemented by the platform layer (or by a
// fake in tests); a command that needs a missing service refuses politely.
#include "core/folders.hpp"

namespace zl {

class WindowPort;     // core/window_port.hpp: the main window's operations
class Spooler;        // core/spooler.hpp: installed printers and spooler jobs
class FileOpener;     // core/file_opener.hpp: open a file with its default program
class NetworkPrinter; // core/network_printer.hpp: raw TCP delivery (injectable default port)
class Notifier;       // core/notifier.hpp: desktop notifications
class Updater;        // core/updater.hpp: update check, verified install
class ProcessControl; // core/process_control.hpp: restart and exit
class OutsideOpener;  // core/outside.hpp: outside addresses to the browser, by the input rule

struct HostServices {
    Folders folders;
    WindowPort* window = nullptr;
    Spooler* spooler = nullptr;
    FileOpener* opener = nullptr;
    NetworkPrinter* network = nullptr;
    Notifier* notifier = nullptr;
    Updater* updater = nullptr;
    ProcessControl* process = nullptr;
    OutsideOpener* outside = nullptr;
};

} // namespace zl
