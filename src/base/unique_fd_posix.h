/*
 * Owns a POSIX file descriptor and writes whole buffers through one. unique_fd holds -1 when
 * empty, closes what it holds when reset or destroyed, and a move leaves the source at -1.
 * write_all calls write again until every byte is taken, and stops at the first error other than
 * EINTR.
 */
#pragma once

#include <cerrno>
#include <cstddef>
#include <expected>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "base/failure.h"
#include "base/os_error.h"

namespace inventario {

// Owns one file descriptor.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Writes all of bytes to fd, going on where a signal interrupted a write.
inline std::expected<void, Failure> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_os_failure());
        }
        // A short write leaves the unwritten rest in bytes for the next round.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace inventario
