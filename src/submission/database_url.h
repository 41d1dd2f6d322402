#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "submission/url.h"

namespace inventario {

// How a connection uses TLS: not at all, without checking the certificate, checking that it
// leads to a trusted root, or checking that and the host name as well.
enum class SslMode { disabled, required, verify_ca, verify_identity };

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
};

// The connection options of a database_url; on failure the URL text (the detail of a URL failure).
std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view url);

} // namespace inventario
