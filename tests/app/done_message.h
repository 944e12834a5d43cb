#pragma once
// What a save that went well says. The built-in emulator image of a build that embeds none is a
// placeholder, and an image made with it holds no emulator: the message says so on a second line
// and where the emulator's image goes, with the information icon.

#include <filesystem>
#include <string>

#include "framework/services.h"
#include "image/emulator_image.h"
#include "platform/path_text.h"

namespace tolvik::testing {

// True when a save now would write the placeholder: no Tolvik.bin at `emulatorImagePath`.
inline bool savesThePlaceholder(const std::string& emulatorImagePath) {
    return builtinEmulatorImageIsPlaceholder() && !std::filesystem::exists(toFsPath(emulatorImagePath));
}

// "\nThe image holds no emulator..." when a save writes the placeholder, else nothing.
inline std::string placeholderLine(const std::string& emulatorImagePath) {
    if (!savesThePlaceholder(emulatorImagePath)) {
        return {};
    }
    return "\nThe image holds no emulator, only a placeholder: put the emulator's image at " +
           emulatorImagePath + " (beside the game database) and save again.";
}

inline std::string doneText(const std::string& emulatorImagePath) {
    return "Done!" + placeholderLine(emulatorImagePath);
}

inline fw::MessageIcon doneIcon(const std::string& emulatorImagePath) {
    return savesThePlaceholder(emulatorImagePath) ? fw::MessageIcon::Information : fw::MessageIcon::None;
}

}  // namespace tolvik::testing
