/*
 * Reads a whole file and an environment variable on POSIX. The file is opened read-only and
 * close-on-exec, then read in 16 KiB chunks until read returns zero. A missing file becomes
 * not_found, so callers can tell it apart from other OS errors.
 */
#include "main/settings.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "inventory/os_error.h"

namespace inventario {

namespace {

// A descriptor closed with its owner.
class OpenFile {
public:
    // Also holds the negative result of a failed open; the destructor closes only a real
    // descriptor.
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Copies are deleted so each descriptor is closed exactly once.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

Failure os_failure(int code)
{
    // Code 0 with not_found: a file that is simply absent carries no OS error.
    if (code == ENOENT) {
        return Failure{FailureKind::not_found, 0, "file not found"};
    }
    return Failure{FailureKind::os_error, code, os_error_text(code)};
}

} // namespace

std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path)
{
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.get() < 0) {
        return std::unexpected(os_failure(errno));
    }
    std::string text;
    std::array<char, 16 * 1024> chunk;
    ssize_t got = 0;
    while ((got = ::read(file.get(), chunk.data(), chunk.size())) != 0) {
        if (got < 0) {
            // A read cut short by a signal is retried rather than reported as a failure.
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_failure(errno));
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> environment_variable(std::string_view name)
{
    // The value is copied at once, before anything else can change the environment.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace inventario
