#include "report/replacement_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "base/os_error.h"
#include "base/unique_fd_posix.h"

namespace inventario {

struct ReplacementFile::Platform {
    int fd = -1; // -1 once committed
    ~Platform()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The constructors are here, where Platform is complete.
ReplacementFile::ReplacementFile(std::filesystem::path destination, std::filesystem::path temporary,
                                 std::unique_ptr<Platform> platform)
    : destination_{std::move(destination)}, temporary_{std::move(temporary)}, platform_{std::move(
                                                                                  platform)}
{
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept = default;

ReplacementFile::~ReplacementFile()
{
    if (platform_ && platform_->fd >= 0) {
        ::close(std::exchange(platform_->fd, -1));
        ::unlink(temporary_.c_str());
    }
}

std::expected<ReplacementFile, Failure>
ReplacementFile::create(const std::filesystem::path& destination)
{
    for (unsigned n = 0;; ++n) {
        std::filesystem::path temporary = temporary_path_for(destination, n);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            auto platform = std::make_unique<Platform>();
            platform->fd = fd;
            return ReplacementFile{destination, std::move(temporary), std::move(platform)};
        }
        if (errno != EEXIST || n + 1 == k_temporary_attempts) {
            return std::unexpected(last_os_failure());
        }
    }
}

std::expected<void, Failure> ReplacementFile::write(std::string_view bytes)
{
    return write_all(platform_->fd, bytes);
}

std::expected<void, Failure> ReplacementFile::commit()
{
    const int fd = std::exchange(platform_->fd, -1);
    const auto failed = [this](int open_fd) {
        const Failure failure = last_os_failure();
        if (open_fd >= 0) {
            ::close(open_fd);
        }
        ::unlink(temporary_.c_str());
        return std::unexpected(failure);
    };
    // A full file system may say so only at the sync or the close.
    if (::fsync(fd) != 0) {
        return failed(fd);
    }
    if (::close(fd) != 0) {
        return failed(-1);
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        return failed(-1);
    }
    return {};
}

} // namespace inventario
