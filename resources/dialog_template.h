#pragma once
// Dialog templates as data: each control's id, kind, text, rectangle in dialog units and styles.
// The window backend lays a dialog out from its template.

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvik::res {

enum class ControlKind { ListBox, PushButton, CheckBox, Edit, Static, GroupBox, UpDown };

// Styles that matter to the backend.
enum Style : uint32_t {
    kTabStop = 1u << 0,
    kBorder = 1u << 1,
    kVScroll = 1u << 2,
    kNotify = 1u << 3,            // list box: tells about selection changes
    kNoIntegralHeight = 1u << 4,  // list box
    kAcceptFiles = 1u << 5,       // takes dropped files
    kIconButton = 1u << 6,        // push button showing an icon
    kContentLeftTop = 1u << 7,    // button content at the top-left corner
    kLeftText = 1u << 8,          // check box with its text on the left
    kNumber = 1u << 9,            // edit: digits only
    kAutoHScroll = 1u << 10,      // edit scrolls sideways
    kAlignLeft = 1u << 11,        // static text alignment
    kAlignRight = 1u << 12,
    kAlignCenter = 1u << 13,
    kGroup = 1u << 14,
    kVertical = 1u << 15,           // up-down control
    kArrowKeys = 1u << 16,          // up-down control reacts to the arrow keys
    kExtendedSelection = 1u << 17,  // list box: Shift and Ctrl clicks select several rows
    kEllipsisMiddle = 1u << 18,     // static text: a text too long loses its middle to "..."
    // How a control follows a window that is resized: by the change of the client area's width
    // (X) or height (Y), its left or top edge moves, or its right or bottom edge does (it grows).
    kMoveX = 1u << 19,
    kMoveY = 1u << 20,
    kGrowX = 1u << 21,
    kGrowY = 1u << 22,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x, y, cx, cy;  // dialog units
    uint32_t styles;
};

struct DialogTemplate {
    int id;
    int cx, cy;  // dialog units
    std::string_view caption;
    std::string_view fontName;
    int fontPointSize;
    bool appWindow;                             // shows a button in the task bar
    bool resizable;                             // the user may make it larger than cx by cy, never smaller
    std::span<const ControlTemplate> controls;  // template order = Tab order
};

// The template with that id, or nullptr.
const DialogTemplate* findDialogTemplate(int id);

// Ids of the main window's template and its icons.
inline constexpr int IDD_BUILDER = 102;
inline constexpr int IDI_APP = 128;
inline constexpr int IDI_ADD = 134;
inline constexpr int IDI_REMOVE = 135;

}  // namespace tolvik::res
