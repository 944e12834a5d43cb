// Message boxes, file choosers and the wait cursor on Qt.

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpacerItem>

#include "framework/backend.h"
#include "framework/dialog.h"
#include "framework/progress.h"
#include "framework/qt/dialog_backend.h"
#include "framework/qt/file_choosers.h"
#include "framework/services.h"
#include "framework/win_app.h"

namespace tolvik::fw {

namespace {

QWidget* ownerWindow(CDialog* owner) {
    return owner != nullptr ? qt::windowOf(*owner) : nullptr;
}

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// A window-modal progress dialog: the owner takes no input while it is open, its stop button does.
class QtProgressDisplay : public ProgressDisplay {
  public:
    QtProgressDisplay(QWidget* owner, const QString& caption) : dialog_(owner) {
        dialog_.setWindowTitle(caption);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setCancelButtonText(QStringLiteral("Stop"));
        // Shown and closed by this display alone, never by the dialog's own timing.
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Room for a long file name without the dialog changing its width from file to file.
        dialog_.setMinimumWidth(dialog_.fontMetrics().averageCharWidth() * 60);
        // The wait cursor stays over the owner; the stop button shows that it can be clicked.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~QtProgressDisplay() override {
        QGuiApplication::restoreOverrideCursor();
        dialog_.close();
    }

    bool update(int done, int total, const std::string& text) override {
        dialog_.setMaximum(total);
        dialog_.setLabelText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (!dialog_.isVisible()) {
            dialog_.show();
        }
        dialog_.setValue(done);
        // Paints the display and takes the click on its stop button.
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

  private:
    QProgressDialog dialog_;
};

// Opens the chooser at the size the user last gave one, or large enough to read its columns.
int runChooser(QFileDialog& dialog) {
    static QSize lastSize;
    dialog.resize(lastSize.isValid() ? lastSize : qt::initialChooserSize(dialog));
    const int result = dialog.exec();
    lastSize = dialog.size();
    return result;
}

// The window manager draws the caption with the window's icon and buttons beside it; a box sized
// to a short text alone leaves it no room. Captions are mostly drawn in bold, and each of the four
// buttons with the space around it takes more than a line's height: "Tolvik" came out as "T...k"
// beside them when the room was counted in the box's own font and a line's height per button.
void makeRoomForCaption(QMessageBox& box, const QString& caption) {
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const QFontMetrics captionMetrics(captionFont);
    const int width = captionMetrics.horizontalAdvance(caption) + 8 * captionMetrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
}

class QtUiServices : public UiServices {
  public:
    int messageBox(CDialog* owner, const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
        const std::string shownCaption = caption.empty() ? AfxGetAppName() : caption;
        // A box told while the window is being set up (at the start, of a database that cannot be
        // read) would be placed over where the window has not been put yet, in a corner of the
        // screen: until the window shows, boxes have the screen's middle.
        QWidget* window = ownerWindow(owner);
        QWidget* parent = window != nullptr && window->isVisible() ? window : nullptr;
        QMessageBox box(toQt(icon), QString::fromStdString(shownCaption), QString::fromStdString(text),
                        QMessageBox::Ok, parent);
        if (window != nullptr) {
            // Without its parent, the box would otherwise show the toolkit's icon, not the window's.
            box.setWindowIcon(window->windowIcon());
        }
        // A path in the text is shown as it is, never taken for markup.
        box.setTextFormat(Qt::PlainText);
        makeRoomForCaption(box, box.windowTitle());
        box.exec();
        return IDOK;
    }

    std::optional<ChosenFiles> chooseOpenFiles(CDialog* owner, FileChooserRecord& record) override {
        QFileDialog dialog(ownerWindow(owner));
        qt::configureChooser(dialog, record, qt::ChooserKind::Open);
        if (runChooser(dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        qt::storeChosenFilter(dialog, record);
        return qt::openResult(dialog.selectedFiles());
    }

    std::optional<std::string> chooseSaveFile(CDialog* owner, FileChooserRecord& record) override {
        QFileDialog dialog(ownerWindow(owner));
        qt::configureChooser(dialog, record, qt::ChooserKind::Save);
        if (runChooser(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        qt::storeChosenFilter(dialog, record);
        return qt::withDefaultExtension(QFile::encodeName(dialog.selectedFiles().first()).toStdString(),
                                        record.defaultExtension);
    }

    void beginWaitCursor() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void endWaitCursor() override { QGuiApplication::restoreOverrideCursor(); }

    std::unique_ptr<ProgressDisplay> openProgress(CDialog* owner, const std::string& caption) override {
        return std::make_unique<QtProgressDisplay>(
            ownerWindow(owner), QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
};

}  // namespace

UiServices& toolkitServices() {
    static QtUiServices own;
    return own;
}

}  // namespace tolvik::fw
