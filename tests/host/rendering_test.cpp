// The web view's rendering for the setting and the machine: GL compositing only
// where a GPU does the work, unless the setting says otherwise.
#include "core/rendering.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    std::string_view setting;
    bool gpu_present;
    bool automated;
    zl::Rendering expected;
};

TEST(Rendering, FollowsTheSettingAndOtherwiseTheMachine) {
    using enum zl::Rendering;
    const Case cases[] = {
        {"", true, false, gpu},
        {"", false, false, software},
        {"auto", true, false, gpu},
        {"auto", false, false, software},
        {"gpu", false, false, gpu},
        {"software", true, false, software},
        {"GPU", false, false, software}, // unknown values decide automatically
        {"fast", true, false, gpu},
        {"", false, true, gpu}, // WebDriver input needs composited updates
        {"software", false, true, software},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zl::choose_rendering(c.setting, c.gpu_present, c.automated), c.expected)
            << "setting '" << c.setting << "', gpu " << c.gpu_present << ", automated "
            << c.automated;
}

} // namespace
