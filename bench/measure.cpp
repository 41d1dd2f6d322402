// Runs one command and prints "SECONDS STATUS MAXRSS_KIB CPU_SECONDS" for it: the wall time from
// start to end, the exit status (128 + signal number after a signal), the peak resident memory
// and the user and system time that wait4 reports (children included). It is linked statically and
// kept small because a child's peak counts the memory of its parent before the exec; from a Python
// driver that would be Python's.
//   measure STDIN STDOUT STDERR PROGRAM [ARGUMENT...]
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: measure STDIN STDOUT STDERR PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0 || err < 0) {
        std::perror("measure: open");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);

    timespec started{};
    timespec ended{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[4], &actions, nullptr, argv + 4, environ) != 0) {
        std::perror("measure: posix_spawn");
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("measure: wait4");
        return 2;
    }
    ::clock_gettime(CLOCK_MONOTONIC, &ended);
    posix_spawn_file_actions_destroy(&actions);

    const double seconds = static_cast<double>(ended.tv_sec - started.tv_sec) +
                           static_cast<double>(ended.tv_nsec - started.tv_nsec) * 1e-9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto cpu = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    std::printf("%.9f %d %ld %.6f\n", seconds, code, usage.ru_maxrss,
                cpu(usage.ru_utime) + cpu(usage.ru_stime));
    return 0;
}
