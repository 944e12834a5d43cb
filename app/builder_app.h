#pragma once

#include <optional>

#include "app/start_options.h"
#include "catalogue/game_database.h"
#include "framework/win_app.h"

namespace tolvik {

class BuilderApp final : public fw::CWinApp {
  public:
    BuilderApp();
    // --help, --version and usage errors are answered here, before the toolkit wants a display.
    std::optional<int> ParseCommandLine() override;
    bool InitInstance() override;
    int ExitInstance() override { return exitStatus_; }

  private:
    GameDatabase database_;  // lives for the whole run
    StartOptions options_;
    int exitStatus_ = 0;
};

}  // namespace tolvik
