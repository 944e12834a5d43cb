#include "tests/support/scripted_services.h"

#include <gtest/gtest.h>

#include <utility>

#include "framework/qt/file_choosers.h"

namespace tolvik::test {

ScriptedServices::ScriptedServices() {
    fw::setServices(this);
}

ScriptedServices::~ScriptedServices() {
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
    return fw::qt::withDefaultExtension(*answer.value, record.defaultExtension);
}

void ScriptedServices::beginWaitCursor() {
    ++waitDepth_;
    ++waitBegins_;
    calls_.push_back({"beginWait", 0});
}

void ScriptedServices::endWaitCursor() {
    if (waitDepth_ == 0) {
        ADD_FAILURE() << "the wait cursor was ended without being begun";
    } else {
        --waitDepth_;
    }
    calls_.push_back({"endWait", 0});
}

}  // namespace tolvik::test
