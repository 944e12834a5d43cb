#include "framework/win_app.h"

#include <QApplication>
#include <QString>

#include "framework/paths.h"
#include "framework/qt/dialog_backend.h"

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
    QApplication toolkit(argc, argv);
    ensureResources();
    if (app->appName().empty()) {
        app->setAppName(programName(argc > 0 ? argv[0] : nullptr));
    }
    QApplication::setApplicationName(QString::fromStdString(app->appName()));
    // The start routine's answer only says whether a message loop of the application's own should
    // follow; the program never asks for one.
    app->InitInstance();
    return 0;
}

}  // namespace tolvik::fw
