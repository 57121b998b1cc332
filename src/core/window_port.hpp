#pragma once
// The main window's operations as the window commands need them. The Linux
// layer implements it over GTK; tests use a fake. Every operation answers the
// window shell's error text when it is refused, and then changes nothing.
#include "core/result.hpp"

namespace zl {

class WindowPort {
  public:
    virtual ~WindowPort() = default;
    virtual Result<void> minimize() = 0;
    virtual Result<bool> is_maximized() = 0;
    virtual Result<void> set_maximized(bool maximized) = 0;
    // Hides to the tray; the program keeps running.
    virtual Result<void> hide() = 0;
    // Really closes the main window, which ends the program.
    virtual Result<void> close() = 0;
    // A system move of the window following the pointer (the page's drag zones).
    virtual Result<void> start_dragging() = 0;
    // The web view's own print of the current page (the system print dialog).
    virtual Result<void> print() = 0;
};

} // namespace zl
