#pragma once
// Ending and restarting the program, behind an interface so that commands and the
// tray can be tested without ending the test.
#include "core/result.hpp"

namespace zl {

class ProcessControl {
  public:
    virtual ~ProcessControl() = default;
    // Starts the installed program afresh in place of this one; answers only on failure.
    virtual Result<void> restart() = 0;
    // Ends the program with `code`, whatever the window settings say.
    virtual void quit(int code) = 0;
};

} // namespace zl
