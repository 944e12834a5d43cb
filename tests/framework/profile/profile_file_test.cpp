// Profile files on disk: defaults, integers, creating and replacing the file safely, and files that
// cannot be read or written.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/common/held_file.h"
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <set>
#include <string>

#include "framework/profile.h"
#include "tests/common/files.h"
#include "tests/common/platform_skips.h"
#include "tests/common/temp_folder.h"
#include "tests/framework/profile/profile_file_access.h"

namespace {

using tolvik::fw::ProfileText;
using tolvik::testkit::readText;
using tolvik::testkit::TempFolder;
using tolvik::testkit::writeFile;

using tolvik::testkit::readProfileInt;
using tolvik::testkit::readProfileString;
using tolvik::testkit::writeProfileKey;

// An absent file is no error for the reader: it behaves like an empty profile, and each call
// returns the fallback it was given.
TEST(ProfileFile, MissingFileGivesTheDefaults) {
    TempFolder folder;
    const std::string file = folder.file("absent.ini");
    EXPECT_EQ(readProfileInt(file, "config", "savelist", 7), 7);
    EXPECT_EQ(readProfileString(file, "config", "romdir", "."), ".");
}

TEST(ProfileFile, MissingSectionOrKeyGivesTheDefault) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    writeFile(file, "[config]\r\nsavelist=0\r\n");
    EXPECT_EQ(readProfileInt(file, "romlist", "count", 5), 5);
    // The section exists here and only the key is missing, unlike the line above.
    EXPECT_EQ(readProfileInt(file, "config", "count", 5), 5);
    EXPECT_EQ(readProfileString(file, "config", "romdir", "dflt"), "dflt");
    // A stored 0 must win over the fallback; otherwise a setting switched off would read as never
    // set.
    EXPECT_EQ(readProfileInt(file, "config", "savelist", 5), 0);
}

struct IntCase {
    const char* value;
    int expected;
};

// The fallback 99 appears in no row, so a result of 0 shows that the key was found and its text
// held no number. The fallback is for missing keys, not for unusable values, and even an empty
// value counts as present.
TEST(ProfileFile, IntegerReadsLeadingNumberAndZeroForText) {
    TempFolder folder;
    const std::string file = folder.file("n.ini");
    // A sign must touch its digits ("- 5" is 0), "0x" selects hexadecimal after an optional sign
    // ("-0x10" is -16), and a leading zero does not mean octal ("010" is 10). Values too large
    // wrap to 32 bits: 4294967297 is 2^32 + 1 and reads as 1. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    for (const IntCase& c :
         {IntCase{"12", 12}, IntCase{"  12  ", 12}, IntCase{"-5", -5}, IntCase{"+7", 7}, IntCase{"12abc", 12},
          IntCase{"3 4", 3}, IntCase{"abc", 0}, IntCase{"", 0}, IntCase{"-", 0}, IntCase{"- 5", 0},
          IntCase{"0x1F", 31}, IntCase{"0X1fz", 31}, IntCase{"-0x10", -16}, IntCase{"0x", 0},
          IntCase{"010", 10}, IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483647 - 1},
          IntCase{"4294967297", 1}}) {
        SCOPED_TRACE(c.value);
        // Written directly, not through the profile code, so that the blanks and odd text reach
        // the reader exactly as listed.
        writeFile(file, std::string("[n]\nv=") + c.value + "\n");
        EXPECT_EQ(readProfileInt(file, "n", "v", 99), c.expected);
    }
}

// A settings file in a folder named in Japanese, holding paths with accents and both separators:
// the file is found, replaced on the second write, and the values come back byte for byte.
TEST(ProfileFile, NamesInAnyLanguageRoundTrip) {
    TempFolder folder;
    const std::string file = folder.fileIn("設定フォルダ/Tolvik.ini");
    // Creates only the parent folder; the last part of the path is just text for the value.
    const std::string romdir = folder.fileIn("ロム集/Pokémon données");
    const std::string mixed = romdir + "/sous-dossier\\ゼルダ_伝説.smc";
    ASSERT_TRUE(writeProfileKey(file, "config", "romdir", romdir));
    ASSERT_TRUE(writeProfileKey(file, "romlist", "rom0", mixed));
    EXPECT_EQ(readProfileString(file, "config", "romdir", "."), romdir);
    EXPECT_EQ(readProfileString(file, "romlist", "rom0", ""), mixed);
    EXPECT_EQ(readText(file), "[config]\r\nromdir=" + romdir + "\r\n[romlist]\r\nrom0=" + mixed + "\r\n");
    // Only the two parent folders made above may be at the top level, so the writes left nothing
    // beside them.
    EXPECT_EQ(folder.names(), std::set<std::string>({"ロム集", "設定フォルダ"}));
}

TEST(ProfileFile, WriteCreatesTheFileWithCrLf) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    ASSERT_TRUE(writeProfileKey(file, "config", "savelist", "1"));
    ASSERT_TRUE(writeProfileKey(file, "romlist", "count", "2"));
    // Goes back to the first section after the second one exists: the new key must land at the end
    // of [config], before [romlist], and not at the end of the file.
    ASSERT_TRUE(writeProfileKey(file, "config", "romdir", "/roms"));
    EXPECT_EQ(readText(file), "[config]\r\nsavelist=1\r\nromdir=/roms\r\n[romlist]\r\ncount=2\r\n");
    EXPECT_EQ(readProfileString(file, "config", "romdir", "."), "/roms");
}

TEST(ProfileFile, WriteKeepsCommentsAndOtherSectionsByteForByte) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    // Mixes LF and CRLF line ends, blanks around a value and an empty line on purpose. Code that
    // rebuilt the file from parsed keys would normalise these; the expected text differs from this
    // one in a single digit.
    const std::string before = "; mine\n[other]\nx = 1 \n\n[config]\r\nsavelist=1\r\n";
    writeFile(file, before);
    ASSERT_TRUE(writeProfileKey(file, "config", "savelist", "0"));
    EXPECT_EQ(readText(file), "; mine\n[other]\nx = 1 \n\n[config]\r\nsavelist=0\r\n");
}

TEST(ProfileFile, LongValueReadWhole) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    // 20010 characters in all, with a recognisable ending, so a value cut short by a fixed buffer
    // shows up.
    const std::string path = "/" + std::string(20000, 'd') + "/game.smc";
    ASSERT_TRUE(writeProfileKey(file, "romlist", "0", path));
    EXPECT_EQ(readProfileString(file, "romlist", "0", ""), path);
}

TEST(ProfileFile, WriteOfUnwritableValueFailsAndKeepsTheFile) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    writeFile(file, "[a]\nk=1\n");
    // Stored as it is, this value would open a section [b] at the next read. The write has to stop
    // before the save, so the file keeps its old bytes.
    EXPECT_FALSE(writeProfileKey(file, "a", "k", "1\n[b]\nj=2"));
    EXPECT_EQ(readText(file), "[a]\nk=1\n");
}

TEST(ProfileFile, AFolderIsNeitherReadNorReplaced) {
    TempFolder folder;
    const std::string path = folder.path().string();
    ProfileText text("[a]\r\nk=v\r\n");
    // Loading must tell "not there" from "there but unreadable": the first lets a write create the
    // file, the second must fail so that nothing gets overwritten.
    EXPECT_FALSE(text.load(path)) << "a folder is not a missing file";
    EXPECT_EQ(text.text(), "[a]\r\nk=v\r\n") << "a failed load keeps the text";
    // Three targets that cannot be saved to: an existing folder, a file whose parent folder does
    // not exist, and an empty path. Afterwards the folder must still be there and hold no leftover
    // file.
    EXPECT_FALSE(text.save(path));
    EXPECT_FALSE(text.save(folder.file("no-such-folder/Tolvik.ini")));
    EXPECT_FALSE(text.save(""));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
    EXPECT_EQ(folder.names(), std::set<std::string>{});
}

#ifndef _WIN32  // file modes, and fork to drop root's rights
// Runs `body` as an ordinary user: permissions do not stop root, so root runs it in a child
// process that has given up its rights. Returns what `body` returned; a child that ends any other
// way fails the test.
bool runWithoutRootRights(const std::function<bool()>& body) {
    // An ordinary user is already bound by file modes, so no child process is needed.
    if (::geteuid() != 0) {
        return body();
    }
    // The answers avoid 0, 1 and 2, so a child that exits in some ordinary way, or that could not
    // give up its rights, is not mistaken for a result.
    constexpr int kFalse = 10;
    constexpr int kTrue = 11;
    const pid_t child = ::fork();
    // The child leaves through _exit on every path here: returning would run the rest of the tests
    // a second time, and a normal exit would run the parent's exit handlers and flush its copied
    // buffers. Failed expectations inside the child do not reach the parent, so the body has to
    // report through its return value.
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(body() ? kTrue : kFalse);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code; -1 matches neither answer and fails the check
    // below.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == kFalse || code == kTrue) << "the child ended with status " << status;
    return code == kTrue;
}

TEST(ProfileFile, WriteIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    const std::string before = "[config]\r\nsavelist=1\r\n";
    writeFile(file, before);
    ::chmod(file.c_str(), 0644);
    ::chmod(folder.path().c_str(), 0555);
    // The folder can be listed and entered but takes no new names. An ordinary user who owns the
    // file could still write into it directly, so the expected failure also holds the save to
    // replacing the file through its folder.
    EXPECT_FALSE(runWithoutRootRights([&] { return writeProfileKey(file, "config", "savelist", "0"); }));
    // The old value still reads, for the same kind of user.
    EXPECT_TRUE(runWithoutRootRights([&] { return readProfileInt(file, "config", "savelist", 9) == 1; }));
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(readText(file), before);
    // Together with the count below, this shows that the failed save left no temporary file next
    // to the old one.
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename(), "Tolvik.ini");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A file we cannot read would be replaced by one holding only the new key: leave it alone instead.
TEST(ProfileFile, WriteOverUnreadableFileFailsAndKeepsIt) {
    TOLVIK_SKIP_WITHOUT(ChildProcesses);
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    const std::string before = "[config]\r\nsavelist=1\r\nromdir=/roms\r\n";
    writeFile(file, before);
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(file.c_str(), 0222);
    // The file can be written but not read, and the folder is open to everyone, so a replacement
    // would go through. Only the failed load, which ends the write before its save, protects the
    // old keys.
    EXPECT_FALSE(runWithoutRootRights([&] { return writeProfileKey(file, "config", "savelist", "0"); }));
    // The reading helper ignores the failed load and looks in an empty profile, hence the fallback
    // 9 and not the stored 1.
    EXPECT_TRUE(runWithoutRootRights([&] { return readProfileInt(file, "config", "savelist", 9) == 9; }));
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(readText(file), before);
}
#else
// A file we cannot read would be replaced by one holding only the new key: leave it alone instead.
TEST(ProfileFile, WriteOverUnreadableFileFailsAndKeepsIt) {
    TempFolder folder;
    const std::string file = folder.file("Tolvik.ini");
    const std::string before = "[config]\r\nsavelist=1\r\nromdir=C:\\roms\r\n";
    writeFile(file, before);
    tolvik::testkit::HeldFile held(file);
    // While the file is held, the write must fail and the read below must give its fallback.
    EXPECT_FALSE(writeProfileKey(file, "config", "savelist", "0"));
    EXPECT_EQ(readProfileInt(file, "config", "savelist", 9), 9);
    // Released before the contents are compared, so that the plain reader can open the file.
    held.release();
    EXPECT_EQ(readText(file), before);
    EXPECT_EQ(folder.names(), std::set<std::string>{"Tolvik.ini"});
}
#endif

}  // namespace
