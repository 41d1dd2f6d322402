#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace inventario {

// The executable that a bare program name starts: the program's own folder first, then the
// platform's system folders and the absolute PATH entries; never the current directory.
// not_found if none holds it.
std::expected<std::filesystem::path, Failure> find_program(std::string_view name);

// The parts of find_program, apart so that tests can give their own folders.
using NativeStringView = std::basic_string_view<std::filesystem::path::value_type>;

// The folders find_program searches, in order: the program's own folder, the system folders where
// the platform has them, then the PATH entries. A place that cannot be determined is left out.
std::vector<std::filesystem::path> program_search_folders();

// The places that could be determined, in order, then the folders that the PATH value lists.
std::vector<std::filesystem::path>
search_folders(std::span<std::expected<std::filesystem::path, Failure>> places,
               NativeStringView path_value);

// The folders a PATH value lists, in order; empty entries and entries that are not absolute
// (they would name folders under the current directory) are skipped.
std::vector<std::filesystem::path> split_search_path(NativeStringView value);

// The file name that a bare program name has in a folder (Windows adds ".exe" to a name without
// a dot).
std::filesystem::path program_file_name(std::string_view name);

// Whether the file exists and this platform would run it as a program.
bool is_runnable_file(const std::filesystem::path& file);

// The program's file in the first folder that holds one; not_found "program not found" if none.
std::expected<std::filesystem::path, Failure>
find_program_in(std::string_view name, std::span<const std::filesystem::path> folders);

} // namespace inventario
