/*
 * Builds the running context from the build configuration and an index over the given assets, and
 * refuses it when the start page is not among them; the index points into the caller's asset
 * table, which must outlive the context.
 */
#include "core/app_context.hpp"

namespace zl {

Result<std::unique_ptr<AppContext>> build_app_context(std::span<const Asset> assets) {
    auto context = std::make_unique<AppContext>(AppContext{build_config(), AssetIndex(assets)});
    if (context->assets.find(context->config.start_path) == nullptr)
        return fail("the embedded assets lack " + context->config.start_path);
    return context;
}

} // namespace zl
