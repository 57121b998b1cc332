#pragma once
// One running copy per user: a lock file plus a Unix socket in the XDG runtime
// folder. A later start connects to the socket (which asks the running copy to
// come to the front) and ends; its own arguments are never sent or used.
#include "core/result.hpp"

#include <filesystem>
#include <functional>

namespace zl::gtk {

class SingleInstance {
  public:
    enum class Role { primary, handed_over };

    explicit SingleInstance(std::filesystem::path folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Becomes the running copy (and starts queueing activation requests), or
    // asks the running copy to come to the front and answers handed_over.
    Result<Role> claim();

    // Calls on_activate on the GLib main loop for every later start.
    void listen(std::function<void()> on_activate);

  private:
    std::filesystem::path folder_;
    int lock_fd_ = -1;
    int socket_fd_ = -1;
    unsigned watch_ = 0;
    std::function<void()> on_activate_;
};

} // namespace zl::gtk
