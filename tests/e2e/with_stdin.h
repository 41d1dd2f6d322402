#pragma once

#include <string>

// What the wrapper program does per platform.
namespace with_stdin {

enum class OutputMode {
    inherit, // the wrapper's own standard output
    broken,  // a pipe whose reading end is already closed
    none,    // no standard output at all
};

// Runs program with standard input from input_file ("-": no standard input at all), standard
// output as mode says and the wrapper's standard error, waits for it and returns its exit status;
// on a failure of its own, writes why on standard error and returns 125.
int run(const std::string& program, const std::string& input_file, OutputMode mode);

} // namespace with_stdin
