// The program's run on Qt: one QApplication for its whole life.

#include <QApplication>
#include <QString>

#include "framework/backend.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::fw {

int runToolkit(int argc, char** argv, const std::string& appName, const std::function<int()>& body) {
    QApplication toolkit(argc, argv);
    ensureResources();
    QApplication::setApplicationName(QString::fromStdString(appName));
    return body();
}

}  // namespace tolvik::fw
