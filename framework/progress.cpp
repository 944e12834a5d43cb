#include "framework/progress.h"

#include <utility>

#include "framework/services.h"

namespace tolvik::fw {

namespace {
std::chrono::milliseconds progressDelay = kProgressDelay;
}  // namespace

void setProgressDelay(std::chrono::milliseconds delay) {
    progressDelay = delay;
}

CProgress::CProgress(CDialog* owner, std::string caption, int total)
    : owner_(owner),
      caption_(std::move(caption)),
      total_(total),
      started_(std::chrono::steady_clock::now()) {}

CProgress::~CProgress() = default;

bool CProgress::step(int done, const std::string& text) {
    // A display that came and went at once would only flicker: short tasks show none.
    if (!display_ && std::chrono::steady_clock::now() - started_ >= progressDelay) {
        display_ = services().openProgress(owner_, caption_);
    }
    return display_ ? display_->update(done, total_, text) : true;
}

}  // namespace tolvik::fw
