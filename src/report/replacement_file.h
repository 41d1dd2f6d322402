#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "base/failure.h"

namespace inventario {

// The most bytes that one output file of the report may hold: far above the page of any real
// fleet (a few hundred bytes a machine), and a stop for a server that sends without end.
inline constexpr std::uint64_t k_max_output_bytes = std::uint64_t{4} << 30;

// The file of a set that could not be installed, and how many before it were.
struct InstallFailure {
    std::size_t failed;
    Failure failure;
};

// A file written where no other process can reach it and put in its destination's place only
// once complete, so that a failed run leaves no half-written file and keeps the previous one.
// It is the report's own: created exclusively and without a guessable name (on Linux without
// any name until it is prepared), owned by the running user whoever owned the name before, and
// after the rename the destination is checked to be this very file. On POSIX it keeps the
// previous permission bits only when the previous file is a regular file of the running user
// (the group's bits only when that group can be given to it), else it has a new file's mode.
class ReplacementFile {
public:
    // Creates the temporary file; an os_error failure when the folder refuses it.
    static std::expected<ReplacementFile, Failure>
    create(const std::filesystem::path& destination, std::uint64_t max_bytes = k_max_output_bytes);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ~ReplacementFile();

    // Appends all bytes; invalid_data once the file would hold more than its maximum.
    std::expected<void, Failure> write(std::string_view bytes);

    // Gives the file its permissions, writes it to disk and gives it a temporary name beside
    // the destination, so that only the rename is left; on failure nothing of it is left.
    std::expected<void, Failure> prepare();

    // Puts the prepared file in the destination's place (a symbolic link or another file there
    // is replaced itself, never followed); invalid_data when another process put a file of its
    // own there meanwhile.
    std::expected<void, Failure> install();

    // Prepares and installs it.
    std::expected<void, Failure> commit();

    const std::filesystem::path& destination() const { return destination_; }

private:
    struct Platform; // the open file, in replacement_file_posix.cpp / _windows.cpp
    struct PlatformDeleter {
        void operator()(Platform* platform) const; // where Platform is complete
    };
    using PlatformPtr = std::unique_ptr<Platform, PlatformDeleter>;

    friend std::expected<void, InstallFailure>
    install_together(std::span<ReplacementFile* const> files);

    // From here on an interruption no longer removes the prepared file's name: the renames of
    // a set, once begun, go to their end.
    void keep_on_interruption();

    ReplacementFile(std::filesystem::path destination, std::uint64_t max_bytes,
                    PlatformPtr platform);

    std::filesystem::path destination_;
    std::uint64_t max_bytes_;
    std::uint64_t written_ = 0;
    PlatformPtr platform_;
};

// Installs prepared files in their order, all of them or, on a failure, those before it.
std::expected<void, InstallFailure> install_together(std::span<ReplacementFile* const> files);

// What a destination's name holds now, its last component not followed if it is a link.
enum class DestinationKind {
    absent,
    regular,       // a regular file
    symbolic_link, // a symbolic link (on Windows any reparse point), whatever it points to
    other,         // a folder, a FIFO, a device, a socket
};

// The kind of what the name holds; an os_error failure when it cannot be looked at.
std::expected<DestinationKind, Failure> destination_kind(const std::filesystem::path& destination);

// Two file names (of one folder, or two full names) are the same, as the file system compares
// them: byte for byte on POSIX, ignoring case on Windows.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b);

// Temporary names tried before giving up: a random name is taken only by chance or on purpose.
inline constexpr unsigned k_temporary_attempts = 100;

// A fresh temporary name for a destination: beside it, in the same folder, so that the rename
// stays on one file system, and with 64 random bits that another user cannot guess.
std::filesystem::path random_temporary_path(const std::filesystem::path& destination);

// Makes a file under one fresh temporary name after another until take_name takes one, and gives
// that name: a name already taken is tried again with another one, up to k_temporary_attempts
// in all; any other failure of take_name is the outcome.
using TakeName = std::function<std::expected<void, Failure>(const std::filesystem::path&)>;
std::expected<std::filesystem::path, Failure>
take_temporary_name(const std::filesystem::path& destination, const TakeName& take_name);

// Whether the failure says that the name was taken already (the platform half of the above).
bool name_was_taken(const Failure& failure);

// The failure of a write that would take a file over its maximum.
Failure too_large_failure(std::uint64_t max_bytes);

// The failure of a commit that found another file in the destination's place.
Failure replaced_failure();

} // namespace inventario
