#include "app/builder_app.h"

#include "app/builder_dialog.h"

namespace tolvik {

bool BuilderApp::InitInstance() {
    BuilderDialog dialog(database_);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The window was the whole program: no message loop of the application's own follows.
    return false;
}

}  // namespace tolvik
