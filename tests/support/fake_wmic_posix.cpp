#include <cstdlib>

#include "fake_wmic.h"

extern char** environ;

namespace fake_wmic {

void use_binary_output() {}

std::string received_command_line(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

std::string received_environment()
{
    std::string entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.append(*entry).push_back('\n');
    }
    return entries;
}

std::optional<std::filesystem::path> control_folder()
{
    const char* folder = std::getenv("FAKE_WMIC_DIR");
    if (folder == nullptr) {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

} // namespace fake_wmic
