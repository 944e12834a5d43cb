// The window program. The toolkit takes its own options from the command line; BuilderApp reads
// the rest.

#include <iostream>
#include <string>
#include <vector>

#include "app/builder_app.h"
#include "app/start_options.h"
#include "framework/win_app.h"

namespace {
// Built before main without a name, so the program file's name becomes the application name.
tolvik::BuilderApp theApp;
}  // namespace

int main(int argc, char** argv) {
    if (const auto status =
            tolvik::answerWithoutWindow(std::vector<std::string>(argv + 1, argv + argc), std::cout)) {
        return *status;
    }
    return tolvik::fw::RunApp(argc, argv);
}
