/*
 * Keeps one running copy per folder. claim takes a non-blocking exclusive flock on instance.lock.
 * The holder clears any stale instance.sock and listens on it. A copy that finds the lock taken
 * closes its descriptor and connects to the socket so the running copy comes to the front. listen
 * only works after claim answered primary. The destructor removes the GLib watch first, then
 * closes the socket and deletes its file, then drops the lock.
 */
#include "platform/linux/single_instance.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace zl::gtk {
namespace {

std::string system_reason() {
    return std::strerror(errno);
}

// The path plus its terminating NUL must fit sun_path, so a path exactly as long as the buffer is
// refused as well.
Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path)
        return fail("socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Asks the running copy to come to the front. The running copy may still be
// starting (it holds the lock before its loop runs), so connecting is retried
// for a short while; the answer is awaited only briefly.
void hand_over(const std::filesystem::path& socket_path) {
    auto address = socket_address(socket_path);
    if (!address)
        return;
    // Up to 50 tries, 100 ms apart, give the running copy about five seconds to bind after it took
    // the lock.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            static constexpr char request[] = "activate\n";
            if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0) {
                pollfd answer{fd, POLLIN, 0};
                // Waits at most 5000 ms for a reply; what comes back is read but never checked.
                if (::poll(&answer, 1, 5000) > 0) {
                    char ok[8];
                    [[maybe_unused]] auto n = ::recv(fd, ok, sizeof ok, 0);
                }
            }
            ::close(fd);
            return;
        }
        ::close(fd);
        g_usleep(100 * 1000);
    }
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (watch_ != 0)
        g_source_remove(watch_);
    if (socket_fd_ >= 0) {
        ::close(socket_fd_);
        std::error_code ignored;
        std::filesystem::remove(folder_ / "instance.sock", ignored);
    }
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
}

Result<SingleInstance::Role> SingleInstance::claim() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
        return fail("cannot create " + folder_.string() + ": " + ec.message());
    ::chmod(folder_.c_str(), 0700);

    const auto lock_path = folder_ / "instance.lock";
    lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0)
        return fail("cannot open " + lock_path.string() + ": " + system_reason());
    const auto socket_path = folder_ / "instance.sock";
    // EWOULDBLOCK means another process holds the lock; any other flock error is reported as a
    // failure, not as a hand-over.
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return fail("cannot lock " + lock_path.string() + ": " + system_reason());
        ::close(lock_fd_);
        lock_fd_ = -1;
        hand_over(socket_path);
        return Role::handed_over;
    }

    // We hold the lock, so any socket file left here belongs to a copy that died.
    std::filesystem::remove(socket_path, ec);
    auto address = socket_address(socket_path);
    if (!address)
        return fail(address.error());
    // Non-blocking, so the accept loop in listen ends when accept4 fails on an empty queue instead
    // of stalling the main loop.
    socket_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_fd_ < 0)
        return fail("socket: " + system_reason());
    if (::bind(socket_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(socket_fd_, 8) != 0)
        return fail("cannot listen on " + socket_path.string() + ": " + system_reason());
    return Role::primary;
}

void SingleInstance::listen(std::function<void()> on_activate) {
    // Does nothing without a listening socket or when a watch already exists, so a second call
    // keeps the first callback.
    if (socket_fd_ < 0 || watch_ != 0)
        return;
    on_activate_ = std::move(on_activate);
    watch_ = g_unix_fd_add(
        socket_fd_, G_IO_IN,
        [](int fd, GIOCondition, gpointer self_ptr) -> gboolean {
            auto* self = static_cast<SingleInstance*>(self_ptr);
            while (true) {
                // Drains every pending connection; each one answers "ok" and triggers one
                // activation.
                int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    break;
                // The request's content is never read: a connection is the request.
                static constexpr char ok[] = "ok\n";
                [[maybe_unused]] auto n = ::send(client, ok, sizeof ok - 1, MSG_NOSIGNAL);
                ::close(client);
                if (self->on_activate_)
                    self->on_activate_();
            }
            // The watch stays installed until the destructor removes it.
            return G_SOURCE_CONTINUE;
        },
        this);
}

} // namespace zl::gtk
