#pragma once
// What the running application is built from: the fixed configuration and the
// embedded asset table. Built once at start-up, on its own thread.
#include "core/assets.hpp"
#include "core/config.hpp"
#include "core/result.hpp"

#include <memory>

namespace zl {

struct AppContext {
    AppConfig config;
    AssetIndex assets;
};

// Fails when the table lacks the start page, which no build should allow.
Result<std::unique_ptr<AppContext>> build_app_context(std::span<const Asset> assets);

} // namespace zl
