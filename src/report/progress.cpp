#include "report/progress.h"

namespace inventario {

Progress::Progress() : console_{error_.is_console()} {}

void Progress::add_row()
{
    ++rows_;
    if (!console_ || rows_ < first_shown || rows_ % step != 0) {
        return;
    }
    line_ = "\rLeyendo el inventario: ";
    line_ += std::to_string(rows_);
    line_ += " filas";
    // Only a counter: a console that refuses it costs the report nothing.
    (void)error_.write(line_);
    shown_ = true;
}

void Progress::finish()
{
    if (!shown_) {
        return;
    }
    const std::size_t width = line_.size() - 1;
    line_.assign(1, '\r');
    line_.append(width, ' ');
    line_ += '\r';
    (void)error_.write(line_);
    shown_ = false;
}

} // namespace inventario
