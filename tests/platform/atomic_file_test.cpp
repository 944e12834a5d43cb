// A safe write either replaces the target whole or leaves it as it was, and never leaves its
// temporary file behind.

#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/common/platform_skips.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::TempFolder;

// The extra length would leave a visible tail if the target were rewritten without being cut, and
// the CR LF would reveal a translation of line endings.
const std::string kOld = "the old content, longer than what replaces it\r\n";

#ifndef _WIN32  // POSIX file modes, umask and file size limits
// The mask drops the file type and keeps the permission, set-ID and sticky bits. If stat fails,
// the test is marked as failed and the zeroed struct gives mode 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}
#endif

TEST(AtomicFile, ReplacesTheWholeFile) {
    TempFolder folder;
    folder.put("target", kOld);
    ASSERT_TRUE(writeFileAtomically(folder.file("target"), "new"));
    EXPECT_EQ(folder.get("target"), "new");
    // The folder listing must hold the target alone, which shows that the temporary file is gone
    // too.
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

TEST(AtomicFile, OverwriteChangesOnlyBytesAlreadyWritten) {
    TempFolder folder;
    AtomicFile file(folder.file("image"), false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("0000abcd", 8));
    ASSERT_TRUE(file.write("efgh", 4));
    ASSERT_TRUE(file.overwrite(2, "XY", 2));
    // The second overwrite covers bytes 10 and 11 and ends exactly at the size of 12, the furthest
    // it may reach. Offsets count from the start of the file, across both earlier writes.
    ASSERT_TRUE(file.overwrite(10, "ZZ", 2));
    EXPECT_EQ(file.size(), 12u);
    EXPECT_FALSE(folder.names().count("image")) << "the target appears only at the commit";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(folder.get("image"), "00XYabcdefZZ");
    EXPECT_EQ(folder.names(), std::set<std::string>{"image"});
}

// Mixes single writes with a list of pieces, one of them empty and one large, to show that both
// kinds of call append to the same stream in order.
TEST(AtomicFile, PiecesGoOutInTheirOrder) {
    TempFolder folder;
    AtomicFile file(folder.file("image"), false);
    ASSERT_TRUE(file.open());
    const std::string large(100000, 'x');
    const WritePiece pieces[] = {{"ab", 2}, {"", 0}, {"cdef", 4}, {large.data(), large.size()}};
    ASSERT_TRUE(file.write("0", 1));
    ASSERT_TRUE(file.writePieces(pieces));
    ASSERT_TRUE(file.write("z", 1));
    // The small parts add up to 1 + 2 + 0 + 4 + 1 = 8 bytes.
    EXPECT_EQ(file.size(), 8u + large.size());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(folder.get("image"), "0abcdef" + large + "z");
}

TEST(AtomicFile, OverwritePastTheEndFailsTheWholeWrite) {
    TempFolder folder;
    folder.put("image", kOld);
    AtomicFile file(folder.file("image"), false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("abcd", 4));
    // Bytes 3 and 4 are asked for, but just 0 to 3 exist. The overwrite is refused, and the
    // failure sticks: the write after it would be fine by itself, yet it and the commit fail as
    // well.
    EXPECT_FALSE(file.overwrite(3, "XY", 2));
    EXPECT_FALSE(file.write("e", 1));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(folder.get("image"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"image"});
}

#ifndef _WIN32  // POSIX file modes, umask and file size limits
TEST(AtomicFile, NewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode) {
    TempFolder folder;
    // With this umask a file created with 0666 ends up as 0640. The umask belongs to the whole
    // process, so it is put back before an assertion can leave the test.
    const mode_t saved = ::umask(027);
    const bool created = writeFileAtomically(folder.file("fresh"), "x", false);
    ::umask(saved);
    ASSERT_TRUE(created);
    EXPECT_EQ(modeOf(folder.file("fresh")), 0640u);

    folder.put("kept", kOld);
    // 0604 is an unusual mode: a new file under the common umask 022 would get 0644, so the check
    // below tells a kept mode from a fresh one.
    ASSERT_EQ(::chmod(folder.file("kept").c_str(), 0604), 0);
    ASSERT_TRUE(writeFileAtomically(folder.file("kept"), "y", false));
    EXPECT_EQ(modeOf(folder.file("kept")), 0604u);
}
#endif

TEST(AtomicFile, DroppedWithoutCommitLeavesTheTargetAlone) {
    TempFolder folder;
    folder.put("target", kOld);
    {
        // The inner block ends this object's life without a commit, so its destructor has to
        // discard the partial data before the checks that follow.
        AtomicFile file(folder.file("target"));
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("partial", 7));
        EXPECT_LE(folder.names().size(), 2u)
            << "the temporary file, if it has a name, lies beside the target";
    }
    EXPECT_EQ(folder.get("target"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

// An AtomicFile serves one write: open, writes, commit. Calls made before open fail without
// spoiling the object, as the open after them still succeeds. Once committed, it refuses
// everything, a second open included, and the target keeps its content.
TEST(AtomicFile, RefusesWritesBeforeOpenAndAfterCommit) {
    TempFolder folder;
    AtomicFile file(folder.file("target"), false);
    EXPECT_FALSE(file.write("a", 1));
    EXPECT_FALSE(file.commit());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("a", 1));
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(file.write("b", 1));
    EXPECT_FALSE(file.overwrite(0, "b", 1));
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.open());
    EXPECT_EQ(folder.get("target"), "a");
}

// The missing parent folder is not created: the listing is still empty at the end.
TEST(AtomicFile, FolderThatDoesNotExistFails) {
    TempFolder folder;
    AtomicFile file(folder.file("missing/target"));
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.write("a", 1));
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/target"), "a"));
    EXPECT_TRUE(folder.names().empty());
}

// Opening and writing do not depend on what the target is, so the error comes late, when the
// finished file is moved into place. By then a temporary file may exist and must be removed again.
TEST(AtomicFile, TargetThatIsAFolderFailsAtTheRename) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("target"));
    folder.put("target/inside", kOld);
    EXPECT_FALSE(writeFileAtomically(folder.file("target"), "new", false));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("target")));
    EXPECT_EQ(folder.get("target/inside"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}

#ifndef _WIN32  // POSIX file modes, umask and file size limits
TEST(AtomicFile, FullDeviceLeavesTheOldFile) {
    TOLVIK_SKIP_WITHOUT(FileSizeLimits);
    // A file size limit makes the writes fail part-way, as a full disk does, even for root.
    TempFolder folder;
    folder.put("target", kOld);
    const std::string big(64 * 1024, 'n');
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Copying the saved limits changes the soft limit alone, which a process may raise again up to
    // the hard limit without privileges.
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write returns an error instead, so this has to come before the limit is set.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // One write, and pieces of which the system takes only a part at first.
    AtomicFile file(folder.file("target"), false);
    // Results are collected first and checked after the limit and the handler are restored, since
    // the limit holds for the whole process and would also hit a log file the test runner writes.
    const bool opened = file.open();
    const bool written = file.write(big.data(), big.size());
    const bool committed = file.commit();
    AtomicFile inPieces(folder.file("target"), false);
    // The two pieces make 6000 bytes, so the limit of 4096 falls inside the second one.
    const WritePiece pieces[] = {{big.data(), 3000}, {big.data(), 3000}};
    const bool openedAgain = inPieces.open();
    const bool piecesWritten = inPieces.writePieces(pieces);
    const bool committedAgain = inPieces.commit();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(opened && openedAgain);
    EXPECT_FALSE(written);
    EXPECT_FALSE(committed);
    EXPECT_FALSE(piecesWritten);
    EXPECT_FALSE(committedAgain);
    EXPECT_EQ(folder.get("target"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}
#endif

#ifndef _WIN32  // POSIX file modes, umask and file size limits
TEST(AtomicFile, ReadOnlyFolderFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    TempFolder folder;
    folder.put("target", kOld);
    // Without write permission on the folder, no new name can be created in it or renamed. The
    // permission is given back right after the call, so that the folder can be cleaned up even if
    // a check fails.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const bool written = writeFileAtomically(folder.file("target"), "new");
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_FALSE(written);
    EXPECT_EQ(folder.get("target"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}
#endif

#ifdef _WIN32
// Replacing a file over its read-only attribute would undo what the user asked for.
TEST(AtomicFile, ReadOnlyTargetIsRefusedAndKept) {
    TempFolder folder;
    folder.put("target", kOld);
    const auto target = folder.path() / "target";
    // Taking away the write permissions sets the read-only attribute on Windows. It is lifted
    // again before the checks, as a read-only file could block the removal of the folder.
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const bool written = writeFileAtomically(folder.file("target"), "new");
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(written);
    EXPECT_EQ(folder.get("target"), kOld);
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
}
#endif

TEST(ReadWholeFile, ReadsEveryByte) {
    TempFolder folder;
    // The explicit length of 7 carries the NUL into the string. CR LF, NUL and 0x1A are bytes that
    // a text-mode or C-string read could change or stop at, and 0xFF equals EOF when held in a
    // signed char.
    const std::string bytes = std::string("a\r\nb\0c\x1a", 7) + std::string(200000, '\xff');
    folder.put("data", bytes);
    // Old content in the string must be replaced, not appended to.
    std::string content = "stale";
    ASSERT_TRUE(readWholeFile(folder.file("data"), content));
    EXPECT_EQ(content, bytes);
}

// On failure the caller's string keeps its value, so it must not be cleared before the read has
// succeeded.
TEST(ReadWholeFile, FailsOnMissingFileOrFolderAndKeepsTheString) {
    TempFolder folder;
    std::string content = "kept";
    EXPECT_FALSE(readWholeFile(folder.file("missing"), content));
    EXPECT_FALSE(readWholeFile(folder.pathText(), content));
    EXPECT_EQ(content, "kept");
}

}  // namespace
}  // namespace tolvik
