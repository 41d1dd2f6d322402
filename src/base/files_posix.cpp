#include "base/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "base/os_error.h"
#include "base/unique_fd_posix.h"

namespace inventario {

std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path)
{
    const unique_fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!file) {
        return std::unexpected(last_os_failure());
    }
    std::string text;
    std::array<char, 16 * 1024> chunk;
    ssize_t got = 0;
    while ((got = ::read(file.get(), chunk.data(), chunk.size())) != 0) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_os_failure());
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return text;
}

bool is_missing_file(const Failure& failure)
{
    return failure.kind == FailureKind::os_error && failure.code == ENOENT;
}

std::expected<std::filesystem::path, Failure> own_executable_folder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(os_failure(error.value()));
    }
    return executable.parent_path();
}

} // namespace inventario
