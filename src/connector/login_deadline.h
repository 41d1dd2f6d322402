#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <mysql.h>

#include "base/cancellation.h"

namespace inventario {

// When a login's clock starts: with its first read (the TCP connection has its own limit), or at
// once, for a budget that the TCP connection shares.
enum class LoginClock { first_read, now };

// The time limit of one whole login, whose clock starts with its first read. While it is attached
// to its connection, each read, write and wait of that connection in Connector/C's socket layer
// ends by it: a TLS library that reads and writes through that layer (Schannel), or that waits
// there for its handshake (OpenSSL), is bounded by it too. Through the non-blocking calls, the
// socket is non-blocking from the login's first read on, so that the TLS library's reads come
// back to the caller's waits (OpenSSL reads the socket itself, as it is). A cancellation, when
// given, ends it as the time does: the layer's reads first wait for the socket or for it.
class LoginDeadline {
public:
    // Attaches itself to the connection, which it must not outlive.
    LoginDeadline(MYSQL* connection, std::chrono::milliseconds limit,
                  const Cancellation* cancellation = nullptr,
                  LoginClock clock = LoginClock::first_read);
    ~LoginDeadline();
    LoginDeadline(const LoginDeadline&) = delete;
    LoginDeadline& operator=(const LoginDeadline&) = delete;

    // False when Connector/C could not take it (out of memory, which the connection's error says).
    bool attached() const { return attached_; }

    // The milliseconds left, 0 once the time is up or the login is cancelled; none while the
    // clock has not started. A read starts it.
    std::optional<int> left(bool read);

    bool expired() const;

    bool cancelled() const { return cancellation_ != nullptr && cancellation_->requested(); }

    // What a wait watches for the cancellation, -1 for none.
    std::intptr_t cancellation_handle() const
    {
        return cancellation_ != nullptr ? cancellation_->handle() : -1;
    }

    // Whether the socket layer made the connection's socket non-blocking for the login, which
    // the caller undoes once logged in.
    bool made_socket_nonblocking() const { return nonblocking_; }

    // Makes the socket non-blocking, once.
    void make_socket_nonblocking(my_socket socket);

private:
    using Clock = std::chrono::steady_clock;

    MYSQL* connection_;
    std::chrono::milliseconds limit_;
    const Cancellation* cancellation_;
    std::optional<Clock::time_point> deadline_;
    bool attached_ = false;
    bool nonblocking_ = false;
};

// Whether the login under way on the connection has run out of time or been cancelled; false
// when none is.
bool login_given_up(MYSQL* connection);

} // namespace inventario
