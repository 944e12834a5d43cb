// The window program. BuilderApp reads the command line before the toolkit starts; the toolkit
// then takes its own options from it.

#include "app/builder_app.h"
#include "framework/win_app.h"

namespace {
// Built before main without a name, so the program file's name becomes the application name.
tolvik::BuilderApp theApp;
}  // namespace

int main(int argc, char** argv) {
    return tolvik::fw::RunApp(argc, argv);
}
