/*
 * Holds the help text as one constant and hands out a view of it, with no copy made.
 */
#include "app/window_help.h"

namespace tolvik {

namespace {

// The literals are joined as they stand, so a line ends only where "\n" is written; the opening
// paragraph is one long line, left to whoever shows it to wrap. The view points at static storage
// and stays valid for the whole run.
constexpr std::string_view kHelp =
    "Tolvik Builder puts the SNES games of the list, in their order, into one image for the "
    "emulator on the handheld. The panel shows the settings of the selected game; a known game "
    "takes them from the database, and they go back into it when you save.\n"
    "\n"
    "Mode 21, SRAM, PAL: the ROM's memory map, its save RAM and its region (PAL only shown).\n"
    "Scale %: the autoscroll's scale, in percent.\n"
    "Offset \u00b1: the autoscroll's offset, a signed number.\n"
    "Address range (first _ second): the memory addresses the autoscroll follows, in "
    "hexadecimal (0x000000). The second one counts with Difference checked; 16 bits reads a "
    "16-bit value there.\n"
    "More settings: 16 bits of further emulator options for the game, in hexadecimal (0x0000).\n"
    "Even more settings: 32 more bits of options, in hexadecimal (0x00000000).\n"
    "\n"
    "Keys:\n"
    "Ctrl+O: add ROMs\n"
    "Delete (in the list): remove the selected rows\n"
    "Alt+Up, Alt+Down: move the selected row\n"
    "Shift+click, Ctrl+click: select several rows\n"
    "Ctrl+S: save\n"
    "F1: this help";

}  // namespace

std::string_view windowHelpText() {
    return kHelp;
}

}  // namespace tolvik
