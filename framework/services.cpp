// The switch between the toolkit's message boxes and choosers and a test's scripted ones.

#include "framework/services.h"

#include "framework/backend.h"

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
    // The caption goes on as given: the services put the application's name in an empty one.
    return services().messageBox(owner, text, caption, icon);
}

}  // namespace tolvik::fw
