#include "report/replacement_file.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "test_environment.h"

namespace inventario {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The user that owns nothing.
constexpr uid_t k_nobody = 65534;

struct stat status_of(const std::filesystem::path& path)
{
    struct stat found {};
    EXPECT_EQ(::lstat(path.c_str(), &found), 0) << path;
    return found;
}

// The process's umask for the test's length.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_{::umask(mask)} {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(ReplacementFilePosix, TheNewFileIsTheReportsOwnWhateverHeldTheName)
{
    // Only a regular file of the running user lends its permission bits; anything else gives
    // the new file a new file's mode under the umask, and the owner is always the running user.
    const ScopedUmask mask{022};
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        mode_t expected;
        bool applies;
    } cases[] = {
        {"nothing there", [](const std::filesystem::path&) {}, 0644, true},
        {"a file of ours, 0604",
         [](const std::filesystem::path& page) {
             write_file(page, "anterior");
             ::chmod(page.c_str(), 0604);
         },
         0604, true},
        {"another user's file, 0666",
         [](const std::filesystem::path& page) {
             write_file(page, "ajena");
             ASSERT_EQ(::chown(page.c_str(), k_nobody, k_nobody), 0);
             ::chmod(page.c_str(), 0666);
         },
         0644, root},
        {"a link to a file of ours, 0606",
         [](const std::filesystem::path& page) {
             const std::filesystem::path target = page.parent_path() / "destino";
             write_file(target, "destino");
             ::chmod(target.c_str(), 0606);
             std::filesystem::create_symlink(target, page);
         },
         0644, true},
        {"a link to another user's file, 0666",
         [](const std::filesystem::path& page) {
             const std::filesystem::path target = page.parent_path() / "destino";
             write_file(target, "destino");
             ASSERT_EQ(::chown(target.c_str(), k_nobody, k_nobody), 0);
             ::chmod(target.c_str(), 0666);
             std::filesystem::create_symlink(target, page);
         },
         0644, root},
        {"a FIFO, 0660",
         [](const std::filesystem::path& page) {
             ASSERT_TRUE(testing::make_fifo(page));
             ::chmod(page.c_str(), 0660);
         },
         0644, true},
    };
    for (const auto& c : cases) {
        if (!c.applies) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::filesystem::path page = folder.path() / "inventario.html";
        c.make(page);
        const bool had_target = std::filesystem::exists(folder.path() / "destino");
        auto file = ReplacementFile::create(page);
        ASSERT_TRUE(file.has_value()) << describe(file.error());
        ASSERT_TRUE(file->write("nueva"));
        const auto committed = file->commit();
        ASSERT_TRUE(committed.has_value()) << describe(committed.error());
        const struct stat placed = status_of(page);
        EXPECT_TRUE(S_ISREG(placed.st_mode));
        EXPECT_EQ(placed.st_uid, ::geteuid());
        EXPECT_EQ(placed.st_gid, ::getegid());
        EXPECT_EQ(placed.st_mode & 07777, c.expected);
        EXPECT_EQ(read_file(page), "nueva");
        if (had_target) {
            // The link itself was replaced; what it pointed to is as it was.
            EXPECT_EQ(read_file(folder.path() / "destino"), "destino");
        }
    }
}

TEST(ReplacementFilePosix, KeepsTheGroupOfAPageOfOursThatItCanGive)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a page of its own a group it is not in";
    }
    // A page of ours shared with another group keeps that group and its group bits.
    const ScopedUmask mask{022};
    const TempFolder folder;
    const std::filesystem::path page = folder.path() / "inventario.html";
    write_file(page, "anterior");
    ASSERT_EQ(::chown(page.c_str(), ::geteuid(), k_nobody), 0);
    ::chmod(page.c_str(), 0640);
    auto file = ReplacementFile::create(page);
    ASSERT_TRUE(file.has_value()) << describe(file.error());
    ASSERT_TRUE(file->write("nueva"));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(status_of(page).st_uid, ::geteuid());
    EXPECT_EQ(status_of(page).st_gid, k_nobody);
    EXPECT_EQ(status_of(page).st_mode & 07777, 0640u);
}

TEST(ReplacementFilePosix, DropsTheGroupBitsOfAPageWhoseGroupItCannotGive)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the report as another user";
    }
    // The page of user nobody is shared with root's group, which nobody is not in: the new page
    // cannot have that group, and must not lend its group bits to nobody's own group.
    const ScopedUmask mask{022};
    const TempFolder folder;
    const std::filesystem::path page = folder.path() / "inventario.html";
    write_file(page, "anterior");
    ASSERT_EQ(::chown(folder.path().c_str(), k_nobody, k_nobody), 0);
    ASSERT_EQ(::chown(page.c_str(), k_nobody, 0), 0);
    ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
    // The report runs as nobody in a child process: the test's own process stays root.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(k_nobody) != 0 || ::setuid(k_nobody) != 0) {
            ::_exit(2);
        }
        auto file = ReplacementFile::create(page);
        ::_exit(file && file->write("nueva") && file->commit() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody; 3: the report failed";
    EXPECT_EQ(read_file(page), "nueva");
    EXPECT_EQ(status_of(page).st_uid, k_nobody);
    EXPECT_EQ(status_of(page).st_gid, k_nobody);
    EXPECT_EQ(status_of(page).st_mode & 07777, 0600u);
}

} // namespace
} // namespace inventario
