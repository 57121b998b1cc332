#pragma once
// Byte payloads travel between page and host as standard, padded base64.
// Decoding is strict: a payload the page did not produce is refused with a
// reason the user can pass on, never silently repaired.
#include "core/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

using Bytes = std::vector<std::uint8_t>;

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The error is the decoder's reason in English ("invalid character '-' at offset 4").
Result<Bytes> base64_decode(std::string_view text);

} // namespace zl
