/*
 * Runs the provider once: it gathers the arguments and two environment settings, lets run_provider
 * build all output in memory, then writes that output to the standard streams.
 */
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.h"
#include "base/library_search.h"
#include "base/standard_stream.h"
#include "wmic_provider/provider.h"

int main(int argc, char** argv)
{
    // Done first, before the provider runs.
    inventario::restrict_library_search();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const wmic_provider::FactSources sources{
        .root = inventario::environment_variable("INVENTARIO_PROVIDER_ROOT").value_or(""),
        .sudo_user = inventario::environment_variable("SUDO_USER").value_or(""),
    };
    const auto output = wmic_provider::run_provider(arguments, sources);
    inventario::StandardStreamWriter standard_output{inventario::StandardStream::output};
    inventario::StandardStreamWriter standard_error{inventario::StandardStream::error};
    // Standard error is written only if standard output was written. A failure of either write
    // replaces the provider's status with k_exit_write_failed.
    const bool written = standard_output.write(output.standard_output).has_value() &&
                         standard_error.write(output.standard_error).has_value();
    return written ? output.exit_status : wmic_provider::k_exit_write_failed;
}
