// Message boxes, file choosers and the wait cursor on Qt.

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "framework/backend.h"
#include "framework/dialog.h"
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

class QtUiServices : public UiServices {
  public:
    int messageBox(CDialog* owner, const std::string& text, const std::string& caption,
                   MessageIcon icon) override {
        const std::string shownCaption = caption.empty() ? AfxGetAppName() : caption;
        QMessageBox box(toQt(icon), QString::fromStdString(shownCaption), QString::fromStdString(text),
                        QMessageBox::Ok, ownerWindow(owner));
        // A path in the text is shown as it is, never taken for markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return IDOK;
    }

    std::optional<ChosenFiles> chooseOpenFiles(CDialog* owner, FileChooserRecord& record) override {
        QFileDialog dialog(ownerWindow(owner));
        qt::configureChooser(dialog, record, qt::ChooserKind::Open);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        qt::storeChosenFilter(dialog, record);
        return qt::openResult(dialog.selectedFiles());
    }

    std::optional<std::string> chooseSaveFile(CDialog* owner, FileChooserRecord& record) override {
        QFileDialog dialog(ownerWindow(owner));
        qt::configureChooser(dialog, record, qt::ChooserKind::Save);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        qt::storeChosenFilter(dialog, record);
        return qt::withDefaultExtension(dialog.selectedFiles().first().toStdString(),
                                        record.defaultExtension);
    }

    void beginWaitCursor() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void endWaitCursor() override { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

UiServices& toolkitServices() {
    static QtUiServices own;
    return own;
}

}  // namespace tolvik::fw
