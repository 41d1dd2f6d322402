#pragma once

#include <expected>
#include <string_view>

#include "base/failure.h"

namespace inventario {

// Where operations that report as they go write their lines; the run sequence owns the console
// behind it, so a failed write comes back as a stop.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Writes the line and a line feed, passed on at once.
    virtual std::expected<void, Stop> write_line(std::string_view line) = 0;
};

} // namespace inventario
