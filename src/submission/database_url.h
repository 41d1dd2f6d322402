#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "submission/url.h"

namespace inventario {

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
};

// The connection options of a database_url; on failure the URL text (the detail of a URL failure).
std::expected<ConnectionOptions, std::string> parse_database_url(std::string_view url);

} // namespace inventario
