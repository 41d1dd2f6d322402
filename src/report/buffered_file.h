#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "base/failure.h"
#include "report/replacement_file.h"

namespace inventario {

// A buffer is written out once it holds this much.
inline constexpr std::size_t k_flush_size = 256 * 1024;

// A replacement file written through a buffer, so that rows cost no system call each. Each
// write of the buffer first looks for an interruption (Ctrl+C and the rest, the time limit), and
// fails without writing once there is one.
class BufferedFile {
public:
    explicit BufferedFile(ReplacementFile file) : file_{std::move(file)} {}

    // The buffer to append to; call flush_if_full after appending.
    std::string& buffer() { return buffer_; }
    std::expected<void, Failure> flush_if_full();
    // Writes what is left and prepares the file for its rename (ReplacementFile::prepare).
    std::expected<void, Failure> prepare();

    ReplacementFile& replacement() { return file_; }
    const std::filesystem::path& destination() const { return file_.destination(); }

private:
    ReplacementFile file_;
    std::string buffer_;
};

} // namespace inventario
