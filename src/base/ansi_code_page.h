#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace inventario {

// The bytes read in the system's ANSI code page (GetACP(), in which Notepad saves "ANSI" and
// Windows' own INI reader reads files without a byte-order mark), as UTF-8; nullopt where the
// system has no such code page (POSIX), where it is UTF-8 itself, or where the bytes are not
// text in it.
std::optional<std::string> from_ansi_code_page(std::string_view bytes);

// The file that the C library's narrow calls (fopen) open for this name: the bytes as they stand
// on POSIX, read in the ANSI code page on Windows.
std::filesystem::path narrow_file_name(std::string_view name);

} // namespace inventario
