/*
 * Serves the program's embedded assets to the web view under the configured custom scheme. Each
 * request's URI is checked against the configured host, mapped to an asset key, decompressed and
 * answered with fixed security headers. answer_for builds the status and body from the context
 * alone, serve wraps them into a WebKit response, and register_asset_scheme binds serve to the
 * scheme and marks it secure and CORS-enabled. The web context keeps only a pointer to the
 * context, which must outlive it.
 */
#include "platform/linux/asset_scheme.hpp"

#include "platform/linux/glib_ptr.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

namespace zl::gtk {
namespace {

struct Answer {
    int status;
    std::string_view reason;
    std::string mime;
    std::string body;
};

// Each failure before decompression gives the same 404, so a foreign host, a bad path and a
// missing asset look alike; only a failed decompression answers 500 with its error text.
Answer answer_for(const AppContext& context, const char* uri_text) {
    Answer not_found{404, "Not Found", "text/plain; charset=utf-8", "not found"};
    GErrorOut error;
    // Keep escapes so a %2F can never split a segment before we decode it.
    GUri* uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED, &error);
    if (uri == nullptr)
        return not_found;
    const char* host = g_uri_get_host(uri);
    // The path is copied and the host compared before g_uri_unref frees the URI that owns both
    // strings.
    std::string path = g_uri_get_path(uri);
    const bool our_host = host != nullptr && context.config.asset_host == host;
    g_uri_unref(uri);
    if (!our_host)
        return not_found;

    auto key = asset_key_for(path);
    if (!key)
        return not_found;
    const Asset* asset = context.assets.find(*key);
    if (asset == nullptr)
        return not_found;
    auto body = decompress_asset(*asset);
    if (!body)
        return {500, "Internal Server Error", "text/plain; charset=utf-8", body.error()};
    return {200, "OK", std::string(asset->mime), std::move(*body)};
}

void serve(WebKitURISchemeRequest* request, gpointer context_ptr) {
    const auto& context = *static_cast<const AppContext*>(context_ptr);
    Answer answer = answer_for(context, webkit_uri_scheme_request_get_uri(request));

    const gsize size = answer.body.size();
    // g_bytes_new copies the body, so the stream stays valid after answer goes out of scope.
    GBytesPtr bytes(g_bytes_new(answer.body.data(), size));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          std::string(answer.reason).c_str());
    webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.mime.c_str());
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
