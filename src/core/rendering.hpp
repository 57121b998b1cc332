#pragma once
// How the web view draws the page. Compositing layers with GL pays where a GPU
// does the work; with a software GL only (no GPU driver, a virtual display) it
// costs the web process memory and start-up time and draws nothing better, so
// the page is then painted in software.
#include <string_view>

namespace zl {

enum class Rendering { gpu, software };

// The rendering for the setting ZELLAMO_RENDERING ("gpu", "software"; "auto",
// empty or anything else: by whether the machine has a GPU the web view can use).
// A window driven by WebDriver composites unless the setting says otherwise:
// WebKit's automation waits for composited frame updates, which a view painted
// in software does not deliver while the window manager moves or resizes it.
Rendering choose_rendering(std::string_view setting, bool gpu_present, bool automated);

} // namespace zl
