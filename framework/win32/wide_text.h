#pragma once
// UTF-8 inside, UTF-16 at the Windows API: the conversions every call of the backend goes through.
// Invalid sequences become U+FFFD rather than failing the call.

#include <string>
#include <string_view>

namespace tolvik::fw::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace tolvik::fw::win32
