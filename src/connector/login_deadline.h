#pragma once

#include <chrono>
#include <optional>

#include <mysql.h>

namespace inventario {

// The time limit of one whole login, whose clock starts with its first read. While it is attached
// to its connection, each read, write and wait of that connection in Connector/C's socket layer
// ends by it: a TLS library that reads and writes through that layer (Schannel), or that waits
// there for its handshake (OpenSSL), is bounded by it too. Through the non-blocking calls, the
// socket is non-blocking from the login's first read on, so that the TLS library's reads come
// back to the caller's waits (OpenSSL reads the socket itself, as it is).
class LoginDeadline {
public:
    // Attaches itself to the connection, which it must not outlive.
    LoginDeadline(MYSQL* connection, std::chrono::milliseconds limit);
    ~LoginDeadline();
    LoginDeadline(const LoginDeadline&) = delete;
    LoginDeadline& operator=(const LoginDeadline&) = delete;

    // False when Connector/C could not take it (out of memory, which the connection's error says).
    bool attached() const { return attached_; }

    // The milliseconds left, 0 once the time is up; none while the clock has not started. A read
    // starts it.
    std::optional<int> left(bool read);

    bool expired() const;

    // Whether the socket layer made the connection's socket non-blocking for the login, which
    // the caller undoes once logged in.
    bool made_socket_nonblocking() const { return nonblocking_; }

    // Makes the socket non-blocking, once.
    void make_socket_nonblocking(my_socket socket);

private:
    using Clock = std::chrono::steady_clock;

    MYSQL* connection_;
    std::chrono::milliseconds limit_;
    std::optional<Clock::time_point> deadline_;
    bool attached_ = false;
    bool nonblocking_ = false;
};

} // namespace inventario
