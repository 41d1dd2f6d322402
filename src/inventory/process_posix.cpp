#include "inventory/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/os_error.h"
#include "base/unique_fd_posix.h"
#include "inventory/process_platform.h"

extern char** environ;

namespace inventario {

namespace {

struct Pipe {
    unique_fd read_end;
    unique_fd write_end;
};

std::expected<Pipe, Failure> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(last_os_failure());
    }
    return Pipe{unique_fd{fds[0]}, unique_fd{fds[1]}};
}

// The file actions of one spawn, destroyed with it.
class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions()
    {
        if (ok_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

// The attributes of one spawn: the child gets the default action for SIGPIPE back, which the
// console ignores in this process so that a closed pipe becomes a reported stop.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ok_ = posix_spawnattr_init(&attributes_) == 0;
        if (!ok_) {
            return;
        }
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        configured_ = posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
                      posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes()
    {
        if (ok_) {
            posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool ok() const { return ok_ && configured_; }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    bool ok_ = false;
    bool configured_ = false;
};

// A started child; it is reaped before the call returns, also when reading failed.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid_ > 0) {
            (void)wait();
        }
    }

    void adopt(pid_t pid) { pid_ = pid; }

    // Waits for the end and gives the exit status; 128 + signal number for a killed child, as
    // shells report it.
    std::expected<int, Failure> wait()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                const Failure failure = last_os_failure();
                pid_ = -1;
                return std::unexpected(failure);
            }
        }
        pid_ = -1;
        if (WIFSIGNALED(status)) {
            return 128 + WTERMSIG(status);
        }
        return WEXITSTATUS(status);
    }

private:
    pid_t pid_ = -1;
};

// Passes what one read gives to the sink; false at the end of the stream.
std::expected<bool, Failure> read_some(int fd, OutputSink& sink)
{
    const std::span<char> buffer = sink.next_buffer();
    ssize_t got = 0;
    do {
        got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return std::unexpected(last_os_failure());
    }
    if (got == 0) {
        return false;
    }
    if (auto taken = sink.received(static_cast<std::size_t>(got)); !taken) {
        return std::unexpected(taken.error());
    }
    return true;
}

// Reads both pipes to their end, serving whichever has data, so the child never stalls on a full
// pipe while we wait on the other.
std::expected<void, Failure> drain(Pipe& out, Pipe& err, OutputSink& out_sink, OutputSink& err_sink)
{
    std::array<pollfd, 2> polled{pollfd{out.read_end.get(), POLLIN, 0},
                                 pollfd{err.read_end.get(), POLLIN, 0}};
    std::array<OutputSink*, 2> sinks{&out_sink, &err_sink};
    int open = 2;
    while (open > 0) {
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_os_failure());
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) {
                continue;
            }
            const auto more = read_some(polled[i].fd, *sinks[i]);
            if (!more) {
                return std::unexpected(more.error());
            }
            if (!*more) {
                polled[i].fd = -1; // poll skips negative descriptors
                --open;
            }
        }
    }
    return {};
}

// This program's environment without the withheld variables; the entries stay this process's.
std::vector<char*> child_environment(std::span<const std::string_view> withheld)
{
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text{*entry};
        if (std::ranges::find(withheld, text.substr(0, text.find('='))) == withheld.end()) {
            entries.push_back(*entry);
        }
    }
    entries.push_back(nullptr);
    return entries;
}

} // namespace

struct ChildRun {
    // First, so that it is reaped after both pipes are closed.
    ChildProcess child;
    unique_fd null_device;
    Pipe out;
    Pipe err;
    OutputSink& out_sink;
    OutputSink& err_sink;
};

void ChildRunDeleter::operator()(ChildRun* run) const
{
    delete run;
}

std::expected<ChildRunPtr, Failure> open_child_streams(OutputSink& standard_output,
                                                       OutputSink& standard_error)
{
    unique_fd null_device{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    if (!null_device) {
        return std::unexpected(last_os_failure());
    }
    auto out = make_pipe();
    if (!out) {
        return std::unexpected(out.error());
    }
    auto err = make_pipe();
    if (!err) {
        return std::unexpected(err.error());
    }
    return ChildRunPtr{new ChildRun{{},
                                    std::move(null_device),
                                    std::move(*out),
                                    std::move(*err),
                                    standard_output,
                                    standard_error}};
}

std::expected<void, Failure> start_child(ChildRun& run, const std::filesystem::path& executable,
                                         std::string_view name,
                                         const std::vector<std::string>& arguments,
                                         std::span<const std::string_view> withheld)
{
    std::string argv0{name};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(argv0.data());
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // Every descriptor of ours is close-on-exec, so the child keeps only these three.
    SpawnFileActions actions;
    if (!actions.ok() ||
        posix_spawn_file_actions_adddup2(actions.get(), run.null_device.get(), STDIN_FILENO) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), run.out.write_end.get(), STDOUT_FILENO) !=
            0 ||
        posix_spawn_file_actions_adddup2(actions.get(), run.err.write_end.get(), STDERR_FILENO) !=
            0) {
        return std::unexpected(os_failure(ENOMEM));
    }
    SpawnAttributes attributes;
    if (!attributes.ok()) {
        return std::unexpected(os_failure(ENOMEM));
    }
    std::vector<char*> environment = child_environment(withheld);
    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec in the child as its own result.
    const int spawn_error = ::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(),
                                          argv.data(), environment.data());
    if (spawn_error != 0) {
        return std::unexpected(os_failure(spawn_error));
    }
    run.child.adopt(pid);
    return {};
}

void close_child_ends(ChildRun& run)
{
    run.null_device.reset();
    run.out.write_end.reset();
    run.err.write_end.reset();
}

std::expected<void, Failure> drain_child_output(ChildRun& run)
{
    return drain(run.out, run.err, run.out_sink, run.err_sink);
}

std::expected<int, Failure> wait_for_child(ChildRun& run)
{
    return run.child.wait();
}

} // namespace inventario
