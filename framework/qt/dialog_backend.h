#pragma once
// The Qt window behind a CDialog: a QDialog laid out from the dialog template, and the widgets of
// its controls by id. The test helpers use it to reach a control's widget.

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/backend.h"
#include "framework/dialog.h"
#include "framework/qt/dialog_units.h"
#include "resources/dialog_template.h"

class QEventLoop;
class QKeyEvent;
class QAbstractButton;

namespace tolvik::fw::qt {

class ListBox;
class EditControl;
class DialogWindow;

class QtDialogBackend final : public DialogBackend {
  public:
    QtDialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate);
    ~QtDialogBackend() override;

    QDialog* window() const;
    const res::DialogTemplate& dialogTemplate() const { return template_; }
    DialogBaseUnits baseUnits() const { return units_; }

    // The widget of a control by id (nullptr for an unknown id), and of the template's n-th
    // control, labels without an id included.
    QWidget* control(int id) const;
    QWidget* controlAt(size_t templateIndex) const;
    int controlId(const QWidget* widget) const;  // 0 when the widget is none of ours
    ListBox* listBox(int id) const;
    EditControl* edit(int id) const;

    void show(int focusId) override;
    void hide() override;
    void runModal() override;
    void quitModal() override;
    void post(std::function<void()> task) override;
    void setCaption(const std::string& caption) override;
    std::string caption() const override;
    void setIcon(int iconId) override;

    bool hasControl(int id) const override { return control(id) != nullptr; }
    void setText(int id, const std::string& text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enable) override;
    bool isEnabled(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setFocus(int id) override;
    int focusedControl() const override;
    void setButtonIcon(int id, int iconId) override;
    void setTextLimit(int id, int maxBytes) override;
    void setRejectedCharacters(int id, const std::string& characters) override;

    int listInsert(int id, int index, const std::string& text) override;
    int listDelete(int id, int index) override;
    void listReset(int id) override;
    int listCount(int id) const override;
    std::string listText(int id, int index) const override;
    void listSetToolTip(int id, int index, const std::string& text) override;
    void setToolTip(int id, const std::string& text) override;
    void setAccessibleName(int id, const std::string& name) override;
    DialogSize clientSize() const override;
    void setClientSize(DialogSize size) override;
    int listSelection(int id) const override;
    std::vector<int> listSelectedRows(int id) const override;
    void listSelect(int id, int index) override;

    // Lays the controls out again for the window's size (a resizable template's).
    void followResize();
    // A key pressed in a control, before the control sees it: true when the window took it.
    bool takeKey(const QKeyEvent& event);

  private:
    void build();
    QWidget* makeControl(const res::ControlTemplate& control);
    QWidget* makeListBox(const res::ControlTemplate& control);
    QWidget* makePushButton(const res::ControlTemplate& control);
    QWidget* makeCheckBox(const res::ControlTemplate& control);
    QWidget* makeEdit(const res::ControlTemplate& control);
    QWidget* makeStatic(const res::ControlTemplate& control);
    QWidget* makeGroupBox(const res::ControlTemplate& control);
    QWidget* makeUpDown(const res::ControlTemplate& control);

    const res::DialogTemplate& template_;
    DialogBaseUnits units_;
    DialogWindow* window_;            // owned; deleted with the backend
    std::vector<QWidget*> ordered_;   // template order
    std::vector<PixelRect> laidOut_;  // each control's rectangle at the template's size
    QSize templateSize_;
    QObject* keyFilter_ = nullptr;
    std::map<int, QWidget*> byId_;
    QEventLoop* loop_ = nullptr;
    bool quitRequested_ = false;
};

// The caption of a check box or push button at the largest size of the dialog's font that fits
// the room the style leaves it.
void fitCaption(QAbstractButton& button, const QFont& dialogFont);

// The Qt backend of a dialog, its window and a control's widget; nullptr before Create().
QtDialogBackend* backendOf(const CDialog& dialog);
QDialog* windowOf(const CDialog& dialog);
QWidget* controlOf(const CDialog& dialog, int id);

}  // namespace tolvik::fw::qt

namespace tolvik::fw {

// Names the running application, and the desktop entry its windows belong to ("" for none).
void nameApplication(const std::string& appName, const std::string& desktopFileName);

// Loads the compiled-in icons once; the backend calls it before it needs one.
void ensureResources();
// The icon with that resource id (128, 134, 135), or a null icon.
QIcon iconFor(int iconId);

}  // namespace tolvik::fw
