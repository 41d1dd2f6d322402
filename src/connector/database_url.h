#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace inventario {

// How a connection uses TLS: not at all, without checking the certificate, checking that it
// leads to a trusted root, or checking that and the host name as well.
enum class SslMode { disabled, required, verify_ca, verify_identity };

// The largest packet that a submission reads from the server: what it reads are the greeting,
// the login's replies (an RSA public key is the longest, a few KiB), OK and error packets and the
// INSERT's parameter descriptions. The INSERT itself is written, which the limit does not bind.
// 1 MiB leaves ample room, and a server can make the client hold no more than that.
inline constexpr std::size_t k_submission_max_allowed_packet = 1024 * 1024;

// What a submission connects with.
struct ConnectionOptions {
    std::string host;         // as in the URL (IPv6 in brackets), for messages
    std::string connect_host; // what the client connects to (IPv6 without brackets)
    std::uint16_t port = 3306;
    std::optional<std::string> user;     // percent-decoded
    std::optional<std::string> password; // percent-decoded
    std::optional<std::string> database; // first path segment, percent-decoded
    std::int64_t pool_min = 10;
    std::int64_t pool_max = 100;
    bool check_health = true;
    bool reset_connection = true;
    unsigned read_timeout_seconds = 60;
    unsigned write_timeout_seconds = 60;
    SslMode ssl_mode = SslMode::disabled;
    std::optional<std::string> ssl_ca;            // PEM file of trusted roots, else the system's
    std::optional<std::string> server_public_key; // PEM file of the server's RSA public key
    // The longest packet accepted from the server, from the greeting on; a longer one fails the
    // call. A caller that reads rows back sets room for its longest row.
    std::size_t max_allowed_packet = k_submission_max_allowed_packet;
};

// The connection options of a database_url; on failure the URL text (the detail of a URL failure).
std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view url);

} // namespace inventario
