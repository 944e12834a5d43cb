/*
 * Drives a dialog's Qt controls with synthetic mouse, key, tool tip, drag and close events, so
 * that a test can act on a control through its id. Most calls turn the id into a widget through
 * widget(), which records a test failure when there is none, and then send their events to that
 * widget or, for lists, to its viewport. Key clicks, typing and pasting call focus() first and
 * then address whatever widget holds the focus. show() has to come before these, since the
 * application reports a focus widget only while one of its windows is active.
 */
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include "framework/qt/controls.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::test {

namespace {

QDialog* windowOf(const fw::CDialog& dialog) {
    return fw::qt::windowOf(dialog);
}

}  // namespace

// Each failure is both recorded and returned: ADD_FAILURE() does not end the test, so the caller
// has to stop on false.
bool show(fw::CDialog& dialog) {
    if (!dialog.Create()) {
        ADD_FAILURE() << "the dialog could not be created";
        return false;
    }
    QDialog* window = windowOf(dialog);
    if (window == nullptr || !QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the dialog did not become active";
        return false;
    }
    return true;
}

// The recorded failure does not stop the test, so callers still have to check for null.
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

void clickAt(const fw::CDialog& dialog, int id, const QPoint& at) {
    if (QWidget* target = widget(dialog, id)) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }
}

void clickArrow(const fw::CDialog& dialog, int id, bool up) {
    // A missing id gives null here too, since dynamic_cast passes null through; it is then
    // reported twice, by widget() and below.
    auto* arrows = dynamic_cast<fw::qt::UpDownControl*>(widget(dialog, id));
    if (arrows == nullptr) {
        ADD_FAILURE() << "control " << id << " is no up-down control";
        return;
    }
    const QRect half = up ? arrows->upArrowRect() : arrows->downArrowRect();
    QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, half.center());
}

void clickListRow(const fw::CDialog& dialog, int id, int row) {
    auto* list = qobject_cast<QListWidget*>(widget(dialog, id));
    // item() returns null for a negative row or one past the end, so this is also the range check.
    if (list == nullptr || list->item(row) == nullptr) {
        ADD_FAILURE() << "list " << id << " has no row " << row;
        return;
    }
    const QRect rect = list->visualItemRect(list->item(row));
    // Item rectangles are in the viewport's coordinates, so the click has to go there and not to
    // the list, whose frame would shift it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

std::string toolTipOf(const fw::CDialog& dialog, int id, int row) {
    QWidget* target = widget(dialog, id);
    if (target == nullptr) {
        return {};
    }
    QPoint at = target->rect().center();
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
        // Qt's tip label watches the whole application's events, so a press sent to a bare QObject
        // is enough for it to notice.
        QObject elsewhere;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&elsewhere, &press);
    };
    hideTip();
    QHelpEvent request(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &request);
    const std::string text = QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    hideTip();
    return text;
}

void focus(const fw::CDialog& dialog, int id) {
    if (QWidget* target = widget(dialog, id)) {
        // With the Tab reason a line edit selects its whole text. A widget that already has the
        // focus gets no new focus event, so its selection stays as it was.
        target->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != target) {
            ADD_FAILURE() << "control " << id << " did not take the focus";
        }
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        ADD_FAILURE() << "no widget has the focus";
        return;
    }
    QTest::keyClick(target, key, modifiers);
}

void keyClick(const fw::CDialog& dialog, int id, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    focus(dialog, id);
    pressKey(key, modifiers);
}

void typeText(const fw::CDialog& dialog, int id, const std::string& text) {
    focus(dialog, id);
    // Fetched once: if a key moves the focus, the remaining characters still go to this widget.
    // Null needs no report here, because focus() has already made one.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        return;
    }
    // One key per character; a character beyond ASCII comes as a key with text and no key code, as
    // a keyboard layout or an input method delivers it.
    const QString chars = QString::fromStdString(text);
    for (qsizetype i = 0; i < chars.size();) {
        // A character outside the basic plane takes two UTF-16 units and must go out as one key:
        // U+1F600 is D83D DE00, so width is 2. A high surrogate at the very end counts as 1, which
        // keeps mid() in range.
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
    // This replaces the clipboard's content and does not restore it.
    QApplication::clipboard()->setText(QString::fromStdString(text));
    keyClick(dialog, id, Qt::Key_V, Qt::ControlModifier);
}

bool drop(const fw::CDialog& dialog, int id, const std::vector<std::string>& paths) {
    QWidget* target = widget(dialog, id);
    if (target == nullptr) {
        return false;
    }
    // Item views take drops on their viewport.
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        target = view->viewport();
    }
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    // Drop events start out ignored, so isAccepted() tells whether a handler took them. The enter
    // event must come first: Qt sends the move and the drop to the widget that accepted it.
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
        // Sent, not posted: the window's close handling has run when this returns.
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
    } else {
        ADD_FAILURE() << "the dialog has no window";
    }
}

void processEvents() {
    // Events already posted go first; processEvents() then also takes window system events and
    // timers.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace tolvik::test
