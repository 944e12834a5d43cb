// Names as the window shows them: UTF-8 as it is, anything else as Windows-1252.

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_text.h"

namespace tolvik {
namespace {

// The raw bytes of a name, whether they are well-formed UTF-8, and the UTF-8 text expected on
// screen.
struct NameCase {
    const char* what;
    std::string bytes;
    bool utf8;
    std::string shown;
};

// One bad sequence decides for the whole name: nothing is repaired in part. The surrogate's bytes
// ED A0 80 thus become three characters, an i with acute, a no-break space and a euro sign. Byte
// 0x90, which Windows-1252 leaves unassigned, becomes U+0090.
TEST(NameText, ValidUtf8StaysAndAnythingElseIsReadAsWindows1252) {
    const NameCase cases[] = {
        {"ascii", "Star Quest", true, "Star Quest"},
        {"utf-8 accents", "Pok\xC3\xA9mon", true, "Pok\xC3\xA9mon"},
        {"utf-8 of four bytes", "\xF0\x9F\x8E\xAE", true, "\xF0\x9F\x8E\xAE"},
        {"latin-1 e acute", "Pok\xE9mon", false, "Pok\xC3\xA9mon"},
        {"euro and curly quotes", "\x80\x93\x94", false, "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
        {"unassigned byte is its control character", "a\x81", false, "a\xC2\x81"},
        {"lead byte cut off at the end", "abc\xC3", false, "abc\xC3\x83"},
        {"overlong slash", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"past the last code point", "\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(isWellFormedUtf8(c.bytes), c.utf8) << c.what;
        EXPECT_EQ(shownText(c.bytes), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace tolvik
