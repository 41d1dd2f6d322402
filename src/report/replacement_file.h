#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/failure.h"

namespace inventario {

// A file written under a temporary name beside its destination and put in the destination's
// place only once it is complete, so that a failed run leaves no half-written file and keeps
// the previous one; the temporary file is removed when the object ends uncommitted.
class ReplacementFile {
public:
    // Creates the temporary file; an os_error failure when the folder refuses it.
    static std::expected<ReplacementFile, Failure> create(const std::filesystem::path& destination);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ~ReplacementFile();

    // Appends all bytes to the temporary file.
    std::expected<void, Failure> write(std::string_view bytes);

    // Writes the file to disk, closes it and renames it over the destination.
    std::expected<void, Failure> commit();

    const std::filesystem::path& destination() const { return destination_; }

private:
    struct Platform; // the open file, in replacement_file_posix.cpp / _windows.cpp

    ReplacementFile(std::filesystem::path destination, std::filesystem::path temporary,
                    std::unique_ptr<Platform> platform);

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    std::unique_ptr<Platform> platform_;
};

// Temporary names tried before giving up: each one taken means a run that was killed before
// its cleanup, or one that runs at the same time.
inline constexpr unsigned k_temporary_attempts = 100;

// The name of the n-th temporary file tried for a destination: beside it, in the same folder, so
// that the rename stays on one file system.
std::filesystem::path temporary_path_for(const std::filesystem::path& destination, unsigned n);

} // namespace inventario
