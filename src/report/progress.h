#pragma once

#include <cstdint>
#include <string>

#include "base/standard_stream.h"

namespace inventario {

// How far the reading is, as a counter of rows on standard error while that is a console,
// rewritten in place; nothing at all on any other stream, so that logs and pipes stay clean.
class Progress {
public:
    Progress();

    // Counts one row; from the first few thousand rows on, shows the count now and then.
    void add_row();

    // Clears the counter's line, if it was shown.
    void finish();

    static constexpr std::int64_t first_shown = 5000;
    static constexpr std::int64_t step = 1000;

private:
    StandardStreamWriter error_{StandardStream::error};
    bool console_;
    std::int64_t rows_ = 0;
    bool shown_ = false;
    std::string line_;
};

} // namespace inventario
