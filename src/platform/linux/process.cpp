/*
 * Registers a process-control service that restarts by re-executing the installed program with
 * this process's own arguments, read back from /proc. Before the exec it flushes stdio and marks
 * inherited descriptors close-on-exec. quit goes through the App once setup has attached it, and
 * exits directly before that. The installed program's path is captured while services are
 * registered, which comes before setup.
 */
#include "platform/linux/process.hpp"

#include "platform/linux/app.hpp"
#include "platform/linux/updater_install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zl::gtk {
namespace {

// Splits /proc/self/cmdline at each NUL. The trailing NUL ends the last argument without adding an
// empty one, so "a\0b\0" gives {"a", "b"}; an unreadable file gives an empty list.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < all.size();) {
        auto end = all.find('\0', at);
        if (end == std::string::npos)
            end = all.size();
        args.emplace_back(all.substr(at, end - at));
        at = end + 1;
    }
    return args;
}

// Skips descriptors 0 to 2 and the directory's own descriptor; "." and ".." parse as 0 and are
// skipped too. Marking instead of closing keeps every descriptor usable if execv fails.
void close_descriptors_on_exec() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == own)
            continue;
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

[[maybe_unused]] const bool registered = register_plugin({
    .name = "process",
    .register_services =
        [](HostServices& s) {
            (void)installed_program(); // remember it before an update replaces it
            s.process = &process_control();
        },
    .setup = [](App& app) -> Result<void> {
        process_control().attach(&app);
        return {};
    },
    .closed = {},
});

} // namespace

Result<void> ExecProcessControl::restart() {
    const auto& program = installed_program();
    if (program.empty())
        return fail("تعذر إعادة تشغيل البرنامج: مكانه مش معروف");
    // When /proc yields no arguments, the program path alone becomes argv[0].
    auto args = own_arguments();
    if (args.empty())
        args.push_back(program.string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Buffered stdio output would be lost when execv replaces the process image, so it is written
    // out first.
    std::fflush(nullptr);
    close_descriptors_on_exec();
    ::execv(program.c_str(), argv.data());
    // Reached only when execv returned, so errno is its error.
    return fail(std::string("تعذر إعادة تشغيل البرنامج: ") + std::strerror(errno));
}

void ExecProcessControl::quit(int code) {
    if (app_)
        app_->quit(code);
    else
        std::exit(code);
}

// The one instance shared by the registered service and by setup's attach.
ExecProcessControl& process_control() {
    static ExecProcessControl instance;
    return instance;
}

} // namespace zl::gtk
