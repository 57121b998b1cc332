#include "core/file_write.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace zl {

Result<void> write_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                        WriteMode mode, bool* exists) {
    if (exists)
        *exists = false;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    flags |= mode == WriteMode::replace ? O_TRUNC : O_EXCL;
    const int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        if (exists && err == EEXIST)
            *exists = true;
        return fail(std::system_category().message(err));
    }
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
    if (err != 0) {
        // A truncated receipt or PDF must not be mistaken for a good one later.
        ::unlink(file.c_str());
        return fail(std::system_category().message(err));
    }
    return {};
}

} // namespace zl
