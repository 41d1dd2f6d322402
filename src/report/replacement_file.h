#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/failure.h"

namespace inventario {

// The most bytes that one output file of the report may hold: far above the page of any real
// fleet (a few hundred bytes a machine), and a stop for a server that sends without end.
inline constexpr std::uint64_t k_max_output_bytes = std::uint64_t{4} << 30;

// A file written where no other process can reach it and put in its destination's place only
// once complete, so that a failed run leaves no half-written file and keeps the previous one.
// It is the report's own: created exclusively and without a guessable name (on Linux without
// any name until the commit), and after the rename the destination is checked to be this very
// file. An existing destination's permissions carry over to the new file (POSIX).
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

    // Writes the file to disk and puts it in the destination's place; invalid_data when another
    // process put a file of its own there meanwhile.
    std::expected<void, Failure> commit();

    const std::filesystem::path& destination() const { return destination_; }

private:
    struct Platform; // the open file, in replacement_file_posix.cpp / _windows.cpp

    ReplacementFile(std::filesystem::path destination, std::uint64_t max_bytes,
                    std::unique_ptr<Platform> platform);

    std::filesystem::path destination_;
    std::uint64_t max_bytes_;
    std::uint64_t written_ = 0;
    std::unique_ptr<Platform> platform_;
};

// Temporary names tried before giving up: a random name is taken only by chance or on purpose.
inline constexpr unsigned k_temporary_attempts = 100;

// A fresh temporary name for a destination: beside it, in the same folder, so that the rename
// stays on one file system, and with 64 random bits that another user cannot guess.
std::filesystem::path random_temporary_path(const std::filesystem::path& destination);

// The failure of a write that would take a file over its maximum.
Failure too_large_failure(std::uint64_t max_bytes);

// The failure of a commit that found another file in the destination's place.
Failure replaced_failure();

} // namespace inventario
