#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace inventario {

// The largest settings file read; far above any real one, a bound on what a mistake can cost.
inline constexpr std::size_t k_max_settings_file_size = 1024 * 1024;

// The reading of bytes in another code page, as UTF-8, or nullopt (from_ansi_code_page).
using OtherCodePage = std::optional<std::string> (*)(std::string_view bytes);

// The text of a settings file's bytes as UTF-8, without its byte-order mark: UTF-16 after its
// mark (Notepad's "Unicode" and "Unicode big endian"), UTF-8 with or without a mark, and bytes
// without a mark that are not UTF-8 as other_code_page reads them. invalid_data for what is no
// text: NUL bytes, UTF-16 that is cut or holds an unpaired surrogate, and bytes that are neither
// UTF-8 nor (without a mark) text in the other code page: "line <n> is not UTF-8: save it as
// UTF-8".
std::expected<std::string, Failure> settings_file_text(std::string_view bytes,
                                                       OtherCodePage other_code_page);

// An unknown key that is written close to a known one.
struct NearMissKey {
    std::string written;
    std::string_view known;
};

// What a settings file's text gives for a list of known keys.
struct SettingsFileValues {
    std::vector<std::optional<std::string>> values{}; // one for each known key, in its order
    std::vector<NearMissKey> near_misses{};           // the first one of each known key
};

// The settings of "key = value" lines, as Windows' own INI reader takes them: white space around
// key and value trimmed, keys in any letter case, a pair of double or single quotes around the
// value removed, everything after the first "=" the value. Blank lines, lines beginning with "#",
// ";" or "[" (comments and section names), lines without "=", unknown keys and empty values are
// ignored; of a key given twice the last one counts.
SettingsFileValues parse_settings_text(std::string_view text,
                                       std::span<const std::string_view> known_keys);

// What reading a settings file gave.
struct SettingsFileRead {
    SettingsFileValues found{};
    // Why the file gave no settings although it exists: "cannot read <path>: <reason>".
    std::optional<std::string> failure{};
    // When the file is absent: a file beside it that a slip named so ("inventario.ini.txt",
    // "inventario.txt" for "inventario.ini"), which is not read.
    std::optional<std::string> misnamed{};
};

// The settings file at path: nothing when it is absent; nothing and the failure when it cannot be
// read, is no regular file, is larger than k_max_settings_file_size or is no text. Bytes that are
// not UTF-8 are read in the system's ANSI code page where there is one.
SettingsFileRead read_settings_file(const std::filesystem::path& path,
                                    std::span<const std::string_view> known_keys);

// What a message that a setting is missing adds about the file: for each near miss " (<file> has
// `<written>`: did you mean `<known>`?)", for a misnamed file " (the folder of the program holds
// <misnamed>: rename it to <file>)"; empty text when there is nothing to add.
std::string settings_file_hints(const SettingsFileRead& read, std::string_view file_name);

} // namespace inventario
