/*
 * Formats a Failure by its kind, and a Stop as its message, ": " and that text. The final return
 * of describe covers a kind value outside the three cases.
 */
#include "base/failure.h"

namespace inventario {

std::string describe(const Failure& failure)
{
    switch (failure.kind) {
    case FailureKind::not_found:
        return "not found: " + failure.message;
    case FailureKind::os_error:
        return "os error " + std::to_string(failure.code) + ": " + failure.message;
    case FailureKind::invalid_data:
        return "invalid data: " + failure.message;
    }
    return failure.message;
}

std::string fatal_report(const Stop& stop)
{
    return stop.message + ": " + describe(stop.failure);
}

} // namespace inventario
