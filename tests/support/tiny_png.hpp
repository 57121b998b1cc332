/*
 * Builds PNG bytes for tests in which every pixel has the same grey value. tiny_png writes the
 * signature and then the IHDR, IDAT and IEND chunks through the chunk helper. The helper adds each
 * chunk's length, type, data and a png_crc over type and data. The image data is a zlib stream of
 * stored blocks followed by its checksum, so no compressor is needed.
 */
#pragma once
// A valid greyscale PNG of any size, built without an image library: the
// picture data goes in stored (uncompressed) deflate blocks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zl::testing {

// A bitwise CRC with no table. The mask term is all ones only when the low bit is set, so the
// polynomial is XORed in only then. Passing an earlier result as crc continues it.
inline std::uint32_t png_crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::vector<std::uint8_t> tiny_png(std::uint32_t width, std::uint32_t height,
                                          std::uint8_t grey = 0xff) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
        put32(png, static_cast<std::uint32_t>(body.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        png.insert(png.end(), typed.begin(), typed.end());
        put32(png, png_crc(typed.data(), typed.size()));
    };
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit greyscale, no interlace
    chunk("IHDR", header);

    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row is a filter byte followed by width grey bytes, so raw holds height × (width +
        // 1) bytes; a 3×2 image gives 8.
        raw.push_back(0); // no filter
        raw.insert(raw.end(), width, grey);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // a and b form the zlib stream's trailing checksum over raw, written big-endian after the last
    // block.
    std::uint32_t a = 1, b = 0;
    for (auto byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes. A 300×300 image has 90300 raw bytes, giving one
    // full block and a final one of 24765. When raw is empty (height 0), at == 0 still emits one
    // empty final block, and the break below stops there.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(65535, raw.size() - at));
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // The block length is written little-endian, followed by its ones' complement.
        z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (raw.empty())
            break;
    }
    put32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

} // namespace zl::testing
