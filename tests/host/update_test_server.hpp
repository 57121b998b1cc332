/*
 * Serves fixed HTTP answers on a loopback port that the kernel picks, for tests that download from
 * it. The constructor binds and listens before it starts the one serving thread, so url() works as
 * soon as the object exists. set() registers an answer by exact request path. requests() returns
 * every path asked for, in order, including unknown ones. The thread answers one connection at a
 * time and closes it. routes_ and requests_ are shared by the test thread and the serving thread
 * under mutex_.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the update tests: fixed answers by
// path, each connection closed after one answer. A route can also cut its body
// short after announcing the full length, like a download that breaks off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zl::test {

// The reply for one path. The header always announces the full body length, even when cut_short
// sends less.
struct HttpAnswer {
    int status = 200;
    std::string body;
    bool cut_short = false; // send only half the body, then close
};

class HttpServer {
  public:
    HttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        // bind was given port 0, so the kernel chose a port; it is read back here for url().
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpServer() {
        // The loop checks stop_ after each poll of at most 50 ms, so join returns within about
        // that time, and the socket is closed only once the thread no longer uses it.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void set(const std::string& path, HttpAnswer answer) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(answer);
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout keeps the loop checking stop_ even when no client ever connects.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            answer(c);
            ::close(c);
        }
    }

    void answer(int c) {
        std::string request;
        char buf[4096];
        // Reads only up to the blank line that ends the headers, and any request body is ignored.
        // If the peer closes first, it gets no answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            request.append(buf, static_cast<size_t>(n));
        }
        // The path is the text between the first two spaces, so "GET /a.bin HTTP/1.1" gives
        // "/a.bin". A query string stays part of it and must match a route exactly.
        auto sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // Unknown paths get 404, but their path is still recorded.
        HttpAnswer a{404, "not found", false};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(path);
            if (auto it = routes_.find(path); it != routes_.end())
                a = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(a.status) +
                           " X\r\nContent-Length: " + std::to_string(a.body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        // Half is rounded down, so a 15-byte body sends 7 bytes after the header.
        std::string out = head + (a.cut_short ? a.body.substr(0, a.body.size() / 2) : a.body);
        // send may write only part, so it loops until everything is out. MSG_NOSIGNAL makes a
        // closed peer end the loop with an error return instead of SIGPIPE.
        for (std::size_t off = 0; off < out.size();) {
            ssize_t n = ::send(c, out.data() + off, out.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            off += static_cast<std::size_t>(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, HttpAnswer> routes_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace zl::test
