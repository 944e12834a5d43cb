/*
 * Answers the program's message boxes and file choosers from queues that a test fills beforehand,
 * once the constructor has installed the object as the services in use. Each of these calls is
 * recorded first, in the list of its kind and in `calls_`, and only then is the queue looked at,
 * so an unexpected call is on record as well as a failure. The wait cursor and progress displays
 * go on to the toolkit's services, with each progress display wrapped so that its updates reach
 * the record too.
 */
#include "tests/support/scripted_services.h"

#include <gtest/gtest.h>

#include <utility>

#include "framework/backend.h"
#include "framework/progress.h"
#include "tests/support/window_driver.h"

namespace tolvik::test {

ScriptedServices::ScriptedServices() {
    fw::setServices(this);
}

ScriptedServices::~ScriptedServices() {
    // Uninstalled before the checks, so the framework no longer holds a pointer to an object that
    // is going away.
    fw::setServices(nullptr);
    EXPECT_TRUE(boxAnswers_.empty()) << boxAnswers_.size() << " message box answer(s) never asked for";
    EXPECT_TRUE(openAnswers_.empty()) << openAnswers_.size() << " open chooser answer(s) never asked for";
    EXPECT_TRUE(saveAnswers_.empty()) << saveAnswers_.size() << " save chooser answer(s) never asked for";
    EXPECT_EQ(waitDepth_, 0) << "the wait cursor was left on";
}

void ScriptedServices::answerMessageBox(int button) {
    boxAnswers_.push_back(button);
}

void ScriptedServices::answerOpen(fw::ChosenFiles files, std::optional<int> chooseFilter) {
    openAnswers_.push_back({std::move(files), chooseFilter, {}});
}

void ScriptedServices::cancelOpen() {
    openAnswers_.push_back({std::nullopt, std::nullopt, {}});
}

void ScriptedServices::answerSave(std::string path, std::optional<int> chooseFilter) {
    saveAnswers_.push_back({std::move(path), chooseFilter, {}});
}

void ScriptedServices::answerSaveAfter(std::string path, std::function<void()> meanwhile) {
    saveAnswers_.push_back({std::move(path), std::nullopt, std::move(meanwhile)});
}

void ScriptedServices::cancelSave() {
    saveAnswers_.push_back({std::nullopt, std::nullopt, {}});
}

int ScriptedServices::messageBox(fw::CDialog* /*owner*/, const std::string& text, const std::string& caption,
                                 fw::MessageIcon icon) {
    messageBoxes_.push_back({text, caption, icon});
    calls_.push_back({"messageBox", messageBoxes_.size() - 1});
    // The failure does not stop the test, so the program still needs an answer; OK lets it go on.
    if (boxAnswers_.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << text << "\" (caption \"" << caption << "\")";
        return fw::IDOK;
    }
    const int answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

std::optional<fw::ChosenFiles> ScriptedServices::chooseOpenFiles(fw::CDialog* /*owner*/,
                                                                 fw::FileChooserRecord& record) {
    // Recorded as a copy before `filterIndex` can be changed below, so the test sees what the
    // program asked for.
    openCalls_.push_back({record});
    calls_.push_back({"open", openCalls_.size() - 1});
    if (openAnswers_.empty()) {
        ADD_FAILURE() << "unexpected open chooser (title \"" << record.title << "\")";
        return std::nullopt;
    }
    Answer<fw::ChosenFiles> answer = std::move(openAnswers_.front());
    openAnswers_.pop_front();
    if (answer.value && answer.filter) {
        record.filterIndex = *answer.filter;
    }
    return answer.value;
}

std::optional<std::string> ScriptedServices::chooseSaveFile(fw::CDialog* /*owner*/,
                                                            fw::FileChooserRecord& record) {
    saveCalls_.push_back({record});
    calls_.push_back({"save", saveCalls_.size() - 1});
    if (saveAnswers_.empty()) {
        ADD_FAILURE() << "unexpected save chooser (title \"" << record.title << "\")";
        return std::nullopt;
    }
    // Taken off the queue before `meanwhile` runs, so that code may queue further answers without
    // disturbing this one.
    Answer<std::string> answer = std::move(saveAnswers_.front());
    saveAnswers_.pop_front();
    if (answer.meanwhile) {
        answer.meanwhile();
    }
    if (!answer.value) {
        return std::nullopt;
    }
    if (answer.filter) {
        record.filterIndex = *answer.filter;
    }
    return *answer.value;
}

// Records each update, then shows it on the toolkit's own display.
class RecordedProgress : public fw::ProgressDisplay {
  public:
    // The record is reached by index and not by reference, since opening another display may move
    // the elements of `progressCalls_`. The services object must outlive this display, whose
    // destructor still writes to it.
    RecordedProgress(ScriptedServices& owner, std::size_t index, std::unique_ptr<fw::ProgressDisplay> real)
        : owner_(owner), index_(index), real_(std::move(real)) {}
    ~RecordedProgress() override { owner_.progressCalls_[index_].closed = true; }

    bool update(int done, int total, const std::string& text) override {
        const ProgressUpdate update{done, total, text};
        // On record before the hook runs, so the hook finds its own update there. The answer
        // returned is the real display's.
        owner_.progressCalls_[index_].updates.push_back(update);
        if (owner_.progressHook_) {
            owner_.progressHook_(update);
        }
        return real_->update(done, total, text);
    }

  private:
    ScriptedServices& owner_;
    std::size_t index_;
    std::unique_ptr<fw::ProgressDisplay> real_;
};

std::unique_ptr<fw::ProgressDisplay> ScriptedServices::openProgress(fw::CDialog* owner,
                                                                    const std::string& caption) {
    // Whether the wait cursor shows is read before the real display opens.
    progressCalls_.push_back({caption, waitCursorShown(), {}, false});
    calls_.push_back({"progress", progressCalls_.size() - 1});
    return std::make_unique<RecordedProgress>(*this, progressCalls_.size() - 1,
                                              fw::toolkitServices().openProgress(owner, caption));
}

void ScriptedServices::beginWaitCursor() {
    fw::toolkitServices().beginWaitCursor();
    ++waitDepth_;
    ++waitBegins_;
    calls_.push_back({"beginWait", 0});
}

void ScriptedServices::endWaitCursor() {
    // An end without a begin is not passed on and leaves the depth at 0, so it cannot unbalance
    // the toolkit's cursor; it is recorded all the same.
    if (waitDepth_ == 0) {
        ADD_FAILURE() << "the wait cursor was ended without being begun";
    } else {
        --waitDepth_;
        fw::toolkitServices().endWaitCursor();
    }
    calls_.push_back({"endWait", 0});
}

}  // namespace tolvik::test
