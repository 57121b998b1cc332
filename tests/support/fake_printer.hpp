/*
 * Plays a raw network printer for tests. The constructor opens a loopback listener on a
 * kernel-chosen port and starts one serving thread, which takes connections one at a time. In
 * reading mode, each connection's bytes are gathered until the sender closes and are then stored
 * as one job. In non-reading mode, accepted sockets are kept open and never read. The job list,
 * connection count and last-byte time live under mutex_, and changed_ wakes the wait_for_ methods
 * whenever they change.
 */
#pragma once
// A network receipt printer on loopback for tests: it accepts connections on
// 127.0.0.1 and records every byte of each one until the sender closes. It can
// also play a printer that never reads (the sender's buffers fill up).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zl::testing {

class FakePrinter {
  public:
    struct Options {
        bool reads = true;      // false: accept, then never read
        // Set on the listener so that accepted sockets inherit it. A small buffer makes a
        // non-reading printer stall the sender sooner.
        int receive_buffer = 0; // bytes; 0 keeps the system's default
    };

    FakePrinter() : FakePrinter(Options{}) {}
    explicit FakePrinter(Options options) : options_(options) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (options_.receive_buffer > 0)
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &options_.receive_buffer,
                         sizeof options_.receive_buffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The pipe's read end is polled beside every socket, so one byte written at shutdown wakes
        // any blocked poll.
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        thread_ = std::thread([this] { serve(); });
    }

    ~FakePrinter() {
        stop_ = true;
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
        ::close(listener_);
        // Sockets held in non-reading mode are closed only here, so their senders see the close
        // only when the printer goes.
        for (int fd : held_)
            ::close(fd);
    }

    std::uint16_t port() const { return port_; }

    // Waits until `count` connections have ended (the sender closed); false on timeout.
    bool wait_for_jobs(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        // Returns true at once if enough jobs already exist. The predicate is rechecked under the
        // lock on each wakeup.
        return changed_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
    }

    bool wait_for_connections(std::size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return accepted_ >= count; });
    }

    std::vector<std::string> jobs() const {
        std::lock_guard lock(mutex_);
        return jobs_;
    }
    std::size_t connections() const {
        std::lock_guard lock(mutex_);
        return accepted_;
    }
    // When the last byte of the most recent job arrived.
    std::chrono::steady_clock::time_point last_byte_at() const {
        std::lock_guard lock(mutex_);
        return last_byte_;
    }

  private:
    // Blocks until `fd` can be read or the printer is being stopped.
    bool wait_readable(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // True only when fd itself is ready. A wake-up from the pipe alone gives false, so the
        // caller rechecks stop_. POLLHUP and POLLERR count as ready so that recv sees the closed
        // peer.
        return ::poll(p, 2, -1) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }

    void serve() {
        while (!stop_) {
            if (!wait_readable(listener_))
                continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            {
                std::lock_guard lock(mutex_);
                ++accepted_;
            }
            changed_.notify_all();
            if (!options_.reads) {
                // The socket stays open with nothing draining it, so the sender's buffers fill.
                held_.push_back(fd);
                continue;
            }
            // Serving is one connection at a time: a second sender waits in the backlog until this
            // job ends.
            read_job(fd);
            ::close(fd);
        }
    }

    void read_job(int fd) {
        std::string data;
        char buf[65536];
        while (!stop_) {
            if (!wait_readable(fd))
                continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // 0 means the sender closed, which ends the job; an error ends it too.
            if (n <= 0)
                break;
            data.append(buf, static_cast<std::size_t>(n));
            std::lock_guard lock(mutex_);
            // Stamped on every read, so last_byte_at gives when the newest bytes of the current
            // job arrived.
            last_byte_ = std::chrono::steady_clock::now();
        }
        {
            std::lock_guard lock(mutex_);
            // A job is stored even if stop_ ended the read early, and it may be empty.
            jobs_.push_back(std::move(data));
        }
        changed_.notify_all();
    }

    Options options_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> jobs_;
    std::size_t accepted_ = 0;
    std::chrono::steady_clock::time_point last_byte_{};
};

} // namespace zl::testing
