#include "core/rendering.hpp"

namespace zl {

Rendering choose_rendering(std::string_view setting, bool gpu_present) {
    if (setting == "gpu")
        return Rendering::gpu;
    if (setting == "software")
        return Rendering::software;
    return gpu_present ? Rendering::gpu : Rendering::software;
}

} // namespace zl
