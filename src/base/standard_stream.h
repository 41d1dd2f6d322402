#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace inventario {

enum class StandardStream { output, error };

// Writes whole byte strings to one of the process's standard output streams. A console receives
// them as UTF-16 text whatever its code page; any other stream receives the bytes.
class StandardStreamWriter {
public:
    explicit StandardStreamWriter(StandardStream stream) : stream_(stream) {}

    // Writes all bytes; a Windows process started without the stream drops them, a closed POSIX
    // descriptor fails with EBADF.
    std::expected<void, Failure> write(std::string_view bytes);

    // Whether the stream is a console (a terminal), where text may be rewritten in place.
    bool is_console() const;

private:
    StandardStream stream_;
    std::u16string wide_; // the conversion for a console, reused from write to write
};

} // namespace inventario
