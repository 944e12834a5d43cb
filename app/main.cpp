// The window program. It reads no command line: the arguments go to the toolkit only.

#include "app/builder_app.h"
#include "framework/win_app.h"

namespace {
// Built before main without a name, so the program file's name becomes the application name.
tolvik::BuilderApp theApp;
}  // namespace

int main(int argc, char** argv) {
    return tolvik::fw::RunApp(argc, argv);
}
