#include "app/console.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

#include "base/files.h"
#include "base/os_error.h"
#include "base/standard_stream.h"

namespace inventario {

namespace {

// A standard descriptor that the process was started without is taken by the null device, so
// that no descriptor opened later (a pipe to wmic, a database socket) can become stdout.
void occupy_if_missing(int fd)
{
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_device == -1) {
        return;
    }
    if (null_device != fd) {
        dup2(null_device, fd); // dup2 leaves the copy without FD_CLOEXEC, as a standard one is
        close(null_device);
    } else {
        fcntl(fd, F_SETFD, 0);
    }
}

} // namespace

struct Console::Platform {
    StandardStreamWriter output{StandardStream::output};
    StandardStreamWriter error{StandardStream::error};
};

Console::Console() : platform_(std::make_unique<Platform>())
{
    // A closed pipe must fail the write with EPIPE, which the run reports, instead of killing the
    // process before it can say so. The setting is process-wide; this program has one console.
    std::signal(SIGPIPE, SIG_IGN);
    occupy_if_missing(STDIN_FILENO);
    occupy_if_missing(STDOUT_FILENO);
    occupy_if_missing(STDERR_FILENO);
}

Console::~Console() = default;

std::expected<void, Failure> Console::write_bytes(OutputStream stream, std::string_view bytes)
{
    StandardStreamWriter& writer =
        stream == OutputStream::standard_output ? platform_->output : platform_->error;
    auto written = writer.write(bytes);
    if (!written && written.error().code == EBADF) {
        return {}; // no such stream: its text is dropped
    }
    return written;
}

std::expected<bool, Failure> Console::read_chunk()
{
    const std::size_t old_size = pending_.size();
    pending_.resize(old_size + k_read_chunk);
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, pending_.data() + old_size, k_read_chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int code = errno;
            pending_.resize(old_size);
            if (code == EBADF) {
                return false; // no standard input: read as ended
            }
            return std::unexpected(os_failure(code));
        }
        pending_.resize(old_size + static_cast<std::size_t>(count));
        return count > 0;
    }
}

} // namespace inventario
