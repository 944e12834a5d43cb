// The program's run on Qt: one QApplication for its whole life.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "framework/backend.h"
#include "framework/qt/dialog_backend.h"
#include "framework/win_app.h"

namespace tolvik::fw {

void nameApplication(const std::string& appName, const std::string& desktopFileName) {
    QApplication::setApplicationName(QString::fromStdString(appName));
    // Wayland matches a window to its desktop entry (its icon, its name in the dock) only by this.
    if (!desktopFileName.empty()) {
        QGuiApplication::setDesktopFileName(QString::fromStdString(desktopFileName));
    }
}

int runToolkit(int argc, char** argv, const std::string& appName, const std::function<int()>& body) {
    QApplication toolkit(argc, argv);
    ensureResources();
    const CWinApp* app = CWinApp::current();
    nameApplication(appName, app != nullptr ? app->desktopFileName() : std::string());
    return body();
}

namespace {

// The options QGuiApplication and QApplication take from the command line (with one dash or two),
// and whether the next argument is their value. "-style=fusion" takes its value along.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"qmljsdebugger", true},
};

const ToolkitOption* toolkitOption(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return nullptr;
    }
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    name = name.substr(0, name.find('='));
    for (const ToolkitOption& option : kToolkitOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
    // The bytes of argv, not QCoreApplication::arguments(): that decodes them, and a file name that
    // is not UTF-8 would come out with U+FFFD in it, naming no file.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            // Ours: it ends the program's options, and the toolkit leaves it alone.
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        if (const ToolkitOption* option = toolkitOption(arg)) {
            if (option->takesValue && arg.find('=') == std::string_view::npos && i + 1 < argc) {
                ++i;
            }
            continue;
        }
        arguments.emplace_back(arg);
    }
    return arguments;
}

}  // namespace tolvik::fw
