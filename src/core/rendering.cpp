/*
 * An explicit "gpu" or "software" setting wins; otherwise a GPU or a WebDriver session selects
 * gpu.
 */
#include "core/rendering.hpp"

namespace zl {

Rendering choose_rendering(std::string_view setting, bool gpu_present, bool automated) {
    if (setting == "gpu")
        return Rendering::gpu;
    if (setting == "software")
        return Rendering::software;
    return gpu_present || automated ? Rendering::gpu : Rendering::software;
}

} // namespace zl
