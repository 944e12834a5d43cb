/*
 * Holds the main window's layout as constant data and finds it by id. The style sets at the top
 * are combined into the rows of the control array, the dialog's record views that array through a
 * span, and the lookup walks a table of pointers to such records. Everything is constexpr at
 * namespace scope, so the pointers and views handed out stay valid for the whole run and nobody
 * frees them.
 */
#include "resources/dialog_template.h"

#include <array>

namespace tolvik::res {

namespace {

using K = ControlKind;

// No resize style is in this set: the list's own row adds growth both ways, so its top-left corner
// stays put.
constexpr uint32_t kListStyles =
    kBorder | kVScroll | kTabStop | kNotify | kNoIntegralHeight | kAcceptFiles | kExtendedSelection;
// A larger window gives its room to the list and to the file-name line under the panel; the panel
// keeps its size and follows the right edge, the buttons under the list follow the bottom one.
constexpr uint32_t kBelowList = kMoveY;
// Horizontal only: in a window 50 wider and 30 taller, a panel control moves 50 to the right and
// keeps its height on the window.
constexpr uint32_t kPanel = kMoveX;
// For the sizes at the right end of the lines under the panel. The texts to their left grow by the
// same width, so the gap holds: the first ends at 169 + 129 = 298 and its size starts at 300,
// however wide the window.
constexpr uint32_t kBelowPanel = kMoveX | kMoveY;
constexpr uint32_t kIconButtonStyles = kTabStop | kIconButton | kContentLeftTop;
// kNumber stays out of the shared set, since digits only would keep a minus sign out of the edit
// beside "Offset ±"; a row that wants it adds it.
constexpr uint32_t kEditStyles = kBorder | kTabStop | kAutoHScroll;
constexpr uint32_t kLabelLeft = kAlignLeft | kGroup;
constexpr uint32_t kLabelRight = kAlignRight | kGroup;

// The main window. Template order is the Tab order; ids of -1 are labels nobody addresses.
constexpr std::array kBuilderControls{
    ControlTemplate{1000, K::ListBox, "", 3, 4, 148, 121, kListStyles | kGrowX | kGrowY},
    ControlTemplate{1002, K::PushButton, "", 4, 131, 17, 15, kIconButtonStyles | kBelowList},
    ControlTemplate{1026, K::PushButton, "", 24, 131, 17, 15, kIconButtonStyles | kBelowList},
    ControlTemplate{1040, K::PushButton, "Sort", 115, 131, 23, 15, kTabStop | kBelowList},
    ControlTemplate{1047, K::UpDown, "Spin2", 140, 130, 11, 16, kVertical | kArrowKeys | kBelowList},
    ControlTemplate{1020, K::PushButton, "Save...", 46, 131, 66, 15, kTabStop | kBelowList},
    ControlTemplate{1039, K::CheckBox, "Remember list", 50, 150, 60, 10, kTabStop | kBelowList},
    ControlTemplate{1023, K::Edit, "", 164, 11, 160, 12, kEditStyles | kPanel},
    ControlTemplate{1008, K::CheckBox, "Mode 21", 164, 30, 44, 10, kTabStop | kPanel},
    ControlTemplate{1007, K::CheckBox, "SRAM", 164, 55, 37, 10, kTabStop | kPanel},
    ControlTemplate{1009, K::CheckBox, "PAL", 164, 42, 29, 10, kTabStop | kPanel},
    ControlTemplate{1013, K::Edit, "", 227, 74, 42, 14, kEditStyles | kPanel},
    ControlTemplate{1029, K::Static, "All your base are belong to us", 169, 146, 129, 8,
                    kLabelLeft | kEllipsisMiddle | kMoveY | kGrowX},
    ControlTemplate{1035, K::Static, "1024k", 300, 147, 22, 8, kLabelRight | kBelowPanel},
    ControlTemplate{-1, K::Static, "Total", 169, 158, 113, 8, kLabelLeft | kMoveY | kGrowX},
    ControlTemplate{1036, K::Static, "99999k", 290, 158, 32, 8, kLabelRight | kBelowPanel},
    ControlTemplate{-1, K::GroupBox, "", 157, 1, 173, 139, kPanel},
    ControlTemplate{1049, K::Edit, "", 282, 40, 42, 14, kEditStyles | kNumber | kPanel},
    ControlTemplate{1050, K::Edit, "", 282, 57, 42, 14, kEditStyles | kPanel},
    ControlTemplate{-1, K::Static, "Offset \u00b1", 252, 60, 26, 8, kLabelLeft | kPanel},
    ControlTemplate{-1, K::Static, "Scale %", 252, 43, 26, 8, kLabelLeft | kPanel},
    ControlTemplate{-1, K::Static, "Autoscroll", 289, 28, 32, 8, kLabelLeft | kPanel},
    ControlTemplate{1051, K::Edit, "", 164, 98, 34, 14, kEditStyles | kPanel},
    ControlTemplate{-1, K::Static, "More settings", 202, 102, 43, 8, kLabelLeft | kPanel},
    ControlTemplate{1031, K::CheckBox, "16 bits", 285, 104, 37, 10, kTabStop | kLeftText | kPanel},
    ControlTemplate{1014, K::Edit, "", 282, 74, 42, 14, kEditStyles | kPanel},
    ControlTemplate{-1, K::Static, "_", 271, 73, 8, 8, kAlignCenter | kGroup | kPanel},
    ControlTemplate{1053, K::CheckBox, "Difference", 273, 92, 49, 10, kTabStop | kLeftText | kPanel},
    ControlTemplate{1032, K::Edit, "", 164, 117, 49, 14, kEditStyles | kPanel},
    ControlTemplate{1054, K::Static, "Even more settings", 219, 120, 61, 8, kLabelLeft | kPanel},
};

// The rows' rectangles are laid out for 334 by 170: the group box ends at 157 + 173 = 330, 4 units
// short of the right edge. The fields go by position, so the two flags, task bar button first and
// resizable second, could be swapped without a compile error.
constexpr DialogTemplate kBuilder{IDD_BUILDER,     334, 170, "", "MS Sans Serif", 8, true, true,
                                  kBuilderControls};

// A further template is found only once its address is listed here.
constexpr std::array kTemplates{&kBuilder};

}  // namespace

const DialogTemplate* findDialogTemplate(int id) {
    for (const DialogTemplate* dialog : kTemplates) {
        // The first match wins, so ids in the table have to differ.
        if (dialog->id == id) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace tolvik::res
