#include "test_environment.h"

#include <algorithm>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "base/environment.h"
#include "base/files.h"

namespace inventario::testing {

std::optional<std::string> get_environment(const std::string& name)
{
    return environment_variable(name);
}

void write_file(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.flush()) << file;
}

std::string read_file(const std::filesystem::path& file)
{
    return read_whole_file(file).value_or(std::string());
}

std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::TempFolder()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("inventario-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, std::string_view bytes) const
{
    const auto file = path_ / name;
    write_file(file, bytes);
    return file;
}

std::string TempFolder::read(const std::string& name) const
{
    return read_file(path_ / name);
}

namespace {

std::string utf16(std::u16string_view units, bool big_endian)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

} // namespace

std::string utf16le(std::u16string_view units)
{
    return utf16(units, false);
}

std::string utf16be(std::u16string_view units)
{
    return utf16(units, true);
}

std::filesystem::path test_bin_folder()
{
    auto folder = own_executable_folder();
    EXPECT_TRUE(folder.has_value());
    return folder.value_or(std::filesystem::path{});
}

std::filesystem::path copy_program(std::string_view program, const std::filesystem::path& folder)
{
    const auto name = executable_name(program);
    const auto copy = folder / name;
    std::filesystem::copy_file(test_bin_folder() / name, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::vector<std::string> probe_lines(std::string_view probe_output)
{
    std::vector<std::string> lines;
    while (!probe_output.empty()) {
        const auto end = probe_output.find('\n');
        std::string_view line = probe_output.substr(0, end);
        probe_output.remove_prefix(end == std::string_view::npos ? probe_output.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1); // the Windows C runtime writes text mode line ends
        }
        if (line.starts_with('[') && line.ends_with(']')) {
            lines.emplace_back(line.substr(1, line.size() - 2));
        }
    }
    return lines;
}

} // namespace inventario::testing
