// The open and save choosers as the shared chooser record sets them up: filters, the filter
// index both ways, folder, title, selection mode, default extension, and which files the patterns
// show.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

#include "framework/qt/file_choosers.h"
#include "framework/services.h"
#include "tests/common/temp_folder.h"

namespace tolvik::test {
namespace {

namespace fs = std::filesystem;
using fw::qt::ChooserKind;

// A temporary folder holding the named files, each of one byte.
class FileFolder {
  public:
    explicit FileFolder(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            folder_.put(name, "x");
        }
    }
    std::string str() const { return folder_.path().string(); }

  private:
    testkit::TempFolder folder_;
};

// Leaves filterIndex at the record's default; tests that need a certain filter set it themselves,
// counting from 1.
fw::FileChooserRecord romChooser(const std::string& folder) {
    fw::FileChooserRecord record;
    record.filters = {{"*.SMC", "*.SMC"},
                      {"SNES ROMs (*.smc *.sfc *.swc *.fig)", "*.smc;*.sfc;*.swc;*.fig"},
                      {"*.*", "*.*"}};
    record.initialDirectory = folder;
    record.title = "Add files...";
    record.multiSelect = true;
    record.fileMustExist = true;
    return record;
}

TEST(ChooserSettings, FiltersBecomeNameFiltersAndEveryFileMatchesStarDotStar) {
    fw::FileChooserRecord record;
    record.filters = {{"*.GBA", "*.GBA"},
                      {"*.*", "*.*"},
                      {"Images (any)", "*.gba;*.ds.gba"},
                      {"SNES ROMs (*.smc *.sfc)", "*.smc;*.sfc"},
                      {"Other (*.smc)", "*.sfc"}};
    // Qt takes the patterns from the round brackets at the end of a name filter. A name that
    // already ends in its own patterns is used as it is; otherwise its round brackets turn square
    // and the patterns are appended, separated by blanks instead of semicolons. *.* becomes *,
    // because in Qt it would miss names without a dot.
    EXPECT_EQ(fw::qt::nameFilters(record),
              (QStringList{"*.GBA (*.GBA)", "*.* (*)", "Images [any] (*.gba *.ds.gba)",
                           "SNES ROMs (*.smc *.sfc)", "Other [*.smc] (*.sfc)"}));
}

TEST(ChooserSettings, TheFilterIndexCountsFromOneAndZeroMeansTheFirst) {
    struct Case {
        int index, count, position;
    };
    // Index 2 of 2 gives position 1. An index below 1 or above the count falls back to 0, and so
    // it does with no filters at all, where 0 is not a position in the list.
    for (const Case c :
         {Case{0, 2, 0}, Case{1, 2, 0}, Case{2, 2, 1}, Case{3, 2, 0}, Case{-4, 2, 0}, Case{1, 0, 0}}) {
        EXPECT_EQ(fw::qt::filterPosition(c.index, c.count), c.position) << c.index << " of " << c.count;
    }
}

TEST(ChooserSettings, TheDefaultExtensionGoesOnlyOnANameWithoutOne) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The extension comes without its dot, which is added with it: /out/Tolvik becomes
    // /out/Tolvik.GBA. A name ending in .ds.gba gets no second extension, and an empty extension
    // adds no bare dot.
    const Case cases[] = {
        {"/out/Tolvik", "GBA", "/out/Tolvik.GBA"},
        {"/out/Tolvik.ds.gba", "GBA", "/out/Tolvik.ds.gba"},
        {"/out.d/Tolvik", "GBA", "/out.d/Tolvik.GBA"},  // a dot in the folder is no extension
        {"/out/Tolvik", "", "/out/Tolvik"},
        {"Tolvik", "GBA", "Tolvik.GBA"},
        {"/out/", "GBA", "/out/"},  // no name to add to
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::qt::withDefaultExtension(c.path, c.extension), c.expected) << c.path;
    }
}

TEST(ChooserSettings, TheOpenChooserTakesTheRecordsSettings) {
    FileFolder folder({"a.SMC"});
    fw::FileChooserRecord record = romChooser(folder.str());
    record.filterIndex = 3;
    QFileDialog dialog;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);

    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add files...");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.selectedNameFilter().toStdString(), "*.* (*)");
    EXPECT_EQ(fs::path(dialog.directory().absolutePath().toStdString()), fs::path(folder.str()));

    // The same dialog is set up again, so the second call has to replace the selection mode left
    // by the first.
    record.multiSelect = false;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
}

TEST(ChooserSettings, TheSaveChooserKeepsThePlatformTitleAndAsksNothingOnOverwrite) {
    FileFolder folder({});
    fw::FileChooserRecord record;
    record.filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    record.initialDirectory = folder.str();
    record.fileName = "Tolvik.ds.gba";
    record.defaultExtension = "GBA";
    // The title Qt gives a save dialog depends on platform and language, so it is read from an
    // otherwise untouched dialog instead of being spelled out here.
    QFileDialog platformDefault;
    platformDefault.setAcceptMode(QFileDialog::AcceptSave);
    QFileDialog dialog;
    fw::qt::configureChooser(dialog, record, ChooserKind::Save);

    EXPECT_EQ(dialog.windowTitle().toStdString(), platformDefault.windowTitle().toStdString());
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.selectedNameFilter().toStdString(), "*.GBA (*.GBA)");
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(fs::path(dialog.selectedFiles().first().toStdString()),
              fs::path(folder.str()) / "Tolvik.ds.gba");

    // The Qt option is the reverse of overwritePrompt. As the first call turned it on, this one
    // has to turn it off, not just leave it alone.
    record.overwritePrompt = true;
    fw::qt::configureChooser(dialog, record, ChooserKind::Save);
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(ChooserSettings, TheChosenFilterIsStoredBackOneBased) {
    fw::FileChooserRecord record = romChooser(fs::temp_directory_path().string());
    QFileDialog dialog;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);
    // Position 1 is the second filter, stored back as 2.
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    fw::qt::storeChosenFilter(dialog, record);
    EXPECT_EQ(record.filterIndex, 2);
}

TEST(ChooserSettings, ChosenFilesAreOneFolderAndTheirNames) {
    const auto chosen = fw::qt::openResult({"/roms/b.smc", "/roms/a b.smc"});
    // The dereferences below need a value. Blanks do not split names: "a b.smc" stays one.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->directory, "/roms");
    EXPECT_EQ(chosen->names, (std::vector<std::string>{"b.smc", "a b.smc"}));
    // At the root the folder is empty, so that joining it with a separator gives "/x.smc".
    EXPECT_EQ(fw::qt::openResult({"/x.smc"})->directory, "");
    // No files gives no result, not a result with an empty list of names.
    EXPECT_FALSE(fw::qt::openResult({}).has_value());
}

// The names the chooser lists as selectable in its folder, once the folder has been read.
std::set<std::string> listedFiles(QFileDialog& dialog, size_t expected) {
    std::set<std::string> names;
    // Looks up the list inside Qt's own file dialog by object name. A chooser without it fails the
    // test and yields an empty set; ADD_FAILURE is used since ASSERT cannot return a value.
    auto* view = dialog.findChild<QListView*>("listView");
    if (view == nullptr) {
        ADD_FAILURE() << "the chooser has no list view";
        return names;
    }
    const auto collect = [&] {
        // Runs again and again during the wait, so each pass starts empty; otherwise a row that
        // has since gone would stay in the result.
        names.clear();
        const QModelIndex root = view->rootIndex();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            // A row that is present but greyed out does not count as shown.
            if (model->flags(index) & Qt::ItemIsEnabled) {
                names.insert(index.data().toString().toStdString());
            }
        }
        // At least, not exactly: files beyond the expected ones end the wait too and then make the
        // caller's comparison fail.
        return names.size() >= expected;
    };
    // The folder is read in the background; give stragglers a moment once the expected are in.
    if (QTest::qWaitFor(collect, 3000)) {
        QTest::qWait(150);
        collect();
    }
    return names;
}

TEST(ChooserSettings, PatternsMatchWithoutRegardToCaseAndStarDotStarShowsEveryFile) {
    FileFolder folder({"upper.SMC", "lower.smc", "a.SFC", "b.swc", "c.Fig", "notes.txt", "noextension"});
    fw::FileChooserRecord record = romChooser(folder.str());
    QFileDialog dialog;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);
    dialog.show();
    // The first filter is *.SMC, yet lower.smc has to appear too.
    EXPECT_EQ(listedFiles(dialog, 2), (std::set<std::string>{"upper.SMC", "lower.smc"}));

    record.filterIndex = 2;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);
    EXPECT_EQ(listedFiles(dialog, 5),
              (std::set<std::string>{"upper.SMC", "lower.smc", "a.SFC", "b.swc", "c.Fig"}));

    // The third filter has to show all seven files, noextension among them, which a literal *.*
    // would leave out.
    record.filterIndex = 3;
    fw::qt::configureChooser(dialog, record, ChooserKind::Open);
    EXPECT_EQ(listedFiles(dialog, 7), (std::set<std::string>{"upper.SMC", "lower.smc", "a.SFC", "b.swc",
                                                             "c.Fig", "notes.txt", "noextension"}));
    dialog.hide();
}

}  // namespace
}  // namespace tolvik::test
