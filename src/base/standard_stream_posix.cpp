/*
 * Sends a stream's bytes to descriptor 1 or 2 through write_all, and asks isatty about the same
 * descriptor to tell whether it is a terminal.
 */
#include "base/standard_stream.h"

#include <unistd.h>

#include "base/unique_fd_posix.h"

namespace inventario {

std::expected<void, Failure> StandardStreamWriter::write(std::string_view bytes)
{
    const int fd = stream_ == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    return write_all(fd, bytes);
}

bool StandardStreamWriter::is_console() const
{
    return ::isatty(stream_ == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace inventario
