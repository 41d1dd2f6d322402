#pragma once

#include <string>

namespace inventario {

enum class ReportErrorKind {
    settings,       // no database_url, or a settings file that cannot be read
    url,            // database_url that cannot be used
    connection,     // the server could not be reached or logged in to
    access_denied,  // the account may not log in or read what the report reads
    missing_object, // the database, the table devices or a view is missing
    server_too_old, // the views need window functions
    reading,        // a query failed or the server went away while it was read
    writing,        // an output file could not be written
    interrupted,    // a signal (Ctrl+C, SIGTERM, SIGHUP) or the console's closing ended the run
    time_limit,     // the report took longer than its time limit
};

// The one error value of a report that could not be written; detail is the kind's own text
// (which may quote the server, never the password).
struct ReportError {
    ReportErrorKind kind;
    std::string detail;

    // One line in Spanish that names what failed, then the detail.
    std::string display_text() const;
};

} // namespace inventario
