// The real message boxes, choosers and wait cursor, answered by a timer acting as the user, and the
// switch that lets the window tests put a scripted stand-in in their place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "framework/backend.h"
#include "framework/progress.h"
#include "framework/qt/dialog_backend.h"
#include "framework/qt/file_choosers.h"
#include "framework/services.h"
#include "framework/win_app.h"
#include "tests/common/temp_folder.h"
#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/scripted_services.h"
#include "tests/support/window_driver.h"

namespace tolvik::test {
namespace {

namespace fs = std::filesystem;

// Opens the toolkit's real message boxes, file choosers and progress display, and checks both what
// they show and what they give back. Boxes and choosers block their caller, so a test first
// arranges the user's part with whenModalOpens(), whose timer fires inside the window's own event
// loop; the callback copies what it sees into locals that are checked after the call returns. The
// last two tests put a ScriptedServices in place of the toolkit's services for as long as that
// object lives. NamedApp only lends its name to boxes without a caption and is never run.
class NamedApp : public fw::CWinApp {
  public:
    explicit NamedApp(const char* name) : fw::CWinApp(name) {}
    bool InitInstance() override { return false; }
};

// Runs `act` on the first modal window of type T once it is open, as the user would.
template <typename T>
void whenModalOpens(std::function<void(T&)> act) {
    // Owned by qApp, so that it outlives this function. Call this before the blocking call that
    // opens the window: that call's event loop is what makes the timer fire.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // With no modal window yet, or one of another type, the cast gives null and the next tick,
        // 10 ms later, tries again.
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the callback, which may run an event loop of its own; a timer still
            // going would then call it a second time for the same window.
            poll->stop();
            // Deletion is put off because this code is running from the timer's own signal.
            poll->deleteLater();
            act(*window);
        }
    });
    poll->start(10);
}

TEST(RealServices, AMessageBoxWithoutCaptionShowsTheApplicationsName) {
    NamedApp app("tolvik-builder");
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString shown;
    whenModalOpens<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        // The text is taken over only if the box treats it as plain; otherwise it stays empty and
        // the comparison fails. Read as markup, the <b> in the path would vanish from the message.
        shown = box.textFormat() == Qt::PlainText ? text : QString();
        box.accept();
    });
    EXPECT_EQ(fw::AfxMessageBox(nullptr, "Can't write to /x/<b>out</b>.", {}, fw::MessageIcon::Error),
              fw::IDOK);
    EXPECT_EQ(title.toStdString(), "tolvik-builder");
    EXPECT_EQ(shown.toStdString(), "Can't write to /x/<b>out</b>.") << "shown as plain text";
    EXPECT_EQ(icon, QMessageBox::Critical);

    whenModalOpens<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        icon = box.icon();
        box.accept();
    });
    // A caption given in the call wins over the application's name, and without an icon argument
    // the box has none.
    fw::AfxMessageBox(nullptr, "Done!", "Tolvik");
    EXPECT_EQ(title.toStdString(), "Tolvik");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
}

using testkit::TempFolder;

TEST(RealServices, TheOpenChooserGivesTheFolderTheNamesAndTheFilterChosen) {
    TempFolder folder;
    std::ofstream(folder.path() / "b.smc") << "x";
    std::ofstream(folder.path() / "a.SMC") << "x";
    fw::FileChooserRecord record;
    record.filters = {{"*.SMC", "*.SMC"}, {"*.*", "*.*"}};
    record.initialDirectory = folder.path().string();
    record.title = "Add files...";
    record.multiSelect = true;
    whenModalOpens<QFileDialog>([](QFileDialog& chooser) {
        // The second filter, at position 1 in Qt's list, comes back as filterIndex 2: the record
        // counts from one.
        chooser.selectNameFilter(chooser.nameFilters().at(1));
        // Several files are given as the user would type them, each name in quotes.
        chooser.selectFile("\"b.smc\" \"a.SMC\"");
        // QFileDialog makes accept() protected, so the call goes through QDialog, where it is
        // public; being virtual, it still runs the file dialog's version.
        static_cast<QDialog&>(chooser).accept();  // the chooser's own accept, as its button calls it
    });
    const auto chosen = fw::services().chooseOpenFiles(nullptr, record);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(fs::path(chosen->directory), folder.path());
    // In the order they were given and with their own capitals, not sorted.
    EXPECT_EQ(chosen->names, (std::vector<std::string>{"b.smc", "a.SMC"}));
    EXPECT_EQ(record.filterIndex, 2);

    // The same record is used again, so its index of 2 picks the filter shown at the start. The
    // pattern *.* has become *, which also matches names without a dot.
    whenModalOpens<QFileDialog>([](QFileDialog& chooser) {
        EXPECT_EQ(chooser.selectedNameFilter().toStdString(), "*.* (*)") << "the last choice shows first";
        chooser.reject();
    });
    EXPECT_FALSE(fw::services().chooseOpenFiles(nullptr, record).has_value());
    EXPECT_EQ(record.filterIndex, 2) << "a cancel keeps the index";
}

TEST(RealServices, TheSaveChooserAddsTheDefaultExtensionToATypedName) {
    TempFolder folder;
    fw::FileChooserRecord record;
    record.filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    record.initialDirectory = folder.path().string();
    record.fileName = "Tolvik.ds.gba";
    record.defaultExtension = "GBA";
    whenModalOpens<QFileDialog>([](QFileDialog& chooser) {
        // Found by the object name it has in Qt's own file dialog.
        auto* typed = chooser.findChild<QLineEdit*>("fileNameEdit");
        if (typed == nullptr) {
            ADD_FAILURE() << "the save chooser has no file name edit";
            // The chooser has to be closed on this path too, or the call that opened it would
            // never return.
            chooser.reject();
            return;
        }
        EXPECT_EQ(typed->text().toStdString(), "Tolvik.ds.gba");
        typed->setText("compilation");
        static_cast<QDialog&>(chooser).accept();  // the chooser's own accept, as its button calls it
    });
    const auto path = fw::services().chooseSaveFile(nullptr, record);
    ASSERT_TRUE(path.has_value());
    // The typed name has no extension, so the default one is added, in the capitals the record
    // gives it.
    EXPECT_EQ(fs::path(*path), folder.path() / "compilation.GBA");
    // The test never set the index; 1 is the first filter, the one in use when the chooser was
    // accepted.
    EXPECT_EQ(record.filterIndex, 1);
}

TEST(RealServices, TheWaitCursorShowsForTheLifetimeOfTheOutermostGuard) {
    // The override cursor belongs to the whole application, so the test first makes sure that none
    // is left from before.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        fw::CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { fw::CWaitCursor inner; }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr)
            << "an inner guard's end leaves the outer's cursor";
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(RealServices, ACancelledSaveChooserGivesNothingAndKeepsTheRecord) {
    TempFolder folder;
    fw::FileChooserRecord record;
    record.filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    // Set to the second filter, so that an index reset to the first one by the cancel would show.
    record.filterIndex = 2;
    record.initialDirectory = folder.path().string();
    record.fileName = "Tolvik.ds.gba";
    record.defaultExtension = "GBA";
    whenModalOpens<QFileDialog>([](QFileDialog& chooser) { chooser.reject(); });
    EXPECT_FALSE(fw::services().chooseSaveFile(nullptr, record).has_value());
    EXPECT_EQ(record.filterIndex, 2);
    EXPECT_EQ(record.fileName, "Tolvik.ds.gba");
    // The suggested name must not leave an empty file behind.
    EXPECT_EQ(folder.names(), std::set<std::string>{}) << "nothing made where it was opened";
}

TEST(RealServices, MessageBoxesLeaveRoomForTheirCaption) {
    // Qt alone sizes a box to its text: "Done!" leaves the window manager no room for "Tolvik".
    QMessageBox plain(QMessageBox::NoIcon, "Tolvik", "Done!", QMessageBox::Ok);
    plain.show();
    const int plainWidth = plain.width();
    plain.hide();

    // One caption that is short but still wider than Qt allows for, and one that is much longer
    // than the text.
    for (const char* caption : {"Tolvik", "A caption far longer than the text of its box"}) {
        SCOPED_TRACE(caption);
        int width = 0;
        int needed = 0;
        whenModalOpens<QMessageBox>([&](QMessageBox& box) {
            QFont bold = box.font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // The caption in bold, and the icon and three buttons the window manager puts beside it,
            // each with room around it: under openbox "Tolvik" needs more than a line's height each.
            needed = metrics.horizontalAdvance(QString::fromUtf8(caption)) + 7 * metrics.height();
            width = box.width();
            box.accept();
        });
        fw::AfxMessageBox(nullptr, "Done!", caption);
        // With a line height of 16 pixels, for instance, the box must be at least 7 * 16 = 112
        // pixels wider than the caption in bold.
        EXPECT_GE(width, needed);
        EXPECT_GT(width, plainWidth);
    }
}

TEST(RealServices, ABoxToldBeforeTheWindowShowsIsInTheMiddleOfTheScreen) {
    // As the window does at its start when the database cannot be read.
    class TellsAtStart : public RecordingDialog {
      public:
        bool OnInitDialog() override {
            // Set before the box is opened, so that the box can take over the icon.
            SetIcon(res::IDI_APP, true);
            fw::AfxMessageBox(this, "Can't read the database.");
            return RecordingDialog::OnInitDialog();
        }
    };
    QRect box;
    QRect screen;
    QIcon boxIcon;
    // Arranged before show(), because the box opens inside it, from OnInitDialog().
    whenModalOpens<QMessageBox>([&](QMessageBox& shown) {
        // The frame counts too, since what should be in the middle is the box as the user sees it;
        // the available area leaves out panels and the like.
        box = shown.frameGeometry();
        screen = shown.screen()->availableGeometry();
        boxIcon = shown.windowIcon();
        shown.accept();
    });
    TellsAtStart dialog;
    ASSERT_TRUE(show(dialog));
    // A QRect that was never assigned is not valid, so this fails if no box was seen.
    ASSERT_TRUE(box.isValid());
    // Equal cache keys mean that both are the same icon, not merely two that look alike.
    EXPECT_EQ(boxIcon.cacheKey(), fw::qt::windowOf(dialog)->windowIcon().cacheKey()) << "the window's icon";
    // The distances across and down are added, so 2 pixels off each way is still accepted; halving
    // odd sizes can cost a pixel.
    EXPECT_LE((box.center() - screen.center()).manhattanLength(), 4)
        << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

TEST(RealServices, ChoosersOpenLargeEnoughToReadAndKeepTheSizeTheUserGave) {
    TempFolder folder;
    std::ofstream(folder.path() / "a.txt") << "x";
    fs::create_directory(folder.path() / "roms");
    for (const char* name : {"Super Game.smc", "Other Game.sfc"}) {
        // Files of 600 KiB, so that the size column has longer texts to show here than for the
        // single byte of a.txt.
        std::ofstream(folder.path() / "roms" / name) << std::string(600 * 1024, 'x');
    }
    fw::FileChooserRecord record;
    record.filters = {{"*.*", "*.*"}};
    record.initialDirectory = folder.path().string();
    QSize opened;
    QSize initial;
    whenModalOpens<QFileDialog>([&](QFileDialog& chooser) {
        opened = chooser.size();
        initial = fw::qt::initialChooserSize(chooser);
        auto* details = chooser.findChild<QTreeView*>("treeView");
        ASSERT_NE(details, nullptr);
        // Qt's file system model reads folders in the background, so rows are waited for and not
        // expected at once. The count is taken below the view's current root and therefore follows
        // a change of folder.
        const auto showsRows = [&](int rows) {
            return QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) == rows; },
                                   3000);
        };
        // The file a.txt and the folder roms.
        ASSERT_TRUE(showsRows(2));
        // Into a folder whose sizes and types are longer than the first one's.
        chooser.setDirectory(QString::fromStdString((folder.path() / "roms").string()));
        ASSERT_TRUE(showsRows(2));
        // Gives the columns a moment to adapt to the rows that have just arrived.
        QTest::qWait(50);
        // Size, type and date each as wide as what they show: nothing cut short.
        for (int column = 1; column < details->header()->count(); ++column) {
            // The loop starts at 1, which leaves out the name column; a hidden column has no width
            // worth comparing.
            if (!details->isColumnHidden(column)) {
                EXPECT_GE(details->columnWidth(column),
                          static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
                    << "column " << column;
            }
        }
        // Resized and then cancelled: the size has to be remembered even when no file is chosen.
        chooser.resize(opened + QSize(40, 30));  // the user makes it larger still
        chooser.reject();
    });
    fw::services().chooseOpenFiles(nullptr, record);
    EXPECT_GE(opened.width(), initial.width()) << "never smaller than its columns need";

    QSize reopened;
    whenModalOpens<QFileDialog>([&](QFileDialog& chooser) {
        reopened = chooser.size();
        chooser.reject();
    });
    // A save chooser this time, so the size is shared between both kinds. If the first opened at
    // 700x400, this one must open at 740x430.
    fw::services().chooseSaveFile(nullptr, record);
    EXPECT_EQ(reopened, opened + QSize(40, 30)) << "the size the user gave is kept for the next chooser";
}

TEST(RealServices, TheProgressDisplayNamesTheItemAndItsStopButtonStops) {
    std::unique_ptr<fw::ProgressDisplay> display = fw::services().openProgress(nullptr, "Adding ROMs");
    ASSERT_NE(display, nullptr);
    // A true answer means carry on. This display is up from its first update; the delay before
    // showing belongs to CProgress, tested further down.
    EXPECT_TRUE(display->update(0, 3, "Reading a.smc"));
    QProgressDialog* shown = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle().toStdString(), "Adding ROMs");
    EXPECT_EQ(shown->labelText().toStdString(), "Reading a.smc");
    EXPECT_EQ(shown->maximum(), 3);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor) << "its button can be clicked";

    // The same window is updated in place, so the pointer taken above still serves.
    EXPECT_TRUE(display->update(1, 3, "Reading b.smc"));
    EXPECT_EQ(shown->labelText().toStdString(), "Reading b.smc");
    EXPECT_EQ(shown->value(), 1);
    auto* stop = shown->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    // The click itself ends nothing: the caller learns of it from the false answer to its next
    // update.
    EXPECT_FALSE(display->update(2, 3, "Reading c.smc"));

    // Destroying the display closes the window and takes its cursor back, so the application is
    // left as it was before.
    display.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Progress, ADisplayOpensOnlyOnceTheTaskHasRunForTheDelay) {
    ScriptedServices ui;
    // Step 0 comes well before the 200 ms are over and step 1 after at least 300 ms, which puts
    // the opening between them.
    fw::setProgressDelay(std::chrono::milliseconds(200));
    {
        fw::CProgress progress(nullptr, "Adding ROMs", 3);
        EXPECT_TRUE(progress.step(0, "Reading a.smc"));
        EXPECT_FALSE(progress.shown()) << "a task that has only begun shows nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow first file
        EXPECT_TRUE(progress.step(1, "Reading b.smc"));
        EXPECT_TRUE(progress.shown());
        EXPECT_TRUE(progress.step(2, "Reading c.smc"));
    }
    // The delay is shared by the whole program, so the usual one is put back for whatever runs
    // next.
    fw::setProgressDelay(fw::kProgressDelay);
    ASSERT_EQ(ui.progressCalls().size(), 1u);
    const ProgressCall& call = ui.progressCalls()[0];
    // Three steps but two updates, because the first came before the display was open and is not
    // repeated to it.
    ASSERT_EQ(call.updates.size(), 2u) << "the display starts with the item under way when it opens";
    EXPECT_EQ(call.updates[0].text, "Reading b.smc");
    EXPECT_EQ(call.updates[0].done, 1);
    EXPECT_EQ(call.updates[1].total, 3);
    // The block above ended the progress object's life, and that is what closed the display.
    EXPECT_TRUE(call.closed);
}

// What the window tests rely on: a replacement serves while it is set, then the toolkit's own
// services are back.
TEST(Services, AReplacementServesUntilItIsTakenBack) {
    // Compared by address: it must be the very same object, not one of the same kind.
    EXPECT_EQ(&fw::services(), &fw::toolkitServices());
    {
        // Constructing it puts it in place and the end of the block takes it out again, so no call
        // is needed to restore the toolkit's services.
        ScriptedServices ui;
        EXPECT_EQ(&fw::services(), &ui);
        ui.answerMessageBox();
        fw::AfxMessageBox(nullptr, "Done!", "Tolvik");
        ASSERT_EQ(ui.messageBoxes().size(), 1u) << "the message went to the replacement";
        EXPECT_EQ(ui.messageBoxes()[0].caption, "Tolvik");
    }
    EXPECT_EQ(&fw::services(), &fw::toolkitServices());
}

}  // namespace
}  // namespace tolvik::test
