// Windows command-line quoting: splitting a quoted command line gives the program and the
// arguments back, and a split command line quoted again splits the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "inventory/windows_command_line.h"
#include "require.h"

using inventario_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);

    // A Windows file name holds no quotation mark, and the program name knows no escapes.
    std::string program = provider.ConsumeRandomLengthString(64);
    std::erase(program, '"');
    std::vector<std::string> arguments(provider.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::string& argument : arguments) {
        argument = provider.ConsumeRandomLengthString(64);
    }
    const std::string command_line = inventario::windows_command_line(program, arguments);
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    require(inventario::split_windows_command_line(command_line) == expected,
            "a quoted command line splits into its program and arguments");

    const std::string raw = provider.ConsumeRemainingBytesAsString();
    const std::vector<std::string> words = inventario::split_windows_command_line(raw);
    require(!words.empty(), "a split command line has a program name");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    require(inventario::split_windows_command_line(
                inventario::windows_command_line(words.front(), rest)) == words,
            "a split command line quoted again splits the same way");
    return 0;
}
