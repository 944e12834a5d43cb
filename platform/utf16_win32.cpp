/*
 * Converts between UTF-8 and UTF-16 by calling the system twice, first to measure the result and
 * then to fill a string of that size.
 */
#include "platform/utf16_win32.h"

#include <windows.h>

#include <climits>

namespace tolvik {

std::wstring widen(std::string_view utf8) {
    // The system takes the length as an int and fails on 0, so empty and oversized input both
    // return empty.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    // Given an explicit length, the count includes no terminating null: the 3 bytes of "aé" give
    // 2.
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    }
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(utf16.size());
    // CP_UTF8 requires both trailing arguments to be null; a default character would make the call
    // fail.
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, utf8.data(), needed, nullptr, nullptr);
    }
    return utf8;
}

}  // namespace tolvik
