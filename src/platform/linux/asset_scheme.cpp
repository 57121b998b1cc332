#include "platform/linux/asset_scheme.hpp"

#include "platform/linux/glib_ptr.hpp"

#include <brotli/decode.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

namespace zl::gtk {
namespace {

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

struct Answer {
    int status;
    const char* reason;
    std::string_view mime;
    // Owns the body: decompressed straight into this buffer, which the
    // response's stream then reads without another copy.
    GBytesPtr body;
};

Answer text_answer(int status, const char* reason, std::string_view text) {
    return {status, reason, plain_text, GBytesPtr(g_bytes_new(text.data(), text.size()))};
}

Answer answer_for(const AppContext& context, const char* uri_text) {
    const auto not_found = [] { return text_answer(404, "Not Found", "not found"); };
    GErrorOut error;
    // Keep escapes so a %2F can never split a segment before we decode it.
    GUri* uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED, &error);
    if (uri == nullptr)
        return not_found();
    const char* host = g_uri_get_host(uri);
    std::string path = g_uri_get_path(uri);
    const bool our_host = host != nullptr && context.config.asset_host == host;
    g_uri_unref(uri);
    if (!our_host)
        return not_found();

    auto key = asset_key_for(path);
    if (!key)
        return not_found();
    const Asset* asset = context.assets.find(*key);
    if (asset == nullptr)
        return not_found();
    auto* buffer = static_cast<std::uint8_t*>(g_malloc(asset->size > 0 ? asset->size : 1));
    std::size_t decoded = asset->size;
    if (BrotliDecoderDecompress(asset->compressed_size, asset->data, &decoded, buffer) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != asset->size) {
        g_free(buffer);
        return text_answer(500, "Internal Server Error",
                           "تعذر فك ضغط الملف " + std::string(asset->path));
    }
    return {200, "OK", asset->mime, GBytesPtr(g_bytes_new_take(buffer, asset->size))};
}

void serve(WebKitURISchemeRequest* request, gpointer context_ptr) {
    const auto& context = *static_cast<const AppContext*>(context_ptr);
    Answer answer = answer_for(context, webkit_uri_scheme_request_get_uri(request));
    const std::string mime(answer.mime);

    const gsize size = g_bytes_get_size(answer.body.get());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(answer.body.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          answer.reason);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy",
                                content_security_policy(context.config).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    // The response takes ownership of the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
    const char* scheme = context.config.asset_scheme.c_str();
    webkit_web_context_register_uri_scheme(web_context, scheme, serve,
                                           const_cast<AppContext*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

} // namespace zl::gtk
