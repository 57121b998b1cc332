#pragma once
// Raw ESC/POS delivery to a network receipt printer over TCP: resolve, connect
// to the first address within a limit, send everything within a limit per
// blocked send, close without reading a reply. Success only means the bytes
// were handed over; the printer's status is never examined.
#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zl {

struct NetworkLimits {
    std::chrono::milliseconds connect{4000};
    std::chrono::milliseconds send{6000}; // per blocked send, not per job
    std::chrono::milliseconds test_connect{3000};
    std::uint16_t default_port = 9100; // what a configured port of 0 means
};

class NetworkPrinter {
  public:
    explicit NetworkPrinter(NetworkLimits limits = {}) : limits_(limits) {}

    // Delivers a decoded job to the host and port exactly as configured (the
    // host is trimmed here, the success text shows it as configured).
    Result<std::string> print(std::string_view host, std::uint16_t port,
                              std::span<const std::uint8_t> bytes) const;

    // Connects and closes at once, sending nothing.
    Result<std::string> test(std::string_view host, std::uint16_t port) const;

    const NetworkLimits& limits() const { return limits_; }

  private:
    NetworkLimits limits_;
};

} // namespace zl
