#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "wmic_provider/console.h"
#include "wmic_provider/provider.h"

namespace {

std::string environment_value(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string{value};
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const wmic_provider::FactSources sources{
        .root = environment_value("INVENTARIO_PROVIDER_ROOT"),
        .sudo_user = environment_value("SUDO_USER"),
    };
    const auto output = wmic_provider::run_provider(arguments, sources);
    const bool written = wmic_provider::write_standard_output(output.standard_output) &&
                         wmic_provider::write_standard_error(output.standard_error);
    return written ? output.exit_status : wmic_provider::k_exit_write_failed;
}
