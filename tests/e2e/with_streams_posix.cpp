/*
 * Prepares the wrapper's own standard streams, SIGCHLD disposition and memory limit as the options
 * ask, then replaces the wrapper with the program through execv, so the program's exit status
 * becomes the wrapper's. With then-bytes, standard input becomes a pipe filled by a detached
 * writer process. With a core-dump folder, run takes a separate path: it ends a forked copy of
 * itself and then the program with SIGABRT and reports whether each left a core.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "with_streams.h"

namespace with_streams {

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "with_streams: %s: %s\n", what, std::strerror(errno));
    return 125;
}

// Loops because write may take only part of the buffer; a call interrupted by a signal is retried,
// and an error or a zero-byte write returns false.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The writer of the pipe that becomes standard input: the file, then count "x" and a line feed.
// It runs in a grandchild that init adopts, so the program never sees a child it did not start.
void feed(int input, int pipe_end, std::size_t count)
{
    std::string block(64 * 1024, 'x');
    for (ssize_t got; (got = ::read(input, block.data(), block.size())) > 0;) {
        if (!write_all(pipe_end, block.data(), static_cast<std::size_t>(got))) {
            return;
        }
    }
    // The reads above may have left file bytes in the buffer, so it is refilled with x; for count
    // 100000 the loop writes 65536 and then 34464 bytes.
    block.assign(block.size(), 'x');
    while (count > 0) {
        const std::size_t now = std::min(count, block.size());
        if (!write_all(pipe_end, block.data(), now)) {
            return; // the program has stopped reading
        }
        count -= now;
    }
    (void)write_all(pipe_end, "\n", 1);
}

int input_through_pipe(int input, std::size_t count)
{
    int ends[2];
    if (pipe(ends) == -1) {
        return fail("cannot make the input pipe");
    }
    const pid_t child = fork();
    if (child == -1) {
        return fail("cannot start the input writer");
    }
    if (child == 0) {
        close(ends[0]);
        // Only the grandchild writes; it and this middle process both end through _exit(0), so
        // neither returns into run.
        if (fork() == 0) {
            // Off the test's output pipes, which would otherwise stay open while it writes.
            const int null_device = open("/dev/null", O_WRONLY);
            dup2(null_device, STDOUT_FILENO);
            dup2(null_device, STDERR_FILENO);
            feed(input, ends[1], count);
        }
        _exit(0);
    }
    // Only the writer keeps the write end open, so the program sees end of input once feed returns
    // and the writer exits.
    close(ends[1]);
    int status = 0;
    // Reaps the middle process, which exits right after forking, before standard input is
    // replaced.
    waitpid(child, &status, 0);
    if (dup2(ends[0], STDIN_FILENO) == -1) {
        return fail("cannot take the input pipe");
    }
    close(ends[0]);
    return 0;
}

// In the child about to be ended: core files of any size, written into the folder.
void allow_core_dump(const std::string& folder)
{
    // Soft and hard limits are both raised; if this or the change of folder fails, the child exits
    // with 125 instead of being signalled, which dump_outcome reports as no core.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &unlimited) == -1 || chdir(folder.c_str()) == -1) {
        _exit(125);
    }
}

// WCOREDUMP is read only for a signalled status, so a normal exit counts as no core.
const char* dump_outcome(int status)
{
    return WIFSIGNALED(status) && WCOREDUMP(status) ? "core dumped" : "no core";
}

int end_at_prompt(const std::string& program, const std::string& folder)
{
    // The wrapper itself, ended by SIGABRT under the same settings, so its line shows whether this
    // folder yields core files at all, next to the program's line.
    const pid_t control = fork();
    if (control == 0) {
        allow_core_dump(folder);
        std::raise(SIGABRT);
        _exit(125);
    }
    int control_status = 0;
    waitpid(control, &control_status, 0);

    int input[2];
    int output[2];
    if (pipe(input) == -1 || pipe(output) == -1) {
        return fail("cannot make the pipes");
    }
    const pid_t child = fork();
    if (child == 0) {
        // The input pipe stays open and empty, so the program waits at the name prompt.
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        allow_core_dump(folder);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), arguments);
        _exit(125);
    }
    close(input[0]);
    close(output[1]);
    const std::string_view prompt = "Por favor, ingresa tu nombre completo:\n";
    std::string seen;
    char chunk[4096];
    // Searching all of seen finds the prompt even when it arrives split over two reads; end of
    // output or an error stops the loop early.
    while (seen.find(prompt) == std::string::npos) {
        const ssize_t got = ::read(output[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        seen.append(chunk, static_cast<std::size_t>(got));
    }
    // Sent whether or not the prompt was seen, so the child is reaped before the pipes are closed.
    kill(child, SIGABRT);
    int status = 0;
    waitpid(child, &status, 0);
    close(input[1]);
    close(output[0]);
    if (seen.find(prompt) == std::string::npos) {
        std::fputs("with_streams: the program ended before its prompt\n", stderr);
        return 125;
    }
    std::printf("control: %s\nprogram: %s\n", dump_outcome(control_status), dump_outcome(status));
    return 0;
}

} // namespace

int run(const std::string& program, const std::string& input_file, OutputMode mode,
        const Options& options)
{
    // A core-dump folder takes over the whole run: input_file, mode and the other options are not
    // used.
    if (!options.core_dump_folder.empty()) {
        return end_at_prompt(program, options.core_dump_folder);
    }
    if (input_file == "-") {
        close(STDIN_FILENO);
    } else {
        const int input = open(input_file.c_str(), O_RDONLY);
        if (input == -1) {
            return fail("cannot open the input file");
        }
        if (options.endless_bytes != 0) {
            // input_through_pipe returns 0 on success and 125 otherwise, so a non-zero result is
            // passed back unchanged.
            if (const int failed = input_through_pipe(input, options.endless_bytes)) {
                return failed;
            }
        } else if (dup2(input, STDIN_FILENO) == -1) {
            return fail("cannot open the input file");
        }
        close(input);
    }
    if (mode == OutputMode::broken) {
        int ends[2];
        if (pipe(ends) == -1 || dup2(ends[1], STDOUT_FILENO) == -1) {
            return fail("cannot make the pipe");
        }
        close(ends[0]);
        close(ends[1]);
    } else if (mode == OutputMode::none) {
        close(STDOUT_FILENO);
    }
    if (options.ignore_sigchld) {
        std::signal(SIGCHLD, SIG_IGN); // an ignored disposition survives exec
    }
    if (options.memory_limit != 0) {
        // Soft and hard limits get the same value, so the program cannot raise them;
        // memory-limit=1000000 caps its address space at 1000000 bytes, and the limit outlasts
        // execv.
        const rlimit limit{options.memory_limit, options.memory_limit};
        if (setrlimit(RLIMIT_AS, &limit) == -1) {
            return fail("cannot limit the memory");
        }
    }
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), arguments);
    return fail("cannot start the program");
}

} // namespace with_streams
