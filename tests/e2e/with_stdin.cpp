// Starts a program with chosen standard streams, so that tests that capture only the output of
// their children (run_captured) can also choose the input and break the output.
//   with_stdin INPUT_FILE|- inherit|broken|none PROGRAM
#include <cstdio>
#include <string_view>

#include "with_stdin.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: with_stdin INPUT_FILE|- inherit|broken|none PROGRAM\n", stderr);
        return 125;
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
    return with_stdin::run(argv[3], argv[1], mode);
}
