// A library planted where a careless loader would find it, and what a test needs around it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace inventario::testing {

// The planted library's file name (built from planted_library_*.cpp): it writes a line to the
// file named by $INVENTARIO_PLANTED_MARKER when it is loaded.
std::filesystem::path planted_library_name();

// The folder of the running test executable, where the build puts the planted library.
std::filesystem::path test_program_folder();

// Sets (or with nullopt removes) an environment variable for the process and for the libraries
// that it loads.
void set_environment(const std::string& name, const std::optional<std::string>& value);

// Loads the library at this full path and keeps it loaded; false when it cannot be loaded.
bool load_library(const std::filesystem::path& path);

// The separator of the folders in PATH.
char path_separator();

// True for the Windows build running under Wine.
bool running_under_wine();

// Adds the CA certificate of this PEM file to the system's trusted roots where a test may do so
// (the Windows build under Wine: the prefix's local-machine root store); false elsewhere.
bool trust_root_certificate(const std::filesystem::path& pem);

} // namespace inventario::testing
