/*
 * Holds the platform-independent parts of ReplacementFile. commit runs prepare and then install,
 * and install_together installs a set of files in order, holding every name first and stopping at
 * the first failure. random_temporary_path and take_temporary_name make fresh names beside the
 * destination, retrying only while a name is already taken. The last two helpers build the
 * failures that the platform code reports.
 */
#include "report/replacement_file.h"

#include <random>
#include <string>
#include <utility>

namespace inventario {

ReplacementFile::ReplacementFile(std::filesystem::path destination, std::uint64_t max_bytes,
                                 PlatformPtr platform)
    : destination_{std::move(destination)}, max_bytes_{max_bytes}, platform_{std::move(platform)}
{
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept = default;

ReplacementFile::~ReplacementFile() = default;

std::expected<void, Failure> ReplacementFile::commit()
{
    // A failed prepare is returned as it is, so install never runs on an unprepared file.
    if (auto prepared = prepare(); !prepared) {
        return prepared;
    }
    return install();
}

std::expected<void, InstallFailure> install_together(std::span<ReplacementFile* const> files)
{
    // Every name is held first: a signal between two renames must not take the next file away
    // and leave the set half installed.
    for (ReplacementFile* file : files) {
        file->keep_on_interruption();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto installed = files[i]->install(); !installed) {
            // The index i is the failed file and also the count of files already installed; the
            // files after it are not tried.
            return std::unexpected(InstallFailure{i, std::move(installed.error())});
        }
    }
    return {};
}

std::filesystem::path random_temporary_path(const std::filesystem::path& destination)
{
    // The system's random source (getrandom on Linux, rand_s on Windows), not a seeded sequence.
    std::random_device source;
    const std::uint64_t bits = (std::uint64_t{source()} << 32) | source();
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string suffix = ".parcial-";
    // Sixteen hex digits, most significant first (shifts 60, 56, … 0): bits ending in 0xab give a
    // suffix ending in "ab".
    for (int shift = 60; shift >= 0; shift -= 4) {
        suffix += k_digits[(bits >> shift) & 0xF];
    }
    std::filesystem::path temporary = destination;
    temporary += suffix;
    return temporary;
}

std::expected<std::filesystem::path, Failure>
take_temporary_name(const std::filesystem::path& destination, const TakeName& take_name)
{
    for (unsigned n = 0;; ++n) {
        std::filesystem::path temporary = random_temporary_path(destination);
        auto taken = take_name(temporary);
        if (taken) {
            return temporary;
        }
        // n starts at 0, so with 100 attempts the try at n = 99 gives up with that try's own
        // failure.
        if (!name_was_taken(taken.error()) || n + 1 == k_temporary_attempts) {
            return std::unexpected(std::move(taken.error()));
        }
    }
}

Failure too_large_failure(std::uint64_t max_bytes)
{
    // The shift rounds down to whole MiB, so the default 4 GiB limit reads as 4096.
    return Failure{FailureKind::invalid_data, 0,
                   "the file would exceed " + std::to_string(max_bytes >> 20) +
                       " MiB, the report's limit"};
}

Failure replaced_failure()
{
    return Failure{FailureKind::invalid_data, 0,
                   "another process put a file of its own in its place; the report's file was "
                   "not installed"};
}

} // namespace inventario
