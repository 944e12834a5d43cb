// "Save...": the build of the compilation image from the window's list.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/builder_dialog.h"
#include "app/chooser_filters.h"
#include "app/control_ids.h"
#include "catalogue/game_database.h"
#include "image/compilation.h"
#include "image/emulator_image.h"
#include "platform/path_text.h"
#include "session/save_session.h"

namespace tolvik {

namespace {

constexpr const char* kDefaultImageName = "Tolvik.ds.gba";

}  // namespace

void BuilderDialog::onSaveClicked() {
    buildImage();
}

void BuilderDialog::buildImage() {
    const std::string emulatorImagePath = joinPath(dataDirectory_, kEmulatorImageFileName);
    if (const std::string problem = list_.sizeProblem(emulatorImagePath); !problem.empty()) {
        fw::AfxMessageBox(this, problem, "Oh no!", fw::MessageIcon::Error);
        return;
    }
    const int rows = rowCount();
    if (rows == 0) {
        return;
    }
    commitPanel();

    std::string outputPath;
    if (!chooseOutputFile(outputPath)) {
        return;
    }

    SaveRequest request;
    request.build.outputPath = outputPath;
    request.build.databasePath = databasePath_;
    request.build.emulatorImagePath = emulatorImagePath;
    request.build.settingsPath = settings_.path();
    request.build.rows = list_.entries();
    request.estimate = list_.estimate();
    request.database = &database_;
    request.asLoaded = &databaseAsLoaded_;
    // One that could not be read at the start is left alone: saving over it would lose it.
    request.maySaveDatabase = maySaveOver(databaseLoad_);
    if (IsDlgButtonChecked(ids::kRememberList)) {
        request.rememberList = [this](const std::vector<StoredRow>& rows) {
            std::vector<RememberedRow> remembered;
            remembered.reserve(rows.size());
            for (const StoredRow& row : rows) {
                remembered.push_back({static_cast<int>(remembered.size()), row.text, row.patch});
            }
            return settings_.storeRememberedList(static_cast<int>(remembered.size()), remembered);
        };
    }

    SaveResult result;
    {
        fw::CWaitCursor wait;
        result = saveSession(request);
    }
    if (!result.imageWritten) {
        // Nothing was written anywhere: say so and leave the window open, rather than report a
        // build that did not happen.
        fw::AfxMessageBox(this, result.imageProblem, {}, fw::MessageIcon::Error);
        return;
    }
    // What was written, what was left out and which file failed, from the session's result.
    const fw::MessageIcon icon = !result.allWell()            ? fw::MessageIcon::Error
                                 : result.placeholderEmulator ? fw::MessageIcon::Information
                                                              : fw::MessageIcon::None;
    fw::AfxMessageBox(this, endMessage(result), "Tolvik", icon);
    PostClose();
}

bool BuilderDialog::chooseOutputFile(std::string& path) {
    // The record is shared with the Add chooser: set every field this chooser relies on; the
    // filter the user last picked carries over.
    chooser_.fileName = kDefaultImageName;
    setChooserFilters(chooser_, {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}});
    chooser_.defaultExtension = "GBA";
    chooser_.initialDirectory = workingDirectory_;
    chooser_.title.clear();
    chooser_.multiSelect = false;
    chooser_.fileMustExist = false;
    chooser_.overwritePrompt = false;

    const std::optional<std::string> chosen = fw::services().chooseSaveFile(this, chooser_);
    // The default extension belongs to this chooser alone.
    chooser_.defaultExtension.clear();
    if (!chosen) {
        return false;
    }
    path = *chosen;
    return true;
}

}  // namespace tolvik
