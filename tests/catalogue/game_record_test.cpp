// The record's name field, row texts, paths and the panel's number forms.

#include "catalogue/game_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/display_forms.h"
#include "platform/path_text.h"

namespace tolvik {
namespace {

// The name field holds 32 bytes, so a name keeps at most 31 and the last byte stays a terminator.
TEST(GameRecord, SetNameCutsAt31AndClearsTheRestOfTheField) {
    GameRecord record;
    record.setName(std::string(40, 'L'));
    EXPECT_EQ(record.nameView(), std::string(31, 'L'));
    EXPECT_EQ(record.name[31], '\0');
    // The short name goes over the 31-letter one on purpose: a byte that setName left behind would
    // still be an 'L' in the loop below, while a fresh record would not show it.
    record.setName("Short");
    EXPECT_EQ(record.nameView(), "Short");
    for (std::size_t i = 5; i < kNameFieldSize; ++i) {
        EXPECT_EQ(record.name[i], '\0') << "byte " << i;
    }
    // The length 8 is given because a view made from the bare literal would end at the NUL and
    // never hand setName the "here" behind it.
    record.setName(std::string_view("Cut\0here", 8));
    EXPECT_EQ(record.nameView(), "Cut");
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(GameRecord, NamesAreCutBetweenCharactersWithin31Bytes) {
    struct Case {
        const char* what;
        std::string given, stored;
    };
    // Sizes count in bytes: 16 two-byte characters are 32, one too many, so 15 (30 bytes) stay;
    // ten three-byte ones are 30 and an eleventh would make 33. The mixed name has 28 bytes before
    // its last character, which would end at 32.
    const std::vector<Case> cases = {
        {"16 two-byte characters: 15 fit", repeated("\u00E9", 16), repeated("\u00E9", 15)},
        {"20 three-byte characters: 10 fit", repeated("\u30B2", 20), repeated("\u30B2", 10)},
        // A byte cut would keep three bytes of the four-byte last character.
        {"mixed, the cut in a four-byte character", "Ma\u00F1ana \u30B2\u30FC\u30E0 \u00C9dition! \U0001F3AE",
         "Ma\u00F1ana \u30B2\u30FC\u30E0 \u00C9dition! "},
        {"31 bytes of UTF-8 fit whole", "a" + repeated("\u00E9", 15), "a" + repeated("\u00E9", 15)},
        // Not UTF-8 (a name from an old database in a legacy code page): bytes are all there is.
        {"legacy bytes cut byte for byte", std::string(40, '\xE9'), std::string(31, '\xE9')},
        {"legacy name kept as it is", "Caf\xE9 Ol\xE9", "Caf\xE9 Ol\xE9"},
    };
    for (const Case& c : cases) {
        GameRecord record;
        record.setName(c.given);
        EXPECT_EQ(record.nameView(), c.stored) << c.what;
        EXPECT_LE(record.nameView().size(), kMaxNameLength) << c.what;
    }
}

TEST(GameRecord, NameViewStopsAtTheFieldEvenWithoutTerminator) {
    GameRecord record;
    std::memset(record.name, 'A', kNameFieldSize);
    // Every byte of romSize is a 'B', so a view that ran on into it would come out longer than 32
    // and show them.
    record.romSize = 0x42424242;
    EXPECT_EQ(record.nameView(), std::string(32, 'A'));
}

// The marker takes two columns with or without a patch, so names line up. The first record has no
// name, which leaves the marker alone.
TEST(GameRecord, RowText) {
    GameRecord patched;
    patched.patchText = std::make_shared<std::string>("|0=00\n");
    EXPECT_EQ(makeRowText(patched), "* ");
    GameRecord plain;
    plain.setName("Star");
    EXPECT_EQ(makeRowText(plain), "  Star");
}

TEST(GameRecord, RomPathJoinsDirectoryAndFileName) {
    RomEntry entry;
    entry.directory = std::make_shared<const std::string>("/roms/snes");
    entry.fileName = "Game.smc";
#ifdef _WIN32
    EXPECT_EQ(romPath(entry), "/roms/snes\\Game.smc");
    // An empty directory still gets the separator, so the result is a path from the root and not a
    // relative one.
    EXPECT_EQ(joinPath("", "x.smc"), "\\x.smc");
#else
    EXPECT_EQ(romPath(entry), "/roms/snes/Game.smc");
    EXPECT_EQ(joinPath("", "x.smc"), "/x.smc");
#endif
}

TEST(DisplayForms, AsPrintfWritesThem) {
    // Division drops the fraction towards zero: 1536 / 1024 is 1.5 and gives 1, and -1536 gives
    // -1, where rounding down would give -2.
    EXPECT_EQ(formatKilobytes(1536), "1k");
    EXPECT_EQ(formatKilobytes(1023), "0k");
    EXPECT_EQ(formatKilobytes(-1536), "-1k");
    EXPECT_EQ(formatKilobytes(32 * 1024 * 1024), "32768k");
    // Six digits are a minimum width, not a limit: the eight-digit address below is written whole.
    EXPECT_EQ(formatAddress(0x1234), "0x001234");
    EXPECT_EQ(formatAddress(0x12345678), "0x12345678");
    // Only the upper 16 bits are shown; the flags sit in the lower half and must not appear.
    EXPECT_EQ(formatMoreSettings(0x00120000 | FLAG_MODE21 | FLAG_PAL | FLAG_16BIT), "0x0012");
    EXPECT_EQ(formatMoreSettings(0xFFFF0000), "0xffff");
    EXPECT_EQ(formatWord(0xABC), "0x00000abc");
    EXPECT_EQ(formatWord(0xFFFFFFFF), "0xffffffff");
    EXPECT_EQ(formatDecimal(-5), "-5");
    // Written as a difference because 2147483648 does not fit an int, so a minus sign before it
    // would make a wider type.
    EXPECT_EQ(formatDecimal(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(formatDecimal(100), "100");
}

}  // namespace
}  // namespace tolvik
