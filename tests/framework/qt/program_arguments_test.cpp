// The command line before the toolkit starts: the toolkit's own options left out, the program's
// arguments as the bytes they were given, and the application named for its desktop entry.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>
#include <vector>

#include "framework/backend.h"
#include "framework/qt/dialog_backend.h"

namespace tolvik::test {
namespace {

std::vector<std::string> programArgumentsOf(std::vector<std::string> given) {
    std::vector<char*> argv;
    for (std::string& arg : given) {
        argv.push_back(arg.data());
    }
    return fw::programArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(ProgramArguments, LeaveOutTheToolkitsOptionsAndKeepTheBytesOfTheRest) {
    EXPECT_EQ(programArgumentsOf({"tolvik-builder", "-platform", "offscreen", "--desktop", "-style=fusion",
                                  "caf\xE9.smc", "--display", ":1", "-reverse", "--bogus"}),
              (std::vector<std::string>{"--desktop", "caf\xE9.smc", "--bogus"}));
    EXPECT_EQ(programArgumentsOf({"tolvik-builder", "--", "-style", "x.smc"}),
              (std::vector<std::string>{"--", "-style", "x.smc"}))
        << "after -- everything is the program's";
    EXPECT_EQ(programArgumentsOf({"tolvik-builder"}), std::vector<std::string>{});
}

TEST(ProgramArguments, TheApplicationIsNamedForItsDesktopEntry) {
    fw::nameApplication("tolvik-builder", "org.tolvik.Builder");
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.tolvik.Builder");
    EXPECT_EQ(QGuiApplication::applicationName().toStdString(), "tolvik-builder");
}

}  // namespace
}  // namespace tolvik::test
