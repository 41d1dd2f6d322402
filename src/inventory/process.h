#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/failure.h"

namespace inventario {

struct CapturedOutput {
    std::string standard_output;
    std::string standard_error;
    int exit_status = 0;
};

// The folder that holds this program's own executable.
std::expected<std::filesystem::path, Failure> own_executable_folder();

// The executable that a bare program name starts: the program's own folder first, then the
// platform's system folders and PATH; never the current directory. not_found if none holds it.
std::expected<std::filesystem::path, Failure> find_program(std::string_view name);

// Starts the executable with the null device as standard input, reads both output streams to
// their end together, and waits for its end. The child sees name (not the path) as its argv[0].
std::expected<CapturedOutput, Failure> run_captured(const std::filesystem::path& executable,
                                                    std::string_view name,
                                                    const std::vector<std::string>& arguments);

} // namespace inventario
