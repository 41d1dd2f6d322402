#include "report/replacement_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacementFile, ReplacesTheDestinationOnlyWhenCommitted)
{
    const TempFolder folder;
    const std::filesystem::path destination = folder.path() / u8"página.html";
    {
        auto file = ReplacementFile::create(destination);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write("primera"));
        ASSERT_TRUE(file->commit());
    }
    EXPECT_EQ(read_file(destination), "primera");
    {
        // Written and abandoned, as a failed report leaves it: the old page stays, nothing else.
        auto file = ReplacementFile::create(destination);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(file->write("a medias"));
        EXPECT_EQ(names_in(folder.path()).size(), 2u);
    }
    EXPECT_EQ(read_file(destination), "primera");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"página.html"});
    {
        auto file = ReplacementFile::create(destination);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(file->write(std::string(3 * 1024 * 1024, 'x')));
        ASSERT_TRUE(file->commit());
    }
    EXPECT_EQ(read_file(destination).size(), 3u * 1024 * 1024);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"página.html"});
}

TEST(ReplacementFile, TakesTheNextTemporaryNameWhenOneIsLeftOver)
{
    const TempFolder folder;
    const std::filesystem::path destination = folder.path() / "inventario.html";
    write_file(temporary_path_for(destination, 0), "left by a killed run");
    auto file = ReplacementFile::create(destination);
    ASSERT_TRUE(file.has_value()) << describe(file.error());
    ASSERT_TRUE(file->write("nueva"));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_file(destination), "nueva");
    EXPECT_EQ(read_file(temporary_path_for(destination, 0)), "left by a killed run");
}

TEST(ReplacementFile, FailsInAFolderThatDoesNotExistAndOverAFolder)
{
    const TempFolder folder;
    EXPECT_FALSE(ReplacementFile::create(folder.path() / "falta" / "inventario.html"));
    std::filesystem::create_directory(folder.path() / "carpeta");
    auto file = ReplacementFile::create(folder.path() / "carpeta");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->commit());
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"carpeta"});
}

} // namespace
} // namespace inventario
