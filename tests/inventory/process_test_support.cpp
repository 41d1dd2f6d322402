#include "process_test_support.h"

#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "base/files.h"
#include "inventory/process.h"

namespace inventario::testing {

TempFolder::TempFolder()
{
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("inventario-proc-" + std::to_string(random()));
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
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.flush()) << file;
    return file;
}

std::string TempFolder::read(const std::string& name) const
{
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
