/*
 * Checks the emulator image built into the program in one of two ways, chosen at compile time: it
 * must equal the file that TOLVIK_EXPECTED_EMULATOR_IMAGE names or, without that macro, be the
 * placeholder.
 */
#include "image/emulator_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image_test_support.h"

namespace tolvik {
namespace {

#ifdef TOLVIK_EXPECTED_EMULATOR_IMAGE
TEST(BuiltinEmulatorImage, IsTheFileGivenWhenBuilding) {
    const test::Bytes expected = test::readBytes(TOLVIK_EXPECTED_EMULATOR_IMAGE);
    const auto image = builtinEmulatorImage();
    EXPECT_EQ(test::Bytes(image.begin(), image.end()), expected);
    EXPECT_FALSE(isPlaceholderEmulatorImage(image));
}
#else
TEST(BuiltinEmulatorImage, IsAPlaceholderNoticeFollowedByZeros) {
    const auto image = builtinEmulatorImage();
    ASSERT_EQ(image.size(), 354272u);
    // The first zero byte ends the notice and starts the fill, so each byte falls under just one
    // of the two range checks below.
    const auto nul = std::find(image.begin(), image.end(), uint8_t{0});
    const std::string notice(image.begin(), nul);
    EXPECT_NE(notice.find("placeholder"), std::string::npos) << notice;
    EXPECT_TRUE(std::all_of(notice.begin(), notice.end(), [](char c) { return c >= 0x20 && c < 0x7F; }));
    EXPECT_TRUE(std::all_of(nul, image.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(isPlaceholderEmulatorImage(image));
}
#endif

}  // namespace
}  // namespace tolvik
