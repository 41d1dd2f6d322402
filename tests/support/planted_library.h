// A library planted where a careless loader would find it, and what a test needs around it.
#pragma once

#include <filesystem>

namespace inventario::testing {

// The planted library's file name (built from planted_library_*.cpp): it writes a line to the
// file named by $INVENTARIO_PLANTED_MARKER when it is loaded; it sits in test_bin_folder().
std::filesystem::path planted_library_name();

// Loads the library at this full path and keeps it loaded; false when it cannot be loaded.
bool load_library(const std::filesystem::path& path);

// Adds the CA certificate of this PEM file to the system's trusted roots where a test may do so
// (the Windows build under Wine: the prefix's local-machine root store); false elsewhere.
bool trust_root_certificate(const std::filesystem::path& pem);

} // namespace inventario::testing
