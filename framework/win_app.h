#pragma once
// The application object: one per program, built before main; RunApp starts the toolkit and calls
// InitInstance.

#include <string>

namespace tolvik::fw {

class CDialog;

class CWinApp {
public:
    // No name: the program file's name without its extension becomes the application name.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() = 0;

    const std::string& appName() const { return appName_; }
    void setAppName(std::string name) { appName_ = std::move(name); }
    CDialog* m_pMainWnd = nullptr;

    static CWinApp* current();

private:
    std::string appName_;
};

// The application's name as message boxes show it ("" before RunApp sets it).
std::string AfxGetAppName();

// Creates the toolkit's application, names it from argv[0] when built without a name, runs
// InitInstance, and returns the exit status.
int RunApp(int argc, char** argv);

}  // namespace tolvik::fw
