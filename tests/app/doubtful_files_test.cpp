// Doubtful files in the window: added as decided, their doubts shown as the tool tips of their row
// and of the file-name line, wherever the row goes.

#include <string>

#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

const std::string kOverruled = "header by internal header, not by size";
const std::string kMissing = "no valid internal header";

// A mode 20 game of two banks whose bytes stay below 0x80, so only the planted window is valid.
std::string game(std::size_t tail = 0) {
    testkit::RomBuilder rom(0x10000 + tail);
    rom.fill([](std::size_t i) { return (i * 13 + (i >> 9)) & 0x7F; });
    rom.mode20({0x20, 0, 1, 0x80});
    return rom.body();
}

class DoubtfulFiles : public WindowTest {
  protected:
    BuilderDialog& startWithThree() {
        writeFile(folder.fileIn("roms/clean.sfc"), game());
        writeFile(folder.fileIn("roms/overdump.smc"), game(700));
        writeFile(folder.fileIn("roms/blank.smc"), std::string(4096, '\0'));
        BuilderDialog& w = start();
        addFiles(folderOf("roms"), {"overdump.smc", "clean.sfc", "blank.smc"});
        EXPECT_EQ(w.rowCount(), 3);
        return w;
    }
    std::string rowTip(int row) { return test::toolTipOf(window(), ids::kRomList, row); }
    std::string fileNameTip() { return test::toolTipOf(window(), ids::kFileName); }
};

TEST_F(DoubtfulFiles, RowsAndTheFileNameLineCarryTheirNotes) {
    BuilderDialog& w = startWithThree();
    EXPECT_EQ(w.entryAt(0)->headerSize, 0) << "the over-dump is added as its internal header says";
    EXPECT_EQ(recordAt(0).romSize, 0x10000 + 700);

    EXPECT_EQ(rowTip(0), kOverruled);
    EXPECT_EQ(rowTip(1), "");
    EXPECT_EQ(rowTip(2), kMissing);

    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(fileNameTip(), kOverruled);
    clickRow(1);
    EXPECT_EQ(fileNameTip(), "");
    clickRow(2);
    EXPECT_EQ(fileNameTip(), kMissing);

    click(ids::kRemove);
    click(ids::kRemove);
    click(ids::kRemove);
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(fileNameTip(), "") << "an empty panel has no note";
}

TEST_F(DoubtfulFiles, NotesFollowTheirRowsThroughSortMoveAndRename) {
    BuilderDialog& w = startWithThree();
    click(ids::kSort);  // blank, clean, overdump
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"blank", "clean", "overdump"}));
    EXPECT_EQ(rowTip(0), kMissing);
    EXPECT_EQ(rowTip(1), "");
    EXPECT_EQ(rowTip(2), kOverruled);

    // The neighbour's row is the one taken out and put back.
    clickRow(1);
    spinDown();  // blank, overdump, clean
    EXPECT_EQ(w.selectedIndex(), 2);
    EXPECT_EQ(rowTip(1), kOverruled);
    EXPECT_EQ(rowTip(2), "");

    clickRow(1);
    typeInto(ids::kName, "Renamed");
    clickRow(0);
    EXPECT_EQ(rowText(1), "  Renamed");
    EXPECT_EQ(rowTip(1), kOverruled);
}

}  // namespace
}  // namespace tolvik::testing
