#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/utf16_win32.h"

namespace tolvik {

namespace {

// What each system error means for the user; any other is FileError::Other.
constexpr CauseOf<DWORD> kErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, FileError::NotFound},      {ERROR_PATH_NOT_FOUND, FileError::NotFound},
    {ERROR_INVALID_NAME, FileError::NotFound},        {ERROR_BAD_NETPATH, FileError::NotFound},
    {ERROR_INVALID_DRIVE, FileError::NotFound},       {ERROR_DIRECTORY, FileError::IsFolder},
    {ERROR_ACCESS_DENIED, FileError::Permission},     {ERROR_DISK_FULL, FileError::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileError::DiskFull},    {ERROR_SHARING_VIOLATION, FileError::InUse},
    {ERROR_LOCK_VIOLATION, FileError::InUse},         {ERROR_USER_MAPPED_FILE, FileError::InUse},
    {ERROR_WRITE_PROTECT, FileError::ReadOnlyDevice},
};

// Notes the cause of the call that just failed, from the thread's last error; gives false.
bool noteLastError(DWORD error = ::GetLastError()) {
    noteFileError(causeOf(kErrorCauses, error));
    ::SetLastError(error);
    return false;
}

// ReadFile and WriteFile take 32-bit lengths; larger requests go in pieces of this size.
constexpr std::size_t kMaxPiece = 1u << 30;

// A path whose full form has this many characters or more reaches the system in its long form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), which lifts the MAX_PATH limit whatever the
// system's own long-path setting is. CreateDirectoryW stops 12 characters short of MAX_PATH.
constexpr std::size_t kLongPathFrom = MAX_PATH - 12;

// The long form takes no "." or "..", no '/' and no relative path, so it is made from the full
// path; shorter paths go to the system as they were given.
std::wstring systemPath(const std::string& path) {
    const std::wstring wide = widen(path);
    if (wide.starts_with(L"\\\\?\\")) {
        return wide;
    }
    std::wstring full(32768, L'\0');
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size() || length < kLongPathFrom) {
        return wide;
    }
    full.resize(length);
    if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t valueOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

OVERLAPPED at(uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

bool isMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_DIRECTORY || error == ERROR_INVALID_DRIVE;
}

std::optional<FileInfo> infoOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION details{};
    const DWORD type = ::GetFileType(handle);
    FileInfo info;
    if (type != FILE_TYPE_DISK) {
        info.kind = FileKind::Other;  // a console, a pipe, a device
        return info;
    }
    if (!::GetFileInformationByHandle(handle, &details)) {
        return std::nullopt;
    }
    if (details.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = FileKind::Folder;
    } else {
        info.kind = FileKind::Regular;
        info.size = (uint64_t{details.nFileSizeHigh} << 32) | details.nFileSizeLow;
    }
    info.identity.volume = details.dwVolumeSerialNumber;
    info.identity.index = (uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow;
    return info;
}

// Opening for reading shares everything, so a file another program holds open still reads.
// Folders open too (backup semantics), as they do with open() on POSIX.
HANDLE openShared(const std::string& path, DWORD access) {
    if (path.empty()) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(systemPath(path).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string folderOf(const std::string& path) {
    const auto separator = lastSeparator(path);
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

// A short name of its own beside the target, no other file in the folder has yet; CREATE_NEW
// settles any race. Not the target's name plus something, which could pass the name limit.
std::string tempNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const uint64_t seed = (uint64_t{::GetCurrentProcessId()} << 32) ^ ::GetTickCount64() ^
                          (uint64_t{counter.fetch_add(1)} * 0x9E3779B97F4A7C15ull);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string folder = folderOf(target);
    if (!folder.empty() && !isPathSeparator(folder.back())) {
        folder.push_back(kPathSeparator);
    }
    std::string name = folder + ".tolvik-";
    uint64_t rest = seed;
    for (int i = 0; i < 6; ++i) {
        name.push_back(digits[rest % 36]);
        rest /= 36;
    }
    return name;
}

// The temporary files that exist now, removed when the console is interrupted (Ctrl+C, Ctrl+Break,
// its window closed): the handler runs on a thread of its own, so the table holds plain pointers.
constexpr std::size_t kTempSlots = 16;
std::atomic<wchar_t*> liveTemps[kTempSlots];

BOOL WINAPI removeTemps(DWORD) {
    for (auto& slot : liveTemps) {
        if (wchar_t* name = slot.load()) {
            ::DeleteFileW(name);
        }
    }
    return FALSE;  // and the default handling then ends the process
}

void registerTemp(const std::string& name) {
    static const bool installed = ::SetConsoleCtrlHandler(removeTemps, TRUE) != 0;
    (void)installed;
    const std::wstring wide = systemPath(name);
    wchar_t* copy = ::_wcsdup(wide.c_str());
    for (auto& slot : liveTemps) {
        wchar_t* expected = nullptr;
        if (copy && slot.compare_exchange_strong(expected, copy)) {
            return;
        }
    }
    std::free(copy);
}

void forgetTemp(const std::string& name) {
    const std::wstring wide = systemPath(name);
    for (auto& slot : liveTemps) {
        wchar_t* held = slot.load();
        if (held && wide == held && slot.compare_exchange_strong(held, nullptr)) {
            std::free(held);
            return;
        }
    }
}

bool setDeleteOnClose(HANDLE handle, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A file that is open elsewhere cannot be replaced, however that program shares it: another run
// reading the database, a virus scanner or an indexer looking at a new image. They hold it for
// moments, so the move is tried again for a while before it counts as failed.
bool moveOver(const std::wstring& from, const std::wstring& to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags)) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 60) {
            // A file another program holds open is refused as "access denied" by the move.
            return noteLastError(error == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : error);
        }
        ::Sleep(50);
    }
}

}  // namespace

std::size_t usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        std::size_t count = 0;
        for (; process != 0; process &= process - 1) {
            ++count;
        }
        return count;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return std::max<std::size_t>(info.dwNumberOfProcessors, 1);
}

std::size_t filesToKeepOpen() {
    // Handles have no small limit here; this keeps a large list from holding thousands at once.
    return 2048;
}

std::optional<FileInfo> queryFile(const std::string& path) {
    const HANDLE handle = openShared(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (isMissingError(error)) {
            return FileInfo{};
        }
        // Opened by someone without sharing (a page file, a locked file): it is there, even so.
        const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            FileInfo info;
            info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Other;
            return info;
        }
        noteLastError(error);
        return std::nullopt;
    }
    const auto info = infoOf(handle);
    ::CloseHandle(handle);
    return info;
}

bool isSymbolicLink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

InputFile InputFile::open(const std::string& path) {
    const HANDLE handle = openShared(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        noteLastError();
        return InputFile();
    }
    return InputFile(valueOf(handle));
}

std::optional<FileInfo> InputFile::info() const {
    if (!isOpen()) {
        return std::nullopt;
    }
    return infoOf(handleOf(handle_));
}

std::optional<std::size_t> InputFile::readAt(uint64_t offset, void* buffer, std::size_t length) const {
    if (!isOpen()) {
        return std::nullopt;
    }
    const bool seekable = ::GetFileType(handleOf(handle_)) == FILE_TYPE_DISK;
    char* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < length) {
        const DWORD piece = static_cast<DWORD>(std::min(length - got, kMaxPiece));
        DWORD done = 0;
        OVERLAPPED where = at(offset + got);
        if (!::ReadFile(handleOf(handle_), bytes + got, piece, &done, seekable ? &where : nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
                break;
            }
            noteLastError(error);
            return std::nullopt;
        }
        if (done == 0) {
            break;
        }
        got += done;
    }
    return got;
}

void InputFile::close() {
    if (isOpen()) {
        ::CloseHandle(handleOf(handle_));
        handle_ = kNoHandle;
    }
}

bool TempFile::create(const std::string& target, bool /*named*/) {
    if (isOpen() || target.empty()) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = tempNameFor(target);
        const HANDLE handle = ::CreateFileW(systemPath(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            // Deleted when its handle closes, however the process ends (TerminateProcess too, where
            // no handler runs) until replaceTarget takes that back; the console handler is for a
            // system that refuses the mark.
            setDeleteOnClose(handle, true);
            registerTemp(name);
            target_ = target;
            path_ = std::move(name);
            handle_ = valueOf(handle);
            end_ = 0;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return noteLastError(error);
        }
    }
    return false;
}

bool TempFile::writePieces(std::span<const WritePiece> pieces) {
    // One write each: WriteFileGather takes only whole pages of unbuffered files.
    for (const WritePiece& piece : pieces) {
        if (!writeAt(end_, piece.data, piece.length)) {
            return false;
        }
    }
    return true;
}

bool TempFile::writeAt(uint64_t offset, const void* data, std::size_t length) {
    if (!isOpen() || offset > end_) {
        return false;
    }
    // Every write names its offset, so a write in the middle never moves where the next append goes.
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        const DWORD piece = static_cast<DWORD>(std::min(length - done, kMaxPiece));
        DWORD written = 0;
        OVERLAPPED where = at(offset + done);
        if (!::WriteFile(handleOf(handle_), bytes + done, piece, &written, &where) || written == 0) {
            return noteLastError();
        }
        done += written;
    }
    if (offset + length > end_) {
        end_ = offset + length;
    }
    return true;
}

bool TempFile::replaceTarget(bool durable) {
    if (!isOpen()) {
        return false;
    }
    bool ok = !durable || ::FlushFileBuffers(handleOf(handle_)) || noteLastError();
    setDeleteOnClose(handleOf(handle_), false);
    if (!::CloseHandle(handleOf(handle_))) {
        ok = noteLastError();
    }
    handle_ = kNoHandle;
    // A read-only file is not replaced, which is what the user set it read-only for. Windows
    // refuses the move itself, but not every implementation of its calls does, so it is asked first.
    const DWORD attributes = ::GetFileAttributesW(systemPath(target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        ok = noteLastError(ERROR_ACCESS_DENIED);
    }
    // The replaced file's hidden and system marks are the user's, not the content's: the new
    // file takes them over, as an in-place save would keep them.
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (ok && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKept) &&
        !::SetFileAttributesW(systemPath(path_).c_str(), (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE)) {
        ok = noteLastError();
    }
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (ok && !moveOver(systemPath(path_), systemPath(target_), flags)) {
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    forgetTemp(path_);
    path_.clear();
    return true;
}

void TempFile::discard() {
    if (isOpen()) {
        ::CloseHandle(handleOf(handle_));
        handle_ = kNoHandle;
    }
    if (!path_.empty()) {
        ::DeleteFileW(systemPath(path_).c_str());
        forgetTemp(path_);
        path_.clear();
    }
}

NewFile::~NewFile() {
    discard();
}

NewFile::Made NewFile::create(const std::string& path) {
    if (isOpen() || path.empty()) {
        return Made::Failed;
    }
    // CREATE_NEW settles a race for the name, the way the file system compares names (without
    // regard to case).
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return Made::Exists;
        }
        noteLastError(error);
        return Made::Failed;
    }
    // Deleted when its handle closes, however the process ends, until finish() takes that back.
    setDeleteOnClose(handle, true);
    registerTemp(path);
    path_ = path;
    handle_ = valueOf(handle);
    return Made::Created;
}

bool NewFile::write(const void* data, std::size_t length) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const DWORD piece = static_cast<DWORD>(std::min(length, kMaxPiece));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), bytes, piece, &written, nullptr) || written == 0) {
            return noteLastError();
        }
        bytes += written;
        length -= written;
    }
    return true;
}

bool NewFile::finish() {
    if (!isOpen()) {
        return false;
    }
    const HANDLE handle = handleOf(handle_);
    handle_ = kNoHandle;
    const std::string path = std::move(path_);
    path_.clear();
    forgetTemp(path);
    // Where the mark cannot be taken back, the close deletes the file.
    const bool kept = setDeleteOnClose(handle, false) || noteLastError();
    const bool closed = ::CloseHandle(handle) != 0 || noteLastError();
    if (kept && !closed) {
        ::DeleteFileW(systemPath(path).c_str());
    }
    return kept && closed;
}

void NewFile::discard() {
    if (!isOpen()) {
        return;
    }
    // Deleted by its close; by name only where the system refuses the mark. After the close the
    // name is free, and a name given up is not touched again: another run may have taken it.
    const HANDLE handle = handleOf(handle_);
    handle_ = kNoHandle;
    const bool deletes = setDeleteOnClose(handle, true);
    ::CloseHandle(handle);
    if (!deletes) {
        ::DeleteFileW(systemPath(path_).c_str());
    }
    forgetTemp(path_);
    path_.clear();
}

std::string finalTarget(const std::string& path) {
    // Only a link needs following; the final path of anything else is the path given.
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return path;
    }
    const HANDLE handle = openShared(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;  // a link to nothing: written as a file of that name
    }
    std::wstring final(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(handle);
    if (length == 0 || length >= final.size()) {
        return path;
    }
    final.resize(length);
    // "\\?\C:\..." and "\\?\UNC\server\..." back to the forms the rest of the program uses.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    return narrow(final);
}

bool mayWriteFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return noteLastError(ERROR_ACCESS_DENIED);
    }
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error != ERROR_ACCESS_DENIED || noteLastError(error);
    }
    ::CloseHandle(handle);
    return true;
}

InPlaceOutput::~InPlaceOutput() {
    close();
}

bool InPlaceOutput::open(const std::string& path) {
    if (isOpen()) {
        return false;
    }
    const HANDLE handle =
        ::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return noteLastError();
    }
    handle_ = valueOf(handle);
    return true;
}

bool InPlaceOutput::write(const void* data, std::size_t length) {
    if (!isOpen()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const DWORD piece = static_cast<DWORD>(std::min(length, kMaxPiece));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), bytes, piece, &written, nullptr) || written == 0) {
            return noteLastError();
        }
        bytes += written;
        length -= written;
    }
    return true;
}

bool InPlaceOutput::close() {
    if (!isOpen()) {
        return true;
    }
    const bool ok = ::CloseHandle(handleOf(handle_)) != 0;
    handle_ = kNoHandle;
    return ok;
}

namespace {

// A lock held on the database's own file would keep the save from putting a new file in its
// place, so runs exclude each other by a named mutex instead: one name per file, however its path
// is spelled, folded to lower case as the file system folds it.
// One name however the path is spelled: made absolute ("." and ".." gone, "/" as "\\"), short
// 8.3 names written out long, then folded. A database that is missing has no long name yet; its
// folder has.
std::wstring canonicalPath(const std::string& path) {
    std::wstring wide = widen(path);
    std::wstring full(32768, L'\0');
    DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return wide;
    }
    full.resize(length);
    std::wstring longer(32768, L'\0');
    length = ::GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length > 0 && length < longer.size()) {
        longer.resize(length);
        return longer;
    }
    const auto separator = full.find_last_of(L'\\');
    if (separator == std::wstring::npos) {
        return full;
    }
    const std::wstring folder = full.substr(0, separator);
    length = ::GetLongPathNameW(folder.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length == 0 || length >= longer.size()) {
        return full;
    }
    longer.resize(length);
    return longer + full.substr(separator);
}

std::wstring lockNameFor(const std::string& path) {
    std::wstring folded = canonicalPath(path);
    for (wchar_t& c : folded) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    uint64_t hash = 1469598103934665603ull;
    for (wchar_t c : folded) {
        hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\Tolvik-lock-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

FileLock::~FileLock() {
    if (held()) {
        ::ReleaseMutex(handleOf(handle_));
        ::CloseHandle(handleOf(handle_));
    }
}

FileLock FileLock::tryLock(const std::string& path) {
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, lockNameFor(path).c_str());
    if (mutex == nullptr) {
        return FileLock();
    }
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    // An abandoned mutex was held by a run that ended without letting go: it is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        FileLock none;
        none.busy_ = waited == WAIT_TIMEOUT;
        return none;
    }
    return FileLock(valueOf(mutex));
}

std::optional<FileIdentity> FileLock::identity() const {
    return std::nullopt;  // the lock goes by the file's name, whichever file has it now
}

// Listed by the system's own calls: the C library's directory walk takes no long-form path.
std::vector<std::string> folderNames(const std::string& path) {
    std::vector<std::string> names;
    std::wstring pattern = systemPath(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(narrow(name));
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::filesystem::path systemFsPath(const std::string& path) {
    return std::filesystem::path(systemPath(path));
}

std::filesystem::path toFsPath(std::string_view utf8) {
    return std::filesystem::path(widen(utf8));
}

std::string fromFsPath(const std::filesystem::path& path) {
    return narrow(path.native());
}

}  // namespace tolvik
