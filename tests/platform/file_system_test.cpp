// The file layer: what a path names, reading at offsets, the temporary file of the safe write,
// and paths taken apart and put together.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/path_text.h"
#include "tests/common/temp_folder.h"

namespace tolvik {
namespace {

using testkit::TempFolder;

TEST(QueryFile, TellsTheKindAndSize) {
    TempFolder folder;
    folder.put("rom.smc", std::string(1000, 'r'));
    std::filesystem::create_directory(folder.path() / "sub");

    const auto regular = queryFile(folder.file("rom.smc"));
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->kind, FileKind::Regular);
    EXPECT_EQ(regular->size, 1000u);

    const auto sub = queryFile(folder.file("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->kind, FileKind::Folder);

    // Three ways to name nothing: an absent entry, an absent parent, and a regular file used as if
    // it were a folder. POSIX reports the last with an error of its own, ENOTDIR, yet it has to
    // come out as Missing too.
    for (const char* missing : {"missing", "missing/deeper", "rom.smc/inside"}) {
        SCOPED_TRACE(missing);
        const auto info = queryFile(folder.file(missing));
        ASSERT_TRUE(info) << "a path that names nothing is missing, not unknown";
        EXPECT_EQ(info->kind, FileKind::Missing);
    }
}

TEST(QueryFile, IdentityFollowsTheFileNotTheSpelling) {
    // Both files get the same bytes, so an identity worked out from content or size would wrongly
    // make a and b equal.
    TempFolder folder;
    folder.put("a", "same bytes");
    folder.put("b", "same bytes");
    std::filesystem::create_directory(folder.path() / "sub");
    const auto a = queryFile(folder.file("a"));
    // Goes into sub and back out again, so the text differs from the first path while the file is
    // the same. The folder sub has to exist, since POSIX looks it up before it follows the "..".
    const auto again = queryFile(joinPath(folder.file("sub"), "..") + "/a");
    const auto b = queryFile(folder.file("b"));
    ASSERT_TRUE(a && again && b);
    EXPECT_EQ(a->identity, again->identity);
    EXPECT_NE(a->identity, b->identity);

    // The identity taken from an open file has to equal the one taken from its path, or the two
    // could not be compared to tell whether a path still names the file that is open.
    const InputFile open = InputFile::open(folder.file("a"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open.info()->identity, a->identity);
}

TEST(InputFile, ReadsAtOffsetsAndStopsAtTheEnd) {
    TempFolder folder;
    // Line ends and 0x1A are data: nothing here may read the file as text.
    const std::string bytes = std::string("ab\r\n\x1a\0cd", 8);
    // The string is built with an explicit length of 8 because it holds a zero byte: from the
    // literal alone it would end after 0x1A, at five bytes.
    folder.put("data", bytes);
    const InputFile file = InputFile::open(folder.file("data"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file.size(), bytes.size());

    char buffer[16] = {};
    // Offset 2 with length 4 covers exactly the bytes a text mode could alter or stop at: CR, LF,
    // 0x1A and zero.
    EXPECT_EQ(file.readAt(2, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), bytes.substr(2, 4));
    // Bytes 6 and 7 are all that is left, so a request for 16 returns 2. A read that starts at the
    // end or far past it returns 0, as the next two lines check.
    EXPECT_EQ(file.readAt(6, buffer, sizeof buffer), 2u) << "short only at the end";
    EXPECT_EQ(file.readAt(8, buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.readAt(1u << 20, buffer, sizeof buffer), 0u);

    EXPECT_FALSE(InputFile::open(folder.file("missing")));
    EXPECT_FALSE(openRegularFile(folder.path().string())) << "a folder holds no bytes";
}

TEST(InputFile, AFileOfThreeGibibytesReportsItsSize) {
    TempFolder folder;
    // 3 << 30 is 3221225472, above the signed 32-bit maximum of 2147483647, so a size or offset
    // squeezed into such a type would turn negative. The file is sparse, so that it need not take
    // up that much disk.
    const uint64_t size = 3ull << 30;
    ASSERT_TRUE(testkit::makeSparseFile(folder.path() / "big.smc", size));
    const auto info = queryFile(folder.file("big.smc"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, size);
    const InputFile file = openRegularFile(folder.file("big.smc"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file.size(), size);
    // The first byte starts as 1, so finding 0 there afterwards proves that the read stored the
    // file's last byte and did not merely return a count.
    char last[8] = {1};
    EXPECT_EQ(file.readAt(size - 1, last, sizeof last), 1u);
    EXPECT_EQ(last[0], 0);
}

TEST(TempFile, ReplacesTheTargetOrLeavesNothingBehind) {
    TempFolder folder;
    folder.put("target", "old");
    {
        TempFile temp;
        ASSERT_TRUE(temp.create(folder.file("target")));
        EXPECT_LE(folder.names().size(), 2u)
            << "at most the temporary beside the target, which may have no name";
        ASSERT_TRUE(temp.write("new!", 4));
        // Four bytes are written, so the end is 4: offset 5 would leave byte 4 undefined and is
        // refused. Offset 3 lies inside, overwrites the "!" and leaves the end at 4.
        EXPECT_FALSE(temp.writeAt(5, "x", 1)) << "a gap past the end is refused";
        ASSERT_TRUE(temp.writeAt(3, "?", 1));
        EXPECT_EQ(temp.end(), 4u);
        // Dropped without replacing: the target is as it was.
    }
    EXPECT_EQ(folder.get("target"), "old");
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});

    TempFile temp;
    ASSERT_TRUE(temp.create(folder.file("target")));
    ASSERT_TRUE(temp.write("new!", 4));
    ASSERT_TRUE(temp.replaceTarget(false));
    EXPECT_EQ(folder.get("target"), "new!");
    EXPECT_EQ(folder.names(), std::set<std::string>{"target"});
    EXPECT_FALSE(temp.write("more", 4)) << "closed once it took the target's place";
}

// A new file claims its name: a name anything already has is not taken, and the file is only
// kept once finished.
TEST(NewFile, ClaimsANameNothingHasAndKeepsTheFileOnlyWhenFinished) {
    TempFolder folder;
    folder.put("taken.smc", "the user's");
    std::filesystem::create_directory(folder.path() / "folder.smc");
    // One object serves for several attempts: after Exists or Failed it holds no file and can be
    // asked again, which is how it comes to make game.smc further down.
    NewFile file;
    EXPECT_EQ(file.create(folder.file("taken.smc")), NewFile::Made::Exists);
    EXPECT_EQ(file.create(folder.file("folder.smc")), NewFile::Made::Exists);
    EXPECT_EQ(file.create(folder.file("no folder/x.smc")), NewFile::Made::Failed);
    EXPECT_EQ(folder.get("taken.smc"), "the user's");
    {
        NewFile dropped;
        ASSERT_EQ(dropped.create(folder.file("dropped.smc")), NewFile::Made::Created);
        ASSERT_TRUE(dropped.write("half", 4));
        EXPECT_EQ(file.create(folder.file("dropped.smc")), NewFile::Made::Exists) << "claimed while written";
    }
    EXPECT_EQ(folder.names(), (std::set<std::string>{"folder.smc", "taken.smc"}))
        << "dropped unfinished: gone";

    ASSERT_EQ(file.create(folder.file("game.smc")), NewFile::Made::Created);
    // Successive writes append, so the two pieces read back as "new game".
    ASSERT_TRUE(file.write("new ", 4) && file.write("game", 4));
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(folder.get("game.smc"), "new game");
    NewFile discarded;
    ASSERT_EQ(discarded.create(folder.file("discarded.smc")), NewFile::Made::Created);
    // The object is still in scope when the names are listed, so it is discard() that removes the
    // file here and not the destructor.
    discarded.discard();
    EXPECT_EQ(folder.names(), (std::set<std::string>{"folder.smc", "game.smc", "taken.smc"}));
}

// One path with the index its last separator should have, npos when it has none, and whether it
// counts as absolute. The text in what labels a failure.
struct PathCase {
    const char* what;
    std::string path;
    std::size_t lastSeparator;
    bool absolute;
};

TEST(PathText, SplitsAtEitherSeparatorTheSystemTakes) {
    std::vector<PathCase> cases = {
        {"plain name", "game.smc", std::string::npos, false},
        {"forward slashes", "/roms/snes/game.smc", 10, true},
        {"relative with dot", "./new_game.smc", 1, false},
    };
#ifdef _WIN32
    cases.push_back({"backslashes", "C:\\roms\\game.smc", 7, true});
    cases.push_back({"mixed, last is a slash", "C:\\roms/game.smc", 7, true});
    cases.push_back({"mixed, last is a backslash", "C:/roms\\game.smc", 7, true});
    cases.push_back({"network share", "\\\\server\\share\\game.smc", 14, true});
    // A drive letter without a separator is relative to that drive's current folder. The colon is
    // no separator either, so the expected index is npos.
    cases.push_back({"drive-relative", "C:game.smc", std::string::npos, false});
#else
    // Here the backslash at index 7 is an ordinary character, so the last separator is the slash
    // at index 5.
    cases.push_back({"a backslash is part of a name here", "/roms/a\\b.smc", 5, true});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lastSeparator(c.path), c.lastSeparator);
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute);
    }
}

TEST(PathText, JoinsWithTheNativeSeparator) {
#ifdef _WIN32
    EXPECT_EQ(joinPath("roms", "game.smc"), "roms\\game.smc");
    // The base keeps the slash it came with; just the separator put in between is the native one.
    EXPECT_EQ(resolveAgainst("/base", "game.smc"), "/base\\game.smc");
    EXPECT_EQ(standaloneDirectory(""), "\\") << "the root split off \"\\x\"";
    // "C:" alone would mean the drive's current folder, so a folder split off a path at the
    // drive's root needs its separator back.
    EXPECT_EQ(standaloneDirectory("C:"), "C:\\");
    EXPECT_EQ(standaloneDirectory("C:\\roms"), "C:\\roms");
    EXPECT_EQ(withoutTrailingSeparators("C:\\roms\\"), "C:\\roms");
    EXPECT_EQ(withoutTrailingSeparators("C:\\"), "C:\\") << "a drive's root keeps its separator";
#else
    EXPECT_EQ(joinPath("roms", "game.smc"), "roms/game.smc");
    EXPECT_EQ(resolveAgainst("/base", "game.smc"), "/base/game.smc");
    EXPECT_EQ(standaloneDirectory(""), "/") << "the root split off \"/x\"";
#endif
    EXPECT_EQ(resolveAgainst("", "game.smc"), "game.smc");
    EXPECT_EQ(resolveAgainst("/base/", "game.smc"), "/base/game.smc") << "no doubled separator";
    // An absolute name wins over the base, which is then dropped altogether.
    EXPECT_EQ(resolveAgainst("/base", "/elsewhere/game.smc"), "/elsewhere/game.smc");
    // Repeated separators at the end all go, but a path that is nothing except the root stays,
    // since an empty text would no longer name it.
    EXPECT_EQ(withoutTrailingSeparators("/roms//"), "/roms");
    EXPECT_EQ(withoutTrailingSeparators("/"), "/");
    EXPECT_EQ(standaloneDirectory("/roms"), "/roms");
}

TEST(PathText, FileSystemPathsKeepUtf8) {
    for (const std::string name : {"ゼルダ_伝説.smc", "données.dat", "plain.smc"}) {
        SCOPED_TRACE(name);
        // Compared through u8string() because on Windows a path's plain string() goes through the
        // active code page, which may lack these characters.
        const std::filesystem::path path = toFsPath(name);
        const std::u8string expected(reinterpret_cast<const char8_t*>(name.data()), name.size());
        EXPECT_TRUE(path.u8string() == expected);
        EXPECT_EQ(fromFsPath(path), name);
    }
}

}  // namespace
}  // namespace tolvik

namespace tolvik {
namespace {

// Collections nest deep: a ROM whose path is longer than the old 260-character limit is made,
// listed, written safely, read and measured like any other, on every platform.
TEST(FileSystem, PathsLongerThanTheOld260CharacterLimitWork) {
    testkit::TempFolder dir;
    std::string folder = dir.path().string();
    // Five names of 60 characters, each with a separator, add 305 to the temporary folder's own
    // path. The total is past 260 wherever that folder lies, while each single name stays short
    // enough for common file systems.
    for (int level = 0; level < 5; ++level) {
        folder = joinPath(folder, std::string(60, static_cast<char>('a' + level)));
    }
    ASSERT_GT(folder.size(), 300u);
    ASSERT_TRUE(makeFolders(folder));
    const std::string rom = joinPath(folder, "game.smc");
    ASSERT_TRUE(writeFileAtomically(rom, std::string(1024, 'x')));
    ASSERT_TRUE(writeFileAtomically(rom, std::string(2048, 'y'))) << "replaced, not only made";
    const auto info = queryFile(rom);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, FileKind::Regular);
    EXPECT_EQ(info->size, 2048u);
    std::string content;
    ASSERT_TRUE(readWholeFile(rom, content));
    EXPECT_EQ(content, std::string(2048, 'y'));
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"game.smc"});
    // The temporary folder's own clean-up takes paths as they are given.
    std::error_code ignored;
    // The outermost level is the one named with sixty a's, so removing it takes the four below it
    // and the ROM as well. The error code overload keeps a failed clean-up from throwing.
    std::filesystem::remove_all(systemFsPath(joinPath(dir.path().string(), std::string(60, 'a'))), ignored);
}

}  // namespace
}  // namespace tolvik
