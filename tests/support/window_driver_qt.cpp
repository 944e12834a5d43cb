// The window driver on Qt: QTest's mouse and key events, and Qt's own drag-and-drop events.

#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>

#include "tests/support/qt_input.h"
#include "tests/support/window_driver.h"

#include "framework/qt/controls.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::test {

namespace {

// May be null, so the callers check the result before they use the window.
QDialog* windowOf(const fw::CDialog& dialog) {
    return fw::qt::windowOf(dialog);
}

// The switch has no default, so a compiler can warn when a new Key is left out; the return after
// it covers values outside the enum.
Qt::Key toQt(Key key) {
    switch (key) {
        case Key::Return:
            return Qt::Key_Return;
        case Key::Escape:
            return Qt::Key_Escape;
        case Key::Tab:
            return Qt::Key_Tab;
        case Key::Backspace:
            return Qt::Key_Backspace;
        case Key::Delete:
            return Qt::Key_Delete;
        case Key::Up:
            return Qt::Key_Up;
        case Key::Down:
            return Qt::Key_Down;
        case Key::Home:
            return Qt::Key_Home;
        case Key::End:
            return Qt::Key_End;
        case Key::A:
            return Qt::Key_A;
        case Key::V:
            return Qt::Key_V;
        case Key::O:
            return Qt::Key_O;
        case Key::S:
            return Qt::Key_S;
        case Key::F1:
            return Qt::Key_F1;
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers toQt(Modifier modifier) {
    switch (modifier) {
        case Modifier::Control:
            return Qt::ControlModifier;
        case Modifier::Shift:
            return Qt::ShiftModifier;
        case Modifier::Alt:
            return Qt::AltModifier;
        case Modifier::None:
            break;
    }
    return Qt::NoModifier;
}

// Null when the dialog runs on no backend or on one of another type; measureText() then gives
// nullopt.
fw::qt::QtDialogBackend* backendOf(const fw::CDialog& dialog) {
    return dynamic_cast<fw::qt::QtDialogBackend*>(dialog.backend());
}

}  // namespace

Backend backend() {
    return Backend::Qt;
}

// Tries one widget class after another. The Qt classes tested here do not derive from one another,
// so their order does not affect the result. For an unknown id widget() records a failure, the
// casts pass its null through, and the result is nullopt.
std::optional<res::ControlKind> controlKind(const fw::CDialog& dialog, int id) {
    using K = res::ControlKind;
    QWidget* control = widget(dialog, id);
    if (qobject_cast<QListWidget*>(control)) {
        return K::ListBox;
    }
    if (qobject_cast<QCheckBox*>(control)) {
        return K::CheckBox;
    }
    if (qobject_cast<QPushButton*>(control)) {
        return K::PushButton;
    }
    if (qobject_cast<QLineEdit*>(control)) {
        return K::Edit;
    }
    if (qobject_cast<QGroupBox*>(control)) {
        return K::GroupBox;
    }
    if (qobject_cast<QLabel*>(control)) {
        return K::Static;
    }
    if (dynamic_cast<fw::qt::UpDownControl*>(control) != nullptr) {
        return K::UpDown;
    }
    return std::nullopt;
}

void keyClick(const fw::CDialog& dialog, int id, Key key, Modifier modifier) {
    // Converting both arguments selects the overload that takes Qt::Key, so this does not call
    // itself.
    keyClick(dialog, id, toQt(key), toQt(modifier));
}

void pressKey(const fw::CDialog& /*dialog*/, Key key, Modifier modifier) {
    // The dialog is not needed: the key goes to the application's focus widget, whichever window
    // that is in.
    pressKey(toQt(key), toQt(modifier));
}

// Takes the text and the room according to the kind of control, then lays the text out on a single
// line and returns both sizes. The control is found by its place in the template, not by id, so
// labels without an id can be measured as well. An index with no control, or a control of another
// kind such as a list, gives nullopt without a test failure.
std::optional<TextRoom> measureText(const fw::CDialog& dialog, size_t templateIndex,
                                    const std::optional<std::string>& text) {
    fw::qt::QtDialogBackend* backend = backendOf(dialog);
    QWidget* control = backend != nullptr ? backend->controlAt(templateIndex) : nullptr;
    if (control == nullptr) {
        return std::nullopt;
    }
    QString shown;
    QRect room;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        shown = label->text();
        // contentsRect() leaves out the label's frame and contents margins.
        room = label->contentsRect();
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        shown = button->text();
        QStyleOptionButton option;
        // The style works from the option alone for most of this, so the button's rectangle,
        // state, font metrics and direction have to be copied into it first.
        option.initFrom(button);
        option.text = button->text();
        // The style has separate elements for the two: a check box's contents start beyond its
        // indicator and the gap after it, a push button's lie inside its frame.
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        room = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    } else if (auto* edit = dynamic_cast<fw::qt::EditControl*>(control)) {
        shown = edit->text();
        room = edit->textRoom();
    } else {
        return std::nullopt;
    }
    // Only the text is replaced. The room has been taken from the control already, so a test can
    // ask whether another caption would fit there.
    if (text) {
        shown = QString::fromStdString(*text);
    }
    // Laid out as the toolkit draws it, with the fonts it falls back to for glyphs the control's
    // font lacks: their line can be taller than the font's own.
    QTextLayout layout(shown, control->font());
    layout.beginLayout();
    // A line can only be created between beginLayout() and endLayout().
    QTextLine line = layout.createLine();
    // Wide enough that the text does not wrap; naturalTextWidth() below reports the width the text
    // uses, not this one.
    line.setLineWidth(1e6);
    layout.endLayout();
    // Rounded up so that a fraction counts as a whole pixel: a text 57.2 wide is returned as 58
    // and does not pass for fitting a room of 57.
    return TextRoom{static_cast<int>(std::ceil(line.naturalTextWidth())),
                    static_cast<int>(std::ceil(line.height())), room.width(), room.height()};
}

bool show(fw::CDialog& dialog) {
    if (!dialog.Create()) {
        ADD_FAILURE() << "the dialog could not be created";
        return false;
    }
    QDialog* window = windowOf(dialog);
    // The null test comes first, so the wait gets a real window. The wait gives up after QTest's
    // default timeout, and the failure is then recorded.
    if (window == nullptr || !QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the dialog did not become active";
        return false;
    }
    return true;
}

// Looks the id up for the other calls and reports a missing one in a single place. They go on
// after the failure, so each has to cope with null.
QWidget* widget(const fw::CDialog& dialog, int id) {
    QWidget* found = fw::qt::controlOf(dialog, id);
    if (found == nullptr) {
        ADD_FAILURE() << "no control with id " << id;
    }
    return found;
}

void click(const fw::CDialog& dialog, int id) {
    if (QWidget* target = widget(dialog, id)) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    }
}

// The point is in the control's own coordinates, with (0, 0) at its top left corner.
void clickAt(const fw::CDialog& dialog, int id, const QPoint& at) {
    if (QWidget* target = widget(dialog, id)) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }
}

void clickArrow(const fw::CDialog& dialog, int id, bool up) {
    auto* arrows = dynamic_cast<fw::qt::UpDownControl*>(widget(dialog, id));
    if (arrows == nullptr) {
        ADD_FAILURE() << "control " << id << " is no up-down control";
        return;
    }
    // mouseClick() takes its point in the widget's coordinates, so both rectangles have to be
    // relative to the control itself.
    const QRect half = up ? arrows->upArrowRect() : arrows->downArrowRect();
    QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, half.center());
}

void clickListRow(const fw::CDialog& dialog, int id, int row, Modifier modifier) {
    auto* list = qobject_cast<QListWidget*>(widget(dialog, id));
    if (list == nullptr || list->item(row) == nullptr) {
        ADD_FAILURE() << "list " << id << " has no row " << row;
        return;
    }
    // The rectangle follows the scroll position and nothing scrolls here, so the row has to be in
    // the visible part of the list.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, toQt(modifier), rect.center());
}

std::string accessibleName(const fw::CDialog& dialog, int id) {
    QWidget* target = widget(dialog, id);
    // Qt keeps the interface in its own cache, so it must not be deleted here. A missing control,
    // or one without an interface, gives an empty name.
    QAccessibleInterface* accessible =
        target != nullptr ? QAccessible::queryAccessibleInterface(target) : nullptr;
    return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : std::string();
}

fw::PixelRect clientRect(const fw::CDialog& dialog) {
    const QDialog* window = windowOf(dialog);
    // A widget's width() and height() leave out the window frame, so this is the client area, with
    // its origin at (0, 0). Without a window the result is an empty rectangle.
    return window != nullptr ? fw::PixelRect{0, 0, window->width(), window->height()} : fw::PixelRect{};
}

fw::PixelRect controlRect(const fw::CDialog& dialog, int id) {
    const QWidget* target = widget(dialog, id);
    if (target == nullptr) {
        return {};
    }
    // geometry() is relative to the parent widget, so it matches clientRect() for controls that
    // are direct children of the dialog.
    const QRect rect = target->geometry();
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

void resizeClient(const fw::CDialog& dialog, int width, int height) {
    if (QDialog* window = windowOf(dialog)) {
        // resize() takes the size without the frame and keeps it within the window's minimum and
        // maximum size, so the result can differ from what was asked for.
        window->resize(width, height);
        // Lets posted layout work finish before the test reads any rectangle.
        processEvents();
    }
}

std::string shownText(const fw::CDialog& dialog, int id) {
    const auto* label = qobject_cast<const QLabel*>(widget(dialog, id));
    // A control that is no label gives an empty string, with no failure recorded.
    return label != nullptr ? label->text().toStdString() : std::string();
}

std::string toolTipOf(const fw::CDialog& dialog, int id, int row) {
    QWidget* target = widget(dialog, id);
    if (target == nullptr) {
        return {};
    }
    QPoint at = target->rect().center();
    // A negative row asks for the tip at the control's centre. With a row the control has to be a
    // list, and both the receiver and the point move to its viewport.
    if (row >= 0) {
        auto* list = qobject_cast<QListWidget*>(target);
        if (list == nullptr || list->item(row) == nullptr) {
            ADD_FAILURE() << "list " << id << " has no row " << row;
            return {};
        }
        target = list->viewport();
        at = list->visualItemRect(list->item(row)).center();
    }
    // A tip still showing from an earlier request would read as this one's. A click anywhere
    // takes it down at once (hideText() only starts a fade); this one reaches no widget.
    const auto hideTip = [] {
        // Qt's tip label filters events for the whole application, so it sees this press although
        // the receiver is a bare QObject that does nothing with it.
        QObject elsewhere;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&elsewhere, &press);
    };
    hideTip();
    // The request goes where the pointer's would: to the widget the window finds at that point,
    // which is not the control when the control lets the mouse through to what is beneath it.
    const QPoint global = target->mapToGlobal(at);
    // childAt() searches nested children and passes over those that are transparent for the mouse.
    // It returns null where only the window itself lies, and the window then gets the request.
    QWidget* top = target->window();
    QWidget* under = top->childAt(top->mapFromGlobal(global));
    if (under == nullptr) {
        under = top;
    }
    // The local position must be in the receiver's coordinates, which may differ from the
    // target's. With the window at (100, 100), the target at (30, 40) in it and the point at (5,
    // 5), global is (135, 145); if the window is the receiver, its local position is (35, 45).
    QHelpEvent request(QEvent::ToolTip, under->mapFromGlobal(global), global);
    QApplication::sendEvent(under, &request);
    // Copied out before hideTip(), which takes the tip away.
    const std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    hideTip();
    return text;
}

void focus(const fw::CDialog& dialog, int id) {
    if (QWidget* target = widget(dialog, id)) {
        target->setFocus(Qt::TabFocusReason);
        // A disabled control, for one, refuses the focus. The check also fails for a control that
        // hands the focus on to a proxy.
        if (QApplication::focusWidget() != target) {
            ADD_FAILURE() << "control " << id << " did not take the focus";
        }
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Asked for at the moment of the key press, so a focus change caused by an earlier key is
    // followed.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        ADD_FAILURE() << "no widget has the focus";
        return;
    }
    QTest::keyClick(target, key, modifiers);
}

void keyClick(const fw::CDialog& dialog, int id, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // A failure in focus() is only recorded; the key is still sent to whatever has the focus.
    focus(dialog, id);
    pressKey(key, modifiers);
}

void typeText(const fw::CDialog& dialog, int id, const std::string& text) {
    focus(dialog, id);
    QWidget* target = QApplication::focusWidget();
    // No report is needed: focus() has recorded a failure whenever nothing has the focus here.
    if (target == nullptr) {
        return;
    }
    // One key per character; a character beyond ASCII comes as a key with text and no key code, as
    // a keyboard layout or an input method delivers it.
    const QString chars = QString::fromStdString(text);
    for (qsizetype i = 0; i < chars.size();) {
        // Steps over whole characters, not UTF-16 units. The text "a", U+00E9, U+1F600 is four
        // units long and gives three keys, at i = 0, 1 and 2, the last with width 2.
        const qsizetype width = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
        if (chars[i].unicode() < 0x80) {
            QTest::keyClick(target, chars[i].toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, chars.mid(i, width), Qt::NoModifier);
        }
        i += width;
    }
}

void pasteText(const fw::CDialog& dialog, int id, const std::string& text) {
    // The clipboard must be filled before the key goes out, since the control reads it while
    // handling Ctrl+V. Its earlier content is not restored.
    QApplication::clipboard()->setText(QString::fromStdString(text));
    keyClick(dialog, id, Qt::Key_V, Qt::ControlModifier);
}

bool drop(const fw::CDialog& dialog, int id, const std::vector<std::string>& paths, int row) {
    QWidget* target = widget(dialog, id);
    if (target == nullptr) {
        return false;
    }
    QPoint at = target->rect().center();
    // Item views take drops on their viewport.
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        target = view->viewport();
        // Recomputed, because the viewport is smaller than the view by its frame and any scroll
        // bars, and the events below take coordinates of the widget they are sent to.
        at = target->rect().center();
        if (row >= 0) {
            // The model gives an invalid index for a row it does not have.
            const QModelIndex index = view->model()->index(row, 0);
            if (!index.isValid()) {
                ADD_FAILURE() << "list " << id << " has no row " << row;
                return false;
            }
            at = view->visualRect(index).center();
        }
    }
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        // As a file manager hands them over: the path's bytes percent-encoded, whatever they are.
        // (A relative path, which no file manager sends, goes as the toolkit makes it.)
        const QByteArray bytes = QByteArray::fromStdString(path);
        urls << (bytes.startsWith('/') ? QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))
                                       : QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    mime.setUrls(urls);
    // The three events hold only a pointer to the local mime data, so a receiver has to copy what
    // it needs while it handles the drop. Qt remembers which widget accepted the enter event and
    // passes the move and the drop to it, so the order matters, and a refusal ends the sequence.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

void closeButton(const fw::CDialog& dialog) {
    if (QDialog* window = windowOf(dialog)) {
        QCloseEvent close;
        // Delivered directly, so the dialog has answered the request by the time this returns.
        QApplication::sendEvent(window, &close);
    } else {
        ADD_FAILURE() << "the dialog has no window";
    }
}

void processEvents() {
    // Posted events are delivered before window system events and timers get their turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

namespace {

// Takes the first visible progress dialog among the application's top-level windows, whoever owns
// it, so a test should have one open at a time. Hidden ones are skipped because a QProgressDialog
// can exist before its minimum duration has passed and it shows itself.
QProgressDialog* openProgressDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<QProgressDialog*>(window); progress && progress->isVisible()) {
            return progress;
        }
    }
    return nullptr;
}

}  // namespace

bool waitCursorShown() {
    // Null when no override cursor is set. With nested overrides this is the latest one, so a wait
    // cursor beneath another shape does not count.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

std::optional<ProgressView> shownProgress(const fw::CDialog& /*owner*/) {
    QProgressDialog* progress = openProgressDialog();
    if (progress == nullptr) {
        return std::nullopt;
    }
    // findChild() returns the first push button found, which is the stop button as long as the
    // display has no other. Without one the caption stays empty.
    auto* stop = progress->findChild<QPushButton*>();
    return ProgressView{progress->labelText().toStdString(),
                        stop != nullptr ? stop->text().toStdString() : "",
                        QApplication::activeModalWidget() == progress};
}

void clickProgressStop(const fw::CDialog& /*owner*/) {
    QProgressDialog* progress = openProgressDialog();
    // Null both when no display is open and when it has no button; the one failure below covers
    // both.
    auto* stop = progress != nullptr ? progress->findChild<QPushButton*>() : nullptr;
    if (stop == nullptr) {
        ADD_FAILURE() << "no progress display with a stop button is open";
        return;
    }
    // Without a point the click lands on the button's centre. It is delivered directly, so
    // handlers connected to the button directly have run on return.
    QTest::mouseClick(stop, Qt::LeftButton);
}

}  // namespace tolvik::test
