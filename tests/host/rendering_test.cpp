// The web view's rendering for the setting and the machine: GL compositing only
// where a GPU does the work, unless the setting says otherwise.
#include "core/rendering.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    std::string_view setting;
    bool gpu_present;
    zl::Rendering expected;
};

TEST(Rendering, FollowsTheSettingAndOtherwiseTheMachine) {
    using enum zl::Rendering;
    const Case cases[] = {
        {"", true, gpu},           {"", false, software}, {"auto", true, gpu},
        {"auto", false, software}, {"gpu", false, gpu},   {"software", true, software},
        {"GPU", false, software},  {"fast", true, gpu}, // unknown values decide automatically
    };
    for (const Case& c : cases)
        EXPECT_EQ(zl::choose_rendering(c.setting, c.gpu_present), c.expected)
            << "setting '" << c.setting << "', gpu " << c.gpu_present;
}

} // namespace
