// The filter picked in one chooser carries over to the other by its pattern, not by its number.
#include "app/chooser_filters.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

// Each case fills a chooser record with one list and a picked place, hands it a second list
// through setChooserFilters, and checks the list and place it then holds. The two lists share only
// "*.*", third here and second in kSave, so a place kept by number would show.
const ChooserFilters kAdd = {{"SNES ROMs (*.smc *.sfc *.swc *.fig *.zip)", "*.smc;*.sfc;*.swc;*.fig;*.zip"},
                             {"*.SMC", "*.SMC"},
                             {"*.*", "*.*"}};
const ChooserFilters kSave = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};

struct Carry {
    const char* name;
    const ChooserFilters* from;
    // Counted from 1, as filterIndex is; 0 stands for nothing picked.
    int picked;
    const ChooserFilters* to;
    int expected;
};

class FilterCarry : public testing::TestWithParam<Carry> {};

TEST_P(FilterCarry, LandsOnTheSamePattern) {
    const Carry& c = GetParam();
    fw::FileChooserRecord record;
    record.filters = *c.from;
    // Set before the call, which can learn the old pattern only from the record.
    record.filterIndex = c.picked;

    setChooserFilters(record, *c.to);

    EXPECT_EQ(record.filters, *c.to);
    EXPECT_EQ(record.filterIndex, c.expected);
}

// A pattern the new list lacks gives 1: "*.SMC" is 2 in kAdd, but 2 in kSave would be "*.*". Place
// 5 in kSave's two names no pattern and gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, FilterCarry,
                         testing::Values(Carry{"NothingPickedYet", &kAdd, 0, &kSave, 0},
                                         Carry{"AllFilesFromAddToSave", &kAdd, 3, &kSave, 2},
                                         Carry{"AllFilesFromSaveToAdd", &kSave, 2, &kAdd, 3},
                                         Carry{"SnesNamesFromAddToSaveOpensOnTheFirst", &kAdd, 1, &kSave, 1},
                                         Carry{"SmcFromAddToSaveOpensOnTheFirst", &kAdd, 2, &kSave, 1},
                                         Carry{"GbaFromSaveToAddOpensOnTheFirst", &kSave, 1, &kAdd, 1},
                                         Carry{"SmcFromAddToAddStays", &kAdd, 2, &kAdd, 2},
                                         Carry{"IndexPastTheListOpensOnTheFirstPlace", &kSave, 5, &kAdd, 0}),
                         [](const testing::TestParamInfo<Carry>& info) {
                             // gtest needs these names unique and without spaces.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tolvik
