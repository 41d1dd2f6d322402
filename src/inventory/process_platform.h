#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "inventory/process.h"

namespace inventario {

// The platform halves of run_child (process.cpp).

// One child's run: the null device for its input, a pipe for each of its outputs and, once
// started, the process. Destroyed, it closes our ends of the pipes before it waits for the
// child, so that a child writing into a full pipe cannot hold it.
struct ChildRun;
struct ChildRunDeleter {
    void operator()(ChildRun* run) const;
};
using ChildRunPtr = std::unique_ptr<ChildRun, ChildRunDeleter>;

// Opens the child's streams, our ends to be read into the sinks.
std::expected<ChildRunPtr, Failure> open_child_streams(OutputSink& standard_output,
                                                       OutputSink& standard_error);

// Starts the executable on those streams as run_child describes.
std::expected<void, Failure> start_child(ChildRun& run, const std::filesystem::path& executable,
                                         std::string_view name,
                                         const std::vector<std::string>& arguments,
                                         std::span<const std::string_view> withheld);

// Closes our copies of the child's ends, without which the pipes never reach their end.
void close_child_ends(ChildRun& run);

// Reads both outputs into their sinks, serving whichever has data, until the child is done.
std::expected<void, Failure> drain_child_output(ChildRun& run);

// Waits for the child's end and gives its exit status.
std::expected<int, Failure> wait_for_child(ChildRun& run);

} // namespace inventario
