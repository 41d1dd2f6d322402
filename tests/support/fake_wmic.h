#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the fake wmic does differently per platform.
namespace fake_wmic {

// Makes standard output and standard error pass bytes unchanged.
void use_binary_output();

// The command line as this process received it, in UTF-8.
std::string received_command_line(int argc, char** argv);

// The environment as this process received it, in UTF-8: one "name=value" entry per line, in the
// order received.
std::string received_environment();

// The folder that FAKE_WMIC_DIR names, if it is set.
std::optional<std::filesystem::path> control_folder();

} // namespace fake_wmic
