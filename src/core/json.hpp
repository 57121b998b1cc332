#pragma once
// One JSON type for the whole host. Ordered, because the settings file and the
// page-facing records keep their members in a fixed order.
#include <nlohmann/json.hpp>

namespace zl {
using Json = nlohmann::ordered_json;
} // namespace zl
