#include "report/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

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
        // On Linux the file has no name while it is written; elsewhere one beside the page.
        EXPECT_LE(names_in(folder.path()).size(), 2u);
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

TEST(ReplacementFile, LeavesOtherFilesOfTheFolderAlone)
{
    // A name that an older version would have taken, and one of a run that is still writing.
    const TempFolder folder;
    const std::filesystem::path destination = folder.path() / "inventario.html";
    write_file(folder.path() / "inventario.html.parcial-0", "left by a killed run");
    auto other = ReplacementFile::create(destination);
    ASSERT_TRUE(other.has_value()) << describe(other.error());
    ASSERT_TRUE(other->write("otra"));
    auto file = ReplacementFile::create(destination);
    ASSERT_TRUE(file.has_value()) << describe(file.error());
    ASSERT_TRUE(file->write("nueva"));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_file(destination), "nueva");
    EXPECT_EQ(read_file(folder.path() / "inventario.html.parcial-0"), "left by a killed run");
}

TEST(ReplacementFile, KeepsThePermissionsOfThePageItReplaces)
{
    if (!testing::posix_processes()) {
        GTEST_SKIP() << "permission bits are POSIX's; Windows gives the folder's inherited ones";
    }
    const TempFolder folder;
    const std::filesystem::path destination = folder.path() / "inventario.html";
    for (const auto permissions : {std::filesystem::perms{0400}, std::filesystem::perms{0640},
                                   std::filesystem::perms{0604}}) {
        SCOPED_TRACE(static_cast<int>(permissions));
        write_file(destination, "anterior");
        std::filesystem::permissions(destination, permissions);
        auto file = ReplacementFile::create(destination);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write("nueva"));
        ASSERT_TRUE(file->commit());
        EXPECT_EQ(std::filesystem::status(destination).permissions(), permissions);
        std::filesystem::permissions(destination, std::filesystem::perms{0600});
        EXPECT_EQ(read_file(destination), "nueva");
    }
}

TEST(ReplacementFile, TemporaryNamesAreUnpredictable)
{
    const std::filesystem::path destination = "inventario.html";
    const std::filesystem::path first = random_temporary_path(destination);
    const std::filesystem::path second = random_temporary_path(destination);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.string().substr(0, destination.string().size() + 9),
              "inventario.html.parcial-");
    EXPECT_EQ(first.string().size(), destination.string().size() + 9 + 16);
}

TEST(ReplacementFile, StopsAtItsMaximumAndLeavesNothing)
{
    const TempFolder folder;
    const std::filesystem::path destination = folder.path() / "inventario.html";
    write_file(destination, "anterior");
    {
        auto file = ReplacementFile::create(destination, 10);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write("123456"));
        const auto over = file->write("7890a");
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().kind, FailureKind::invalid_data);
        EXPECT_NE(over.error().message.find("limit"), std::string::npos);
    }
    EXPECT_EQ(read_file(destination), "anterior");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"inventario.html"});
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

TEST(ReplacementFile, ASetIsInstalledInItsOrderAndAFailureSaysHowManyWere)
{
    // The second destination is a folder: the first file is in place, the third never is.
    const TempFolder folder;
    write_file(folder.path() / "a.csv", "anterior a");
    std::filesystem::create_directory(folder.path() / "carpeta");
    write_file(folder.path() / "c.html", "anterior c");
    std::vector<ReplacementFile> files;
    for (const char* name : {"a.csv", "carpeta", "c.html"}) {
        auto file = ReplacementFile::create(folder.path() / name);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write(std::string{"nueva "} + name));
        ASSERT_TRUE(file->prepare());
        files.push_back(std::move(*file));
    }
    const std::vector<ReplacementFile*> set{&files[0], &files[1], &files[2]};
    const auto installed = install_together(set);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().failed, 1u);
    EXPECT_EQ(installed.error().failure.kind, FailureKind::os_error);
    EXPECT_EQ(read_file(folder.path() / "a.csv"), "nueva a.csv");
    EXPECT_EQ(read_file(folder.path() / "c.html"), "anterior c");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "carpeta"));
    files.clear();
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"a.csv", "c.html", "carpeta"}));
}

TEST(ReplacementFile, ASetOfPreparedFilesIsInstalledWhole)
{
    const TempFolder folder;
    write_file(folder.path() / "inventario.html", "anterior");
    std::vector<ReplacementFile> files;
    for (const char* name : {"equipos.csv", "cambios.csv", "inventario.html"}) {
        auto file = ReplacementFile::create(folder.path() / name);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write(name));
        ASSERT_TRUE(file->prepare());
        files.push_back(std::move(*file));
    }
    // Prepared: on disk under temporary names, none in its place yet.
    EXPECT_EQ(read_file(folder.path() / "inventario.html"), "anterior");
    EXPECT_EQ(names_in(folder.path()).size(), 4u);
    const std::vector<ReplacementFile*> set{&files[0], &files[1], &files[2]};
    ASSERT_TRUE(install_together(set));
    files.clear();
    EXPECT_EQ(names_in(folder.path()),
              (std::vector<std::string>{"cambios.csv", "equipos.csv", "inventario.html"}));
    for (const char* name : {"equipos.csv", "cambios.csv", "inventario.html"}) {
        EXPECT_EQ(read_file(folder.path() / name), name);
    }
}

} // namespace
} // namespace inventario
