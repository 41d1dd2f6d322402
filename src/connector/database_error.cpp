/*
 * Builds the display texts of database errors: a DatabaseError's detail is wrapped in its kind's
 * label and braces, and a URL parser's text in "URL ParseError { ... }".
 */
#include "connector/database_error.h"

namespace inventario {

namespace {

std::string_view label(DatabaseErrorKind kind)
{
    switch (kind) {
    case DatabaseErrorKind::url:
        return "UrlError";
    case DatabaseErrorKind::server:
        return "ServerError";
    case DatabaseErrorKind::client:
        return "ClientError";
    case DatabaseErrorKind::io:
        return "IoError";
    case DatabaseErrorKind::packet:
        return "PacketError";
    }
    // Reached only when kind holds a value outside the five enumerators.
    return "Error";
}

} // namespace

std::string DatabaseError::display_text() const
{
    // For example, kind io with detail "timed out" gives "IoError { timed out }".
    std::string text{label(kind)};
    text += " { ";
    text += detail;
    text += " }";
    return text;
}

std::string url_parse_failure_text(std::string_view parser_text)
{
    std::string text = "URL ParseError { ";
    text += parser_text;
    text += " }";
    return text;
}

} // namespace inventario
