/*
 * Reads the environment only when asked; otherwise both fields stay empty.
 */
#include <cstdlib>

#include "platform/data_folder.h"

namespace tolvik {

DesktopStart prepareDataFolderStart(bool asked) {
    if (!asked) {
        return {};
    }
    return prepareDesktopStart(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace tolvik
