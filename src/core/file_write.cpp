#include "core/file_write.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zl {

namespace {

std::string reason(int err) {
    return std::system_category().message(err);
}

// Writes everything and closes; the errno of the first failure, or 0.
int write_and_close(int fd, std::span<const std::uint8_t> bytes) {
    int err = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    return err;
}

} // namespace

Result<void> write_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                        WriteMode mode, bool* exists) {
    if (exists)
        *exists = false;
    if (mode == WriteMode::create_new) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            if (exists && err == EEXIST)
                *exists = true;
            return fail(reason(err));
        }
        if (const int err = write_and_close(fd, bytes); err != 0) {
            ::unlink(file.c_str());
            return fail(reason(err));
        }
        return {};
    }

    // Replace: write a fresh file beside it, then rename it over the name.
    // The rename swaps the directory entry itself, so a link planted there is
    // replaced rather than followed, and a reader never sees half a file.
    std::string staged =
        (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(reason(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (const int err = write_and_close(fd, bytes); err != 0) {
        ::unlink(staged.c_str());
        return fail(reason(err));
    }
    if (::rename(staged.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(staged.c_str());
        return fail(reason(err));
    }
    return {};
}

} // namespace zl
