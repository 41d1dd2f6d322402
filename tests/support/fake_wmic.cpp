// A stand-in for wmic. For "wmic CLASS get PROPERTY" it writes its command line and its
// environment to CLASS.PROPERTY.cmdline and CLASS.PROPERTY.env in the folder FAKE_WMIC_DIR names,
// then the bytes of CLASS.PROPERTY.out to standard output (followed by those of
// CLASS.PROPERTY.repeat as many times as CLASS.PROPERTY.times says, default 0) and of
// CLASS.PROPERTY.err to standard error, alternating in 64 KiB pieces so that a reader that drains
// only one stream deadlocks, and exits with the number in CLASS.PROPERTY.status (default 0).
// When CLASS.PROPERTY.plant holds two lines, a source file and a destination, it then copies the
// source to the destination, as something that appears while a run goes on.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "fake_wmic.h"

namespace {

constexpr std::size_t k_chunk = 64 * 1024;

// The file's bytes; empty when it does not exist.
std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool write_piece(std::FILE* stream, std::string_view& rest)
{
    const std::size_t size = std::min(rest.size(), k_chunk);
    if (size == 0) {
        return true;
    }
    const bool ok = std::fwrite(rest.data(), 1, size, stream) == size && std::fflush(stream) == 0;
    rest.remove_prefix(size);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    fake_wmic::use_binary_output();
    const auto folder = fake_wmic::control_folder();
    if (!folder) {
        std::fputs("fake wmic: FAKE_WMIC_DIR is not set\n", stderr);
        return 3;
    }
    if (argc != 4 || std::string_view(argv[2]) != "get") {
        std::fputs("fake wmic: usage: wmic CLASS get PROPERTY\n", stderr);
        return 2;
    }
    const std::string stem = std::string(argv[1]) + "." + argv[3];
    if (!write_file(*folder / (stem + ".cmdline"), fake_wmic::received_command_line(argc, argv))) {
        std::fputs("fake wmic: cannot write the command line file\n", stderr);
        return 4;
    }
    if (!write_file(*folder / (stem + ".env"), fake_wmic::received_environment())) {
        std::fputs("fake wmic: cannot write the environment file\n", stderr);
        return 4;
    }
    const std::string out = read_file(*folder / (stem + ".out"));
    const std::string repeat = read_file(*folder / (stem + ".repeat"));
    const std::string err = read_file(*folder / (stem + ".err"));
    long long times = 0;
    std::istringstream(read_file(*folder / (stem + ".times"))) >> times;
    int status = 0;
    std::istringstream(read_file(*folder / (stem + ".status"))) >> status;

    const std::string plant = read_file(*folder / (stem + ".plant"));

    std::string_view out_rest = out;
    std::string_view err_rest = err;
    while (!out_rest.empty() || !err_rest.empty()) {
        if (!write_piece(stdout, out_rest) || !write_piece(stderr, err_rest)) {
            return 5;
        }
        if (out_rest.empty() && times > 0 && !repeat.empty()) {
            out_rest = repeat;
            --times;
        }
    }
    if (const auto line_feed = plant.find('\n'); line_feed != std::string::npos) {
        std::error_code failed;
        std::filesystem::copy_file(std::filesystem::u8path(plant.substr(0, line_feed)),
                                   std::filesystem::u8path(plant.substr(line_feed + 1)),
                                   std::filesystem::copy_options::overwrite_existing, failed);
        if (failed) {
            std::fputs("fake wmic: cannot plant the file\n", stderr);
            return 6;
        }
    }
    return status;
}
