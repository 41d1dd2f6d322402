/*
 * Runs a child process and collects its two output streams. run_child calls the platform halves in
 * a fixed order: open the streams, start the child, close our copies of its ends, drain, then
 * wait. run_captured gives it two BoundedText sinks, so both streams come back as strings along
 * with the exit status. BoundedText grows its string one read at a time and fails once a stream
 * passes its bound.
 */
#include "inventory/process.h"

#include <algorithm>
#include <utility>

#include "inventory/process_platform.h"

namespace inventario {

// Example: with limit 10 and 8 bytes held, room is 3, so a full read reaches 11 and received
// reports the overrun; at or past the bound, room is 1.
std::span<char> BoundedText::next_buffer()
{
    // One byte past the bound is room enough to tell that the stream went past it.
    const std::size_t room = size_ < limit_ ? std::min(k_read_chunk, limit_ + 1 - size_) : 1;
    if (text_.capacity() < size_ + room) {
        // Doubling keeps growth amortised, and the cap keeps the reserve within one byte past the
        // bound.
        text_.reserve(std::min(std::max(text_.capacity() * 2, size_ + room), limit_ + 1));
    }
    text_.resize(size_ + room);
    return {text_.data() + size_, room};
}

std::expected<void, Failure> BoundedText::received(std::size_t count)
{
    size_ += count;
    // Drops the unused part of the slice, so the string holds only received bytes.
    text_.resize(size_);
    if (size_ > limit_) {
        return std::unexpected(output_limit_failure(limit_));
    }
    return {};
}

Failure output_limit_failure(std::size_t limit)
{
    return Failure{FailureKind::invalid_data, 0,
                   "output larger than " + std::to_string(limit) + " bytes"};
}

std::expected<int, Failure> run_child(const std::filesystem::path& executable,
                                      std::string_view name,
                                      const std::vector<std::string>& arguments,
                                      std::span<const std::string_view> withheld,
                                      OutputSink& standard_output, OutputSink& standard_error)
{
    // On a failure the run ends with it: the pipes close before the child is waited for.
    auto run = open_child_streams(standard_output, standard_error);
    if (!run) {
        return std::unexpected(std::move(run.error()));
    }
    if (auto started = start_child(**run, executable, name, arguments, withheld); !started) {
        return std::unexpected(std::move(started.error()));
    }
    // Our copies of the write ends would keep both pipes open, so without this the drain would
    // never see their end.
    close_child_ends(**run);
    if (auto drained = drain_child_output(**run); !drained) {
        return std::unexpected(std::move(drained.error()));
    }
    return wait_for_child(**run);
}

std::expected<CapturedOutput, Failure> run_captured(const std::filesystem::path& executable,
                                                    std::string_view name,
                                                    const std::vector<std::string>& arguments,
                                                    std::span<const std::string_view> withheld)
{
    BoundedText standard_output{k_captured_output_limit};
    BoundedText standard_error{k_captured_output_limit};
    const auto status =
        run_child(executable, name, arguments, withheld, standard_output, standard_error);
    if (!status) {
        return std::unexpected(status.error());
    }
    return CapturedOutput{std::move(standard_output.text()), std::move(standard_error.text()),
                          *status};
}

} // namespace inventario
