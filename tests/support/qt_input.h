#pragma once
// What only the Qt backend's own tests need on top of the window driver: a control's widget, a
// click at a point of it, and keys named by Qt.

#include <Qt>

#include "framework/dialog.h"
#include "tests/support/window_driver.h"

class QWidget;
class QPoint;

namespace tolvik::test {

// The control's widget; fails the test and gives nullptr for an id the window does not have.
QWidget* widget(const fw::CDialog& dialog, int id);
// A left click at `at`, in the control's coordinates.
void clickAt(const fw::CDialog& dialog, int id, const QPoint& at);
void keyClick(const fw::CDialog& dialog, int id, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace tolvik::test
