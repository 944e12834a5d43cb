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

    CompilationRequest request;
    request.rows = list_.entries();
    request.outputPath = outputPath;
    request.emulatorImagePath = emulatorImagePath;
    request.databasePath = databasePath_;

    CompilationResult result;
    DatabaseSaveResult saved;
    {
        fw::CWaitCursor wait;
        result = writeCompilation(request);
        if (result.ok) {
            // Only once the image is in place: a build that fails leaves "Tolvik.ini" as it was.
            if (IsDlgButtonChecked(ids::kRememberList)) {
                rememberList(rows, result.rowsWritten);
            }
            // A database that cannot be saved keeps its old file; the image is complete either
            // way, so the build still ends as a success. One that could not be read at start
            // is left alone: the user was told then.
            if (maySaveOver(databaseLoad_)) {
                saved = saveDatabaseMerged(database_, databaseAsLoaded_, databasePath_);
            }
        }
    }
    if (!result.ok) {
        // The old image, the database and the settings file are as they were: say so and leave
        // the window open, rather than report a build that did not happen.
        fw::AfxMessageBox(this, result.message, {}, fw::MessageIcon::Error);
        return;
    }

    // Locked by another run, or replaced meanwhile by a file that is no database: the image is
    // complete, but the user should know the games did not reach the database.
    if (!saved.message.empty()) {
        fw::AfxMessageBox(this, asSentence(saved.message) + ".\nThe games of this run were not saved to it.",
                          {}, fw::MessageIcon::Warning);
    }
    fw::AfxMessageBox(this, "Done!", "Tolvik", fw::MessageIcon::None);
    PostClose();
}

void BuilderDialog::rememberList(int rows, const std::vector<int>& rowsWritten) {
    // A row whose file did not open keeps its earlier key; the count still covers it.
    std::vector<RememberedRow> remembered;
    remembered.reserve(rowsWritten.size());
    for (int row : rowsWritten) {
        remembered.push_back({row, romPath(list_.at(row))});
    }
    settings_.storeRememberedList(rows, remembered);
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
