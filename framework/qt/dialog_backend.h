#pragma once
// What stands behind a CDialog on Qt: the window, laid out from the dialog template, and the
// widgets of its controls by id. The toolkit-free headers never name it beyond a declaration;
// the test helpers use it to reach a control's widget.

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/qt/dialog_units.h"
#include "resources/dialog_template.h"

class QEventLoop;

namespace tolvik::fw {

namespace qt {
class ListBox;
class EditControl;
class DialogWindow;
}  // namespace qt

class DialogBackend {
  public:
    DialogBackend(CDialog& owner, const res::DialogTemplate& dialogTemplate);
    ~DialogBackend();
    DialogBackend(const DialogBackend&) = delete;
    DialogBackend& operator=(const DialogBackend&) = delete;

    QDialog* window() const;
    const res::DialogTemplate& dialogTemplate() const { return template_; }
    qt::DialogBaseUnits baseUnits() const { return units_; }

    // The widget of a control by id (nullptr for an unknown id), and of the template's n-th
    // control, labels without an id included.
    QWidget* control(int id) const;
    QWidget* controlAt(size_t templateIndex) const;
    int controlId(const QWidget* widget) const;  // 0 when the widget is none of ours
    qt::ListBox* listBox(int id) const;
    qt::EditControl* edit(int id) const;

    // Shows the window centred on its screen and gives the focus to `focusId` (0: leave it).
    void show(int focusId);
    void hide();
    // Runs until quitModal().
    void runModal();
    void quitModal();

    // Everything from the widgets to the owner goes through here; nothing is delivered once the
    // owner has begun to go away.
    intptr_t send(const MessageEvent& event);
    void sendCommand(int id, int code);
    void stopDelivery() { delivering_ = false; }

  private:
    void build();
    QWidget* makeControl(const res::ControlTemplate& control);

    CDialog& owner_;
    const res::DialogTemplate& template_;
    qt::DialogBaseUnits units_;
    qt::DialogWindow* window_;       // owned; deleted with the backend
    std::vector<QWidget*> ordered_;  // template order
    std::map<int, QWidget*> byId_;
    QEventLoop* loop_ = nullptr;
    bool quitRequested_ = false;
    bool delivering_ = true;
};

// The first template control with `id`, or nullptr.
const res::ControlTemplate* findControlTemplate(const res::DialogTemplate& dialogTemplate, int id);

// Loads the compiled-in icons once; the backend calls it before it needs one.
void ensureResources();
// The icon with that resource id (128, 134, 135), or a null icon.
QIcon iconFor(int iconId);

}  // namespace tolvik::fw
