// restrict_library_search: a library planted in the working directory or a PATH folder is not
// loaded by its bare name afterwards.
#include "base/library_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "planted_library.h"
#include "test_environment.h"

namespace inventario {
namespace {

TEST(LibrarySearch, APlantedLibraryIsNotFoundByItsName)
{
    namespace fs = std::filesystem;
    const testing::TempFolder root;
    const auto name = testing::planted_library_name();
    for (const char* folder : {"work", "path"}) {
        fs::create_directories(root.path() / folder);
        fs::copy_file(testing::test_bin_folder() / name, root.path() / folder / name);
    }
    const testing::ScopedEnvironment marker{"INVENTARIO_PLANTED_MARKER",
                                            (root.path() / "marker").string()};
    bool loaded = false;
    {
        const testing::ScopedEnvironment path{
            "PATH", (root.path() / "path").string() + testing::path_separator() +
                        testing::get_environment("PATH").value_or("")};
        const fs::path previous = fs::current_path();
        fs::current_path(root.path() / "work");
        restrict_library_search();
        loaded = testing::load_library(name);
        fs::current_path(previous);
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(fs::exists(root.path() / "marker"));
    // By its full path it loads, and leaves its mark.
    EXPECT_TRUE(testing::load_library(root.path() / "work" / name));
    EXPECT_TRUE(fs::exists(root.path() / "marker"));
}

} // namespace
} // namespace inventario
