/*
 * Runs a cupsd owned by one test and tears it down afterwards. The constructor builds a scratch
 * tree and writes two files: a cupsd.conf listening on one free loopback port that allows all
 * requests, and a cups-files.conf pointing every path into the tree. It then forks, execs cupsd in
 * the foreground and polls the port until it accepts connections or the child exits. admin() and
 * add_raw_queue() run the admin tools against that server through run_program. log() collects
 * their output with the daemon's own logs for error messages.
 */
#pragma once
// A CUPS scheduler of the test's own: its configuration, spool, cache, state
// and logs in a scratch folder, listening on a free loopback port only, and
// stopped when the object goes. Nothing of the system's CUPS is touched.
#include "scratch_dir.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawnp so that spawned tools inherit the test's environment.
extern char** environ;

namespace zl::testing {

// A loopback port that was free a moment ago.
inline std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline bool accepts_connections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs a program with arguments (no shell), output appended to `log`; its exit code.
inline int run_program(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout is opened on the log for appending, and stderr is made a copy of it, so repeated runs
    // accumulate in one file.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0]. rc reports only a failed start, not the program's
    // own result.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gives -1, the same as a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCupsd {
  public:
    PrivateCupsd() : dir_("zl-cupsd"), port_(free_loopback_port()) {
        // The scheduler runs its backends as an unprivileged user, who must
        // be able to reach the spool inside the scratch folder.
        ::chmod(dir_.path().c_str(), 0755);
        for (auto sub : {"conf", "spool", "cache", "state", "log", "tmp"})
            std::filesystem::create_directories(dir_ / sub);
        const auto root = dir_.path().string();
        {
            std::ofstream conf(dir_ / "conf/cupsd.conf");
            conf << "Listen 127.0.0.1:" << port_ << "\n"
                 << "LogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                 << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                 << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
        }
        {
            std::ofstream files(dir_ / "conf/cups-files.conf");
            files << "ServerRoot " << root << "/conf\n"
                  << "RequestRoot " << root << "/spool\n"
                  << "CacheDir " << root << "/cache\n"
                  << "StateDir " << root << "/state\n"
                  << "TempDir " << root << "/tmp\n"
                  << "ErrorLog " << root << "/log/error_log\n"
                  << "AccessLog " << root << "/log/access_log\n"
                  << "PageLog " << root << "/log/page_log\n"
                  << "Printcap " << root << "/state/printcap\n"
                  << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
        }
        const std::string conf = root + "/conf/cupsd.conf", files = root + "/conf/cups-files.conf";
        const std::string out = root + "/log/cupsd.out";
        // Taken before fork so the child can tell whether the parent had already exited before the
        // death signal was set up.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("cannot start cupsd");
        if (pid_ == 0) {
            // The scheduler goes with the test even when the test dies first.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died between fork and prctl, the death signal would never arrive, so
            // the child quits instead.
            if (::getppid() != parent)
                ::_exit(1);
            // cupsd's output goes to log/cupsd.out, truncated on each start. -f keeps it in the
            // foreground, so pid_ is the scheduler itself and waitpid sees its exit.
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        // Up to 400 tries 25 ms apart, about 10 seconds. A child that has already exited makes
        // this throw at once with the logs.
        for (int i = 0; i < 400 && !accepts_connections(port_); ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("cupsd ended at start:\n" + log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // One last check, so that running out of tries fails with the logs attached.
        if (!accepts_connections(port_))
            throw std::runtime_error("cupsd does not answer:\n" + log());
    }

    ~PrivateCupsd() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Waits up to 200 × 25 ms, about 5 seconds, for a clean exit before SIGKILL. The final
        // blocking waitpid reaps the child either way.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }

    // Copies would both signal the same process and remove the same folder.
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    std::uint16_t port() const { return port_; }
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& root() const { return dir_.path(); }

    // lpadmin against this scheduler; the arguments follow "-h server".
    bool admin(const std::vector<std::string>& args, const std::string& program = "lpadmin") {
        // The program is looked up on PATH and is always followed by -h host:port. Output goes to
        // log/admin.out.
        std::vector<std::string> argv = {program, "-h", server()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, (dir_ / "log/admin.out").string()) == 0;
    }

    // A queue that passes every job's bytes untouched to `device`.
    bool add_raw_queue(const std::string& name, const std::string& device) {
        // -E enables the queue so it accepts jobs, and -v sets its device URI. No model is given.
        return admin({"-p", name, "-E", "-v", device});
    }

    std::string log() const {
        std::ostringstream text;
        for (auto file : {"log/cupsd.out", "log/error_log", "log/admin.out"}) {
            std::ifstream in(dir_ / file);
            text << "== " << file << "\n" << in.rdbuf() << "\n";
        }
        return text.str();
    }

  private:
    // Declared first, so the scratch tree exists before the constructor body writes into it.
    ScratchDir dir_;
    std::uint16_t port_;
    pid_t pid_ = -1;
};

} // namespace zl::testing
