/*
 * Writes text to the standard output or error descriptor with write(2), looping because one call
 * may take only part of the bytes.
 */
#include "wmic_provider/console.h"

#include <cerrno>
#include <unistd.h>

namespace wmic_provider {

namespace {

bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            // A signal that interrupts the call before anything was written is not a failure; the
            // same remaining bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool write_standard_output(std::string_view text)
{
    return write_all(STDOUT_FILENO, text);
}

bool write_standard_error(std::string_view text)
{
    return write_all(STDERR_FILENO, text);
}

} // namespace wmic_provider
