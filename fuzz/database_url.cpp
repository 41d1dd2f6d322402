// The URL parser and the connection options over arbitrary text: a parsed URL holds only printable
// ASCII and serializes to a text that parses to the same URL; accepted connection options name a
// host, a port and pool limits that make sense.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "connector/database_url.h"
#include "require.h"

using inventario_fuzz::require;

namespace {

// Accepts bytes 0x20 to 0x7E only. An empty text passes.
bool printable_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Compares all eight components. Optional ones are equal when both are absent, or when both are
// present with equal values.
bool same_url(const inventario::ParsedUrl& a, const inventario::ParsedUrl& b)
{
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
           a.host == b.host && a.port == b.port && a.path == b.path && a.query == b.query &&
           a.fragment == b.fragment;
}

void check_url(std::string_view text)
{
    const auto parsed = inventario::parse_url(text);
    if (!parsed) {
        // A rejection must carry a non-empty message.
        require(!parsed.error().empty(), "a rejected URL has a parser text");
        return;
    }
    const inventario::ParsedUrl& url = *parsed;
    require(!url.scheme.empty() && printable_ascii(url.scheme), "the scheme is printable ASCII");
    require(printable_ascii(url.username) && printable_ascii(url.password) &&
                printable_ascii(url.host.value_or("")) && printable_ascii(url.path) &&
                printable_ascii(url.query.value_or("")) &&
                printable_ascii(url.fragment.value_or("")),
            "the components are percent-encoded to printable ASCII");
    // A URL with no host may not carry a username, a password or a port.
    require(url.host || (url.username.empty() && url.password.empty() && !url.port),
            "user information and port come only with a host");
    // Round trip: the serialized text must parse again, and every component must come back equal.
    const std::string serialized = inventario::serialize_url(url);
    const auto again = inventario::parse_url(serialized);
    require(again.has_value(), "a serialized URL parses");
    require(same_url(*again, url), "a serialized URL parses to the same URL");
}

void check_options(std::string_view text)
{
    // The options are parsed on their own, then checked against parse_url of the same text.
    const auto options = inventario::parse_database_url(text);
    if (!options) {
        require(!options.error().empty(), "a rejected URL has an error text");
        return;
    }
    const auto url = inventario::parse_url(text);
    require(url.has_value() && url->scheme == "mysql", "accepted options come from a mysql URL");
    require(url->host && !url->host->empty() && options->host == *url->host,
            "the options name the URL's host");
    // While host must equal the URL's host as written, connect_host must not be empty and must
    // contain neither '[' nor ']'.
    require(!options->connect_host.empty() &&
                options->connect_host.find_first_of("[]") == std::string::npos,
            "the host to connect to is bare");
    require(options->port == url->port.value_or(3306), "the port is the URL's, else 3306");
    require(options->pool_min >= 0 && options->pool_max >= 1 &&
                options->pool_min <= options->pool_max,
            "the pool limits make sense");
}

} // namespace

// Both checks run on every input. A property that fails aborts inside require, so the function
// itself always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_url(text);
    check_options(text);
    return 0;
}
