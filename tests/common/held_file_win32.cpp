/*
 * Opens an existing file with share mode 0 and keeps the handle until release or destruction.
 */
#include "tests/common/held_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/utf16_win32.h"

namespace tolvik::testkit {

HeldFile::HeldFile(const std::string& path)
    : handle_(CreateFileW(widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "could not hold " << path;
}

HeldFile::~HeldFile() {
    release();
}

void HeldFile::release() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        // Marks the handle closed, so the destructor does not close it again after an explicit
        // release.
        handle_ = INVALID_HANDLE_VALUE;
    }
}

}  // namespace tolvik::testkit
