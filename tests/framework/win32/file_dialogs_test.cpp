// The Win32 choosers' settings made from the shared chooser record, and what they hand back read
// into a folder and names. Windows only: these are the common file dialogs' own structures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win32/file_dialogs_win32.h"
#include "platform/utf16_win32.h"

namespace {

using tolvik::fw::ChosenFiles;
using tolvik::fw::FileChooserRecord;
using namespace tolvik::fw::win32;

struct ResultCase {
    const char* name;
    std::wstring buffer;  // as the dialog leaves it, terminators included
    size_t fileOffset;
    std::string directory;
    std::vector<std::string> names;
    friend void PrintTo(const ResultCase& row, std::ostream* out) { *out << row.name; }
};

class OpenResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(OpenResult, SplitsIntoTheFolderAndItsNames) {
    const ResultCase& c = GetParam();
    const ChosenFiles chosen = splitOpenResult(c.buffer, c.fileOffset);
    EXPECT_EQ(chosen.directory, c.directory);
    EXPECT_EQ(chosen.names, c.names);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Buffers, OpenResult,
    ::testing::Values(
        ResultCase{"OneFile", L"C:\\Roms\\a.smc\0\0"s, 8, "C:\\Roms", {"a.smc"}},
        ResultCase{"SeveralFiles", L"C:\\Roms\0a.smc\0b c.smc\0\0"s, 8, "C:\\Roms", {"a.smc", "b c.smc"}},
        // The root comes with its separator; joining a name puts one back.
        ResultCase{"OneFileInADriveRoot", L"D:\\a.smc\0\0"s, 3, "D:", {"a.smc"}},
        ResultCase{"SeveralInADriveRoot", L"D:\\\0a.smc\0b.smc\0\0"s, 4, "D:", {"a.smc", "b.smc"}},
        ResultCase{"JapaneseFolder",
                   L"C:\\\x30ED\x30E0\0\x30B2.smc\0\0"s,
                   6,
                   "C:\\\xE3\x83\xAD\xE3\x83\xA0",
                   {"\xE3\x82\xB2.smc"}},
        ResultCase{"NoOffset", L"\0\0"s, 0, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

std::wstring workingFolder() {
    std::wstring current(MAX_PATH, L'\0');
    current.resize(GetCurrentDirectoryW(MAX_PATH, current.data()));
    return current;
}

TEST(ChooserParameters, FromTheRecord) {
    // The Windows folder is there on every system, and its path is short.
    std::wstring windows(MAX_PATH, L'\0');
    windows.resize(GetWindowsDirectoryW(windows.data(), MAX_PATH));
    FileChooserRecord record;
    record.filters = {{"*.SMC", "*.SMC"}, {"*.*", "*.*"}};
    record.filterIndex = 2;
    record.initialDirectory = tolvik::narrow(windows);
    record.title = "Add files...";
    record.multiSelect = true;
    record.fileMustExist = true;
    FileDialogCall open(record, FileDialogKind::Open, nullptr);
    const OPENFILENAMEW& p = *open.parameters();
    // Pairs of shown text and pattern, each terminated, and an empty text after the last.
    EXPECT_EQ(std::wstring(p.lpstrFilter, 21), L"*.SMC\0*.SMC\0*.*\0*.*\0\0"s);
    EXPECT_EQ(p.nFilterIndex, 2u);
    EXPECT_EQ(std::wstring(p.lpstrInitialDir), windows);
    EXPECT_STREQ(p.lpstrTitle, L"Add files...");
    EXPECT_EQ(p.lpstrDefExt, nullptr);
    EXPECT_EQ(p.Flags & (OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY),
              static_cast<DWORD>(OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_TRUE(p.Flags & OFN_NOCHANGEDIR) << "the working folder stays where the program found it";
    EXPECT_EQ(p.lpstrFile[0], L'\0');

    // The save chooser of the same record: one file, the initial name and the default extension;
    // the filter the user chose goes back into the record.
    record.filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    record.fileName = "Tolvik.ds.gba";
    record.defaultExtension = "GBA";
    record.title.clear();
    record.multiSelect = false;
    record.fileMustExist = false;
    FileDialogCall save(record, FileDialogKind::Save, nullptr);
    OPENFILENAMEW& s = *save.parameters();
    EXPECT_STREQ(s.lpstrFile, L"Tolvik.ds.gba");
    EXPECT_STREQ(s.lpstrDefExt, L"GBA");
    EXPECT_EQ(s.lpstrTitle, nullptr);
    EXPECT_FALSE(s.Flags & (OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT));
    s.nFilterIndex = 1;
    save.storeFilterIndex(record);
    EXPECT_EQ(record.filterIndex, 1);
    EXPECT_EQ(save.saveResult(), "Tolvik.ds.gba");
}

// A remembered folder the dialog cannot start in: it starts in the working folder instead.
TEST(ChooserParameters, AFolderThatIsGoneOrTooLongGivesTheWorkingFolder) {
    const std::string longFolder = "C:\\" + std::string(300, 'a');
    for (const std::string& folder : {std::string("C:\\no such folder here"), longFolder, std::string()}) {
        EXPECT_EQ(usableInitialFolder(folder), workingFolder()) << folder;
    }
    FileChooserRecord record;
    record.initialDirectory = longFolder;
    record.fileName = std::string(300, 'b') + ".gba";
    FileDialogCall save(record, FileDialogKind::Save, nullptr);
    EXPECT_EQ(std::wstring(save.parameters()->lpstrInitialDir), workingFolder());
    EXPECT_EQ(save.parameters()->lpstrFile[0], L'\0') << "an initial name too long for the dialog is left out";
}

}  // namespace
