/*
 * Sends a print job to a receipt printer over TCP, or only connects to test it. Both public
 * methods trim the host, turn a port of 0 into the limits' default, resolve with resolve_first and
 * connect with connect_within under their own limit. print then hands the bytes to send_all. Each
 * failure becomes a user text carrying the address and the system's reason, and the connection
 * closes when its Socket goes out of scope.
 */
#include "core/network_printer.hpp"

#include "core/fill.hpp"

#include "core/trim.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zl {

namespace {

// Owns one descriptor and closes it on destruction. Moving leaves -1 behind, so only the new owner
// closes it. Being movable lets Result<Socket> carry it out of connect_within.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&&) = delete;
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

std::string os_reason(int err) {
    return std::system_category().message(err);
}

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = 0;
};

// Either an address, or why there is none: a resolver failure carries its
// reason, an empty answer carries none.
struct ResolveFailure {
    bool empty = false;
    std::string reason;
};

// Only the first answer is used; other addresses the name resolves to are never tried.
std::expected<Address, ResolveFailure> resolve_first(std::string_view host, std::uint16_t port) {
    // "[::1]" is how an IPv6 literal is written beside a port; the resolver
    // wants it bare.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is always a decimal port, so no service lookup is wanted.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string name(host);
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        // errno is saved at once, because for EAI_SYSTEM it holds the real reason and later calls
        // may overwrite it.
        const int err = errno;
        return std::unexpected(
            ResolveFailure{false, rc == EAI_SYSTEM ? os_reason(err) : ::gai_strerror(rc)});
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    // An address longer than the storage is treated like no answer rather than copied past its
    // end.
    if (found == nullptr || found->ai_addrlen > sizeof(sockaddr_storage))
        return std::unexpected(ResolveFailure{true, {}});
    Address first;
    std::memcpy(&first.storage, found->ai_addr, found->ai_addrlen);
    first.length = found->ai_addrlen;
    first.family = found->ai_family;
    return first;
}

Result<Socket> connect_within(const Address& address, std::chrono::milliseconds limit) {
    // Non-blocking, so connect returns at once and the wait can be bounded by poll.
    Socket sock(::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sock.fd() < 0)
        return fail(os_reason(errno));
    if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) !=
        0) {
        if (errno != EINPROGRESS)
            return fail(os_reason(errno));
        // The time left is recomputed on each pass, so an interrupted poll does not restart the
        // full limit. With 4000 ms and an interruption after 1500 ms, the next poll waits 2500 ms.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return fail(os_reason(ETIMEDOUT));
            pollfd p{sock.fd(), POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return fail(os_reason(errno));
            if (ready == 0)
                return fail(os_reason(ETIMEDOUT));
            break;
        }
        // Becoming writable only says the attempt finished; SO_ERROR tells whether it succeeded or
        // why it was refused.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(sock.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0)
            return fail(os_reason(err));
    }
    // Sending blocks, bounded by the send limit set on the socket.
    const int flags = ::fcntl(sock.fd(), F_GETFL);
    // Clearing O_NONBLOCK makes send_all wait instead of getting EAGAIN at once.
    if (flags < 0 || ::fcntl(sock.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(os_reason(errno));
    return sock;
}

Result<void> send_all(const Socket& sock, std::span<const std::uint8_t> bytes,
                      std::chrono::milliseconds limit) {
    timeval tv{};
    // A limit of 6000 ms gives 6 s and 0 µs; 1500 ms would give 1 s and 500000 µs.
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    // A printer that cannot take the limit is still worth trying without it.
    (void)::setsockopt(sock.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = ::send(sock.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // The send limit expiring shows up as "try again"; say what it means.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return fail(os_reason(ETIMEDOUT));
            return fail(os_reason(errno));
        }
        // A partial send advances the span, and the rest goes out on the next pass.
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
}

// A configured 0 means the limits' default_port, which is 9100 unless the limits passed to the
// constructor say otherwise.
std::uint16_t effective_port(std::uint16_t configured, const NetworkLimits& limits) {
    return configured == 0 ? limits.default_port : configured;
}

} // namespace

Result<std::string> NetworkPrinter::print(std::string_view host, std::uint16_t port,
                                          std::span<const std::uint8_t> bytes) const {
    const auto trimmed = trim(host);
    if (trimmed.empty())
        return fail("اكتب عنوان IP الخاص بالطابعة الشبكية");
    const auto real_port = effective_port(port, limits_);
    const auto address_text = fill("{}:{}", {trimmed, std::to_string(real_port)});
    auto address = resolve_first(trimmed, real_port);
    if (!address) {
        if (address.error().empty)
            return fail(fill("تعذر تحليل عنوان الطابعة: {}", {address_text}));
        return fail(
            fill("عنوان الطابعة غير صالح ({}): {}", {address_text, address.error().reason}));
    }
    auto sock = connect_within(*address, limits_.connect);
    if (!sock)
        return fail(fill("تعذر الاتصال بالطابعة {}: {}", {address_text, sock.error()}));
    if (auto sent = send_all(*sock, bytes, limits_.send); !sent)
        return fail(fill("فشل إرسال البيانات للطابعة: {}", {sent.error()}));
    // The success text uses the host and port as passed, not the trimmed host or the effective
    // port, so a port of 0 shows as 0.
    return fill("تمت الطباعة على {}:{}", {host, std::to_string(port)});
}

Result<std::string> NetworkPrinter::test(std::string_view host, std::uint16_t port) const {
    const auto trimmed = trim(host);
    if (trimmed.empty())
        return fail("اكتب عنوان IP الخاص بالطابعة");
    const auto real_port = effective_port(port, limits_);
    const auto address_text = fill("{}:{}", {trimmed, std::to_string(real_port)});
    auto address = resolve_first(trimmed, real_port);
    if (!address) {
        if (address.error().empty)
            return fail("تعذر تحليل العنوان");
        return fail(fill("عنوان غير صالح: {}", {address.error().reason}));
    }
    // test uses the shorter test_connect limit and sends nothing; the socket closes when the
    // function returns.
    auto sock = connect_within(*address, limits_.test_connect);
    if (!sock)
        return fail(fill("تعذر الاتصال بـ {}: {}", {address_text, sock.error()}));
    return fill("الاتصال ناجح بالطابعة {}", {address_text});
}

} // namespace zl
