// Replacing an earlier run's output, by the kind of name it meets: a plain file is given up for a
// new one with its mode, and every other kind of name is opened with truncation as before (a
// symbolic link written through, a hard-linked file kept one file, a directory refused with the
// error truncation gives). The new bytes always land under the name, and nothing else changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "output/replace_output.h"
#include "support/run_tool.h"

namespace tides_test {
namespace {

namespace fs = std::filesystem;

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Opens `name` in `dir` as the run does and writes "new\n" through the descriptor.
int replace_and_write(const ScratchDir& dir, const std::string& name) {
    const int fd = tides::open_replacing((dir.path() / name).string());
    if (fd < 0) return errno;
    EXPECT_EQ(::write(fd, "new\n", 4), 4);
    EXPECT_EQ(::close(fd), 0);
    tides::wait_for_replaced_files();
    return 0;
}

TEST(ReplaceOutput, APlainFileIsReplacedByAnEmptyOneWithItsMode) {
    ScratchDir dir;
    dir.write("tides.out", std::string(1 << 20, 'o'));
    ::chmod((dir.path() / "tides.out").c_str(), 0640);
    // Held open here, the earlier file keeps its inode and its bytes, which a truncation in
    // place would take from it.
    const int earlier = ::open((dir.path() / "tides.out").c_str(), O_RDONLY);
    ASSERT_GE(earlier, 0);
    const ino_t old_inode = status_of(dir.path() / "tides.out").st_ino;
    ASSERT_EQ(replace_and_write(dir, "tides.out"), 0);
    EXPECT_EQ(dir.read("tides.out"), "new\n");
    const struct stat status = status_of(dir.path() / "tides.out");
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_NE(status.st_ino, old_inode) << "the old file was truncated in place";
    struct stat held;
    ASSERT_EQ(::fstat(earlier, &held), 0);
    EXPECT_EQ(held.st_size, 1 << 20) << "the old file was truncated in place";
    ::close(earlier);
}

TEST(ReplaceOutput, OtherNamesAreOpenedWithTruncationAsBefore) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> make;
        std::function<void(const ScratchDir&)> check;
    };
    const std::string earlier = "an earlier run's bytes\n";
    const Case cases[] = {
        {"no file yet", [](const ScratchDir&) {}, [](const ScratchDir& dir) { EXPECT_EQ(dir.read("out"), "new\n"); }},
        {"a symbolic link to an earlier file: written through, still a link",
         [&](const ScratchDir& dir) {
             dir.write("target", earlier);
             fs::create_symlink("target", dir.path() / "out");
         },
         [](const ScratchDir& dir) {
             EXPECT_TRUE(fs::is_symlink(dir.path() / "out"));
             EXPECT_EQ(dir.read("target"), "new\n");
         }},
        {"a symbolic link to no file: the target is created",
         [](const ScratchDir& dir) { fs::create_symlink("target", dir.path() / "out"); },
         [](const ScratchDir& dir) {
             EXPECT_TRUE(fs::is_symlink(dir.path() / "out"));
             EXPECT_EQ(dir.read("target"), "new\n");
         }},
        {"a file with a second name: both names see the new bytes",
         [&](const ScratchDir& dir) {
             dir.write("out", earlier);
             fs::create_hard_link(dir.path() / "out", dir.path() / "other");
         },
         [](const ScratchDir& dir) {
             EXPECT_EQ(dir.read("out"), "new\n");
             EXPECT_EQ(dir.read("other"), "new\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        c.make(dir);
        ASSERT_EQ(replace_and_write(dir, "out"), 0);
        c.check(dir);
    }
}

TEST(ReplaceOutput, ADirectoryIsRefusedAsTruncationRefusesIt) {
    ScratchDir dir;
    fs::create_directory(dir.path() / "out");
    dir.write("out/inside", "kept\n");
    EXPECT_EQ(replace_and_write(dir, "out"), EISDIR);
    EXPECT_EQ(dir.read("out/inside"), "kept\n");
}

}  // namespace
}  // namespace tides_test
