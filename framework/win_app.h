#pragma once
// The application object: one per program, built before main; RunApp starts the toolkit and calls
// InitInstance.

#include <optional>
#include <string>
#include <vector>

namespace tolvik::fw {

class CDialog;

class CWinApp {
  public:
    // No name: the program file's name without its extension becomes the application name.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Reads arguments() before the toolkit starts. A status ends the program there: a usage error
    // or --help needs no display.
    virtual std::optional<int> ParseCommandLine() { return std::nullopt; }
    virtual bool InitInstance() = 0;
    // The program's exit status, asked for once InitInstance has returned.
    virtual int ExitInstance() { return 0; }

    const std::string& appName() const { return appName_; }
    void setAppName(std::string name) { appName_ = std::move(name); }
    // The desktop entry's name without ".desktop" ("" for none), which a desktop matches the
    // program's windows to.
    const std::string& desktopFileName() const { return desktopFileName_; }
    void setDesktopFileName(std::string name) { desktopFileName_ = std::move(name); }
    // The command line after the program's name, without the options the toolkit took for itself.
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    CDialog* m_pMainWnd = nullptr;

    static CWinApp* current();

  private:
    std::string appName_;
    std::string desktopFileName_;
    std::vector<std::string> arguments_;
};

// The application's name as message boxes show it ("" before RunApp sets it).
std::string AfxGetAppName();

// Names the application from argv[0] when built without a name, hands it the arguments the
// toolkit leaves and lets it parse them (ParseCommandLine); then starts the toolkit, runs
// InitInstance and returns ExitInstance's status.
int RunApp(int argc, char** argv);

}  // namespace tolvik::fw
