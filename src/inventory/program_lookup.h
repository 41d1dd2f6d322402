#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "inventory/failure.h"

// The parts of find_program, apart so that tests can give their own folders.
namespace inventario {

using NativeStringView = std::basic_string_view<std::filesystem::path::value_type>;

// The folders find_program searches, in order: the program's own folder, the system folders where
// the platform has them, then the PATH entries.
std::expected<std::vector<std::filesystem::path>, Failure> program_search_folders();

// The folders a PATH value lists, in order, empty entries skipped.
std::vector<std::filesystem::path> split_search_path(NativeStringView value);

// The program's file in the first folder that holds one; not_found "program not found" if none.
std::expected<std::filesystem::path, Failure>
find_program_in(std::string_view name, std::span<const std::filesystem::path> folders);

} // namespace inventario
