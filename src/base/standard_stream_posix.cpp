#include "base/standard_stream.h"

#include <cerrno>
#include <unistd.h>

#include "base/os_error.h"

namespace inventario {

std::expected<void, Failure> StandardStreamWriter::write(std::string_view bytes)
{
    const int fd = stream_ == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_os_failure());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

bool StandardStreamWriter::is_console() const
{
    return ::isatty(stream_ == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace inventario
