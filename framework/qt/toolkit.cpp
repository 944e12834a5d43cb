// The program's run on Qt: one QApplication for its whole life.

#include <QApplication>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "framework/backend.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::fw {

int runToolkit(int argc, char** argv, const std::string& appName, const std::function<int()>& body) {
    QApplication toolkit(argc, argv);
    ensureResources();
    QApplication::setApplicationName(QString::fromStdString(appName));
    return body();
}

std::vector<std::string> toolkitArguments() {
    const QStringList given = QCoreApplication::arguments();
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < given.size(); ++i) {
        arguments.push_back(given[i].toStdString());
    }
    return arguments;
}

}  // namespace tolvik::fw
