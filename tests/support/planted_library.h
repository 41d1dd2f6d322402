// A library planted where a careless loader would find it, and what a test needs around it.
#pragma once

#include <filesystem>
#include <vector>

namespace inventario::testing {

// The planted library's file name (built from planted_library_*.cpp): it writes a line to the
// file named by $INVENTARIO_PLANTED_MARKER when it is loaded; it sits in test_bin_folder().
std::filesystem::path planted_library_name();

// The stand-ins of the system DLLs that the Windows executables delay-load (bcrypt.dll and the
// like, built from the planted library's source, each exporting every function of the real one);
// none where the loader never looks in a program's own folder.
std::vector<std::filesystem::path> system_library_stand_ins();

// Loads the library at this full path and keeps it loaded; false when it cannot be loaded.
bool load_library(const std::filesystem::path& path);

// Adds the CA certificate of this PEM file to the system's trusted roots where a test may do so
// (the Windows build under Wine: the prefix's local-machine root store); false elsewhere.
bool trust_root_certificate(const std::filesystem::path& pem);

} // namespace inventario::testing
