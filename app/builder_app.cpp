#include "app/builder_app.h"

#include <iostream>
#include <utility>

#include "app/builder_dialog.h"
#include "app/start_options.h"

namespace tolvik {

BuilderApp::BuilderApp() {
    // The name of packaging/linux/org.tolvik.Builder.desktop.
    setDesktopFileName("org.tolvik.Builder");
}

std::optional<int> BuilderApp::ParseCommandLine() {
    if (const std::optional<int> status = answerWithoutWindow(arguments(), std::cout)) {
        return status;
    }
    ParsedArguments parsed = parseStartArguments(arguments());
    if (!parsed.options) {
        std::cerr << "tolvik-builder: " << parsed.problem << "\n" << builderUsage();
        return 2;
    }
    options_ = std::move(*parsed.options);
    return std::nullopt;
}

bool BuilderApp::InitInstance() {
    WindowStart start;
    start.roms = options_.roms;
    const DesktopStart desktop = prepareDataFolderStart(options_.desktop);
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
