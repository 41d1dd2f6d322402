#include "connector/security_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "planted_library.h"
#include "submission_probe.h"
#include "test_environment.h"
#include "test_server.h"

namespace inventario {
namespace {

// Copies of the planted library in the working directory, a PATH folder, the plugin folder and
// one to load on purpose; the working directory and the variables are restored at the end.
class PlantedLibraries {
public:
    PlantedLibraries()
    {
        const auto library = testing::test_bin_folder() / testing::planted_library_name();
        for (const char* folder : {"work", "path", "plugins", "probe"}) {
            std::filesystem::create_directories(root_.path() / folder);
            std::filesystem::copy_file(library,
                                       root_.path() / folder / testing::planted_library_name());
        }
        std::filesystem::current_path(root_.path() / "work");
    }
    ~PlantedLibraries() { std::filesystem::current_path(previous_folder_); }

    std::filesystem::path marker() const { return root_.path() / "marker"; }
    std::filesystem::path probe() const
    {
        return root_.path() / "probe" / testing::planted_library_name();
    }

private:
    testing::TempFolder root_;
    std::filesystem::path previous_folder_ = std::filesystem::current_path();
    testing::ScopedEnvironment path_{"PATH", (root_.path() / "path").string() +
                                                 testing::path_separator() +
                                                 testing::get_environment("PATH").value_or("")};
    testing::ScopedEnvironment plugin_dir_{"MARIADB_PLUGIN_DIR",
                                           (root_.path() / "plugins").string()};
    testing::ScopedEnvironment marker_{"INVENTARIO_PLANTED_MARKER", marker().string()};
};

TEST(SubmitToScriptedServer, NoLibraryIsLoadedForAMethodThatTheServerNames)
{
    const PlantedLibraries planted;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"evil_greeting", "ClientError { Unknown authentication protocol: `evilplug` }"},
        // Connector/C keeps no trace of the name that a switch asked for.
        {"evil_switch", k_switch_refused},
    };
    for (const auto& [scenario, text] : cases) {
        SCOPED_TRACE(scenario);
        const auto result = submit_device_record(sample_record(), scripted_url(scenario));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display_text(), text);
        EXPECT_FALSE(std::filesystem::exists(planted.marker()));
    }
    // The planted copies are real libraries that do leave their mark when loaded.
    ASSERT_TRUE(testing::load_library(planted.probe()));
    EXPECT_TRUE(std::filesystem::exists(planted.marker()));
}

} // namespace
} // namespace inventario
