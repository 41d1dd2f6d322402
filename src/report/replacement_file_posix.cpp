#include "report/replacement_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "base/os_error.h"
#include "base/unique_fd_posix.h"
#include "report/interruption.h"

namespace inventario {

namespace {

// The folder that a relative name without one is in.
std::filesystem::path folder_of(const std::filesystem::path& destination)
{
    const std::filesystem::path folder = destination.parent_path();
    return folder.empty() ? std::filesystem::path{"."} : folder;
}

// The permissions a new file gets from the process's umask, read where nothing else runs yet.
mode_t default_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

struct ReplacementFile::Platform {
    unique_fd fd;
    // Set for a file created with a name (a file system without unnamed files); an unnamed
    // file (O_TMPFILE) has none until the commit and vanishes with the process.
    std::optional<std::filesystem::path> temporary;
    std::optional<RemovedOnInterruption> removed;
    mode_t mode_when_new = 0666;
    // The file's identity, to find it again in the destination's place.
    dev_t own_device = 0;
    ino_t own_inode = 0;

    void remove_name()
    {
        if (temporary) {
            ::unlink(temporary->c_str());
            temporary.reset();
        }
        removed.reset();
    }
    ~Platform() { remove_name(); }
};

void ReplacementFile::PlatformDeleter::operator()(Platform* platform) const
{
    delete platform;
}

std::expected<ReplacementFile, Failure>
ReplacementFile::create(const std::filesystem::path& destination, std::uint64_t max_bytes)
{
    PlatformPtr platform{new Platform{}};
    const int unnamed =
        ::open(folder_of(destination).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        platform->fd.reset(unnamed);
        return ReplacementFile{destination, max_bytes, std::move(platform)};
    }
    // A file system without unnamed files says so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return std::unexpected(last_os_failure());
    }
    platform->mode_when_new = default_mode();
    auto temporary = take_temporary_name(
        destination,
        [&platform](const std::filesystem::path& name) -> std::expected<void, Failure> {
            // Readable by its owner alone while it is written: others may see the name, not the
            // rows.
            const int fd =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                return std::unexpected(last_os_failure());
            }
            platform->fd.reset(fd);
            return {};
        });
    if (!temporary) {
        return std::unexpected(std::move(temporary.error()));
    }
    platform->removed.emplace(*temporary);
    platform->temporary = std::move(*temporary);
    return ReplacementFile{destination, max_bytes, std::move(platform)};
}

std::expected<void, Failure> ReplacementFile::write(std::string_view bytes)
{
    if (bytes.size() > max_bytes_ - written_) {
        return std::unexpected(too_large_failure(max_bytes_));
    }
    written_ += bytes.size();
    return write_all(platform_->fd.get(), bytes);
}

std::expected<void, Failure> ReplacementFile::prepare()
{
    Platform& file = *platform_;
    const int fd = file.fd.get();
    const auto failed = [&file](const Failure& failure) {
        file.remove_name();
        file.fd.reset();
        return std::unexpected(failure);
    };
    struct stat own {};
    if (::fstat(fd, &own) != 0) {
        return failed(last_os_failure());
    }
    file.own_device = own.st_dev;
    file.own_inode = own.st_ino;
    // The previous file's permissions only when it is a regular file of ours: another user's
    // file, or what a link points to, says nothing of what the report's file may be. Its group
    // only where the report may give it (a page shared with one group must not become readable
    // by another one). The owner is always the running user.
    mode_t mode = file.temporary ? file.mode_when_new : 0;
    struct stat old {};
    if (::lstat(destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        old.st_uid == own.st_uid) {
        mode = old.st_mode & 0777;
        if (old.st_gid != own.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_IRWXG);
        }
    }
    if (mode != 0 && ::fchmod(fd, mode) != 0) {
        return failed(last_os_failure());
    }
    // A full file system may say so only at the sync.
    if (::fsync(fd) != 0) {
        return failed(last_os_failure());
    }
    if (!file.temporary) {
        // The unnamed file gets a random name, for the renames of its set.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        auto temporary = take_temporary_name(
            destination_,
            [&file, &self](const std::filesystem::path& name) -> std::expected<void, Failure> {
                file.removed.emplace(name);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) !=
                    0) {
                    const Failure failure = last_os_failure();
                    file.removed.reset();
                    return std::unexpected(failure);
                }
                return {};
            });
        if (!temporary) {
            return failed(temporary.error());
        }
        file.temporary = std::move(*temporary);
    }
    return {};
}

void ReplacementFile::keep_on_interruption()
{
    platform_->removed.reset();
}

std::expected<void, Failure> ReplacementFile::install()
{
    Platform& file = *platform_;
    const auto failed = [&file](const Failure& failure) {
        file.remove_name();
        file.fd.reset();
        return std::unexpected(failure);
    };
    if (!file.temporary) {
        return failed(Failure{FailureKind::invalid_data, 0, "the file was not prepared"});
    }
    // rename replaces the name itself: a link there is replaced, not followed.
    if (::rename(file.temporary->c_str(), destination_.c_str()) != 0) {
        return failed(last_os_failure());
    }
    file.temporary.reset();
    file.removed.reset();
    // In a folder that others may write, another user can swap the name before the rename:
    // what the destination names now must be the file this descriptor holds.
    struct stat placed {};
    if (::lstat(destination_.c_str(), &placed) != 0) {
        return failed(last_os_failure());
    }
    if (placed.st_dev != file.own_device || placed.st_ino != file.own_inode) {
        return failed(replaced_failure());
    }
    // Written and synced: closing has nothing left to report.
    file.fd.reset();
    return {};
}

std::expected<DestinationKind, Failure> destination_kind(const std::filesystem::path& destination)
{
    struct stat found {};
    if (::lstat(destination.c_str(), &found) != 0) {
        if (errno == ENOENT) {
            return DestinationKind::absent;
        }
        return std::unexpected(last_os_failure());
    }
    if (S_ISLNK(found.st_mode)) {
        return DestinationKind::symbolic_link;
    }
    return S_ISREG(found.st_mode) ? DestinationKind::regular : DestinationKind::other;
}

bool name_was_taken(const Failure& failure)
{
    return failure.kind == FailureKind::os_error && failure.code == EEXIST;
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return a.native() == b.native();
}

} // namespace inventario
