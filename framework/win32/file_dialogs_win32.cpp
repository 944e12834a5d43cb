#include "framework/win32/file_dialogs_win32.h"

#include "platform/utf16_win32.h"

namespace tolvik::fw::win32 {

namespace {

// Room for a great many names chosen at once; the dialog fails rather than cutting them.
constexpr size_t kBufferChars = 1 << 20;

}  // namespace

std::wstring usableInitialFolder(const std::string& folder) {
    const auto isShortFolder = [](const std::wstring& path) {
        if (path.empty() || path.size() >= MAX_PATH) {
            return false;
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    const std::wstring wide = widen(folder);
    if (isShortFolder(wide)) {
        return wide;
    }
    std::wstring current(MAX_PATH, L'\0');
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current.data());
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    current.resize(length);
    return current;
}

std::wstring filterList(const FileChooserRecord& record) {
    std::wstring list;
    for (const auto& [text, patterns] : record.filters) {
        list += widen(text);
        list += L'\0';
        list += widen(patterns);
        list += L'\0';
    }
    list += L'\0';
    return list;
}

ChosenFiles splitOpenResult(std::wstring_view buffer, size_t fileOffset) {
    ChosenFiles chosen;
    if (fileOffset == 0 || fileOffset > buffer.size()) {
        return chosen;
    }
    // The character before the first name is the folder's terminator with several files, the
    // separator in front of the name with one; either way the folder ends there.
    std::wstring_view directory = buffer.substr(0, fileOffset - 1);
    const size_t end = directory.find(L'\0');
    if (end != std::wstring_view::npos) {
        directory = directory.substr(0, end);
    }
    // A drive's root comes with its separator ("C:\"); joining a name adds one again.
    while (!directory.empty() && (directory.back() == L'\\' || directory.back() == L'/')) {
        directory.remove_suffix(1);
    }
    chosen.directory = narrow(directory);
    size_t at = fileOffset;
    while (at < buffer.size() && buffer[at] != L'\0') {
        const size_t nameEnd = buffer.find(L'\0', at);
        const std::wstring_view name = buffer.substr(at, nameEnd == std::wstring_view::npos ? buffer.npos : nameEnd - at);
        chosen.names.push_back(narrow(name));
        if (nameEnd == std::wstring_view::npos) {
            break;
        }
        at = nameEnd + 1;
    }
    return chosen;
}

FileDialogCall::FileDialogCall(const FileChooserRecord& record, FileDialogKind kind, HWND owner)
    : filters_(filterList(record)),
      initialDirectory_(usableInitialFolder(record.initialDirectory)),
      title_(widen(record.title)),
      defaultExtension_(widen(record.defaultExtension)),
      buffer_(kBufferChars, L'\0') {
    // An initial name the dialog cannot take whole is left out rather than handed over.
    std::wstring fileName = widen(record.fileName);
    if (fileName.size() >= MAX_PATH) {
        fileName.clear();
    }
    buffer_.replace(0, std::min(fileName.size(), kBufferChars - 1), fileName, 0, kBufferChars - 1);

    parameters_.lStructSize = sizeof parameters_;
    parameters_.hwndOwner = owner;
    parameters_.lpstrFilter = record.filters.empty() ? nullptr : filters_.c_str();
    parameters_.nFilterIndex = static_cast<DWORD>(record.filterIndex < 0 ? 0 : record.filterIndex);
    parameters_.lpstrFile = buffer_.data();
    parameters_.nMaxFile = static_cast<DWORD>(buffer_.size());
    parameters_.lpstrInitialDir = initialDirectory_.empty() ? nullptr : initialDirectory_.c_str();
    parameters_.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
    parameters_.lpstrDefExt = defaultExtension_.empty() ? nullptr : defaultExtension_.c_str();
    // The program resolved its working folder at start; the dialog must not move it.
    DWORD flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (record.multiSelect && kind == FileDialogKind::Open) {
        flags |= OFN_ALLOWMULTISELECT;
    }
    if (record.fileMustExist) {
        flags |= OFN_FILEMUSTEXIST;
    }
    if (record.overwritePrompt && kind == FileDialogKind::Save) {
        flags |= OFN_OVERWRITEPROMPT;
    }
    parameters_.Flags = flags;
}

void FileDialogCall::storeFilterIndex(FileChooserRecord& record) const {
    record.filterIndex = static_cast<int>(parameters_.nFilterIndex);
}

ChosenFiles FileDialogCall::openResult() const {
    return splitOpenResult(buffer_, parameters_.nFileOffset);
}

std::string FileDialogCall::saveResult() const {
    return narrow(std::wstring_view(buffer_.c_str()));
}

}  // namespace tolvik::fw::win32
