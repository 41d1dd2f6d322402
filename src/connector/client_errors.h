#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "connector/database_error.h"

namespace inventario {

// How the text of each refusal of ours begins that goes through Connector/C's error state, with
// its code for a malformed packet (bounded_result.cpp); Connector/C's own texts for it never do.
inline constexpr std::string_view k_refusal_prefix = "the server ";

// One failed Connector/C call as the library reported it.
struct ClientFailure {
    unsigned code = 0;    // mysql_errno / mysql_stmt_errno
    std::string message;  // mysql_error, the bytes as the library holds them
    std::string sqlstate; // mysql_sqlstate
    // The socket error code right after the call (errno / WSAGetLastError), 0 when none.
    int socket_error = 0;
    // False when the server's greeting lacked CLIENT_PROTOCOL_41.
    bool protocol_41 = true;
    // Whether the client had answered the greeting: a login method refused after that is the
    // target of an authentication switch, whose name Connector/C does not keep.
    bool greeting_answered = false;
};

// What the failing connection was about, for the texts that name it.
struct FailureContext {
    std::string_view host; // as in the URL
    std::uint16_t port = 0;
    unsigned read_timeout_seconds = 0;
    unsigned write_timeout_seconds = 0;
    // Whether caching_sha2_password and sha256_password were allowed on the connection.
    bool rsa_methods_allowed = false;
};

// The one place that turns a Connector/C failure into the connection's error value.
DatabaseError to_database_error(const ClientFailure& failure, const FailureContext& context);

} // namespace inventario
