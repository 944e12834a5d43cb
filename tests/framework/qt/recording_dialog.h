#pragma once
// A dialog on the main window's template that records every message reaching its table, in order,
// with the control that had the focus at that moment.

#include <optional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "resources/dialog_template.h"

namespace tolvik::test {

struct Received {
    fw::Message message;
    int code;
    int controlId;
    int delta;
    std::vector<std::string> paths;
    int focusAtTheTime;
    std::optional<int> selectionAtTheTime;  // of the list 1000
};

class RecordingDialog : public fw::CDialog {
  public:
    static constexpr int kList = 1000;
    static constexpr int kAdd = 1002;
    static constexpr int kSort = 1040;
    static constexpr int kSpin = 1047;
    static constexpr int kSave = 1020;
    static constexpr int kRemember = 1039;
    static constexpr int kName = 1023;
    static constexpr int kScale = 1049;

    // `bindClose`: the table has a handler for the close request, which records it and then takes
    // the default course.
    explicit RecordingDialog(bool bindClose = true) : fw::CDialog(res::IDD_BUILDER) {
        using fw::Message;
        auto record = [this](const fw::MessageEvent& e) -> intptr_t {
            Received r{e.message, e.code, e.controlId, e.delta, {}, focusedControl(), ListGetCurSel(kList)};
            if (e.drop != nullptr) {
                r.paths = e.drop->paths;
            }
            received.push_back(std::move(r));
            if (onMessage) {
                onMessage(e);
            }
            return e.message == Message::Notify ? 1 : 0;
        };
        // The buttons one by one: IDOK and IDCANCEL must still reach the dialog's own answers.
        std::vector<fw::MessageEntry> table{
            {Message::Command, fw::BN_CLICKED, kAdd, record},
            {Message::Command, fw::BN_CLICKED, kSort, record},
            {Message::Command, fw::BN_CLICKED, kSave, record},
            {Message::Command, fw::BN_CLICKED, kRemember, record},
            {Message::Command, fw::EN_KILLFOCUS, 0, record},
            {Message::Command, fw::LBN_SELCHANGE, kList, record},
            {Message::Notify, fw::UDN_DELTAPOS, kSpin, record},
            {Message::DropFiles, 0, 0, record},
        };
        if (bindClose) {
            table.push_back({Message::Close, 0, 0, [this, record](const fw::MessageEvent& e) -> intptr_t {
                                 record(e);
                                 defaultClose();
                                 return 0;
                             }});
        }
        setMessageTable(std::move(table));
    }

    // Commands reaching OnCommand, whether or not the table has them: (id, code).
    std::vector<std::pair<int, int>> commands;
    // Commands that reached OnCommand while another one was still being handled.
    std::vector<std::pair<int, int>> nestedCommands;
    std::vector<Received> received;
    std::function<void(const fw::MessageEvent&)> onMessage;

    // Messages of one kind and code, in order.
    std::vector<Received> of(fw::Message message, int code) const {
        std::vector<Received> out;
        for (const Received& r : received) {
            if (r.message == message && r.code == code) {
                out.push_back(r);
            }
        }
        return out;
    }

  protected:
    bool OnCommand(uint32_t wParam, int controlId) override {
        commands.emplace_back(controlId, static_cast<int>(wParam >> 16));
        if (handling_ > 0) {
            nestedCommands.push_back(commands.back());
        }
        // Like the main window: Enter without a focused push button sends IDOK, which is swallowed.
        if (wParam == static_cast<uint32_t>(fw::IDOK) && swallowOk) {
            return true;
        }
        ++handling_;
        const bool handled = fw::CDialog::OnCommand(wParam, controlId);
        --handling_;
        return handled;
    }

  private:
    int handling_ = 0;

  public:
    bool swallowOk = true;
};

}  // namespace tolvik::test
