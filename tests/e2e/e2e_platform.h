#pragma once

#include <optional>
#include <string>

// What the end-to-end tests need from the platform.
namespace inventario::e2e {

// Sets (or with nullopt removes) a variable of this process's environment, which the programs it
// starts inherit.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

// The operating system's error code of a refused TCP connection.
int connection_refused_code();

// The operating system's error code of reading a folder as a file.
int folder_read_error_code();

// Whether with_stdin can start the program with the POSIX process settings (ignored SIGCHLD, a
// memory limit, endless input from a pipe).
bool posix_process_options();

} // namespace inventario::e2e
