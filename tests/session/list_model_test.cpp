// The list model: rows in image order, the panel's row through every change of the list, the
// commit into the row and the database, and the estimate.

#include "session/list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/game_database.h"

namespace tolvik {
namespace {

// Drives a ListModel with rows built in memory and reads the outcome back from the rows, the
// estimate, the panel and the database. One row is current, or -1 for none, and the panel shows
// its settings. Edits live in a PanelFields copy that the caller hands back: select and sort
// commit it into the row current until then, and into the database under that row's CRC, before
// another row becomes current. The table tests build a fresh database and list for each case, so
// no commit leaks into the next one.
AddedRom row(const std::string& name, uint32_t crc, int64_t bodySize = 4096, int32_t headerSize = 0) {
    AddedRom made;
    made.entry.fileName = name + ".smc";
    made.entry.headerSize = headerSize;
    made.entry.bodySize = bodySize;
    made.entry.record.setName(name);
    made.entry.record.crc = crc;
    // Nothing is rounded here, so the estimates expected below are exact sums of body and header.
    made.roundedSize = bodySize + headerSize;
    return made;
}

std::vector<std::string> names(const ListModel& list) {
    std::vector<std::string> result;
    for (int i = 0; i < list.count(); ++i) {
        result.emplace_back(list.at(i).record.nameView());
    }
    return result;
}

class ListModelTest : public ::testing::Test {
  protected:
    // Rows named a, b, c, ... with CRCs 1, 2, 3, ...
    void fill(int rows) {
        std::vector<AddedRom> made;
        for (int i = 0; i < rows; ++i) {
            made.push_back(row(std::string(1, static_cast<char>('a' + i)), static_cast<uint32_t>(i + 1)));
        }
        // The rows go in as one batch, so on an empty list row 0 becomes current, as it would if
        // they came singly.
        list.append(std::move(made));
    }
    // Must stay above the list, which is constructed with it and commits into it; members are
    // built in this order and destroyed in reverse.
    GameDatabase database;
    ListModel list{database};
};

TEST_F(ListModelTest, AppendingToAnEmptyListMakesTheFirstNewRowCurrent) {
    EXPECT_EQ(list.current(), -1);
    EXPECT_FALSE(list.panel().bound);
    EXPECT_EQ(list.totalText(), "368k");

    EXPECT_EQ(list.append(row("a", 1, 1000, 512)), 0);
    EXPECT_EQ(list.current(), 0);
    // The header counts on the way in: 1000 + 512 = 1512.
    EXPECT_EQ(list.estimate(), kStartingEstimate + 1512 + kRecordCost);

    // Leaves no row current while row a stays in the list, so the next append has to pick a
    // current row although the list is not empty.
    list.select(-1, list.panel().fields);
    // The result is the index of the first row added, here 1, after row a.
    EXPECT_EQ(list.append({row("b", 2), row("c", 3)}), 1);
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "c"}));

    // A headered file leaves its copier header behind in the estimate when removed.
    const int zero[] = {0};
    list.remove(zero);
    // Removing row a takes off its 1000 body bytes and one record cost, but not its 512 header
    // bytes. The estimate is thus a running figure and not the sum of the rows still listed.
    EXPECT_EQ(list.estimate(), kStartingEstimate + 512 + 2 * (4096 + kRecordCost));
}

struct RemovalCase {
    const char* what;
    int rows;
    int current;
    // Passed to remove as it stands, so it may be unsorted, repeat an index or name rows that do
    // not exist.
    std::vector<int> removed;
    std::vector<std::string> left;
    int nowCurrent;
};

// In each case that removes something, the current row is the lowest one removed. Its index stays
// current if a row has moved up into it, otherwise the last row left is taken: removing 2, 3 and 4
// of five rows leaves two, so 2 drops to 1. An emptied list gives -1.
TEST(ListModelRemoval, WhichRowsGoAndWhichBecomesCurrent) {
    const std::vector<RemovalCase> cases = {
        {"the only row", 1, 0, {0}, {}, -1},
        {"the last of three", 3, 2, {2}, {"a", "b"}, 1},
        {"the middle of three: the third takes its place", 3, 1, {1}, {"a", "c"}, 1},
        {"several: the row after the first removed", 5, 1, {1, 3}, {"a", "c", "e"}, 1},
        {"several at the end: the last row left", 5, 2, {2, 3, 4}, {"a", "b"}, 1},
        {"any order, twice, and rows that do not exist", 4, 1, {3, 1, 1, 9, -1}, {"a", "c"}, 1},
        {"all of them", 3, 0, {0, 1, 2}, {}, -1},
        {"none that exist: the current row stays", 3, 2, {7}, {"a", "b", "c"}, 2},
    };
    for (const RemovalCase& c : cases) {
        GameDatabase database;
        ListModel list(database);
        for (int i = 0; i < c.rows; ++i) {
            list.append(row(std::string(1, static_cast<char>('a' + i)), static_cast<uint32_t>(i + 1)));
        }
        list.select(c.current, list.panel().fields);
        const int64_t before = list.estimate();

        const ListModel::Removal removal = list.remove(c.removed);
        EXPECT_EQ(names(list), c.left) << c.what;
        EXPECT_EQ(removal.current, c.nowCurrent) << c.what;
        EXPECT_EQ(list.current(), c.nowCurrent) << c.what;
        // Counted from the rows left, because the request can be longer than its effect: {3, 1, 1,
        // 9, -1} on four rows removes two.
        const auto gone = static_cast<int64_t>(c.rows - static_cast<int>(c.left.size()));
        EXPECT_EQ(list.estimate(), before - gone * (4096 + kRecordCost)) << c.what;
        EXPECT_EQ(removal.removed.size(), static_cast<std::size_t>(gone)) << c.what;
        // The indexes come back ascending whatever order was asked for, and the size check above
        // shows that repeats and missing rows are dropped.
        EXPECT_TRUE(std::is_sorted(removal.removed.begin(), removal.removed.end())) << c.what;
    }
}

// Unlike select and sort, remove takes no panel fields, so it has nothing to commit for the row
// that goes.
TEST_F(ListModelTest, RemovingDropsThePanelsEditsAndKeepsTheDatabasesRecords) {
    fill(2);
    PanelFields edited = list.panel().fields;
    edited[PanelText::Scale] = "55";
    const int zero[] = {0};
    list.remove(zero);
    // Row 0 is now b, moved up into the place of a.
    EXPECT_EQ(list.at(0).record.autoscrollScale, 0);
    EXPECT_EQ(findGameRecord(database, 1), nullptr);  // nothing was committed into the database
}

// A row replaced (a patch dropped on it) counts as removed and appended again; the current row
// stays, and replacing a row that is not there changes nothing.
TEST_F(ListModelTest, ReplacingARowCountsItOutAndTheNewOneIn) {
    fill(2);
    const int64_t before = list.estimate();
    list.replace(1, row("patched", 9, 8192, 512));
    EXPECT_EQ(list.at(1).record.crc, 9u);
    // Neither the old row's record cost nor the new one's shows, since they cancel out.
    EXPECT_EQ(list.estimate(), before - 4096 + (8192 + 512));
    EXPECT_EQ(list.current(), 0);
    // Index 2 is one past the last row.
    list.replace(2, row("none", 10));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.estimate(), before - 4096 + (8192 + 512));
}

struct MoveCase {
    const char* what;
    int row;
    int delta;
    int current;
    // The return value of move, which differs from nowCurrent when the current row is not the one
    // moved.
    int moved;  // the moved row's index, -1: no move
    std::vector<std::string> order;
    int nowCurrent;
};

// A move swaps two neighbours, so the current index changes if it is either of them. Moving row 3
// up while row 2 is current puts the current entry at 3.
TEST(ListModelMove, ARowMovesOnePlaceAndTheCurrentRowFollowsItsEntry) {
    const std::vector<MoveCase> cases = {
        {"up from row 2 of 5", 2, -1, 2, 1, {"a", "c", "b", "d", "e"}, 1},
        {"down from row 2 of 5", 2, +1, 2, 3, {"a", "b", "d", "c", "e"}, 3},
        {"only the sign counts", 2, -7, 2, 1, {"a", "c", "b", "d", "e"}, 1},
        {"up from row 0", 0, -1, 0, -1, {"a", "b", "c", "d", "e"}, 0},
        {"down from the last row", 4, +1, 4, -1, {"a", "b", "c", "d", "e"}, 4},
        {"no such row", -1, +1, 0, -1, {"a", "b", "c", "d", "e"}, 0},
        {"the current row is the neighbour", 3, -1, 2, 2, {"a", "b", "d", "c", "e"}, 3},
        {"the current row is elsewhere", 3, -1, 0, 2, {"a", "b", "d", "c", "e"}, 0},
    };
    for (const MoveCase& c : cases) {
        GameDatabase database;
        ListModel list(database);
        for (int i = 0; i < 5; ++i) {
            list.append(row(std::string(1, static_cast<char>('a' + i)), static_cast<uint32_t>(i + 1)));
        }
        list.select(c.current, list.panel().fields);
        const int64_t before = list.estimate();
        EXPECT_EQ(list.move(c.row, c.delta), c.moved) << c.what;
        EXPECT_EQ(names(list), c.order) << c.what;
        EXPECT_EQ(list.current(), c.nowCurrent) << c.what;
        EXPECT_EQ(list.estimate(), before) << c.what;
    }
}

TEST_F(ListModelTest, SortCommitsIntoTheRowCurrentBeforeAndThenMakesRowZeroCurrent) {
    list.append({row("beta", 1), row("Alpha", 2), row("_x", 3)});
    PanelFields edited = list.panel().fields;  // beta's
    edited[PanelText::Scale] = "42";
    list.sort(edited);

    // The underscore sorts before the letters, as it does when names are compared in lower case:
    // '_' is 0x5F and 'a' is 0x61. Comparing raw bytes would put "Alpha" first.
    EXPECT_EQ(names(list), (std::vector<std::string>{"_x", "Alpha", "beta"}));
    EXPECT_EQ(list.current(), 0);
    // The edit was made while beta was row 0 and has travelled with it to row 2.
    EXPECT_EQ(list.at(2).record.autoscrollScale, 42);
    ASSERT_NE(findGameRecord(database, 1), nullptr);
    EXPECT_EQ(findGameRecord(database, 1)->autoscrollScale, 42);
}

TEST_F(ListModelTest, SortKeepsTheOrderOfNamesThatCompareEqual) {
    list.append({row("SAME", 1), row("b", 2), row("same", 3), row("Same", 4)});
    list.sort(list.panel().fields);
    std::vector<uint32_t> crcs;
    for (int i = 0; i < list.count(); ++i) {
        crcs.push_back(list.at(i).record.crc);
    }
    // The CRCs tell apart the three names that differ only in case; 1, 3, 4 is the order they were
    // appended in.
    EXPECT_EQ(crcs, (std::vector<uint32_t>{2, 1, 3, 4}));
}

TEST_F(ListModelTest, SortOfAnEmptyListCommitsNothing) {
    list.sort({});
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.current(), -1);
    EXPECT_TRUE(database.empty());
}

TEST_F(ListModelTest, ChoosingAnotherRowCommitsTheOldOneIntoItsEntryAndTheDatabase) {
    fill(2);
    PanelFields edited = list.panel().fields;
    edited[PanelText::Address] = "0x123";
    edited[PanelCheck::Sram] = true;
    list.select(1, edited);

    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(list.at(0).record.autoscrollAddress, 0x123u);
    EXPECT_EQ(list.at(0).record.flags, FLAG_SRAM);
    ASSERT_NE(findGameRecord(database, 1), nullptr);
    EXPECT_EQ(findGameRecord(database, 1)->autoscrollAddress, 0x123u);
    EXPECT_EQ(list.panel().fields[PanelText::Address], "0x000000");  // row 1's
}

// Both rows have CRC 7 and so share one database record. The first select writes 1 into row 0 and
// the record, the second writes 2 into row 1 and the record, and row 0 keeps its 1.
TEST_F(ListModelTest, TwoRowsOfOneGameKeepTheirOwnSettingsAndTheLastCommitWinsTheDatabase) {
    list.append({row("one", 7), row("two", 7)});
    PanelFields edited = list.panel().fields;
    edited[PanelText::Scale] = "1";
    list.select(1, edited);
    // Fetched again because the panel now shows row 1; the old copy holds row 0's fields.
    edited = list.panel().fields;
    edited[PanelText::Scale] = "2";
    list.select(0, edited);

    EXPECT_EQ(list.at(0).record.autoscrollScale, 1);
    EXPECT_EQ(list.at(1).record.autoscrollScale, 2);
    EXPECT_EQ(findGameRecord(database, 7)->autoscrollScale, 2);
}

TEST_F(ListModelTest, RenamingStoresTheNameAndTheRowShowsIt) {
    AddedRom patched = row("plain", 5);
    patched.entry.record.patchText = std::make_shared<std::string>("10=AB");
    list.append(std::move(patched));

    list.rename("Renamed");
    // The star marks a row whose record carries a patch text; a row without one starts with two
    // blanks instead.
    EXPECT_EQ(list.rowText(0), "* Renamed");
    ASSERT_NE(findGameRecord(database, 5), nullptr);
    EXPECT_EQ(findGameRecord(database, 5)->nameView(), "Renamed");

    list.rename("");
    EXPECT_EQ(list.rowText(0), "* ");
}

TEST_F(ListModelTest, ThePanelOfTheCurrentRow) {
    list.append(row("game", 9, 1023));
    const PanelView view = list.panel();
    EXPECT_TRUE(view.bound);
    EXPECT_EQ(view.fileName, "game.smc");
    // Kilobytes are cut off, not rounded: 1023 bytes are still 0k.
    EXPECT_EQ(view.romSize, "0k");
    EXPECT_EQ(view.fields, panelFieldsOf(list.at(0).record));
    EXPECT_EQ(list.rowText(0), "  game");
}

TEST(ListModelTotal, TheTotalAndItsLimit) {
    EXPECT_EQ(totalText(kStartingEstimate), "368k");
    EXPECT_EQ(totalText(kSizeLimit - 1), "32767k");
    // The limit itself is already too big; one byte less still shows as a number.
    EXPECT_EQ(totalText(kSizeLimit), "TOO BIG!");
    EXPECT_EQ(totalText(int64_t{5} * kSizeLimit), "TOO BIG!");

    GameDatabase database;
    ListModel list(database);
    EXPECT_EQ(list.sizeProblem(""), "");
    // Sized so that the estimate lands exactly on kSizeLimit once the starting estimate and the
    // record cost are added.
    list.append(row("big", 1, kSizeLimit - kStartingEstimate - kRecordCost));
    EXPECT_EQ(list.totalText(), "TOO BIG!");
    EXPECT_EQ(list.sizeProblem(""), kSizeLimitMessage);
}

}  // namespace
}  // namespace tolvik
