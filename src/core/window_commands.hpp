#pragma once
// The window commands and get_desktop_info, and the close rule they share with
// the window's own close request.
#include "core/folders.hpp"

namespace zl {

class CommandTable;

// window_minimize, window_toggle_maximize, window_is_maximized, window_close,
// window_start_dragging, window_print, get_desktop_info.
void add_window_commands(CommandTable& table);

// Whether closing the main window hides it to the tray: the printer settings'
// minimize_to_tray, read afresh from the file (true when there is none).
bool close_hides_to_tray(const Folders& folders);

} // namespace zl
