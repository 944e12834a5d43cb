#pragma once
// A stand-in for message boxes, file choosers, the wait cursor and progress displays. A test queues
// the answers the user would give; every call is recorded with the settings it was given. A call
// with no answer queued fails the test, and so does an answer left unused when the fake goes away.
// The wait cursor and progress displays are also passed on to the toolkit's own, so that a test
// sees the real cursor and can click the real display's stop button.
//
//     test::ScriptedServices ui;            // installed until the end of the scope
//     ui.answerOpen({"/roms", {"a.smc"}});
//     ... click Add ...
//     EXPECT_EQ(ui.openCalls().at(0).record.title, "Add files...");

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/messages.h"
#include "framework/services.h"

namespace tolvik::test {

struct MessageBoxCall {
    std::string text;
    std::string caption;
    fw::MessageIcon icon = fw::MessageIcon::None;
};

struct ChooserCall {
    fw::FileChooserRecord record;  // as the program handed it over
};

struct ProgressUpdate {
    int done = 0;
    int total = 0;
    std::string text;
};

struct ProgressCall {
    std::string caption;
    bool underWaitCursor = false;  // the toolkit's wait cursor was showing when it opened
    std::vector<ProgressUpdate> updates;
    bool closed = false;
};

// Every call in order: "messageBox", "open", "save", "beginWait", "endWait", "progress".
struct ServiceCall {
    std::string kind;
    size_t index = 0;  // into messageBoxes(), openCalls() or saveCalls(); 0 for the cursor
};

class ScriptedServices : public fw::UiServices {
  public:
    ScriptedServices();
    ~ScriptedServices() override;
    ScriptedServices(const ScriptedServices&) = delete;
    ScriptedServices& operator=(const ScriptedServices&) = delete;

    // Answers, used in the order queued. `chooseFilter` (1-based) is the filter the user switches
    // to before accepting; it is stored back into the record as the real chooser does. A save answer
    // is the full path the chooser gives back, with whatever extension the test means it to have:
    // the fake adds none (the test checks the default extension the window asked for).
    void answerMessageBox(int button = fw::IDOK);
    void answerOpen(fw::ChosenFiles files, std::optional<int> chooseFilter = std::nullopt);
    void cancelOpen();
    void answerSave(std::string path, std::optional<int> chooseFilter = std::nullopt);
    // As answerSave; `meanwhile` runs while the chooser is open, before it returns the path (the
    // world changing under the user's feet: a folder turned read-only, a disk filling up).
    void answerSaveAfter(std::string path, std::function<void()> meanwhile);
    void cancelSave();

    const std::vector<MessageBoxCall>& messageBoxes() const { return messageBoxes_; }
    const std::vector<ChooserCall>& openCalls() const { return openCalls_; }
    const std::vector<ChooserCall>& saveCalls() const { return saveCalls_; }
    const std::vector<ServiceCall>& calls() const { return calls_; }
    int waitCursorDepth() const { return waitDepth_; }
    int waitCursorBegins() const { return waitBegins_; }
    const std::vector<ProgressCall>& progressCalls() const { return progressCalls_; }
    // Runs before each progress update reaches the real display (a test clicks its stop button
    // from here).
    void onProgressUpdate(std::function<void(const ProgressUpdate&)> hook) {
        progressHook_ = std::move(hook);
    }

    int messageBox(fw::CDialog* owner, const std::string& text, const std::string& caption,
                   fw::MessageIcon icon) override;
    std::optional<fw::ChosenFiles> chooseOpenFiles(fw::CDialog* owner,
                                                   fw::FileChooserRecord& record) override;
    std::optional<std::string> chooseSaveFile(fw::CDialog* owner, fw::FileChooserRecord& record) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    std::unique_ptr<fw::ProgressDisplay> openProgress(fw::CDialog* owner,
                                                      const std::string& caption) override;

  private:
    template <typename T>
    struct Answer {
        std::optional<T> value;  // nullopt: cancelled
        std::optional<int> filter;
        std::function<void()> meanwhile;
    };

    std::deque<int> boxAnswers_;
    std::deque<Answer<fw::ChosenFiles>> openAnswers_;
    std::deque<Answer<std::string>> saveAnswers_;
    std::vector<MessageBoxCall> messageBoxes_;
    std::vector<ChooserCall> openCalls_;
    std::vector<ChooserCall> saveCalls_;
    std::vector<ServiceCall> calls_;
    int waitDepth_ = 0;
    int waitBegins_ = 0;
    std::vector<ProgressCall> progressCalls_;
    std::function<void(const ProgressUpdate&)> progressHook_;
    friend class RecordedProgress;
};

}  // namespace tolvik::test
