/*
 * Sets up the wrapper's own standard input and output as asked, then replaces the wrapper with the
 * program through execv, so the program inherits those descriptors and its exit status becomes the
 * wrapper's; run returns, with 125, only when a step fails.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "with_stdin.h"

namespace with_stdin {

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "with_stdin: %s: %s\n", what, std::strerror(errno));
    return 125;
}

} // namespace

int run(const std::string& program, const std::string& input_file, OutputMode mode)
{
    if (input_file == "-") {
        close(STDIN_FILENO);
    } else {
        const int input = open(input_file.c_str(), O_RDONLY);
        if (input == -1 || dup2(input, STDIN_FILENO) == -1) {
            return fail("cannot open the input file");
        }
        close(input);
    }
    if (mode == OutputMode::broken) {
        int ends[2];
        if (pipe(ends) == -1 || dup2(ends[1], STDOUT_FILENO) == -1) {
            return fail("cannot make the pipe");
        }
        // Once both ends are closed here, the only write end left is the program's standard output
        // and no reader exists, so its writes fail with a broken pipe.
        close(ends[0]);
        close(ends[1]);
    } else if (mode == OutputMode::none) {
        close(STDOUT_FILENO);
    }
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), arguments);
    return fail("cannot start the program");
}

} // namespace with_stdin
