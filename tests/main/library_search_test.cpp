// restrict_library_search: a library planted in the working directory or a PATH folder is not
// loaded by its bare name afterwards.
#include "main/library_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "planted_library.h"

namespace inventario {
namespace {

TEST(LibrarySearch, APlantedLibraryIsNotFoundByItsName)
{
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() /
        ("inventario-search-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto name = testing::planted_library_name();
    for (const char* folder : {"work", "path"}) {
        fs::create_directories(root / folder);
        fs::copy_file(testing::test_program_folder() / name, root / folder / name);
    }
    const fs::path previous = fs::current_path();
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    fs::current_path(root / "work");
    testing::set_environment("PATH",
                             (root / "path").string() + testing::path_separator() + saved_path);
    testing::set_environment("INVENTARIO_PLANTED_MARKER", (root / "marker").string());

    restrict_library_search();
    const bool loaded = testing::load_library(name);

    fs::current_path(previous);
    testing::set_environment("PATH", saved_path);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(fs::exists(root / "marker"));
    // By its full path it loads, and leaves its mark.
    EXPECT_TRUE(testing::load_library(root / "work" / name));
    EXPECT_TRUE(fs::exists(root / "marker"));
    testing::set_environment("INVENTARIO_PLANTED_MARKER", std::nullopt);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
} // namespace inventario
