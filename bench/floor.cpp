// The floor of one run: the eight wmic child processes, each with both streams read to their end,
// and the ten-connection submission, done directly with Connector/C and nothing else: no
// console, no settings, no URL parsing, no error texts. What the program takes beyond this is
// its own cost.
//   floor WMIC   with BENCH_HOST, BENCH_PORT, BENCH_USER, BENCH_PASSWORD, BENCH_DATABASE set
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mysql.h>

#include "base/unique_fd_posix.h"
#include "connector/connection.h"

// Passed to posix_spawn so that each wmic child gets this process's environment unchanged.
extern char** environ;

namespace {

using inventario::Connection;
using inventario::Statement;
using inventario::unique_fd;

// Both ends of one pipe, each held by a unique_fd, so an early return from run_query closes
// whatever was already opened.
struct Pipe {
    unique_fd read_end;
    unique_fd write_end;
};

// O_CLOEXEC on both ends means that across the exec the child keeps only the copies that the dup2
// actions place on 0, 1 and 2. On failure it returns false and leaves the Pipe untouched.
bool make_pipe(Pipe& pipe)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read_end = unique_fd{ends[0]};
    pipe.write_end = unique_fd{ends[1]};
    return true;
}

// Ties posix_spawn_file_actions_t to a scope: it is initialised on construction and destroyed on
// destruction. Copying is deleted so that the same object is never destroyed twice.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    posix_spawn_file_actions_t actions;
};

// Runs "wmic CLASS get PROPERTY" and returns its standard output; false if it could not run or
// did not exit with status 0.
bool run_query(const char* wmic, const char* class_name, const char* property, std::string& out)
{
    Pipe out_pipe;
    Pipe err_pipe;
    // wmic's standard input is /dev/null, so a child that reads input sees end of file at once
    // instead of waiting.
    const unique_fd null_device{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    // Any failure returns false. The unique_fd members close whatever was already opened.
    if (!make_pipe(out_pipe) || !make_pipe(err_pipe) || null_device.get() < 0) {
        return false;
    }
    FileActions actions;
    // The child runs these in order, putting /dev/null, the stdout pipe's write end and the stderr
    // pipe's write end on descriptors 0, 1 and 2.
    posix_spawn_file_actions_adddup2(&actions.actions, null_device.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, out_pipe.write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, err_pipe.write_end.get(), STDERR_FILENO);
    // argv[0] is "wmic" whatever path is spawned. The const_casts fit posix_spawn's char* const[]
    // parameter, and the trailing nullptr ends the list.
    std::array<char*, 5> argv{const_cast<char*>("wmic"), const_cast<char*>(class_name),
                              const_cast<char*>("get"), const_cast<char*>(property), nullptr};
    pid_t pid = 0;
    // posix_spawn reports failure by returning an error number. When it fails there is no child,
    // so there is nothing to wait for.
    if (::posix_spawn(&pid, wmic, &actions.actions, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Read only returns end of file once every write end is closed. Without these resets the
    // parent's own copies would keep both streams open and the loop below would never end.
    out_pipe.write_end.reset();
    err_pipe.write_end.reset();

    std::string err;
    // Both streams are polled together, so a child blocked on a full stderr pipe cannot stall a
    // parent that is waiting on stdout. stderr is read to its end into err and then dropped.
    std::array<pollfd, 2> polled{pollfd{out_pipe.read_end.get(), POLLIN, 0},
                                 pollfd{err_pipe.read_end.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    // Counts the streams not yet finished. The loop ends when both have reached end of file or
    // failed.
    int open_streams = 2;
    std::array<char, 64 * 1024> buffer;
    while (open_streams > 0) {
        // With a timeout of -1, poll waits without limit. EINTR retries. Any other error leaves
        // the loop and goes straight to waitpid.
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // A stream that is finished has its fd set to -1, which poll ignores. A hang-up shows
            // in revents, and the read that follows then returns 0.
            if (polled[i].fd < 0 || polled[i].revents == 0) {
                continue;
            }
            // Takes one read of up to 64 KiB per ready stream in each round, and appends it to
            // that stream's sink by index.
            const ssize_t got = ::read(polled[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                polled[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    // Retries on EINTR so that the child is reaped before its status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with code 0 counts. A signal or a nonzero code gives false even when
    // output was read.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first value line of wmic's output: the line after the header, without its padding.
std::string first_value(std::string_view output)
{
    // For "Model  \r\r\nOptiPlex 7090  \r\r\n", the header ends at the first '\n'. The rest up to
    // the next '\n' is "OptiPlex 7090  \r\r", and trimming spaces and CR leaves "OptiPlex 7090".
    // Output with no '\n' gives an empty string.
    const auto header_end = output.find('\n');
    if (header_end == std::string_view::npos) {
        return {};
    }
    output.remove_prefix(header_end + 1);
    // If there is no second '\n', find gives npos and substr keeps the whole rest.
    output = output.substr(0, output.find('\n'));
    const auto last = output.find_last_not_of(" \r");
    // A value line made only of spaces and CR gives npos, and with it an empty string.
    return std::string(output.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

// A variable that is not set reads as "". For BENCH_PORT, atoi then gives port 0.
const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// One connection with the options the program sets: TCP, no TLS, utf8mb4, its time limits.
Connection open_connection()
{
    // If mysql_init fails, the Connection is empty and is returned as it is; main treats that as
    // failure.
    Connection connection{mysql_init(nullptr)};
    if (!connection) {
        return connection;
    }
    // All options are set before mysql_real_connect, because they take effect when it connects.
    // Each value is passed by address.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const my_bool off = 0;
    const unsigned seconds = 60;
    mysql_optionsv(connection.get(), MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(connection.get(), MYSQL_OPT_SSL_ENFORCE, &off);
    mysql_optionsv(connection.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(connection.get(), MYSQL_OPT_READ_TIMEOUT, &seconds);
    mysql_optionsv(connection.get(), MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    mysql_optionsv(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    const auto port = static_cast<unsigned>(std::atoi(environment("BENCH_PORT")));
    if (mysql_real_connect(connection.get(), environment("BENCH_HOST"), environment("BENCH_USER"),
                           environment("BENCH_PASSWORD"), environment("BENCH_DATABASE"), port,
                           nullptr, 0) == nullptr) {
        // The error text is printed before reset, while the handle it comes from still exists. The
        // Connection is then returned empty.
        std::fprintf(stderr, "floor: connect: %s\n", mysql_error(connection.get()));
        connection.reset();
    }
    return connection;
}

// values must follow the INSERT's column order, from cpu_name to user_name; main builds the array
// in that order.
bool insert(MYSQL* connection, const std::array<std::string, 11>& values)
{
    // The program makes the INSERT's session strict first, on the connection that sends it.
    static constexpr std::string_view k_strict_session =
        "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), "
        "'STRICT_ALL_TABLES')";
    // sql_mode belongs to the session, so the SET must go over the same connection as the INSERT.
    // NULLIF keeps CONCAT_WS from leaving a leading comma. An empty mode becomes NULL and gives
    // "STRICT_ALL_TABLES", while "ANSI" gives "ANSI,STRICT_ALL_TABLES".
    if (mysql_real_query(connection, k_strict_session.data(), k_strict_session.size()) != 0) {
        std::fprintf(stderr, "floor: sql_mode: %s\n", mysql_error(connection));
        return false;
    }
    static constexpr std::string_view k_insert =
        "INSERT INTO devices (cpu_name, memories_sizes, total_memory, sizes_string, total_disk, "
        "computersystem_model, computersystem_name, computersystem_username, "
        "computersystem_manufacturer, computersystem_systemtype, user_name) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const Statement statement{mysql_stmt_init(connection)};
    // A failed init or prepare returns false without printing a message.
    if (!statement || mysql_stmt_prepare(statement.get(), k_insert.data(), k_insert.size()) != 0) {
        return false;
    }
    // bind.length points into lengths, so the array must outlive the execute call. Each value is
    // bound with its exact size, so no NUL terminator is needed.
    std::array<unsigned long, 11> lengths{};
    std::array<MYSQL_BIND, 11> binds{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        lengths[i] = values[i].size();
        binds[i].buffer_type = MYSQL_TYPE_STRING;
        binds[i].buffer = const_cast<char*>(values[i].data());
        binds[i].buffer_length = lengths[i];
        binds[i].length = &lengths[i];
    }
    if (mysql_stmt_bind_param(statement.get(), binds.data()) != 0 ||
        mysql_stmt_execute(statement.get()) != 0) {
        std::fprintf(stderr, "floor: insert: %s\n", mysql_stmt_error(statement.get()));
        return false;
    }
    return true;
}

} // namespace

// argv[1] is the path of the wmic program that each query spawns.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: floor WMIC\n", stderr);
        return 2;
    }
    struct Query {
        const char* class_name;
        const char* property;
    };
    // The eight queries run one after another, and any failure ends the run with status 1.
    constexpr std::array<Query, 8> k_queries{{{"computersystem", "model"},
                                              {"computersystem", "name"},
                                              {"computersystem", "manufacturer"},
                                              {"computersystem", "systemtype"},
                                              {"computersystem", "username"},
                                              {"cpu", "name"},
                                              {"diskdrive", "size"},
                                              {"memorychip", "capacity"}}};
    // outputs[i] belongs to k_queries[i]. The disk size and memory capacity outputs (indices 6 and
    // 7) are read, but values uses fixed figures in their place.
    std::array<std::string, 8> outputs;
    for (std::size_t i = 0; i < k_queries.size(); ++i) {
        if (!run_query(argv[1], k_queries[i].class_name, k_queries[i].property, outputs[i])) {
            std::fprintf(stderr, "floor: wmic %s get %s failed\n", k_queries[i].class_name,
                         k_queries[i].property);
            return 1;
        }
    }
    // The capacity figures are the program's business; the floor sends figures of the same size.
    const std::array<std::string, 11> values{first_value(outputs[5]),
                                             "8 GB, 8 GB",
                                             "16 GB",
                                             "476 GB, 931 GB",
                                             "1 TB",
                                             first_value(outputs[0]),
                                             first_value(outputs[1]),
                                             first_value(outputs[4]),
                                             first_value(outputs[2]),
                                             first_value(outputs[3]),
                                             "Bench User"};

    // The ten connections are opened one after another and held open together. A failure exits
    // with 1, and the vector closes those already opened.
    std::vector<Connection> connections;
    for (int i = 0; i < 10; ++i) {
        connections.push_back(open_connection());
        if (!connections.back()) {
            return 1;
        }
    }
    // Only the first connection sends the insert. It is pinged first, and afterwards
    // mysql_reset_connection clears session state such as the strict sql_mode.
    MYSQL* taken = connections.front().get();
    if (mysql_ping(taken) != 0 || !insert(taken, values) || mysql_reset_connection(taken) != 0) {
        std::fprintf(stderr, "floor: %s\n", mysql_error(taken));
        return 1;
    }
    return 0; // the vector closes the ten connections
}
