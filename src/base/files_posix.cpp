/*
 * Reads files and finds the executable's folder with POSIX calls. Both readers retry reads that a
 * signal broke off and otherwise return an os_error Failure from errno. read_regular_file first
 * checks with fstat that the descriptor is a regular file, then leaves the bounded reading to
 * read_bounded, which pulls through read_some.
 */
#include "base/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "base/bounded_read.h"
#include "base/os_error.h"
#include "base/unique_fd_posix.h"

namespace inventario {
namespace {

std::expected<std::size_t, Failure> read_some(int fd, std::span<char> buffer)
{
    // A read interrupted by a signal before any data (EINTR) is retried; the 0 of end of file
    // passes through as a count.
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::unexpected(last_os_failure());
        }
    }
}

} // namespace

std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path)
{
    const unique_fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!file) {
        return std::unexpected(last_os_failure());
    }
    std::string text;
    std::array<char, 16 * 1024> chunk;
    ssize_t got = 0;
    // The loop ends only at a read of 0 bytes, which is end of file; each chunk of up to 16 KiB is
    // appended as it comes.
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

std::expected<std::string, Failure> read_regular_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; no effect on a file.
    const unique_fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (!file) {
        return std::unexpected(last_os_failure());
    }
    struct stat status {};
    // fstat asks about the open descriptor rather than the path, so the object checked is the one
    // that is read.
    if (::fstat(file.get(), &status) != 0) {
        return std::unexpected(last_os_failure());
    }
    if (S_ISDIR(status.st_mode)) {
        // What reading it would say, as on Windows, where a folder cannot be opened as a file.
        return std::unexpected(os_failure(EISDIR));
    }
    // FIFOs, devices and sockets end here, after an open that did not wait for a writer and,
    // through O_NOCTTY, did not make a terminal the controlling one.
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(Failure{FailureKind::invalid_data, 0, "is not a regular file"});
    }
    return read_bounded([&file](std::span<char> buffer) { return read_some(file.get(), buffer); },
                        static_cast<std::uintmax_t>(status.st_size), max_bytes);
}

bool is_missing_file(const Failure& failure)
{
    return failure.kind == FailureKind::os_error && failure.code == ENOENT;
}

std::expected<std::filesystem::path, Failure> own_executable_folder()
{
    std::error_code error;
    // /proc/self/exe is the Linux link to the running executable; the parent of its target is the
    // folder.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(os_failure(error.value()));
    }
    return executable.parent_path();
}

} // namespace inventario
