/*
 * Serves the embedded, Brotli-compressed page assets. An index maps each asset path to its table
 * entry, and a decoder restores an entry's bytes. Helpers derive a response type from a path's
 * extension and turn a URL path into a lookup key while refusing dot segments and NUL. A last
 * helper rewrites the two page globals of the entry document to point at the service origin.
 */
#include "core/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace zl {

AssetIndex::AssetIndex(std::span<const Asset> assets) {
    // The index keeps pointers into the caller's table, so that table must outlive the index.
    for (const Asset& asset : assets)
        by_path_.emplace(asset.path, &asset);
}

const Asset* AssetIndex::find(std::string_view path) const {
    auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : it->second;
}

Result<std::string> decompress_asset(const Asset& asset) {
    // The buffer is sized to the recorded uncompressed size; output that does not end exactly
    // there is an error, whether it is shorter or too large for the buffer.
    std::string out(asset.size, '\0');
    std::size_t decoded = out.size();
    auto status = BrotliDecoderDecompress(asset.compressed_size, asset.data, &decoded,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
        return fail("تعذر فك ضغط الملف " + std::string(asset.path));
    return out;
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> types{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".webmanifest", "application/manifest+json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".xml", "application/xml; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".pdf", "application/pdf"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
    }};
    // Only the last path segment is looked at, so a dot in a folder name is ignored:
    // "/v1.2/readme" has no extension.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The extension is lowercased before the comparison, so "App.WOFF2" gives font/woff2;
        // "a.tar.gz" gives ".gz", which is not listed and falls back to octet-stream.
        std::string ext(name.substr(dot));
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const auto& [suffix, type] : types)
            if (ext == suffix)
                return type;
    }
    return "application/octet-stream";
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> asset_key_for(std::string_view url_path) {
    std::string path;
    path.reserve(url_path.size());
    for (std::size_t i = 0; i < url_path.size(); ++i) {
        char c = url_path[i];
        if (c == '%') {
            // A percent sign needs two more characters, so "%4" at the end is refused.
            if (i + 2 >= url_path.size())
                return std::nullopt;
            int hi = hex_value(url_path[i + 1]);
            int lo = hex_value(url_path[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Decoding comes before the segment check, so "%2e%2e" is refused as "..", and "%2F"
            // acts as a separator.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A NUL byte, literal or written as "%00", is refused.
        if (c == '\0')
            return std::nullopt;
        path += c;
    }
    // An empty path means the root, which becomes "/index.html" below.
    if (path.empty())
        path = "/";
    if (path.front() != '/')
        return std::nullopt;
    std::size_t start = 1;
    // Each segment between slashes is checked, the last one included; empty segments, as in "//",
    // pass.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        auto segment = std::string_view(path).substr(start, end - start);
        if (segment == "." || segment == "..")
            return std::nullopt;
        start = end + 1;
    }
    // "/" gives "/index.html" and "/docs/" gives "/docs/index.html".
    if (path.ends_with('/'))
        path += "index.html";
    return path;
}

std::string point_page_globals(std::string_view html, std::string_view service_origin) {
    struct Global {
        std::string_view name;
        std::string value;
    };
    const Global globals[] = {
        {"window.__ZELLAMO_API_BASE__", std::string(service_origin) + "/api/v1"},
        {"window.__ZELLAMO_ORIGIN__", std::string(service_origin)},
    };
    std::string out;
    std::size_t pos = 0;
    while (pos < html.size()) {
        // The earliest occurrence of either name is handled first; npos never compares below npos,
        // so which stays null once neither name is left.
        std::size_t best = std::string_view::npos;
        const Global* which = nullptr;
        for (const Global& g : globals) {
            auto at = html.find(g.name, pos);
            if (at < best)
                best = at, which = &g;
        }
        if (which == nullptr)
            break;
        // name, optional blanks, '=', optional blanks, a quoted text without quotes or <>
        std::size_t i = best + which->name.size();
        auto skip_blanks = [&] {
            while (i < html.size() &&
                   (html[i] == ' ' || html[i] == '\t' || html[i] == '\n' || html[i] == '\r'))
                ++i;
        };
        skip_blanks();
        bool matched = false;
        std::size_t value_start = 0, value_end = 0;
        if (i < html.size() && html[i] == '=') {
            ++i;
            skip_blanks();
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                char quote = html[i];
                value_start = i + 1;
                value_end = value_start;
                while (value_end < html.size() && html[value_end] != quote &&
                       html[value_end] != '"' && html[value_end] != '\'' &&
                       html[value_end] != '<' && html[value_end] != '>')
                    ++value_end;
                // The value must close with the quote it opened with and contain no quote or angle
                // bracket, so an expression, or a value that runs into markup, is left untouched.
                matched = value_end < html.size() && html[value_end] == quote;
            }
        }
        if (!matched) {
            // When the name is not followed by a quoted assignment, the text through the name is
            // copied as it is and the search resumes after it.
            out.append(html.substr(pos, best + which->name.size() - pos));
            pos = best + which->name.size();
            continue;
        }
        // Only the text between the quotes is replaced: NAME = "old" becomes NAME =
        // "<origin>/api/v1", and pos then rests on the closing quote, which the next copy keeps.
        out.append(html.substr(pos, value_start - pos));
        out.append(which->value);
        pos = value_end;
    }
    out.append(html.substr(pos));
    return out;
}

} // namespace zl
