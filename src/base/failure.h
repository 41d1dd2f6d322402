#pragma once

#include <string>

namespace inventario {

enum class FailureKind {
    not_found,    // a program or file that was looked for does not exist
    os_error,     // the operating system refused; code holds its error code
    invalid_data, // bytes that do not have the required form (for example not UTF-8)
};

// One failure of an operation, as the fatal report describes it.
struct Failure {
    FailureKind kind;
    int code = 0; // the operating-system error code for os_error, else 0
    std::string message;
};

// Kind and message, e.g. "os error 5: Access is denied" or "not found: program not found".
std::string describe(const Failure& failure);

// A failure the program cannot go on from; the entry point turns it into the report and exit
// status.
struct Stop {
    std::string message; // the step's stop message
    Failure failure;
};

inline constexpr int k_stop_exit_status = 101;

// The one form of every fatal report: stop message, ": ", the failure's description.
std::string fatal_report(const Stop& stop);

} // namespace inventario
