#pragma once
// Ending the program and restarting it by re-executing the installed program.
#include "core/process_control.hpp"

namespace zl::gtk {

class App;

class ExecProcessControl final : public ProcessControl {
  public:
    // Re-executes the installed program with this process's arguments. Every
    // inherited descriptor is closed on exec first, so the new program starts
    // with no stale single-instance lock or socket of the old one.
    Result<void> restart() override;
    void quit(int code) override;
    void attach(App* app) { app_ = app; }

  private:
    App* app_ = nullptr;
};

ExecProcessControl& process_control();

} // namespace zl::gtk
