#pragma once
// Message boxes, file choosers, the wait cursor and progress displays: the parts of the platform a
// test answers from a script.
// The Qt backend installs its real implementation; tests install a fake with setServices().

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvik::fw {

class CDialog;
class ProgressDisplay;

enum class MessageIcon { None, Error, Warning, Information };

// The chooser settings, one record shared by every chooser of a window. Each use sets the fields
// it needs; the others keep what the last use left, the filter index among them.
struct FileChooserRecord {
    std::vector<std::pair<std::string, std::string>> filters;  // shown text, pattern
    int filterIndex = 0;  // 0: the first filter; the chooser stores back the 1-based one chosen
    std::string initialDirectory;
    std::string fileName;          // the initial file name
    std::string title;             // empty: the platform's default
    std::string defaultExtension;  // added to a typed name without one (save chooser)
    bool multiSelect = false;
    bool fileMustExist = false;
    bool overwritePrompt = false;
};

// Files chosen in an open chooser: one directory and the names in it.
struct ChosenFiles {
    std::string directory;
    std::vector<std::string> names;
};

class UiServices {
  public:
    virtual ~UiServices() = default;
    // caption empty: the application's name. Returns the button pressed (IDOK).
    virtual int messageBox(CDialog* owner, const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
    virtual std::optional<ChosenFiles> chooseOpenFiles(CDialog* owner, FileChooserRecord& record) = 0;
    // The full path chosen, the default extension already added.
    virtual std::optional<std::string> chooseSaveFile(CDialog* owner, FileChooserRecord& record) = 0;
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
    // A progress display over `owner` (framework/progress.h), open until dropped; nullptr: none.
    virtual std::unique_ptr<ProgressDisplay> openProgress(CDialog* owner, const std::string& caption) = 0;
};

UiServices& services();
// Replaces the services (nullptr: back to the backend's own). Not owned.
void setServices(UiServices* replacement);

// Shows the message. An empty caption becomes the owner window's, or without one (or when it has
// none) the application's name.
int AfxMessageBox(CDialog* owner, const std::string& text, const std::string& caption = {},
                  MessageIcon icon = MessageIcon::None);

// Shows the wait cursor for its lifetime.
class CWaitCursor {
  public:
    CWaitCursor() { services().beginWaitCursor(); }
    ~CWaitCursor() { services().endWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace tolvik::fw
