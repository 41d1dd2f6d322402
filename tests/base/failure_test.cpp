#include "base/failure.h"

#include <gtest/gtest.h>

namespace inventario {
namespace {

TEST(FatalReport, CarriesStopMessageKindCodeAndText)
{
    // Plain texts in the table: g++ 12 at -O3 takes strings inside a nested aggregate for
    // uninitialized.
    const struct {
        FailureKind kind;
        int code;
        const char* message;
        const char* report;
    } cases[] = {
        {FailureKind::not_found, 0, "program not found",
         "Error al obtener el model de computersystem: not found: program not found"},
        {FailureKind::os_error, 5, "Access is denied",
         "Error al obtener el model de computersystem: os error 5: Access is denied"},
        {FailureKind::invalid_data, 0, "not UTF-8",
         "Error al obtener el model de computersystem: invalid data: not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(fatal_report(Stop{"Error al obtener el model de computersystem",
                                    Failure{c.kind, c.code, c.message}}),
                  c.report);
    }
}

} // namespace
} // namespace inventario
