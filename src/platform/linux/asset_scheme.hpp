#pragma once
// Serves the embedded web application under zellamo://app/: decompressed, with
// its MIME type and the content security policy header; anything else is 404.
#include "core/app_context.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace zl::gtk {

// Registers the scheme on the context and marks it secure and CORS-enabled
// (module scripts and fetch need both). `context` must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

} // namespace zl::gtk
