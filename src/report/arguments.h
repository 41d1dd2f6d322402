#pragma once

#include <string>
#include <vector>

namespace inventario {

// The process's command-line arguments after the program's name, as UTF-8: on Windows from the
// UTF-16 command line, whatever the code page; elsewhere argv as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

} // namespace inventario
