#include "framework/win_app.h"

#include "framework/backend.h"
#include "framework/paths.h"

namespace tolvik::fw {

namespace {
CWinApp* theApp = nullptr;
}  // namespace

CWinApp::CWinApp(const char* appName) {
    if (appName != nullptr) {
        appName_ = appName;
    }
    theApp = this;
}

CWinApp::~CWinApp() {
    if (theApp == this) {
        theApp = nullptr;
    }
}

CWinApp* CWinApp::current() {
    return theApp;
}

std::string AfxGetAppName() {
    return theApp != nullptr ? theApp->appName() : std::string();
}

int RunApp(int argc, char** argv) {
    CWinApp* app = CWinApp::current();
    if (app == nullptr) {
        return 1;
    }
    if (app->appName().empty()) {
        app->setAppName(programName(argc > 0 ? argv[0] : nullptr));
    }
    app->setArguments(programArguments(argc, argv));
    if (const std::optional<int> status = app->ParseCommandLine()) {
        return *status;
    }
    return runToolkit(argc, argv, app->appName(), [app] {
        // The start routine's answer only says whether a message loop of the application's own
        // should follow; the program never asks for one.
        app->InitInstance();
        return app->ExitInstance();
    });
}

}  // namespace tolvik::fw
