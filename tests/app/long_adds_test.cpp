// Feedback while files are added: the wait cursor for every Add and drop, and for one that takes
// long a progress display naming the file being read, with a stop button that keeps what was added.

#include <chrono>
#include <string>
#include <vector>

#include "framework/progress.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

// The kinds of the service calls from the `from`th on.
std::vector<std::string> kinds(const test::ScriptedServices& ui, std::size_t from) {
    std::vector<std::string> out;
    // A start equal to the number of calls gives an empty result, so a count taken before an
    // action picks out just the calls that action caused.
    for (std::size_t i = from; i < ui.calls().size(); ++i) {
        out.push_back(ui.calls()[i].kind);
    }
    return out;
}

// Gives the tests three small files to add and control over when the progress display opens, so
// that quick and long adds can be tested without real waiting.
class LongAdds : public WindowTest {
  protected:
    void SetUp() override {
        for (const char* name : {"a.smc", "b.smc", "c.smc"}) {
            // The name's first letter is passed on as the third argument, so it differs for the
            // three files.
            rom(std::string("roms/") + name, 4096, name[0]);
        }
    }
    // Every task counts as long: the display opens at the first file.
    void showProgressAtOnce() { fw::setProgressDelay(std::chrono::milliseconds(0)); }
    // The delay is set through a free function and not on a window, so without this it would stay
    // at zero for the tests that run later.
    void TearDown() override { fw::setProgressDelay(fw::kProgressDelay); }
};

TEST_F(LongAdds, AQuickAddShowsTheWaitCursorAndNoProgress) {
    BuilderDialog& w = start();
    const std::size_t started = ui.calls().size();
    addFiles(folderOf("roms"), {"a.smc", "b.smc", "c.smc"});
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_EQ(kinds(ui, started), (std::vector<std::string>{"open", "beginWait", "endWait"}));
    EXPECT_TRUE(ui.progressCalls().empty());
    EXPECT_FALSE(test::waitCursorShown()) << "the normal cursor is back";
}

TEST_F(LongAdds, ALongAddNamesEachFileAndStopKeepsWhatWasAdded) {
    showProgressAtOnce();
    BuilderDialog& w = start();
    std::string labelAtSecondFile;
    bool mainWindowBlocked = false;
    // The callback is set before the add because it runs during it. It writes to locals of the
    // test, which outlive the add, and they are checked once the window has returned.
    ui.onProgressUpdate([&](const test::ProgressUpdate& update) {
        // One file done means that the second is about to be read, the moment at which the stop is
        // pressed.
        if (update.done != 1) {
            return;
        }
        const std::optional<test::ProgressView> progress = test::shownProgress(w);
        // A failed assertion returns from the callback alone, not from the test; the locals then
        // keep their initial values and the checks below fail too.
        ASSERT_TRUE(progress.has_value());
        labelAtSecondFile = progress->text;
        mainWindowBlocked = progress->ownerBlocked;
        EXPECT_EQ(progress->stopText, "Stop");
        test::clickProgressStop(w);
    });

    addFiles(folderOf("roms"), {"a.smc", "b.smc", "c.smc"});

    EXPECT_EQ(labelAtSecondFile, "Reading a.smc") << "the first file's name until the second is read";
    EXPECT_TRUE(mainWindowBlocked) << "the window takes no input while the display is open";
    EXPECT_EQ(w.rowCount(), 1) << "the stop comes before the second file is read";
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(settingsValue("config", "romdir"), folderOf("roms"));
    ASSERT_EQ(ui.progressCalls().size(), 1u);
    const test::ProgressCall& call = ui.progressCalls()[0];
    EXPECT_EQ(call.caption, "Adding ROMs");
    EXPECT_TRUE(call.underWaitCursor);
    // One update came before each of the first two files. The third file is never announced,
    // because the stop ended the loop at the second.
    ASSERT_EQ(call.updates.size(), 2u);
    EXPECT_EQ(call.updates[0].text, "Reading a.smc");
    EXPECT_EQ(call.updates[1].text, "Reading b.smc");
    EXPECT_EQ(call.updates[1].done, 1);
    EXPECT_EQ(call.updates[1].total, 3);
    EXPECT_TRUE(call.closed);
    EXPECT_FALSE(test::shownProgress(w).has_value());
    EXPECT_EQ(ui.waitCursorDepth(), 0);
}

TEST_F(LongAdds, ADropShowsTheSameProgress) {
    showProgressAtOnce();
    BuilderDialog& w = start();
    const std::size_t started = ui.calls().size();
    // The paths are deliberately out of alphabetical order: files must be read as they were
    // dropped, not sorted.
    dropOnList({folderOf("roms/c.smc"), folderOf("roms/a.smc"), folderOf("roms/b.smc")});
    EXPECT_EQ(w.rowCount(), 3);
    ASSERT_EQ(ui.progressCalls().size(), 1u);
    std::vector<std::string> texts;
    for (const test::ProgressUpdate& update : ui.progressCalls()[0].updates) {
        texts.push_back(update.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Reading c.smc", "Reading a.smc", "Reading b.smc"}));
    // A drop has no open dialog, so the calls begin with the wait cursor, and the progress display
    // lies inside it.
    EXPECT_EQ(kinds(ui, started), (std::vector<std::string>{"beginWait", "progress", "endWait"}));
}

}  // namespace
}  // namespace tolvik::testing
