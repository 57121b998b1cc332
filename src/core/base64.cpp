/*
 * Encodes bytes to standard padded base64 and decodes it strictly. The decoder refuses a bad
 * length, stray padding, characters outside the alphabet and non-zero leftover bits, and gives the
 * offset where each is found. A 256-entry table built at compile time maps each character to its
 * six-bit value or -1.
 */
#include "core/base64.hpp"

#include "core/fill.hpp"

#include <array>

namespace zl {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_values() {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr auto values = make_values();

std::string describe(char c) {
    auto u = static_cast<unsigned char>(c);
    // Printable ASCII is quoted as itself; spaces, control bytes and bytes above 0x7e are shown in
    // hex, such as "byte 0x0a".
    if (u >= 0x21 && u < 0x7f)
        return std::string{'\'', c, '\''};
    constexpr std::string_view hex = "0123456789abcdef";
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

} // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give 2 groups, 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One leftover byte gives two symbols and "==", and two leftover bytes give three symbols and
    // "=".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            n |= std::uint32_t{bytes[i + 1]} << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Result<Bytes> base64_decode(std::string_view text) {
    // An empty text passes this test and decodes to no bytes.
    if (text.size() % 4 != 0)
        return fail(fill("invalid length {} (not a multiple of 4)", {std::to_string(text.size())}));
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t q = 0; q < text.size(); q += 4) {
        const bool last = q + 4 == text.size();
        std::uint32_t n = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[q + k];
            if (c == '=') {
                // Padding may only fill the last one or two places of the final group.
                if (!last || k < 2)
                    return fail(fill("invalid padding at offset {}", {std::to_string(q + k)}));
                ++padding;
                // A padding place still takes six zero bits, so the shifts below line up with a
                // full group.
                n <<= 6;
                continue;
            }
            if (padding > 0)
                return fail(fill("invalid padding at offset {}", {std::to_string(q + k - 1)}));
            const auto v = values[static_cast<unsigned char>(c)];
            if (v < 0)
                return fail(fill("invalid character {} at offset {}",
                                 {describe(c), std::to_string(q + k)}));
            n = (n << 6) | static_cast<std::uint32_t>(v);
        }
        // Bits below the last whole byte must be zero, or two texts would decode alike.
        if ((padding == 1 && (n & 0xff) != 0) || (padding == 2 && (n & 0xffff) != 0))
            return fail(fill("invalid last symbol at offset {}",
                             {std::to_string(q + 3 - static_cast<std::size_t>(padding))}));
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

} // namespace zl
