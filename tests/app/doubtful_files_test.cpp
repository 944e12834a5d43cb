// Doubtful files in the window: added as decided, their doubts shown as the tool tips of their row
// and of the file-name line, wherever the row goes, after the ROM's path and name.

#include <string>

#include "platform/path_text.h"
#include "tests/app/window_fixture.h"

namespace tolvik::testing {
namespace {

const std::string kOverruled = "header by internal header, not by size";
const std::string kMissing = "no valid internal header";

class DoubtfulFiles : public WindowTest {
  protected:
    BuilderDialog& startWithThree() {
        writeFile(folder.fileIn("roms/clean.sfc"), soundRom());
        writeFile(folder.fileIn("roms/overdump.smc"), soundRom(700));
        writeFile(folder.fileIn("roms/blank.smc"), std::string(4096, '\0'));
        BuilderDialog& w = start();
        addFiles(folderOf("roms"), {"overdump.smc", "clean.sfc", "blank.smc"});
        EXPECT_EQ(w.rowCount(), 3);
        return w;
    }
    std::string rowTip(int row) { return test::toolTipOf(window(), ids::kRomList, row); }
    std::string fileNameTip() { return test::toolTipOf(window(), ids::kFileName); }
    // What a row of roms/`name` says: its path, then the note.
    std::string pathTip(const std::string& name, const std::string& note = "") {
        return joinPath(folderOf("roms"), name) + (note.empty() ? "" : "\n" + note);
    }
    static std::string nameTip(const std::string& name, const std::string& note = "") {
        return name + (note.empty() ? "" : "\n" + note);
    }
};

TEST_F(DoubtfulFiles, RowsAndTheFileNameLineCarryTheirNotes) {
    BuilderDialog& w = startWithThree();
    EXPECT_EQ(w.entryAt(0)->headerSize, 0) << "the over-dump is added as its internal header says";
    EXPECT_EQ(recordAt(0).romSize, 0x10000 + 700);

    EXPECT_EQ(rowTip(0), pathTip("overdump.smc", kOverruled));
    EXPECT_EQ(rowTip(1), pathTip("clean.sfc"));
    EXPECT_EQ(rowTip(2), pathTip("blank.smc", kMissing));

    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(fileNameTip(), nameTip("overdump.smc", kOverruled));
    clickRow(1);
    EXPECT_EQ(fileNameTip(), nameTip("clean.sfc"));
    clickRow(2);
    EXPECT_EQ(fileNameTip(), nameTip("blank.smc", kMissing));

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
    EXPECT_EQ(rowTip(0), pathTip("blank.smc", kMissing));
    EXPECT_EQ(rowTip(1), pathTip("clean.sfc"));
    EXPECT_EQ(rowTip(2), pathTip("overdump.smc", kOverruled));

    // The neighbour's row is the one taken out and put back.
    clickRow(1);
    spinDown();  // blank, overdump, clean
    EXPECT_EQ(w.selectedIndex(), 2);
    EXPECT_EQ(rowTip(1), pathTip("overdump.smc", kOverruled));
    EXPECT_EQ(rowTip(2), pathTip("clean.sfc"));

    clickRow(1);
    typeInto(ids::kName, "Renamed");
    clickRow(0);
    EXPECT_EQ(rowText(1), "  Renamed");
    EXPECT_EQ(rowTip(1), pathTip("overdump.smc", kOverruled));
}

}  // namespace
}  // namespace tolvik::testing
