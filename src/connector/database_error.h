#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inventario {

enum class DatabaseErrorKind { url, server, client, io, packet };

// The one error value of a failed connection or statement (the program's submission, the
// report's read); detail is the kind's own text.
struct DatabaseError {
    DatabaseErrorKind kind;
    std::string detail;
    // The server's own error number (ER_...) when the server refused; nullopt for every failure
    // of the client, which callers tell apart by kind and detail.
    std::optional<unsigned> server_code{};
    // Set when a file that the URL names for the connection's security could not be read, before
    // any connection: detail is then the check's own text, which callers may show as it is.
    bool unreadable_security_file = false;

    // The kind's label, " { ", the detail, " }".
    std::string display_text() const;
};

// Wraps a URL parser text as a URL detail: "URL ParseError { " + text + " }".
std::string url_parse_failure_text(std::string_view parser_text);

} // namespace inventario
