// Starts a program with chosen standard streams, so that tests that capture only the output of
// their children (run_captured) can also choose the input and break the output.
//   with_stdin INPUT_FILE|- inherit|broken|none PROGRAM [OPTION...]
// Options: ignore-sigchld, memory-limit=BYTES, then-bytes=COUNT, core-dump-in=FOLDER (see
// with_stdin.h).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "with_stdin.h"

namespace {

int usage()
{
    std::fputs("usage: with_stdin INPUT_FILE|- inherit|broken|none PROGRAM [ignore-sigchld] "
               "[memory-limit=BYTES] [then-bytes=COUNT] [core-dump-in=FOLDER]\n",
               stderr);
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        return usage();
    }
    const std::string_view mode_name = argv[2];
    with_stdin::OutputMode mode = with_stdin::OutputMode::inherit;
    if (mode_name == "broken") {
        mode = with_stdin::OutputMode::broken;
    } else if (mode_name == "none") {
        mode = with_stdin::OutputMode::none;
    } else if (mode_name != "inherit") {
        std::fputs("with_stdin: unknown output mode\n", stderr);
        return 125;
    }
    with_stdin::Options options;
    for (int i = 4; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "ignore-sigchld") {
            options.ignore_sigchld = true;
        } else if (option.starts_with("memory-limit=")) {
            options.memory_limit = std::strtoull(argv[i] + option.find('=') + 1, nullptr, 10);
        } else if (option.starts_with("core-dump-in=")) {
            options.core_dump_folder = option.substr(option.find('=') + 1);
        } else if (option.starts_with("then-bytes=")) {
            options.endless_bytes = std::strtoull(argv[i] + option.find('=') + 1, nullptr, 10);
        } else {
            return usage();
        }
    }
    return with_stdin::run(argv[3], argv[1], mode, options);
}
