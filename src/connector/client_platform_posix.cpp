#include "connector/client_platform.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <connector_plugin.h>

namespace inventario {

namespace {

// Connector/C's own wait reads the outcome of a non-blocking connect() with getsockopt but then
// reports errno, which still holds EINPROGRESS. This wait does the same poll and hands the
// socket's pending error over in errno, failing the wait so that the library reports it.
int wait_keeping_connect_error(my_socket socket, my_bool is_read, int timeout)
{
    pollfd watched{};
    watched.fd = socket;
    watched.events = is_read ? POLLIN : POLLOUT;
    int ready = 0;
    do {
        ready = poll(&watched, 1, timeout == 0 ? -1 : timeout);
    } while (ready == -1 && errno == EINTR);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return 0;
    }
    if (ready > 0 && !is_read && (watched.revents & (POLLERR | POLLHUP)) != 0) {
        int pending = 0;
        socklen_t length = sizeof pending;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
            errno = pending;
            return -1;
        }
    }
    return ready;
}

struct AddressesFreer {
    void operator()(addrinfo* addresses) const { freeaddrinfo(addresses); }
};

} // namespace

bool is_timeout_error(int code)
{
    return code == ETIMEDOUT;
}

std::string resolver_error_text(int code)
{
    return gai_strerror(code);
}

void clear_socket_error()
{
    errno = 0;
}

int socket_error()
{
    return errno;
}

void keep_connect_failure_reason(MYSQL* connection)
{
    mysql_optionsv(connection, MARIADB_OPT_IO_WAIT, wait_keeping_connect_error);
}

bool nonblocking_login()
{
    return true;
}

bool set_socket_time_limit(my_socket socket, bool receive, int milliseconds)
{
    const timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &limit,
                      sizeof limit) == 0;
}

bool set_socket_blocking(my_socket socket, bool blocking)
{
    const int flags = fcntl(socket, F_GETFL);
    return flags != -1 &&
           fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

void set_socket_timeout_error()
{
    errno = ETIMEDOUT;
}

void shut_down_socket(my_socket socket)
{
    shutdown(socket, SHUT_RDWR);
}

int wait_for_socket(my_socket socket, int events, int milliseconds)
{
    pollfd watched{};
    watched.fd = socket;
    watched.events = static_cast<short>(((events & MYSQL_WAIT_READ) != 0 ? POLLIN : 0) |
                                        ((events & MYSQL_WAIT_WRITE) != 0 ? POLLOUT : 0) |
                                        ((events & MYSQL_WAIT_EXCEPT) != 0 ? POLLPRI : 0));
    int ready = 0;
    do {
        ready = poll(&watched, 1, milliseconds);
    } while (ready == -1 && errno == EINTR);
    if (ready <= 0) {
        // Connector/C then reports errno as the reason, as after its own wait.
        errno = ETIMEDOUT;
        return MYSQL_WAIT_TIMEOUT;
    }
    // An error or a hang-up ends the wait for either direction; Connector/C's next call sees it.
    const bool failed = (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    return ((watched.revents & POLLIN) != 0 || (failed && (events & MYSQL_WAIT_READ) != 0)
                ? MYSQL_WAIT_READ
                : 0) |
           ((watched.revents & POLLOUT) != 0 || (failed && (events & MYSQL_WAIT_WRITE) != 0)
                ? MYSQL_WAIT_WRITE
                : 0) |
           ((watched.revents & POLLPRI) != 0 ? MYSQL_WAIT_EXCEPT : 0);
}

TcpAttempt attempt_tcp_connection(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        code != 0) {
        return {TcpAttempt::Outcome::unresolved, code == EAI_SYSTEM ? errno : code};
    }
    const std::unique_ptr<addrinfo, AddressesFreer> addresses{found};
    int code = 0;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int socket_fd =
            socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket_fd < 0) {
            code = errno;
            continue;
        }
        const bool connected = connect(socket_fd, address->ai_addr, address->ai_addrlen) == 0;
        code = errno;
        close(socket_fd);
        if (connected) {
            return {TcpAttempt::Outcome::connected, 0};
        }
    }
    return {TcpAttempt::Outcome::failed, code};
}

std::vector<std::string> numeric_addresses(const char* host, int port)
{
    // The hints that Connector/C resolves with, so that the order is the one it would try.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) {
        return {};
    }
    const std::unique_ptr<addrinfo, AddressesFreer> addresses{found};
    std::vector<std::string> numeric;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(address->ai_addr, address->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0) {
            numeric.emplace_back(text);
        }
    }
    return numeric;
}

void lock_plugin_loading(MYSQL* connection, bool rsa_methods)
{
    // Debian builds these methods as plugins in a fixed, root-owned folder; loaded from there by
    // their fixed names, they stay loaded for the process.
    mysql_optionsv(connection, MYSQL_PLUGIN_DIR, INVENTARIO_MARIADB_PLUGIN_DIR);
    mysql_client_find_plugin(connection, "client_ed25519", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    if (rsa_methods) {
        mysql_client_find_plugin(connection, "caching_sha2_password",
                                 MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
        mysql_client_find_plugin(connection, "sha256_password", MYSQL_CLIENT_AUTHENTICATION_PLUGIN);
    }
    // Any other name is looked up as "<folder>/<name>.so" (a name with a slash or dot is refused),
    // and nothing can exist below /dev/null. It also overrides $MARIADB_PLUGIN_DIR.
    mysql_optionsv(connection, MYSQL_PLUGIN_DIR, "/dev/null");
}

// OpenSSL checks the chain when a CA file or folder is given, and then only the chain; the system's
// roots are Debian's hashed folder, where OpenSSL's own default points.
bool verify_chain_only(MYSQL* connection, bool has_ca_file)
{
    return has_ca_file || mysql_optionsv(connection, MYSQL_OPT_SSL_CAPATH, "/etc/ssl/certs") == 0;
}

} // namespace inventario
