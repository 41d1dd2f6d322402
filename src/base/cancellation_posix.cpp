/*
 * Backs the cancellation with a non-blocking pipe: request writes one byte to the write end so
 * that the read end becomes readable, and the destructor closes both ends.
 */
#include "base/cancellation.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "base/os_error.h"

namespace inventario {

std::expected<std::unique_ptr<Cancellation>, Failure> Cancellation::create()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::unexpected(last_os_failure());
    }
    return std::unique_ptr<Cancellation>{new Cancellation{ends[0], ends[1]}};
}

Cancellation::~Cancellation()
{
    ::close(static_cast<int>(wait_handle_));
    ::close(static_cast<int>(signal_handle_));
}

void Cancellation::request() noexcept
{
    // The exchange lets only the first request write, so the pipe holds at most one byte and the
    // write cannot block.
    if (requested_.exchange(true)) {
        return;
    }
    // One byte that nobody reads: the read end stays readable. write() is async-signal-safe.
    const int saved_errno = errno;
    const char byte = 1;
    (void)!::write(static_cast<int>(signal_handle_), &byte, 1);
    errno = saved_errno;
}

} // namespace inventario
