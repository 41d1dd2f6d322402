#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/files.h"

namespace inventario {

// Takes one output stream of a child as it arrives. The buffer it hands out stays untouched until
// the bytes read into it are passed to received.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Where the next read puts its bytes; never empty.
    virtual std::span<char> next_buffer() = 0;
    // The next count bytes of the stream are at the start of the last buffer; a failure ends the
    // capture.
    virtual std::expected<void, Failure> received(std::size_t count) = 0;
};

// Keeps a stream whole, up to a bound; a stream that goes past it fails the capture.
class BoundedText final : public OutputSink {
public:
    explicit BoundedText(std::size_t limit) : limit_(limit) {}

    std::span<char> next_buffer() override;
    std::expected<void, Failure> received(std::size_t count) override;

    // What the stream carried; only once the capture has ended.
    std::string& text()
    {
        text_.resize(size_);
        return text_;
    }

private:
    std::string text_;
    std::size_t size_ = 0; // bytes received; text_ holds room for the next read after them
    std::size_t limit_;
};

// Reads a stream to its end and keeps nothing of it.
class DiscardedOutput final : public OutputSink {
public:
    std::span<char> next_buffer() override { return scratch_; }
    std::expected<void, Failure> received(std::size_t) override { return {}; }

private:
    std::array<char, k_read_chunk> scratch_;
};

// Enough for any real machine's answer to one query; a child that writes more is not a wmic.
inline constexpr std::size_t k_captured_output_limit = 16 * 1024 * 1024;

// The failure of a stream that went past its bound.
Failure output_limit_failure(std::size_t limit);

struct CapturedOutput {
    std::string standard_output;
    std::string standard_error;
    int exit_status = 0;
};

// Starts the executable with the null device as standard input and this program's environment
// without the withheld variables (named in any case where the platform ignores case), reads both
// output streams to their end together into the sinks, and waits for its end; gives its exit
// status. The child sees name (not the path) as its argv[0].
std::expected<int, Failure> run_child(const std::filesystem::path& executable,
                                      std::string_view name,
                                      const std::vector<std::string>& arguments,
                                      std::span<const std::string_view> withheld,
                                      OutputSink& standard_output, OutputSink& standard_error);

// run_child with both streams kept whole, each up to k_captured_output_limit.
std::expected<CapturedOutput, Failure>
run_captured(const std::filesystem::path& executable, std::string_view name,
             const std::vector<std::string>& arguments,
             std::span<const std::string_view> withheld = {});

} // namespace inventario
