#pragma once
// Real input on a dialog's controls, reached by control id: clicks, keys, typing, focus changes,
// file drops and the caption's close button, each delivered through the toolkit's own path for
// the user's input, so focus changes and notifications come in their real order. Toolkit-free:
// window_driver_qt.cpp and window_driver_win32.cpp implement it, and the window tests run on both.
//
//     ASSERT_TRUE(test::show(dialog));
//     test::typeText(dialog, ids::kName, "Star Quest");
//     test::clickListRow(dialog, ids::kRomList, 1);  // the name edit loses the focus first

#include <optional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/layout.h"
#include "resources/dialog_template.h"

namespace tolvik::test {

enum class Key { Return, Escape, Tab, Backspace, Delete, Up, Down, Home, End, A, V, O, S, F1 };
enum class Modifier { None, Control, Shift, Alt };

// Which toolkit the tests run on, for the few tests that hold for one only (each says why).
enum class Backend { Qt, Win32 };
Backend backend();

// Creates the window (Create()) and waits until it is shown and active, so that focus changes
// behave as on a desktop. False when it could not be created or never became active.
bool show(fw::CDialog& dialog);

// The kind of control the toolkit made for an id, told by the control itself; nullopt for an id
// the window does not have or a control of no known kind.
std::optional<res::ControlKind> controlKind(const fw::CDialog& dialog, int id);

// A left click at the centre of the control.
void click(const fw::CDialog& dialog, int id);
// A click on the up (true) or down arrow of an up-down control.
void clickArrow(const fw::CDialog& dialog, int id, bool up);
// A click on the row's rectangle in the list, with the modifier held (Shift and Ctrl clicks
// select several rows).
void clickListRow(const fw::CDialog& dialog, int id, int row, Modifier modifier = Modifier::None);

// Gives the control the focus as a Tab would, then sends the key to whatever has the focus.
void keyClick(const fw::CDialog& dialog, int id, Key key, Modifier modifier = Modifier::None);
// The key to whatever has the focus now.
void pressKey(const fw::CDialog& dialog, Key key, Modifier modifier = Modifier::None);
// Focuses the control and types the text character by character. Focus moved by Tab selects an
// edit's whole text, so the typing replaces it; press End first to add to it.
void typeText(const fw::CDialog& dialog, int id, const std::string& text);
// Focuses the edit and pastes the text from the clipboard with Ctrl+V.
void pasteText(const fw::CDialog& dialog, int id, const std::string& text);
void focus(const fw::CDialog& dialog, int id);

// Drops the paths on the control, as a file manager does: on its middle, or on the list's `row`.
// True when the control took the drop; its files are read once the queued events are handled
// (processEvents()).
bool drop(const fw::CDialog& dialog, int id, const std::vector<std::string>& paths, int row = -1);

// The tool tip the toolkit shows when the pointer rests on the control (or on the list's row, when
// `row` is given). Empty when none shows.
std::string toolTipOf(const fw::CDialog& dialog, int id, int row = -1);

// The name assistive technology gives the control, as a screen reader asks the toolkit for it.
std::string accessibleName(const fw::CDialog& dialog, int id);

// The caption's close button: the window is asked to close.
void closeButton(const fw::CDialog& dialog);

// The window's client area and a control's rectangle in it, in pixels.
fw::PixelRect clientRect(const fw::CDialog& dialog);
fw::PixelRect controlRect(const fw::CDialog& dialog, int id);
// The user drags the window's frame until the client area is that large (the window's limits
// apply as they do to the user's drag).
void resizeClient(const fw::CDialog& dialog, int width, int height);

// The text a static text control draws now, after any ellipsis it puts in.
std::string shownText(const fw::CDialog& dialog, int id);

// Handles the events queued so far (posted messages among them).
void processEvents();

// Whether the toolkit shows its wait cursor now.
bool waitCursorShown();

// The progress display open over the dialog, as the user sees it.
struct ProgressView {
    std::string text;      // the line naming the item being worked on
    std::string stopText;  // the stop button's caption
    bool ownerBlocked;     // the dialog takes no input while the display is open
};
std::optional<ProgressView> shownProgress(const fw::CDialog& owner);
// A click on the open progress display's stop button.
void clickProgressStop(const fw::CDialog& owner);

// A control's text as the toolkit lays it out in the control's font, and the room the control
// gives it, in pixels: a caption fits when it is no wider and no taller than its room.
struct TextRoom {
    int textWidth = 0;
    int textHeight = 0;
    int roomWidth = 0;
    int roomHeight = 0;
};
// For the static text, push button, check box or edit of the template's n-th control (labels
// without an id included), with `text` in place of its own when given. An edit's room is the
// rectangle it draws its text in, inside its frame and margins.
std::optional<TextRoom> measureText(const fw::CDialog& dialog, size_t templateIndex,
                                    const std::optional<std::string>& text = std::nullopt);

}  // namespace tolvik::test
