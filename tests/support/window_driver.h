#pragma once
// Real input on a dialog's controls, reached by control id: mouse clicks, keys, typing, focus
// changes, file drops and the caption's close button, each delivered through the toolkit as the
// user's own would be, so focus changes and notifications come in their real order.
//
//     ASSERT_TRUE(test::show(dialog));
//     test::typeText(dialog, ids::kName, "Star Quest");
//     test::clickListRow(dialog, ids::kRomList, 1);  // the name edit loses the focus first

#include <Qt>
#include <string>
#include <vector>

#include "framework/dialog.h"

class QWidget;
class QPoint;

namespace tolvik::test {

// Creates the window (Create()) and waits until it is shown and active, so that focus changes
// behave as on a desktop. False when it could not be created or never became active.
bool show(fw::CDialog& dialog);

// The control's widget; fails the test and gives nullptr for an id the window does not have.
QWidget* widget(const fw::CDialog& dialog, int id);

// A left click at the centre of the control (or at `at`, in its coordinates).
void click(const fw::CDialog& dialog, int id);
void clickAt(const fw::CDialog& dialog, int id, const QPoint& at);
// A click on the up (true) or down arrow of an up-down control.
void clickArrow(const fw::CDialog& dialog, int id, bool up);
// A press and release on the row's rectangle in the list's viewport.
void clickListRow(const fw::CDialog& dialog, int id, int row);

// Gives the control the focus as a Tab would, then sends the key to whatever has the focus.
void keyClick(const fw::CDialog& dialog, int id, Qt::Key key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The key to whatever has the focus now.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Focuses the control and types the text key by key. Focus moved by Tab selects an edit's whole
// text, so the typing replaces it; press End first to add to it.
void typeText(const fw::CDialog& dialog, int id, const std::string& text);
// Focuses the edit and pastes the text from the clipboard with Ctrl+V.
void pasteText(const fw::CDialog& dialog, int id, const std::string& text);
void focus(const fw::CDialog& dialog, int id);

// Drags the paths over the control and drops them there, as a file manager does. True when the
// control accepted the drop.
bool drop(const fw::CDialog& dialog, int id, const std::vector<std::string>& paths);

// The tool tip the toolkit shows when the pointer rests on the control (or on the list's row, when
// `row` is given): a tool-tip request is sent there as the toolkit sends it after a pause. Empty
// when none shows.
std::string toolTipOf(const fw::CDialog& dialog, int id, int row = -1);

// The caption's close button: the window is asked to close.
void closeButton(const fw::CDialog& dialog);

// Handles the events queued so far (posted messages among them).
void processEvents();

}  // namespace tolvik::test
