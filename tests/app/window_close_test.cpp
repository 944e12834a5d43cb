// Enter, Escape and the close button, and the window's painting while minimized.

#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

using WindowClose = WindowTest;

// The remembered list gives the window a row before the edit is used, so the settings have to be
// written before `start()`.
TEST_F(WindowClose, EnterInTheNameEditKeepsTheWindowAndTheFocus) {
    rom("roms/game.smc", 4096, 1);
    writeSettings("[romlist]\r\ncount=1\r\n0=" + folderOf("roms/game.smc") + "\r\n");
    BuilderDialog& w = start();
    focusOn(ids::kName);
    // `press` sends its key to whichever control has the focus, so without this check Return could
    // land elsewhere and prove nothing about the edit.
    ASSERT_EQ(w.focusedControl(), ids::kName);

    press(test::Key::Return);

    EXPECT_FALSE(w.isEnded());
    EXPECT_EQ(w.focusedControl(), ids::kName);
}

// The file starts at 1 and the click clears the box, so a 1 read back after Escape shows that the
// cleared state was not written.
TEST_F(WindowClose, EscapeEndsTheWindowWithoutStoringRememberList) {
    writeSettings("[config]\r\nsavelist=1\r\n");
    BuilderDialog& w = start();
    click(ids::kRememberList);
    // Stops here if the click did not clear the box, since the stored 1 would then match either
    // way.
    ASSERT_FALSE(w.IsDlgButtonChecked(ids::kRememberList));

    focusOn(ids::kRomList);
    press(test::Key::Escape);

    EXPECT_TRUE(w.isEnded());
    EXPECT_EQ(settingsValue("config", "savelist"), "1");
}

struct CloseCase {
    const char* name;
    // Shown by the test runner instead of the row's raw bytes.
    friend void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }
    bool clearRememberList;
    const char* stored;
};

// `WindowTest` already derives from `::testing::Test`, so the parameter comes from
// `WithParamInterface`; `TestWithParam` would add a second `Test` base.
class CloseButton : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

// No settings are written beforehand and an absent key reads as "<missing>", so even the untouched
// box has to reach the file as "1".
TEST_P(CloseButton, StoresRememberList) {
    BuilderDialog& w = start();
    if (GetParam().clearRememberList) {
        click(ids::kRememberList);
    }

    pressCloseButton();

    EXPECT_TRUE(w.isEnded());
    EXPECT_EQ(settingsValue("config", "savelist"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(States, CloseButton,
                         ::testing::Values(CloseCase{"Cleared", true, "0"}, CloseCase{"Set", false, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    int clientWidth, clientHeight, iconWidth, iconHeight;
    int x, y;
};

// The expected values follow (client - icon + 1) / 2 on each axis: 37 and 32 give 6 / 2 = 3, 100
// and 16 give 85 / 2 = 42.
TEST(MinimizedIconOrigin, CentresWithHalvesCutTowardZero) {
    const OriginCase cases[] = {
        {37, 20, 32, 32, 3, -5},   // -11 / 2 is -5, not -6
        {32, 32, 32, 32, 0, 0},    //
        {0, 1, 32, 32, -15, -15},  // -31 / 2 and -30 / 2
        {100, 51, 16, 16, 42, 18},
    };
    for (const OriginCase& c : cases) {
        const IconOrigin origin =
            minimizedIconOrigin(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight);
        EXPECT_EQ(origin.x, c.x) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(origin.y, c.y) << c.clientWidth << "x" << c.clientHeight;
    }
}

// Records what the window asks of the painting device.
class RecordingPaint final : public fw::PaintContext {
  public:
    explicit RecordingPaint(bool iconic) : iconic_(iconic) {}
    bool isIconic() const override { return iconic_; }
    // Client and icon sizes repeat the first origin case, so the icon is expected at 3,-5.
    int clientWidth() const override { return 37; }
    int clientHeight() const override { return 20; }
    int iconWidth() const override { return 32; }
    int iconHeight() const override { return 32; }
    void eraseIconBackground() override { calls.push_back("erase"); }
    void drawIcon(int x, int y, int iconId) override {
        calls.push_back("draw " + std::to_string(iconId) + " at " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    void defaultPaint() override { calls.push_back("default"); }
    // Kept in call order, so comparing the whole vector also catches a swapped, repeated or extra
    // call.
    std::vector<std::string> calls;

  private:
    bool iconic_;
};

// The window itself is never minimized here: the paint context's `isIconic()` alone differs
// between the two messages, and separate recorders keep their calls apart.
TEST_F(WindowClose, PaintsTheIconWhileMinimizedAndOtherwiseTheDefault) {
    BuilderDialog& w = start();
    RecordingPaint minimized(true);
    RecordingPaint shown(false);

    w.SendMessage({.message = fw::Message::Paint, .paint = &minimized});
    w.SendMessage({.message = fw::Message::Paint, .paint = &shown});

    EXPECT_EQ(minimized.calls, (std::vector<std::string>{"erase", "draw 128 at 3,-5"}));
    EXPECT_EQ(shown.calls, std::vector<std::string>{"default"});
    EXPECT_EQ(w.SendMessage({.message = fw::Message::QueryDragIcon}), res::IDI_APP);
}

}  // namespace
}  // namespace tolvik::testing
