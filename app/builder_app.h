#pragma once

#include "catalogue/game_database.h"
#include "framework/win_app.h"

namespace tolvik {

class BuilderApp final : public fw::CWinApp {
public:
    bool InitInstance() override;
    int ExitInstance() override { return exitStatus_; }

private:
    GameDatabase database_;  // lives for the whole run
    int exitStatus_ = 0;
};

}  // namespace tolvik
