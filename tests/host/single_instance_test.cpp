// One running copy: a second claim in the same folder hands over and the
// first hears it on its GLib loop; a dead copy's leftovers do not block.
#include "platform/linux/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using Role = zl::gtk::SingleInstance::Role;

namespace {

class InstanceFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zl-instance-XXXXXX";
        folder = fs::path(mkdtemp(pattern)) / "com.zellamo.desktop";
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }
    fs::path folder;
};

TEST_F(InstanceFolder, SecondStartHandsOverAndTheFirstComesToTheFront) {
    zl::gtk::SingleInstance first(folder);
    ASSERT_EQ(first.claim().value(), Role::primary);
    int activations = 0;
    first.listen([&] { ++activations; });

    std::atomic<bool> done = false;
    std::optional<Role> second_role;
    std::thread second([&] {
        zl::gtk::SingleInstance later(folder);
        auto role = later.claim();
        if (role)
            second_role = *role;
        done = true;
    });
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    second.join();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(second_role, Role::handed_over);
    EXPECT_EQ(activations, 1);
}

TEST_F(InstanceFolder, LeftoversOfADeadCopyDoNotBlockTheNextStart) {
    {
        zl::gtk::SingleInstance earlier(folder);
        ASSERT_EQ(earlier.claim().value(), Role::primary);
    }
    // A crashed copy leaves its socket file; no process holds the lock any more.
    std::ofstream(folder / "instance.sock") << "stale";
    zl::gtk::SingleInstance next(folder);
    EXPECT_EQ(next.claim().value(), Role::primary);
}

} // namespace
