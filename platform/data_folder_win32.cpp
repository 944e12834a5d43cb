/*
 * Decides on Windows whether the program keeps its files under the user's Documents, and if so
 * makes the folder there and moves into it. Unless asked, it does so only when the working folder
 * is the program file's own and lies under Program Files. Folders are matched by file identity
 * instead of path text, climbing from the program's folder one parent at a time.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/utf16_win32.h"

namespace tolvik {

namespace {

// Empty when the folder cannot be found. The path's memory must be freed whether or not the call
// succeeded, so the free stands outside the test.
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) {
        folder = narrow(path);
    }
    ::CoTaskMemFree(path);
    return folder;
}

std::string parentOf(const std::string& path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string::npos ? std::string() : standaloneDirectory(path.substr(0, at));
}

std::string programFolder() {
    std::wstring module(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // A result as long as the buffer means the path was cut short, so it counts as unknown.
    if (length == 0 || length >= module.size()) {
        return {};
    }
    module.resize(length);
    return parentOf(narrow(module));
}

// Paths compared as the file system compares them: one file however spelled.
bool sameFolder(const std::string& a, const std::string& b) {
    const auto first = queryFile(a);
    const auto second = queryFile(b);
    // The kind is checked because two missing paths could both carry the default identity and seem
    // equal. Checking one side is enough, as equal identities mean one file.
    return first && second && first->kind == FileKind::Folder && first->identity == second->identity;
}

bool isWithin(const std::string& folder, const std::string& parent) {
    if (parent.empty()) {
        return false;
    }
    std::string probe = folder;
    while (!probe.empty()) {
        if (sameFolder(probe, parent)) {
            return true;
        }
        // Trailing separators go first; otherwise the cut could remove just the separator and
        // leave the same folder.
        const std::string up = parentOf(withoutTrailingSeparators(probe));
        // A root has no parent or is its own, and either ends the climb.
        if (up.empty() || up == probe) {
            return false;
        }
        probe = up;
    }
    return false;
}

// The installed program's folder: the one the program file is in, under Program Files.
bool workingFolderIsInstalledProgram() {
    const std::string working = currentDirectory();
    const std::string program = programFolder();
    if (working.empty() || program.empty() || !sameFolder(working, program)) {
        return false;
    }
    // An empty answer for either folder counts as not within it, so a system that lacks one is
    // still judged by the other.
    return isWithin(program, knownFolder(FOLDERID_ProgramFiles)) ||
           isWithin(program, knownFolder(FOLDERID_ProgramFilesX86));
}

}  // namespace

DesktopStart prepareDataFolderStart(bool asked) {
    if (!asked && !workingFolderIsInstalledProgram()) {
        return {};
    }
    DesktopStart start;
    const std::string documents = knownFolder(FOLDERID_Documents);
    if (documents.empty()) {
        start.problem = "the Documents folder cannot be found";
        return start;
    }
    const std::string folder = joinPath(documents, kDocumentsFolderName);
    if (!makeFolders(folder)) {
        start.problem = "cannot make " + folder;
        return start;
    }
    start.dataFolder = folder;
    setCurrentDirectory(folder);
    return start;
}

}  // namespace tolvik
