#pragma once

#include "catalogue/game_database.h"
#include "framework/win_app.h"

namespace tolvik {

class BuilderApp final : public fw::CWinApp {
public:
    bool InitInstance() override;

private:
    GameDatabase database_;  // lives for the whole run
};

}  // namespace tolvik
