/*
 * Writes the buffer to its replacement file only when it reaches k_flush_size or at prepare. Each
 * write is refused once an interruption has occurred.
 */
#include "report/buffered_file.h"

#include "report/interruption.h"

namespace inventario {

namespace {

// The failure of a write that an interruption stopped.
Failure interrupted_failure()
{
    return Failure{FailureKind::invalid_data, 0, "interrupted"};
}

} // namespace

std::expected<void, Failure> BufferedFile::flush_if_full()
{
    if (buffer_.size() < k_flush_size) {
        return {};
    }
    if (interruption()) {
        return std::unexpected(interrupted_failure());
    }
    auto written = file_.write(buffer_);
    // The buffer is emptied whether the write succeeded or not; the result says which.
    buffer_.clear();
    return written;
}

std::expected<void, Failure> BufferedFile::prepare()
{
    if (interruption()) {
        return std::unexpected(interrupted_failure());
    }
    if (auto written = file_.write(buffer_); !written) {
        return written;
    }
    // Emptied only after a successful write, then the file is readied for its rename.
    buffer_.clear();
    return file_.prepare();
}

} // namespace inventario
