/*
 * Holds the parts of the file layer that are the same on each system: the noted cause of failure,
 * the readers, the handle moves and the folder calls. The readers pass explicit offsets to readAt
 * and keep their own count of how far they are. The kind of file is asked of the open handle, so
 * it holds for the bytes then read. Folder calls use the error_code forms of std::filesystem, so a
 * system failure comes back as a result instead of an exception.
 */
#include "platform/file_system.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_error.h"
#include "platform/path_text.h"

namespace tolvik {

namespace {

// One per thread, so a failure elsewhere cannot replace a cause about to be read. A caller that
// must tell a new cause from an old one sets None first, as AtomicFile::open does.
thread_local FileError lastError = FileError::None;

}  // namespace

FileError lastFileError() {
    return lastError;
}

void noteFileError(FileError error) {
    lastError = error;
}

std::string_view describeFileError(FileError error) {
    switch (error) {
        case FileError::None:
            return {};
        case FileError::NotFound:
            return "no such file or folder";
        case FileError::IsFolder:
            return "it is a folder";
        case FileError::NotAFolder:
            return "it is a file, not a folder";
        case FileError::NotAFile:
            return "it is not a regular file (a FIFO or a device)";
        case FileError::Permission:
            return "permission denied";
        case FileError::DiskFull:
            return "the disk is full";
        case FileError::InUse:
            return "another program holds it";
        case FileError::ReadOnlyDevice:
            return "the device is read-only";
        case FileError::Other:
            // Other leaves the switch for the general wording below, as would a value outside the
            // list.
            break;
    }
    return "the system reported an error";
}

std::string_view describeLastFileError() {
    return describeFileError(lastError == FileError::None ? FileError::Other : lastError);
}

// The source is left with kNoHandle, so its destructor does not close the handle that moved here.
InputFile::InputFile(InputFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed before it is overwritten, or it would leak. Without the
        // self-check, assigning an object to itself would close its own file.
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

InputFile::~InputFile() {
    close();
}

// Gives 0 both for an empty file and for a size that cannot be told; info() keeps the two apart.
uint64_t InputFile::size() const {
    const auto known = info();
    return known ? known->size : 0;
}

InputFile openRegularFile(const std::string& path, FileInfo* info) {
    InputFile file = InputFile::open(path);
    if (file) {
        const auto known = file.info();
        if (!known || known->kind != FileKind::Regular) {
            if (known) {
                // The open itself succeeded, so the wrong kind has to be noted here. When info()
                // failed, the cause is left as it stands.
                noteFileError(known->kind == FileKind::Folder ? FileError::IsFolder : FileError::NotAFile);
            }
            file.close();
        } else if (info) {
            *info = *known;
        }
    }
    return file;
}

bool readWholeFile(const std::string& path, std::string& content) {
    // Regular files only: a FIFO would give what a writer sends some time, a device like
    // /dev/zero bytes without end.
    InputFile file = openRegularFile(path);
    const auto info = file ? file.info() : std::nullopt;
    if (!info) {
        return false;
    }
    // Sized from the file up front, so a large file is read without growing the string step by
    // step; reading goes on past that size in case the file grew meanwhile.
    std::string bytes(static_cast<std::size_t>(info->size) + 1, '\0');
    // The extra byte leaves room for the read that finds the end: a 5-byte file gets a 6-byte
    // buffer, the first read gives 5, and the second asks for 1 and gets 0. Only a file that grew
    // fills the buffer and makes it double.
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const auto got = file.readAt(used, bytes.data() + used, bytes.size() - used);
        if (!got) {
            return false;
        }
        if (*got == 0) {
            break;
        }
        used += *got;
    }
    bytes.resize(used);
    // The caller's string changes only here, after the last read has succeeded.
    content.swap(bytes);
    return true;
}

ReadOutcome readFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& take) {
    InputFile file = InputFile::open(path);
    if (!file) {
        // The path is looked up again to tell a file that is not there from one that would not
        // open.
        const auto info = queryFile(path);
        return info && info->kind == FileKind::Missing ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    const auto info = file.info();
    if (!info) {
        return ReadOutcome::Failed;
    }
    if (info->kind != FileKind::Regular) {
        return info->kind == FileKind::Folder ? ReadOutcome::Missing : ReadOutcome::NotAFile;
    }
    // The one buffer is used again for each read, so `take` must copy what it wants to keep. A
    // read error can come after some pieces were handed over, so Failed does not mean that none
    // were.
    std::string piece(65536, '\0');
    for (uint64_t offset = 0;;) {
        const auto got = file.readAt(offset, piece.data(), piece.size());
        if (!got) {
            return ReadOutcome::Failed;
        }
        if (*got == 0 || !take(std::string_view(piece.data(), *got))) {
            return ReadOutcome::Done;
        }
        offset += *got;
    }
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), busy_(other.busy_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Takes over the old lock and lets it go at the end of this block, through its destructor,
        // after the new handle is in place.
        FileLock dropped(std::move(*this));
        handle_ = std::exchange(other.handle_, kNoHandle);
        busy_ = other.busy_;
    }
    return *this;
}

TempFile::~TempFile() {
    discard();
}

// Does not move end_ itself; it relies on writeAt to let the end grow, or the next write would
// land on the same bytes.
bool TempFile::write(const void* data, std::size_t length) {
    return writeAt(end_, data, length);
}

std::string currentDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : fromFsPath(current);
}

bool setCurrentDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::current_path(toFsPath(path), error);
    return !error;
}

bool makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(systemFsPath(path), error);
    // Success is judged by what is there now, not by the error code, so a folder that already
    // existed or that another process just made counts.
    const auto info = queryFile(path);
    if (info && info->kind == FileKind::Folder) {
        return true;
    }
    // The cause in the portable terms std::filesystem gives it, on either system.
    static const std::pair<std::errc, FileError> kCauses[] = {
        {std::errc::permission_denied, FileError::Permission},
        {std::errc::operation_not_permitted, FileError::Permission},
        {std::errc::read_only_file_system, FileError::ReadOnlyDevice},
        {std::errc::no_space_on_device, FileError::DiskFull},
        {std::errc::file_exists, FileError::NotAFolder},
        {std::errc::not_a_directory, FileError::NotAFolder},
    };
    // Something other than a folder at the path settles the cause at once. Otherwise it starts as
    // Other, and the first matching row replaces it; with no match, Other is what gets noted.
    FileError cause = info && info->kind != FileKind::Missing ? FileError::NotAFolder : FileError::Other;
    for (const auto& [condition, meant] : kCauses) {
        if (cause == FileError::Other && error == condition) {
            cause = meant;
        }
    }
    noteFileError(cause);
    return false;
}

}  // namespace tolvik
