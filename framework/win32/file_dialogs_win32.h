#pragma once
// The open and save dialogs' parameters made from the shared chooser record, and their results
// read back: split from showing the dialogs so both halves can be checked without a user.

#include <windows.h>
#include <commdlg.h>

#include <optional>
#include <string>

#include "framework/services.h"

namespace tolvik::fw::win32 {

enum class FileDialogKind { Open, Save };

// The folder a dialog may start in: `folder` when it is one and fits MAX_PATH, else the working
// folder when that fits, else none. A remembered folder that is gone or too long (a ROM's path of
// over 260 characters) would otherwise make the common dialog fail inside, every time.
std::wstring usableInitialFolder(const std::string& folder);

// The dialogs' double-terminated filter list: shown text, pattern, ..., and an empty text.
std::wstring filterList(const FileChooserRecord& record);

// What GetOpenFileNameW leaves in its buffer: one full path, or with several files the folder and
// the names, each terminated, and an empty name after the last. `fileOffset` is where the first
// name starts.
ChosenFiles splitOpenResult(std::wstring_view buffer, size_t fileOffset);

class FileDialogCall {
public:
    FileDialogCall(const FileChooserRecord& record, FileDialogKind kind, HWND owner);
    FileDialogCall(const FileDialogCall&) = delete;
    FileDialogCall& operator=(const FileDialogCall&) = delete;

    OPENFILENAMEW* parameters() { return &parameters_; }
    void storeFilterIndex(FileChooserRecord& record) const;
    ChosenFiles openResult() const;
    std::string saveResult() const;

private:
    std::wstring filters_;
    std::wstring initialDirectory_;
    std::wstring title_;
    std::wstring defaultExtension_;
    std::wstring buffer_;
    OPENFILENAMEW parameters_{};
};

}  // namespace tolvik::fw::win32
