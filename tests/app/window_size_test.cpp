// A window that grows: the list and the file-name line take the room, the panel keeps its size and
// follows the right edge, the buttons under the list follow the bottom; the next start opens at the
// size the window was left at, kept in dialog units.

#include <string>

#include "app/settings_keys.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using WindowSizing = WindowTest;

// Checks how the window answers a change of size and how that size survives a restart. The two
// rectangle helpers build the expected result from a rectangle measured before the resize, one by
// shifting it and the other by stretching it, so the layout is compared with its own start. Layout
// is measured in pixels, while the remembered size is in dialog units: it goes under "size" in
// "[config]" when the window closes and is read at the next start. The parameterised cases feed
// stored texts to a start, and the last test calls the parser and the formatter without a window.
fw::PixelRect moved(fw::PixelRect rect, int dx, int dy) {
    rect.x += dx;
    rect.y += dy;
    return rect;
}

// The top left corner stays where it is, so a control that follows the bottom edge and also widens
// is expected as grown(moved(rect, 0, dy), dx, 0).
fw::PixelRect grown(fw::PixelRect rect, int dx, int dy) {
    rect.width += dx;
    rect.height += dy;
    return rect;
}

TEST_F(WindowSizing, ALargerWindowGivesItsRoomToTheListAndTheFileNameLine) {
    BuilderDialog& w = start();
    EXPECT_EQ(w.GetClientSize(), (fw::DialogSize{334, 170}));
    const fw::PixelRect client = test::clientRect(w);
    const auto at = [&w](int id) { return test::controlRect(w, id); };
    // The lambda measures anew at each call, so these copies have to be taken before the resize;
    // afterwards the same calls give the new layout.
    const fw::PixelRect list = at(ids::kRomList), name = at(ids::kName), add = at(ids::kAdd),
                        spin = at(ids::kMoveSpin), fileName = at(ids::kFileName), romSize = at(ids::kRomSize),
                        total = at(ids::kTotal), evenMore = at(ids::kEvenMoreSettings);
    // The two amounts differ, so a control that took the height's growth for the width's fails the
    // comparison.
    constexpr int dx = 150;
    constexpr int dy = 90;

    test::resizeClient(w, client.width + dx, client.height + dy);

    // The later expectations hold only if the client area grew by exactly these amounts, so the
    // test stops here if it did not.
    ASSERT_EQ(test::clientRect(w), grown(client, dx, dy));
    EXPECT_EQ(at(ids::kRomList), grown(list, dx, dy));
    EXPECT_EQ(at(ids::kName), moved(name, dx, 0)) << "the panel keeps its size";
    EXPECT_EQ(at(ids::kEvenMoreSettings), moved(evenMore, dx, 0));
    EXPECT_EQ(at(ids::kAdd), moved(add, 0, dy));
    EXPECT_EQ(at(ids::kMoveSpin), moved(spin, 0, dy));
    EXPECT_EQ(at(ids::kFileName), grown(moved(fileName, 0, dy), dx, 0));
    EXPECT_EQ(at(ids::kRomSize), moved(romSize, dx, dy));
    EXPECT_EQ(at(ids::kTotal), moved(total, dx, dy));
}

TEST_F(WindowSizing, TheWindowIsNeverSmallerThanTheTemplate) {
    BuilderDialog& w = start();
    const fw::PixelRect client = test::clientRect(w);
    test::resizeClient(w, client.width - 60, client.height - 40);
    EXPECT_EQ(test::clientRect(w), client);
    EXPECT_EQ(w.GetClientSize(), (fw::DialogSize{334, 170}));
}

TEST_F(WindowSizing, TheNextStartOpensAtTheSizeTheWindowWasLeftAt) {
    BuilderDialog& w = start();
    const fw::PixelRect client = test::clientRect(w);
    test::resizeClient(w, client.width + 90, client.height + 60);
    // Read back from the window, as the settings hold dialog units and not the 90 and 60 pixels
    // added above.
    const fw::DialogSize size = w.GetClientSize();
    EXPECT_GT(size.cx, 334);
    EXPECT_GT(size.cy, 170);

    pressCloseButton();
    EXPECT_EQ(settingsValue("config", "size"), std::to_string(size.cx) + "x" + std::to_string(size.cy));

    BuilderDialog& again = start();
    EXPECT_EQ(again.GetClientSize(), size);

    // Escape ends the window as well; the size it was left at holds.
    test::resizeClient(again, client.width + 30, client.height);
    // The window had opened 90 pixels wider than the template, so 30 wider is a real change, and
    // its text has to replace the one already stored.
    const fw::DialogSize smaller = again.GetClientSize();
    press(test::Key::Escape);
    EXPECT_EQ(settingsValue("config", "size"), std::to_string(smaller.cx) + "x" + std::to_string(smaller.cy));
}

TEST_F(WindowSizing, AWindowLeftAtTheSizeItOpenedAtWritesNoSize) {
    start();
    pressCloseButton();
    EXPECT_EQ(settingsValue("config", "size"), "<missing>");
    // This key shows that closing did write the settings, so the missing "size" does not come from
    // a file that was never written.
    EXPECT_EQ(settingsValue("config", "savelist"), "1");
}

struct StoredSize {
    const char* name;
    // GoogleTest finds this through argument-dependent lookup and prints the row's name in place
    // of its raw bytes.
    friend void PrintTo(const StoredSize& row, std::ostream* out) { *out << row.name; }
    const char* text;
    fw::DialogSize opened;
};

class StoredSizes : public WindowTest, public ::testing::WithParamInterface<StoredSize> {};

TEST_P(StoredSizes, OpenTheWindowWithinItsLimits) {
    // The settings must be in place before start(), which reads them.
    writeSettings(std::string("[config]\r\nsize=") + GetParam().text + "\r\n");
    EXPECT_EQ(start().GetClientSize(), GetParam().opened);
}

// Each side is limited by itself: "400x100" keeps its width of 400 and has its height raised to
// 170. A text that is not two numbers opens the window at the template's size.
INSTANTIATE_TEST_SUITE_P(Texts, StoredSizes,
                         ::testing::Values(StoredSize{"Larger", "400x200", {400, 200}},
                                           StoredSize{"SmallerThanTheTemplate", "100x50", {334, 170}},
                                           StoredSize{"OneSideSmaller", "400x100", {400, 170}},
                                           StoredSize{"NoHeight", "400", {334, 170}},
                                           StoredSize{"NotANumber", "wide x tall", {334, 170}},
                                           StoredSize{"Zero", "0x0", {334, 170}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowSizeText, ReadsOnlyTwoDecimalDimensions) {
    EXPECT_EQ(parseWindowSize("434x230"), (WindowSize{434, 230}));
    // Five digits are the most a side may have, and the reader applies no lower limit of the
    // template: a height of 1 passes here and is raised only when a window opens.
    EXPECT_EQ(parseWindowSize("99999x1"), (WindowSize{99999, 1}));
    for (const char* text :
         {"", "x", "434x", "x230", "434 x 230", "+434x230", "434x230x1", "100000x1", "-5x10", "0x10"}) {
        EXPECT_EQ(parseWindowSize(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(formatWindowSize({434, 230}), "434x230");
}

}  // namespace
}  // namespace tolvik::testing
