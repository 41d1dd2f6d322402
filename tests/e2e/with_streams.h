#pragma once

#include <cstddef>
#include <string>

// What the wrapper program does per platform.
namespace with_streams {

enum class OutputMode {
    inherit, // the wrapper's own standard output
    broken,  // a pipe whose reading end is already closed
    none,    // no standard output at all
};

// What else the program is started with; each is refused where the platform has no such thing.
struct Options {
    bool ignore_sigchld = false;  // SIGCHLD ignored, as some service managers start programs
    std::size_t memory_limit = 0; // the program's address space in bytes; 0: no limit
    // After the input file, this many "x" and a line feed, through a pipe; 0: the file alone.
    std::size_t endless_bytes = 0;
    // Not empty: instead of a normal run, in this folder with core files allowed, first a forked
    // copy of the wrapper and then the program, held at the name prompt, are ended by SIGABRT;
    // writes "control: " and "program: " lines saying "core dumped" or "no core" and returns 0.
    std::string core_dump_folder;
};

// Runs program with standard input from input_file ("-": no standard input at all), standard
// output as mode says and the wrapper's standard error, waits for it and returns its exit status;
// on a failure of its own, writes why on standard error and returns 125.
int run(const std::string& program, const std::string& input_file, OutputMode mode,
        const Options& options);

} // namespace with_streams
