#pragma once
// Why a file call failed, in the words a message gives the user. Each call of the file layer that
// fails notes its cause for the thread that made it, as the system reported it; a caller that
// tells the user asks right after the call that failed.

#include <cstddef>
#include <string_view>

namespace tolvik {

enum class FileError {
    None,
    NotFound,    // no such file or folder
    IsFolder,    // a folder where a file was wanted
    NotAFolder,  // a file where a folder was wanted
    NotAFile,    // a device, a FIFO: no file to read or replace
    Permission,  // no right to it, or marked read-only
    DiskFull,    // no room left on the device (or over the user's quota)
    InUse,       // held by another program
    ReadOnlyDevice,
    Other,
};

// The cause of the last failed file call on this thread; None before any failed.
FileError lastFileError();
// For the file layer's implementations, and for callers that find a cause themselves (a folder
// where a file was wanted).
void noteFileError(FileError error);

// "no such file or folder", "it is a folder", ... ; empty for None.
std::string_view describeFileError(FileError error);
// The last failure's cause in those words; a general one when no cause was noted.
std::string_view describeLastFileError();

// For the implementations: a system's error code and what it means for the user.
template <typename Code>
struct CauseOf {
    Code code;
    FileError cause;
};
template <typename Code, std::size_t N>
constexpr FileError causeOf(const CauseOf<Code> (&table)[N], Code code) {
    for (const CauseOf<Code>& row : table) {
        if (row.code == code) {
            return row.cause;
        }
    }
    return FileError::Other;
}

}  // namespace tolvik
