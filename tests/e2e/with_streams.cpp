// Starts a program with chosen standard streams, so that tests that capture only the output of
// their children (run_captured) can also choose the input and break the output.
//   with_streams INPUT_FILE|- inherit|broken|none PROGRAM [OPTION...]
// Options: ignore-sigchld, memory-limit=BYTES, then-bytes=COUNT, core-dump-in=FOLDER (see
// with_streams.h).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "with_streams.h"

namespace {

int usage()
{
    std::fputs("usage: with_streams INPUT_FILE|- inherit|broken|none PROGRAM [ignore-sigchld] "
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
    with_streams::OutputMode mode = with_streams::OutputMode::inherit;
    if (mode_name == "broken") {
        mode = with_streams::OutputMode::broken;
    } else if (mode_name == "none") {
        mode = with_streams::OutputMode::none;
    } else if (mode_name != "inherit") {
        std::fputs("with_streams: unknown output mode\n", stderr);
        return 125;
    }
    with_streams::Options options;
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
    return with_streams::run(argv[3], argv[1], mode, options);
}
