/*
 * Replaces the installed program file with a verified download. The bytes are copied into a hidden
 * temporary file in the target's own folder and given the target's permission bits. The file is
 * then flushed, renamed over the target, and the folder is flushed so the rename survives a crash.
 * A small descriptor owner closes whatever is still open on each early return, and the temporary
 * file is unlinked on every failure after it was created. installed_program resolves
 * /proc/self/exe once and caches the answer.
 */
#include "platform/linux/updater_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace zl::gtk {
namespace {

namespace fs = std::filesystem;

// Text for the current errno; it must be called right after the failing system call, before
// anything else can change errno.
std::string reason() {
    return std::strerror(errno);
}

// Owns one file descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor does not close it
    // a second time.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Copies until read reports end of file, retrying reads and writes interrupted by a signal. The
// inner loop resumes a partial write at `off`: if 40000 of 65536 bytes were written, the next
// write starts at byte 40000.
Result<void> copy_fd(int from, int to) {
    std::array<char, 64 * 1024> buf{};
    for (;;) {
        ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(reason());
        if (n == 0)
            return {};
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(to, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return fail(reason());
            off += w;
        }
    }
}

} // namespace

const std::filesystem::path& installed_program() {
    // Resolved on the first call only; if the link cannot be read, the cached path is empty, and
    // replace_program turns that into an error.
    static const fs::path path = [] {
        std::error_code ec;
        auto p = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : p;
    }();
    return path;
}

Result<void> replace_program(const fs::path& verified, const fs::path& target) {
    const std::string prefix = "تعذر تثبيت التحديث: ";
    if (target.empty())
        return fail(prefix + "مكان البرنامج المثبت مش معروف");
    struct stat st {};
    // The target must already exist, because its mode is what the new file receives.
    if (::stat(target.c_str(), &st) != 0)
        return fail(prefix + reason());
    Fd in(::open(verified.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return fail(prefix + reason());

    // mkstemp replaces the trailing XXXXXX in place, so `temp` must be a writable buffer ending in
    // exactly those six characters.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    Fd out(::mkstemp(temp.data()));
    if (out.get() < 0)
        return fail(prefix + reason());
    auto abandon = [&](const std::string& why) {
        ::unlink(temp.c_str());
        return fail(prefix + why);
    };
    if (auto copied = copy_fd(in.get(), out.get()); !copied)
        return abandon(copied.error());
    if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::fsync(out.get()) != 0)
        return abandon(reason());
    // Closing through release lets a close error be reported; the Fd then holds -1 and closes
    // nothing.
    if (::close(out.release()) != 0)
        return abandon(reason());
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(reason());
    // Make the rename itself durable.
    Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or flush the folder is ignored, since the rename has already taken effect.
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

} // namespace zl::gtk
