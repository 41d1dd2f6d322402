#pragma once

#include <string>

namespace inventario::testing {

// The system's message for an error code, fetched here with the system's own call and left as the
// system gives it apart from the line break that FormatMessageW appends, so that expected texts do
// not come from the code under test.
std::string system_message(int code);

} // namespace inventario::testing
