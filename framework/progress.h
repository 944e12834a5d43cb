#pragma once
// The progress of a long task the window runs in one go (adding many large files): nothing shows
// for a short task; once the task has run for a moment, a display names the item being worked on
// and offers a way to stop. Toolkit-free: the display itself comes from the services
// (UiServices::openProgress), so each backend supplies its own.

#include <chrono>
#include <memory>
#include <string>

namespace tolvik::fw {

class CDialog;

// What a backend shows: a caption, the text of the item being worked on, a bar, and a stop button.
// While it is open the user can reach the stop button and nothing else of the owner window.
// Closed when dropped.
class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    // Item `done` (counted from 0) of `total` is about to be worked on; `text` says which. Handles
    // the input waiting for the display. False once the user asked to stop.
    virtual bool update(int done, int total, const std::string& text) = 0;
};

// How long a task runs before its progress shows. Tests shorten it to see the display at once.
inline constexpr std::chrono::milliseconds kProgressDelay{500};
void setProgressDelay(std::chrono::milliseconds delay);

class CProgress {
  public:
    CProgress(CDialog* owner, std::string caption, int total);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Before item `done` (from 0) is worked on. False when the user asked to stop: the caller
    // leaves the rest undone and keeps what it finished.
    bool step(int done, const std::string& text);
    bool shown() const { return display_ != nullptr; }

  private:
    CDialog* owner_;
    std::string caption_;
    int total_;
    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<ProgressDisplay> display_;
};

}  // namespace tolvik::fw
