#include "app/builder_app.h"

#include <iostream>
#include <utility>

#include "app/builder_dialog.h"
#include "app/start_options.h"

namespace tolvik {

bool BuilderApp::InitInstance() {
    const ParsedArguments parsed = parseStartArguments(arguments());
    if (!parsed.options) {
        std::cerr << "tolvik-builder: " << parsed.problem << "\n" << builderUsage();
        exitStatus_ = 2;
        return false;
    }
    WindowStart start;
    start.roms = parsed.options->roms;
    const DesktopStart desktop = prepareDataFolderStart(parsed.options->desktop);
    if (!desktop.problem.empty()) {
        // The window still opens; its files then stay in the working folder.
        std::cerr << "tolvik-builder: " << desktop.problem << "; keeping the files in the current folder\n";
    }
    start.dataFolder = desktop.dataFolder;

    BuilderDialog dialog(database_, std::move(start));
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The window was the whole program: no message loop of the application's own follows.
    return false;
}

}  // namespace tolvik
