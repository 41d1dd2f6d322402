#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace inventario {

// A Windows command line: the program name in quotation marks, then each argument after a space,
// quoted and escaped by the convention that CommandLineToArgvW and the C runtime undo.
std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

// Splits a command line by those rules, the program name first.
std::vector<std::string> split_windows_command_line(std::string_view command_line);

} // namespace inventario
