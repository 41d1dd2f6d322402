#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "base/failure.h"

namespace inventario {

// How much one read of a pipe or a standard stream asks for at most.
inline constexpr std::size_t k_read_chunk = 64 * 1024;

// The bytes of a file; an os_error failure when it cannot be opened or read.
std::expected<std::string, Failure> read_whole_file(const std::filesystem::path& path);

// The bytes of a regular file of at most max_bytes bytes; an os_error failure when it cannot be
// opened or read (a folder too), invalid_data "is not a regular file" for a pipe, a device or a
// socket (a FIFO would block, a device such as /dev/zero never ends) and "is larger than
// <max_bytes> bytes" beyond the bound, also for a file that grows while it is read.
std::expected<std::string, Failure> read_regular_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes);

// Whether the failure says that the file or a folder on its path does not exist.
bool is_missing_file(const Failure& failure);

// The folder that holds this program's own executable.
std::expected<std::filesystem::path, Failure> own_executable_folder();

} // namespace inventario
