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

// Whether the failure says that the file or a folder on its path does not exist.
bool is_missing_file(const Failure& failure);

// The folder that holds this program's own executable.
std::expected<std::filesystem::path, Failure> own_executable_folder();

} // namespace inventario
