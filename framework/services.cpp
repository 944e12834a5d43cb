// The switch between the toolkit's message boxes and choosers and a test's scripted ones.

#include "framework/services.h"

#include "framework/backend.h"
#include "framework/dialog.h"

namespace tolvik::fw {

namespace {
UiServices* replacement = nullptr;
}  // namespace

UiServices& services() {
    return replacement != nullptr ? *replacement : toolkitServices();
}

void setServices(UiServices* services) {
    replacement = services;
}

int AfxMessageBox(CDialog* owner, const std::string& text, const std::string& caption, MessageIcon icon) {
    // A box of a window is named as the window is; the services put the application's name in
    // a caption still empty.
    const std::string shown = caption.empty() && owner != nullptr ? owner->GetWindowText() : caption;
    return services().messageBox(owner, text, shown, icon);
}

}  // namespace tolvik::fw
