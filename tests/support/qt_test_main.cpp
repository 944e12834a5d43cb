// The main of every window test program: a QApplication on the offscreen platform (unless the
// environment names another), then the tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Also when the program is only asked to list its tests, which needs no display either.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A style asked for that is not installed would leave the toolkit's default, and the run
    // would hold nothing against the style it names.
    if (const char* style = std::getenv("QT_STYLE_OVERRIDE");
        style != nullptr &&
        QApplication::style()->name().compare(QString::fromUtf8(style), Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "QT_STYLE_OVERRIDE=%s is not installed (the style is %s)\n", style,
                     qPrintable(QApplication::style()->name()));
        return 1;
    }
    return RUN_ALL_TESTS();
}
